/*
 * Keeps a 132-byte holiday memory and a daylight-saving mode per node and answers the two holiday
 * messages addressed to a node of this line. The memory is two 66-byte pages chosen by byte 2: a
 * request copies a whole page into the report, a write copies 3 bytes per entry from the message.
 * Every Set Holidays is logged before any check, so tests can see what reached a silent node or
 * named a page that does not exist.
 */
#include "sim/ReaderHolidays.h"
#include "sim/AddressedReader.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

#include <algorithm>

namespace sim {

namespace MessageType = comm::MessageType;

namespace {

constexpr std::size_t PageSize = 66;

} // namespace

void ReaderHolidays::AddReader(std::uint8_t node, const Memory& memory, std::uint8_t daylightMode)
{
    std::lock_guard lock(mutex_);
    Reader& reader = readers_[node];
    reader.memory = memory;
    reader.daylightMode = daylightMode;
}

void ReaderHolidays::SetSilent(std::uint8_t node, bool silent)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).silent = silent;
}

std::optional<std::vector<Bytes>> ReaderHolidays::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    // Any other message, or one not for a reader here, yields no value so the next responder in
    // the chain can take it.
    if (m.size() < 4 || (m[3] != MessageType::RequestHolidays && m[3] != MessageType::SetHolidays))
        return std::nullopt;
    std::lock_guard lock(mutex_);
    Reader* const reader = AddressedReader(readers_, m);
    if (!reader)
        return std::nullopt;
    const std::uint8_t node = m[0];
    const std::uint8_t page = m[2];
    if (m[3] == MessageType::SetHolidays)
        reader->received.push_back(m);
    // Only pages 0 and 1 exist; a higher page and a silent node get an empty answer, though a Set
    // Holidays was already logged.
    if (reader->silent || page > 1)
        return std::vector<Bytes> {};

    if (m[3] == MessageType::RequestHolidays) {
        Bytes report(comm::ReplyLength(MessageType::HolidayReport), 0);
        report[0] = comm::PcNode;
        report[1] = node;
        report[2] = page;
        report[3] = MessageType::HolidayReport;
        // Byte 5 carries the mode, and the page's 66 bytes follow from byte 6.
        report[5] = reader->daylightMode;
        std::copy_n(reader->memory.begin() + PageSize * page, PageSize, report.begin() + 6);
        return std::vector<Bytes> { report };
    }
    // Set Holidays: the count of entries at byte 6, the mode at 7, the entries from 8.
    const std::size_t bytes = std::min<std::size_t>(3u * m[6], reader->memory.size() - PageSize * page);
    // A message shorter than its count claims is logged but leaves memory and mode untouched and
    // is not acknowledged.
    if (m.size() < 8 + bytes)
        return std::vector<Bytes> {};
    reader->daylightMode = m[7];
    std::copy_n(m.begin() + 8, bytes, reader->memory.begin() + PageSize * page);
    return std::vector<Bytes> { Bytes {
        comm::PcNode, node, MessageType::SetHolidays, MessageType::Ack, 0, 0 } };
}

ReaderHolidays::Memory ReaderHolidays::HolidayMemory(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).memory;
}

std::uint8_t ReaderHolidays::DaylightMode(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).daylightMode;
}

std::vector<Bytes> ReaderHolidays::SetMessages(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).received;
}

} // namespace sim
