#include "platform/vcl/FirmwareImage.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vcl {

FirmwareImage ReadFirmwareImage(const QString& path, qint64 maxSize)
{
    FirmwareImage image;
    const QFileInfo info(path);
    if (!info.isFile()) {
        image.verdict = FirmwareImage::Missing;
        return image;
    }
    if (info.size() > maxSize) {
        image.verdict = FirmwareImage::TooLarge;
        return image;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        image.verdict = FirmwareImage::Unreadable;
        return image;
    }
    // One byte more than allowed shows a file that grew since it was measured.
    const QByteArray bytes = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError) {
        image.verdict = FirmwareImage::Unreadable;
        return image;
    }
    if (bytes.isEmpty()) {
        image.verdict = FirmwareImage::Empty;
        return image;
    }
    if (bytes.size() > maxSize) {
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

} // namespace vcl
