#pragma once
// The MessageType codes of the panel protocol with what the engine needs of each: the base length
// (ReplyLengthTable), the length rule that frame extraction applies, the back-off class of the
// transmit scheduler and whether the message carries a password field.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace comm {

// Codes the engine itself refers to. The message catalogue names the rest.
namespace MessageType {
inline constexpr std::uint8_t Ack = 4;
inline constexpr std::uint8_t RealTimeTransaction = 12;
inline constexpr std::uint8_t ReTransmitLastMsg = 15;
inline constexpr std::uint8_t CardStatusReport = 18;
inline constexpr std::uint8_t ReaderStatusReport = 22;
inline constexpr std::uint8_t RealApbStatus = 43;
inline constexpr std::uint8_t PassThroughText = 76;
inline constexpr std::uint8_t InputEventReport = 189;
inline constexpr std::uint8_t WirelessReport = 194;
inline constexpr std::uint8_t HighestTabled = 102; // codes 0..102 have a base length and a name text
} // namespace MessageType

// Base length of a code 0..102 (total message length of its fixed form); 0 for any other code.
std::size_t ReplyLength(std::uint8_t type);

// Back-off class 1..4 of a code (every code above 102 is class 4).
int BackoffClass(std::uint8_t type);

// False for the messages that carry data from byte [4] on instead of the password value: Ack,
// Re-Transmit Last Msg, the pass-through text and the three relayed messages.
bool HasPasswordField(std::uint8_t type);

// Outcome of the length rules for a frame whose first bytes are in the receive ring.
struct LengthVerdict {
    enum Kind {
        Length, // the message is `length` bytes long
        WaitAtOnce, // too few bytes to apply the rule: wait for more, with no time-out handling
        BadType, // the type has no length rule
    };
    Kind kind;
    std::size_t length = 0;
};

// Applies the length rules to a frame of which frameAvail bytes (preamble included) are present.
// messageByte(k) returns byte [k] of the message (the frame's byte 4 + k); it is only asked for bytes
// the rule needs, which lie within the message's base length.
LengthVerdict MessageLengthRule(
    const std::function<std::uint8_t(std::size_t)>& messageByte, std::size_t frameAvail);

// The longest message the length rules accept (type 70 with byte [2] = 0xFF).
inline constexpr std::size_t MaxReceivedMessageLength = 1532;

} // namespace comm
