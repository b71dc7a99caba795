#pragma once
// Panel messages and frames for the receive tests.
#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

#include <cstdint>
#include <vector>

namespace commtest {

using Bytes = std::vector<std::uint8_t>;

// A message with its CRC filled in.
inline Bytes WithCrc(Bytes message)
{
    comm::AppendCrc16(message.data(), message.size());
    return message;
}

inline Bytes FrameOf(const Bytes& message)
{
    return comm::BuildNetFrame(message.data(), message.size());
}

// A real-time transaction (32 bytes) from node 5 numbered by sequence.
inline Bytes RealTimeTransaction(int sequence, std::uint8_t source = 5)
{
    Bytes message(32, 0);
    message[0] = comm::PcNode;
    message[1] = source;
    message[2] = static_cast<std::uint8_t>(sequence);
    message[3] = comm::MessageType::RealTimeTransaction;
    message[6] = static_cast<std::uint8_t>(sequence >> 8);
    message[7] = static_cast<std::uint8_t>(sequence);
    for (std::size_t i = 8; i < 30; ++i)
        message[i] = static_cast<std::uint8_t>(i * 7 + sequence);
    return WithCrc(message);
}

inline Bytes AckFrom(std::uint8_t node, std::uint8_t ackedType)
{
    return WithCrc({ comm::PcNode, node, ackedType, comm::MessageType::Ack, 0, 0 });
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace commtest
