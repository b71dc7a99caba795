#pragma once
// The bytes of the converter exchanges: the discovery query, the 124-byte setup record with the
// reference settings the wizard brings every converter to, the device kinds and the gateway banners.
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace linksetup {

// Discovery query over UDP; the same four bytes ask a converter for its setup record over TCP.
inline constexpr std::array<std::uint8_t, 4> DiscoveryQuery = { 0x00, 0x01, 0x00, 0xE0 };

inline constexpr std::size_t SetupRecordSize = 124;
using ConverterSetupRecord = std::array<std::uint8_t, SetupRecordSize>;

const ConverterSetupRecord& ReferenceSetupRecord();

// True when the first three bytes of both serial-channel blocks hold the reference settings.
bool MatchesReference(const ConverterSetupRecord& record);
// The record to send back: the header and the first three bytes of both channel blocks from the
// reference, every other byte (the TCP ports among them) as the converter sent it.
ConverterSetupRecord WithReferenceSettings(ConverterSetupRecord record);

// "QV-LPXE" for 0xAA, "QV-KELD" for 0xAB, "LANTRONIX" for any other first byte of a discovery reply.
QString DeviceKindText(std::uint8_t firstByte);
inline const QString LantronixKind = QStringLiteral("LANTRONIX");

// The texts a gateway's banner contains, in the order of ProbeGateway's results 1 to 4.
const std::vector<std::string>& GatewayBanners();
// The outcome text of a gateway that answered with banner 1-4, on the first or the second gateway port.
QString GatewayLineText(int banner, bool secondPort);

} // namespace linksetup
