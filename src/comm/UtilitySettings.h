#pragma once
// The records the extended panels take in their wireless LAN and modem set messages, and the texts of
// the wireless security types. Every byte is 0 unless set.
#include <array>
#include <cstdint>
#include <string_view>

namespace comm {

inline constexpr std::size_t WirelessLanTextLength = 40; // key and SSID
inline constexpr std::size_t ModemStringLength = 32;
inline constexpr std::uint8_t WirelessChannelMax = 13; // 0 = automatic
inline constexpr std::uint8_t WirelessModuleInUse = 3;

// [0..39] key, [40..79] SSID (each zero-terminated when shorter than 40), [80] 1 = ad-hoc without merge,
// [81] channel 0..13, [82] security type 0..8, [83] 3 = use the wireless module.
using WirelessLanSettings = std::array<std::uint8_t, 84>;
// [0] 1 = use the modem, [1] 0, [2..33] the modem string (zero-terminated when shorter than 32).
using ModemSettings = std::array<std::uint8_t, 34>;

// Texts longer than their field keep their first characters (the panel utility's edits take no more).
WirelessLanSettings MakeWirelessLanSettings(std::string_view key, std::string_view ssid, bool adHocNoMerge,
    std::uint8_t channel, std::uint8_t securityType, bool useModule);
ModemSettings MakeModemSettings(bool useModem, std::string_view modemString);

// The security types, the code being the position.
inline constexpr std::array<const char*, 9> WirelessSecurityTypes = {
    "0  - No Security",
    "1  - WEP 64 Bit",
    "2  - WEP 128 Bit",
    "3  - WPA-PSK w/TKIP",
    "4  - WPA-PSK w?TKIP or AES",
    "5  - WPA-TKIP w/EAP-TLS",
    "6  - WPA2-AES w/EAP-TLS",
    "7  - EAP-MD5 and Static WEP64",
    "8  - EAP-MD5 and Static WEP128",
};

} // namespace comm
