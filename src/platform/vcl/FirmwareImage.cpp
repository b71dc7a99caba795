/*
 * Reads a firmware image and its "<path>.sha256" companion through ReadRegularFile, hashes the
 * image with SHA-256 and compares that hash, ignoring case, with the first whitespace-separated
 * word of the companion. Every refusal goes through one lambda that clears the bytes, so only Ok
 * and NoDigest carry the image.
 */
#include "platform/vcl/FirmwareImage.h"

#include "platform/vcl/RegularFile.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace vcl {

FirmwareImage ReadFirmwareImage(const QString& path, qint64 maxSize)
{
    FirmwareImage image;
    // Captures image by reference, so a sha256 computed before the refusal stays in the returned
    // copy, as DigestMismatch needs.
    const auto refuse = [&image](FirmwareImage::Verdict verdict, const QString& file = {}) {
        image.verdict = verdict;
        image.refusedFile = file;
        image.bytes.clear();
        return image;
    };
    const RegularFileRead read = ReadRegularFile(path, maxSize);
    switch (read.outcome) {
    case RegularFileRead::Missing:
        return refuse(FirmwareImage::Missing);
    case RegularFileRead::NotRegular:
        return refuse(FirmwareImage::NotRegular, path);
    case RegularFileRead::TooLarge:
        return refuse(FirmwareImage::TooLarge);
    case RegularFileRead::Unreadable:
        return refuse(FirmwareImage::Unreadable);
    case RegularFileRead::Ok:
        break;
    }
    if (read.bytes.isEmpty())
        return refuse(FirmwareImage::Empty);
    image.sha256 = QString::fromLatin1(QCryptographicHash::hash(read.bytes, QCryptographicHash::Sha256).toHex());
    const QString digestPath = path + ".sha256";
    // The digest file is capped at 64 KiB.
    const RegularFileRead digest = ReadRegularFile(digestPath, 64 * 1024);
    switch (digest.outcome) {
    case RegularFileRead::Missing:
        // A dangling link is a digest file that is not there.
        image.verdict = FirmwareImage::NoDigest;
        image.bytes = read.bytes;
        return image;
    case RegularFileRead::NotRegular:
        return refuse(FirmwareImage::NotRegular, digestPath);
    // An oversized digest file reports as Unreadable, so TooLarge always refers to the image
    // itself.
    case RegularFileRead::TooLarge:
    case RegularFileRead::Unreadable:
        return refuse(FirmwareImage::Unreadable);
    case RegularFileRead::Ok:
        break;
    }
    // Only the first word counts, so both a sha256sum line "<hex>  <name>" and a bare hex line
    // work; an empty digest file gives an empty string, which never equals the 64-digit hash.
    const QString expected
        = QString::fromLatin1(digest.bytes).trimmed().section(QRegularExpression("\\s+"), 0, 0);
    if (expected.compare(image.sha256, Qt::CaseInsensitive) != 0)
        return refuse(FirmwareImage::DigestMismatch);
    image.verdict = FirmwareImage::Ok;
    image.bytes = read.bytes;
    return image;
}

} // namespace vcl
