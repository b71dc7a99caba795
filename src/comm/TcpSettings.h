#pragma once
// A panel's TCP/IP settings and its RS-485 bus biasing as the panels carry them.
//
// TcpSettingsRecord (Set TCP/IP, type 88, from message byte 6): the address, subnet mask, default gateway
// and DNS server each as the text "%03d.%03d.%03d.%03d" and a zero byte (16 bytes each), then the gateway
// port, low byte first. The flags byte (message byte 2) says whether the port is there (0x80; without it
// only the 64 address bytes go) and whether UDP anti-passback broadcasts are off (0x40). The TCP/IP report
// (type 87) carries the same texts from its byte 4, the MAC address text at 68 and, when its byte 2 has
// 0x80, the port at 86..87, low byte first.
//
// BusBiasSettings (Set Configuration 2, type 99, bytes 6 and 7): the command bus bias resistors at the
// panel and the peripheral bus bias resistors at the reader, 1 on and 0 off. The Configuration 2 report
// (type 98) has them at bytes 4 and 5, and at byte 2 whether the panel takes firmware updates.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace comm {

// Four groups of 0 to 255.
using Ipv4Groups = std::array<int, 4>;

// The groups of an address text of four dot-separated decimal groups (blanks around a group are
// ignored); none when a group is missing, not a number or above 255.
std::optional<Ipv4Groups> ParseIpv4(const std::string& text);
// "%03d.%03d.%03d.%03d".
std::string Ipv4Text(const Ipv4Groups& groups);

struct TcpSettingsRecord {
    static constexpr int AddressBytes = 64;
    static constexpr int Bytes = 66;
    static constexpr std::uint8_t PortPresent = 0x80;
    static constexpr std::uint8_t UdpDisabled = 0x40;

    Ipv4Groups Address {};
    Ipv4Groups SubnetMask {};
    Ipv4Groups DefaultGateway {};
    Ipv4Groups DnsServer {};
    std::optional<int> GatewayPort; // 1 to 65535 when the panel has one
    bool UdpBroadcastsOff = false;
    std::string MacAddress; // reported only

    std::uint8_t Flags() const;
    // The record's bytes: all 66 with the port, the first 64 without it.
    std::array<std::uint8_t, Bytes> Encode() const;
    int EncodedSize() const { return GatewayPort ? Bytes : AddressBytes; }

    // A TCP/IP report as received ([0] destination ... [3] type) of the given length; none when it is too
    // short for the address texts, or an address text is not one.
    static std::optional<TcpSettingsRecord> ReadReport(const std::uint8_t* message, int length);
};

struct BusBiasSettings {
    bool CommandBus = false;
    bool PeripheralBus = false;
    bool FirmwareUpdates = false; // reported only

    std::array<std::uint8_t, 2> Encode() const;
    static std::optional<BusBiasSettings> ReadReport(const std::uint8_t* message, int length);
};

} // namespace comm
