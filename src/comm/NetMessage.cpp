/*
 * Implements NetMessage's bounded copy, the writing and checking of the CRC-16 trailer, and the
 * frame that wraps a message for the line.
 */
#include "comm/NetMessage.h"

#include "comm/Crc16.h"

#include <cstring>

namespace comm {

void NetMessage::SetBytes(std::size_t offset, const void* source, std::size_t count)
{
    // The check compares by subtraction, so offset + count cannot wrap. The constructor's minimum
    // of 6 bytes keeps size - 2 from underflowing.
    if (offset > bytes_.size() - 2 || count > bytes_.size() - 2 - offset)
        throw std::out_of_range("field passes the end of the message data");
    if (count != 0)
        std::memcpy(bytes_.data() + offset, source, count);
}

void AppendCrc16(std::uint8_t* message, std::size_t length)
{
    // A message too short to hold the CRC is left unchanged.
    if (length < 2)
        return;
    const std::uint16_t crc = calc_crc16(message, length - 2);
    message[length - 2] = static_cast<std::uint8_t>(crc >> 8);
    message[length - 1] = static_cast<std::uint8_t>(crc);
}

bool HasValidCrc(const std::uint8_t* message, std::size_t length)
{
    if (length < 2)
        return false;
    const std::uint16_t crc = calc_crc16(message, length - 2);
    return message[length - 2] == static_cast<std::uint8_t>(crc >> 8)
        && message[length - 1] == static_cast<std::uint8_t>(crc);
}

std::vector<std::uint8_t> BuildNetFrame(const std::uint8_t* message, std::size_t length)
{
    std::vector<std::uint8_t> frame;
    frame.reserve(length + FramePreambleLength);
    frame.insert(frame.end(), std::begin(FramePreamble), std::end(FramePreamble));
    // This is the copy of the source byte; a message of one byte or none gets 0 here.
    frame.push_back(length > 1 ? message[1] : 0);
    frame.insert(frame.end(), message, message + length);
    return frame;
}

} // namespace comm
