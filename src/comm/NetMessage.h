#pragma once
// NetMessage and NetFrame of the panel protocol.
//
// A NetMessage is [0] destination, [1] source, [2] flags, [3] type, [4..5] password value (most types),
// data, and the CRC-16 of all bytes before it, high byte first, in the last two bytes. A NetFrame is the
// preamble AA 55 AA, a copy of the message's source byte, then the message.
//
// Message builders make a NetMessage of the type's length (zero-filled), set its fields and hand it to
// TQVProtocolForm::queMessage, which writes the CRC. Every write is bounds-checked: a builder cannot
// write past the message.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace comm {

using PortHandle = std::uint16_t;
inline constexpr PortHandle AllChannels = 0; // queue or relay to every open channel
inline constexpr PortHandle OpenFailed = 0xFFFF; // SetupTALVEXComOpen could not open a channel
inline constexpr int MaxChannels = 99; // handles are 1..99

inline constexpr std::uint8_t PcNode = 2; // the PC's bus address
// Bus addresses 1..223; a reader group's address (224 IN Readers, 225 OUT Readers, 226..250 the location's
// own groups) reaches the group's members.
inline constexpr std::uint8_t HighestBusNode = 223;
inline constexpr std::uint8_t FirstGroupAddress = 224;
inline constexpr std::uint8_t InReadersAddress = 224; // the fixed reader group IN Readers
inline constexpr std::uint8_t OutReadersAddress = 225; // the fixed reader group OUT Readers
inline constexpr std::uint8_t LastGroupAddress = 250;
inline constexpr std::uint8_t BroadcastNode = 0; // destination of every node of a line
inline constexpr std::size_t MinMessageLength = 6; // destination, source, flags, type and the CRC (an Ack)
inline constexpr std::size_t MaxQueuedMessageLength = 255;
inline constexpr std::size_t FramePreambleLength = 4; // AA 55 AA and the source byte
inline constexpr std::uint8_t FramePreamble[3] = { 0xAA, 0x55, 0xAA };

class NetMessage {
public:
    // A zero-filled message of length bytes (6 .. 255).
    explicit NetMessage(std::size_t length)
        : bytes_(CheckedLength(length), 0)
    {
    }

    std::size_t size() const { return bytes_.size(); }
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }

    // Bounds-checked byte access; throws std::out_of_range past the end.
    std::uint8_t& operator[](std::size_t index) { return bytes_.at(index); }
    std::uint8_t operator[](std::size_t index) const { return bytes_.at(index); }

    void SetHeader(std::uint8_t destination, std::uint8_t source, std::uint8_t flags, std::uint8_t type)
    {
        bytes_.at(0) = destination;
        bytes_.at(1) = source;
        bytes_.at(2) = flags;
        bytes_.at(3) = type;
    }
    // Bytes [4..5]: the channel's NetworkPasswordValue, high byte first.
    void SetPasswordValue(std::uint16_t value) { SetWord(4, value); }
    // A 16-bit number, high byte first, at offset.
    void SetWord(std::size_t offset, std::uint16_t value)
    {
        bytes_.at(offset + 1) = static_cast<std::uint8_t>(value);
        bytes_.at(offset) = static_cast<std::uint8_t>(value >> 8);
    }
    // Copies count bytes to offset; throws std::out_of_range when they would pass the data field
    // (the two CRC bytes are not writable this way).
    void SetBytes(std::size_t offset, const void* source, std::size_t count);

    std::uint8_t Destination() const { return bytes_[0]; }
    std::uint8_t Source() const { return bytes_[1]; }
    std::uint8_t Type() const { return bytes_[3]; }

private:
    static std::size_t CheckedLength(std::size_t length)
    {
        if (length < MinMessageLength || length > MaxQueuedMessageLength)
            throw std::out_of_range("a panel message is 6 to 255 bytes long");
        return length;
    }
    std::vector<std::uint8_t> bytes_;
};

// Writes the CRC-16 of the first length-2 bytes into the last two bytes, high byte first.
void AppendCrc16(std::uint8_t* message, std::size_t length);

// True when the last two bytes of the message hold the CRC-16 of the bytes before them.
bool HasValidCrc(const std::uint8_t* message, std::size_t length);

// The NetFrame that carries a message: AA 55 AA, byte [1] of the message, the message.
std::vector<std::uint8_t> BuildNetFrame(const std::uint8_t* message, std::size_t length);

} // namespace comm
