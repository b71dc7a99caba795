/*
 * Simulates the schedule memory of one line's readers: 16 time-zone blocks of 68 bytes and one
 * 10-byte APB block per node. Answer lets through only the four schedule types and finds the
 * addressed reader. It then reports from that memory or writes into it and acknowledges. nullopt
 * leaves the message to other responders, while an empty vector means this reader heard it but
 * stays quiet. The test accessors use at(), so an unknown node or zone throws std::out_of_range.
 */
#include "sim/ReaderSchedules.h"
#include "sim/AddressedReader.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

namespace MessageType = comm::MessageType;

namespace {

// A message from node to the PC of the report's length, zero-filled (the CRC is filled in on sending).
Bytes Report(std::uint8_t node, std::uint8_t type)
{
    // Byte 2 (flags) and every byte after the type stay zero until the caller fills them.
    Bytes message(comm::ReplyLength(type), 0);
    message[0] = comm::PcNode;
    message[1] = node;
    message[3] = type;
    return message;
}

// The acknowledgement is six bytes: PC, the node, the acknowledged type, Ack, and two zero CRC
// bytes.
Bytes Ack(std::uint8_t node, std::uint8_t acknowledged)
{
    return { comm::PcNode, node, acknowledged, MessageType::Ack, 0, 0 };
}

} // namespace

void ReaderSchedules::AddReader(std::uint8_t node, std::uint8_t apbByte0)
{
    std::lock_guard lock(mutex_);
    // operator[] creates a zeroed reader when the node is new. For an existing reader only APB
    // byte 0 is replaced and the rest of its memory is kept.
    readers_[node].apb[0] = apbByte0;
}

void ReaderSchedules::SetSilent(std::uint8_t node, bool silent)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).silent = silent;
}

std::optional<std::vector<Bytes>> ReaderSchedules::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    // The type sits at byte 3, so shorter messages cannot be classified.
    if (m.size() < 4)
        return std::nullopt;
    const std::uint8_t type = m[3];
    if (type != MessageType::RequestTimeZone && type != MessageType::RequestApbConfig
        && type != MessageType::SetTimeZone && type != MessageType::SetApb)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    // A message for no reader of this line is left to other responders.
    Reader* const reader = AddressedReader(readers_, m);
    if (!reader)
        return std::nullopt;
    if (reader->silent)
        return std::vector<Bytes> {};
    const std::uint8_t node = m[0];

    switch (type) {
    case MessageType::RequestTimeZone: {
        // The zone number is byte 7; a message too short to carry it asks for zone 0. Zones 16 to
        // 255 get no report.
        const int zone = m.size() > 7 ? m[7] : 0;
        if (zone >= Zones)
            return std::vector<Bytes> {};
        Bytes report = Report(node, MessageType::TimeZoneReport);
        // The report carries the zone number at byte 4 and the 68-byte block from byte 6.
        report[4] = static_cast<std::uint8_t>(zone);
        std::copy(reader->zones[zone].begin(), reader->zones[zone].end(), report.begin() + 6);
        return std::vector<Bytes> { report };
    }
    case MessageType::RequestApbConfig: {
        Bytes report = Report(node, MessageType::AntipassbackReport);
        // The 10 APB bytes go into the report from byte 4.
        std::copy(reader->apb.begin(), reader->apb.end(), report.begin() + 4);
        return std::vector<Bytes> { report };
    }
    case MessageType::SetTimeZone: {
        // The block must be complete, at bytes 8 to 75, so the message needs at least 76 bytes. A
        // shorter one is treated as zone 16 and falls into the unacknowledged case.
        const int zone = m.size() >= 8 + 68 ? m[7] : Zones;
        if (zone >= Zones)
            return std::vector<Bytes> {}; // a zone the reader has no room for is not acknowledged
        std::copy(m.begin() + 8, m.begin() + 8 + 68, reader->zones[zone].begin());
        return std::vector<Bytes> { Ack(node, type) };
    }
    default: { // Set APB: byte 0 stays the reader's own
        // At least 16 bytes are needed. Message bytes 7 to 15 become APB bytes 1 to 9. The flags
        // byte m[2] is kept for LastApbFlags.
        if (m.size() < 6 + 10)
            return std::vector<Bytes> {};
        std::copy(m.begin() + 7, m.begin() + 16, reader->apb.begin() + 1);
        reader->lastApbFlags = m[2];
        return std::vector<Bytes> { Ack(node, type) };
    }
    }
}

ReaderSchedules::ZoneBlock ReaderSchedules::Zone(std::uint8_t node, int zone) const
{
    std::lock_guard lock(mutex_);
    // at() on both the node and the zone, so zone 16 or higher throws instead of reading past the
    // array.
    return readers_.at(node).zones.at(zone);
}

void ReaderSchedules::SetZone(std::uint8_t node, int zone, const ZoneBlock& block)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).zones.at(zone) = block;
}

ReaderSchedules::ApbBlock ReaderSchedules::Apb(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).apb;
}

void ReaderSchedules::SetApb(std::uint8_t node, const ApbBlock& block)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).apb = block;
}

std::uint8_t ReaderSchedules::LastApbFlags(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).lastApbFlags;
}

} // namespace sim
