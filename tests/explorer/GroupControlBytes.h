#pragma once
// The Group Control a reader gets to join (or leave) a group, as the tests expect it without its CRC:
// 34 bytes, the group at [2], the network password's value at [4] and [5], the node's bit in the map
// from [6] for a join.
#include "comm/Crc16.h"
#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"
#include "sim/PanelBus.h"

#include <string_view>

inline sim::Bytes GroupControlWithoutCrc(int node, int group, bool join, std::string_view networkPassword)
{
    sim::Bytes m(34, 0);
    m[0] = static_cast<std::uint8_t>(node);
    m[1] = comm::PcNode;
    m[2] = static_cast<std::uint8_t>(group);
    m[3] = comm::MessageType::GroupControl;
    const std::uint16_t password = comm::NetworkPasswordValueOf(networkPassword);
    m[4] = static_cast<std::uint8_t>(password >> 8);
    m[5] = static_cast<std::uint8_t>(password);
    if (join)
        m[6 + node / 8] = static_cast<std::uint8_t>(0x80 >> (node % 8));
    return m;
}
