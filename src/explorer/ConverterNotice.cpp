/*
 * Parses a dotted IPv4 text into a host-order number and builds the 20-byte disconnect notice from
 * it. ConverterDisconnectNotice calls DottedIPv4 first, so text that fails the parse yields no
 * notice.
 */
#include "explorer/ConverterNotice.h"

#include <QStringList>

std::optional<std::uint32_t> DottedIPv4(const QString& address)
{
    const QStringList parts = address.trimmed().split('.');
    if (parts.size() != 4)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        // Only digits are accepted, so a sign or space inside a part is refused before toInt sees
        // it.
        for (const QChar c : part)
            if (c < '0' || c > '9')
                return std::nullopt;
        const int number = part.toInt();
        if (number > 255)
            return std::nullopt;
        value = value << 8 | static_cast<std::uint32_t>(number);
    }
    return value;
}

std::optional<QByteArray> ConverterDisconnectNotice(const QString& address)
{
    const std::optional<std::uint32_t> ip = DottedIPv4(address);
    if (!ip)
        return std::nullopt;
    // The buffer is zero-filled, so bytes 0 and 2 and the tail stay zero.
    QByteArray notice(ConverterNoticeLength, '\0');
    notice[1] = 0x03;
    notice[3] = static_cast<char>(0xE0);
    const QByteArray text
        = QString::asprintf("%03u.%03u.%03u.%03u", *ip >> 24, *ip >> 16 & 0xFF, *ip >> 8 & 0xFF, *ip & 0xFF)
              .toLatin1();
    notice.replace(4, text.size(), text); // 15 characters; byte 19 stays the terminating zero
    return notice;
}
