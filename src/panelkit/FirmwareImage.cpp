/*
 * Reads a firmware image with this utility's 4 MiB limit and turns each verdict of the read into
 * the text shown to the technician. The read itself is done by vcl::ReadFirmwareImage, and the
 * texts depend only on the verdict and the image's fields.
 */
#include "panelkit/FirmwareImage.h"

namespace panelkit {

FirmwareImage ReadFirmwareImage(const QString& path)
{
    // The bound is 4 * 1024 * 1024 = 4194304 bytes.
    return vcl::ReadFirmwareImage(path, MaxFirmwareImageSize);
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
    case FirmwareImage::NotRegular:
        // Names the file that was refused, so the technician can see which path was not a regular
        // file.
        return "This is not a regular file and was not read: " + image.refusedFile;
    case FirmwareImage::NoDigest:
        // The one case that asks a question, using the size and SHA-256 from the read.
        return QString("The firmware image has no SHA-256 file beside it.\nSize: %1 bytes\nSHA-256: %2\n"
                       "Load this image?")
            .arg(image.bytes.size())
            .arg(image.sha256);
    case FirmwareImage::Ok:
        break;
    }
    // Ok has no message and returns an empty string.
    return {};
}

} // namespace panelkit
