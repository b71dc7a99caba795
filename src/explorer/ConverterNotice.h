#pragma once
// The converter disconnect notice: a 20-byte UDP datagram that tells a serial-to-TCP converter to drop
// the TCP session it still holds, so that the next connect finds it free.
#include "comm/ConverterPorts.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// The converter's UDP port for the notice.
inline constexpr std::uint16_t ConverterNoticePort = comm::ConverterManagementPort;
inline constexpr int ConverterNoticeLength = 20;

// The address of a dotted IPv4 text of four decimal numbers 0-255 ("10.0.0.7", "010.000.000.007"), as
// a host-order number; none for any other text.
std::optional<std::uint32_t> DottedIPv4(const QString& address);

// Bytes 00 03 00 E0, the address as "%03d.%03d.%03d.%03d" and a terminating zero. Only a dotted IPv4
// address of four decimal numbers 0-255 has such a text: for anything else (a host name, fewer parts,
// a number above 255) there is no notice.
std::optional<QByteArray> ConverterDisconnectNotice(const QString& address);
