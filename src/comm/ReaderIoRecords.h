#pragma once
// The input and output records of a QV-LPX family reader: Set Input Config (type 34) and its report (33)
// in the short and long layouts, Set Input Polarity (85) and its report (84), and the output records of
// Set Output Config (70) and its report (69) in the legacy ten-byte form and the extended 12-byte form.
// Two-byte numbers are big-endian. Decoders take a report as received ([0] destination, [1] source node,
// [2] flags, [3] type) with its length and read no byte beyond it.
#include "comm/ReaderLayouts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace comm {

inline constexpr int InputTextSlot = 28;
inline constexpr int InputTextChars = 27; // a slot's text with its terminating zero
inline constexpr int InputMessageChars = 26; // what an operator enters
inline constexpr int MaxInputs = 4;

// InputType codes.
namespace InputType {
inline constexpr int Disabled = 0, Tamper = 1, Arming = 2, DoorMonitor = 3, DoorBell = 4, RemoteInactive = 5,
                     RemoteOpen = 6, UserDefined = 7;
}

struct InputSetting {
    std::uint8_t code = 0; // 0-7
    bool remoteOpen = false;
    bool bell = false; // short layout only
    std::string text; // 8-bit characters

    bool operator==(const InputSetting&) const = default;
};
using InputSettings = std::array<InputSetting, MaxInputs>;

// The data of Set Input Config: 86 bytes with inputs 1-3 (short) or 114 with inputs 1-4 (long). Texts are
// cut to 27 bytes; inputs a layout lacks are ignored.
std::vector<std::uint8_t> EncodeInputConfig(const InputSettings& inputs, InputLayout layout);
// The inputs of an input configuration report; none when it is shorter than its two code bytes. Texts
// the report does not reach are empty.
std::optional<InputSettings> DecodeInputConfigReport(const std::uint8_t* m, int length, InputLayout layout);
// The code word (data bytes 0-1) of a short-layout report turned into the positions of the Set message:
// the flags of inputs 1 and 3 exchanged back.
std::uint16_t ShortInputWordForSet(std::uint16_t reportWord);

struct InputPolarity {
    std::uint8_t normallyClosedBits = 0; // bit i-1: input i normally closed
    bool secureRelay = false; // the Corvane option

    bool operator==(const InputPolarity&) const = default;
};
std::array<std::uint8_t, 2> EncodeInputPolarity(const InputPolarity& polarity);
std::optional<InputPolarity> DecodeInputPolarityReport(const std::uint8_t* m, int length);

// OutputType codes; the legacy layout carries 0-7.
namespace OutputFunction {
inline constexpr int Disabled = 0, CardRange = 4, TimeZone = 7, DoorBell = 12, Last = 13, LastLegacy = 7;
}

struct OutputSetting {
    std::uint8_t function = 0; // OUTPUT_SEL
    std::uint8_t cardMode = 0; // OUTPUT_MOD: 1 timed, 0 toggle
    std::uint8_t activateUntil = 0; // OUTRST_MOD 0-7, extended only
    std::uint8_t relayBit = 0; // OUTRLY_ACT, extended only: 0 when the main relay activates with it
    std::uint8_t zone = 0; // OUTPUT_TZ 0-15, 0 the door schedule
    std::uint16_t elapsed = 0; // OUTPUT_ELP seconds, extended only
    std::uint16_t expiration = 0; // OUTPUT_TEX seconds
    std::uint16_t cardStart = 0, cardEnd = 0;
    std::uint16_t errors = 0; // OUTPUT_ERR

    bool operator==(const OutputSetting&) const = default;
};
using OutputSettings = std::array<OutputSetting, 2>;

std::array<std::uint8_t, 10> EncodeLegacyOutput(const OutputSetting& output);
OutputSetting DecodeLegacyOutput(const std::uint8_t* block);
std::array<std::uint8_t, 12> EncodeExtendedOutput(const OutputSetting& output);
OutputSetting DecodeExtendedOutput(const std::uint8_t* block);
// The data of Set Output Config for the layout (nothing for None).
std::vector<std::uint8_t> EncodeOutputConfig(const OutputSettings& outputs, OutputLayout layout);
// The outputs of an output configuration report read in the layout; none when it is too short for it.
std::optional<OutputSettings> DecodeOutputConfigReport(const std::uint8_t* m, int length, OutputLayout layout);

} // namespace comm
