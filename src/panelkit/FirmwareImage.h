#pragma once
// A firmware image checked before anything goes to the boot loader: it must hold 1 byte to
// MaxFirmwareImageSize bytes, and a "<image>.sha256" file beside it (the hexadecimal SHA-256, as
// sha256sum writes it) must match. Without that file the technician is shown size and SHA-256 and asked.
#include "platform/vcl/FirmwareImage.h"

#include <QString>

namespace panelkit {

inline constexpr qint64 MaxFirmwareImageSize = 4 * 1024 * 1024;

using FirmwareImage = vcl::FirmwareImage;

FirmwareImage ReadFirmwareImage(const QString& path);

// The message for a verdict other than Ok and NoDigest; the question for NoDigest.
QString FirmwareImageText(const FirmwareImage& image);

} // namespace panelkit
