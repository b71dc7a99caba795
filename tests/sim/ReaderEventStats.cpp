/*
 * Answers the transaction statistics requests and buffer clears of simulated readers from per-node
 * counters under one mutex. Answer keeps only those two types and finds the reader through
 * AddressedReader. A clear zeroes the counters and is acknowledged; a statistics request gets a
 * 10-byte report unless the reader is silent. Events and Clears let a test check the result.
 */
#include "sim/ReaderEventStats.h"

#include "sim/AddressedReader.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

namespace sim {

namespace {
using comm::PcNode;
using comm::MessageType::Ack;
using comm::MessageType::ClearTransBuffer;
using comm::MessageType::RequestTransStats;
using comm::MessageType::TransStatsReport;
constexpr std::size_t StatsReportLength = 10;
} // namespace

void ReaderEventStats::AddReader(std::uint8_t node, int events, int percentUsed)
{
    std::lock_guard lock(mutex_);
    // Adding the node again resets its clear count and makes it answer again.
    readers_[node] = { events, percentUsed, 0, false };
}

void ReaderEventStats::SetSilent(std::uint8_t node, bool silent)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).silent = silent;
}

int ReaderEventStats::Events(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).events;
}

int ReaderEventStats::Clears(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).clears;
}

std::optional<std::vector<Bytes>> ReaderEventStats::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    if (m.size() < 4 || (m[3] != RequestTransStats && m[3] != ClearTransBuffer))
        return std::nullopt;
    std::lock_guard lock(mutex_);
    Reader* const reader = AddressedReader(readers_, m);
    // Messages that match no reader give nullopt.
    if (!reader)
        return std::nullopt;
    // A clear is acknowledged even from a silent reader; silence only holds back statistics
    // reports.
    if (m[3] == ClearTransBuffer) {
        reader->events = 0;
        reader->percentUsed = 0;
        ++reader->clears;
        return std::vector<Bytes> { Bytes { PcNode, m[0], ClearTransBuffer, Ack, 0, 0 } };
    }
    if (reader->silent)
        return std::vector<Bytes> {};
    Bytes report(StatsReportLength, 0);
    report[0] = PcNode;
    report[1] = m[0];
    report[3] = TransStatsReport;
    // The event count is big-endian in bytes 4-5, so 300 gives 0x01 0x2C and counts above 65535
    // lose their high bits. Byte 6 stays 0.
    report[4] = static_cast<std::uint8_t>(reader->events >> 8);
    report[5] = static_cast<std::uint8_t>(reader->events);
    report[7] = static_cast<std::uint8_t>(reader->percentUsed);
    return std::vector<Bytes> { report };
}

} // namespace sim
