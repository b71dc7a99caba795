#include "panelkit/FirmwareImage.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace panelkit {

FirmwareImage ReadFirmwareImage(const QString& path)
{
    FirmwareImage image;
    const QFileInfo info(path);
    if (!info.isFile()) {
        image.verdict = FirmwareImage::Missing;
        return image;
    }
    if (info.size() > MaxFirmwareImageSize) {
        image.verdict = FirmwareImage::TooLarge;
        return image;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        image.verdict = FirmwareImage::Unreadable;
        return image;
    }
    // One byte more than allowed shows a file that grew since it was measured.
    const QByteArray bytes = file.read(MaxFirmwareImageSize + 1);
    if (file.error() != QFileDevice::NoError) {
        image.verdict = FirmwareImage::Unreadable;
        return image;
    }
    if (bytes.isEmpty()) {
        image.verdict = FirmwareImage::Empty;
        return image;
    }
    if (bytes.size() > MaxFirmwareImageSize) {
        image.verdict = FirmwareImage::TooLarge;
        return image;
    }
    image.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    QFile digest(path + ".sha256");
    if (!digest.exists()) {
        image.verdict = FirmwareImage::NoDigest;
        image.bytes = bytes;
        return image;
    }
    if (!digest.open(QIODevice::ReadOnly)) {
        image.verdict = FirmwareImage::Unreadable;
        return image;
    }
    const QString expected = QString::fromLatin1(digest.read(4096)).trimmed().section(QRegularExpression("\\s+"), 0, 0);
    if (expected.compare(image.sha256, Qt::CaseInsensitive) != 0) {
        image.verdict = FirmwareImage::DigestMismatch;
        return image;
    }
    image.verdict = FirmwareImage::Ok;
    image.bytes = bytes;
    return image;
}

QString FirmwareImageText(const FirmwareImage& image)
{
    switch (image.verdict) {
    case FirmwareImage::Missing:
        return "Could not find load file!";
    case FirmwareImage::Unreadable:
        return "Can't perform one of the following file operations: Open, Seek, Read, Close.";
    case FirmwareImage::Empty:
        return "The firmware image is empty.";
    case FirmwareImage::TooLarge:
        return "The firmware image is larger than 4 MiB.";
    case FirmwareImage::DigestMismatch:
        return "The firmware image does not match its SHA-256 file; it may be damaged.";
    case FirmwareImage::NoDigest:
        return QString("The firmware image has no SHA-256 file beside it.\nSize: %1 bytes\nSHA-256: %2\n"
                       "Load this image?")
            .arg(image.bytes.size())
            .arg(image.sha256);
    case FirmwareImage::Ok:
        break;
    }
    return {};
}

} // namespace panelkit
