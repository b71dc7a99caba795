#pragma once
// A firmware image checked before anything of it goes to a device: it must hold 1 byte to maxSize bytes,
// and a "<image>.sha256" file beside it (the hexadecimal SHA-256, as sha256sum writes it) must match.
// Without that file the caller shows size and SHA-256 and asks whether to load it. Either file is read
// only when it is a regular file (a FIFO or a device in its place is refused at once).
#include <QByteArray>
#include <QString>

namespace vcl {

struct FirmwareImage {
    enum Verdict { Ok, Missing, Unreadable, Empty, TooLarge, DigestMismatch, NoDigest, NotRegular };
    Verdict verdict = Missing;
    QString refusedFile; // for NotRegular: the image or its digest file, whichever is no regular file
    QByteArray bytes; // the image, for Ok and NoDigest
    QString sha256; // lower-case hexadecimal, for Ok, DigestMismatch and NoDigest
};

FirmwareImage ReadFirmwareImage(const QString& path, qint64 maxSize);

} // namespace vcl
