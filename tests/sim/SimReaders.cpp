/*
 * Simulates the readers sharing one line. Answer decodes a message's destination, type and
 * password, lets every matching reader act on it, and returns their reports sorted by node. The
 * report builders lay out fixed-length messages whose last two bytes stay zero for the bus to fill
 * with the CRC. All reader state, including the node, password value and request count that Answer
 * changes, sits under one mutex, and the accessors return copies.
 */
#include "sim/SimReaders.h"

#include "comm/Crc16.h"
#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

namespace MT = comm::MessageType;

constexpr std::size_t SerialField = 10;
constexpr std::size_t NameField = 20;

// Every report starts with the PC as destination, the reader's node as source, a flags byte and
// the type; the rest is zero-filled to length.
Bytes Report(const SimReader& reader, std::uint8_t type, std::size_t length, std::uint8_t flags)
{
    Bytes message(length, 0);
    message[0] = comm::PcNode;
    message[1] = reader.node;
    message[2] = flags;
    message[3] = type;
    return message;
}

void PutText(Bytes& message, std::size_t offset, const std::string& text, std::size_t field)
{
    // Text is cut at the field width and never written into the last two bytes, which are kept for
    // the CRC; shorter text leaves the zero fill as its terminator.
    for (std::size_t i = 0; i < text.size() && i < field && offset + i < message.size() - 2; ++i)
        message[offset + i] = static_cast<std::uint8_t>(text[i]);
}

std::uint16_t PasswordOf(const ReceivedMessage& m)
{
    // The password value is bytes 4 and 5, high byte first; Answer has already checked that the
    // message has at least 8 bytes.
    return static_cast<std::uint16_t>(m.bytes[4] << 8 | m.bytes[5]);
}

std::string TextFrom(const ReceivedMessage& m, std::size_t offset)
{
    std::string text;
    // Stops at a zero byte or before the last two bytes, so an unterminated text ends where the
    // CRC begins.
    for (std::size_t i = offset; i + 2 < m.bytes.size() && m.bytes[i] != 0; ++i)
        text += static_cast<char>(m.bytes[i]);
    return text;
}

} // namespace

std::uint16_t SimReaders::DefaultPasswordValue()
{
    return comm::NetworkPasswordValueOf(comm::FactoryDefaultPassword);
}

void SimReaders::Add(SimReader reader)
{
    std::lock_guard lock(mutex_);
    readers_.push_back(std::move(reader));
}

void SimReaders::SetGateway(bool gateway)
{
    std::lock_guard lock(mutex_);
    gateway_ = gateway;
}

void SimReaders::SetSilent(const std::string& serial, bool silent)
{
    std::lock_guard lock(mutex_);
    for (SimReader& reader : readers_)
        if (reader.serial == serial)
            reader.silent = silent;
}

SimReader SimReaders::Reader(const std::string& serial) const
{
    std::lock_guard lock(mutex_);
    for (const SimReader& reader : readers_)
        if (reader.serial == serial)
            return reader;
    // An unknown serial gives a default-constructed reader (node 1, empty serial), not an error.
    return {};
}

std::optional<SimReader> SimReaders::ReaderOnNode(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    for (const SimReader& reader : readers_)
        if (reader.node == node)
            return reader;
    return std::nullopt;
}

std::size_t SimReaders::Count() const
{
    std::lock_guard lock(mutex_);
    return readers_.size();
}

Bytes SimReaders::ConfigurationReport(const SimReader& reader)
{
    Bytes message = Report(reader, MT::ConfigurationReport, 30, reader.model);
    PutText(message, 4, reader.serial, SerialField);
    message[14] = static_cast<std::uint8_t>(reader.firmware >> 8);
    message[15] = static_cast<std::uint8_t>(reader.firmware);
    // The reader number is split over two bytes: bits 2 to 4 go to the low bits of byte 18 and
    // bits 0 to 1 to the top of byte 19, so reader 13 gives 0x03 and 0x40.
    message[18] = static_cast<std::uint8_t>((reader.readerNumber >> 2) & 0x07);
    message[19] = static_cast<std::uint8_t>((reader.readerNumber & 0x03) << 6);
    return message;
}

Bytes SimReaders::ReaderIdReport(const SimReader& reader)
{
    Bytes message = Report(reader, MT::ReaderIdReport, 26, reader.model);
    PutText(message, 4, reader.name, NameField);
    return message;
}

Bytes SimReaders::PanelIdReport(const SimReader& reader)
{
    Bytes message = Report(reader, MT::PanelIdReport, 36, 0x80);
    PutText(message, 24, reader.panelSerial, SerialField);
    return message;
}

std::optional<std::vector<Bytes>> SimReaders::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    if (m.size() < 8)
        return std::nullopt;
    // Destination 0 is a broadcast that every reader hears; any other value reaches only the
    // reader on that node.
    const std::uint8_t destination = m[0];
    const std::uint8_t type = m[3];
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::uint8_t, Bytes>> answers;
    bool acted = false;
    for (SimReader& reader : readers_) {
        if (reader.silent || (destination != 0 && destination != reader.node))
            continue;
        if (PasswordOf(message) != reader.passwordValue)
            continue;
        // The reader's configurationOnly filter comes first, and requests counts only reports that
        // pass it. With answerFrom 3, the first two such reports are dropped and the third is
        // sent.
        auto answer = [&](Bytes report) {
            if (reader.configurationOnly && type != MT::RequestConfiguration)
                return;
            if (++reader.requests >= reader.answerFrom)
                answers.emplace_back(reader.node, std::move(report));
        };
        // All readers see the same type, so acted ends true only when the type is known and some
        // reader passed the filters. The result is then a possibly empty list, which is not the
        // same as nullopt.
        acted = true;
        switch (type) {
        case MT::RequestConfiguration:
            answer(ConfigurationReport(reader));
            break;
        case MT::RequestReaderId:
            answer(ReaderIdReport(reader));
            break;
        case MT::RequestCtrlId:
            if (gateway_)
                answer(PanelIdReport(reader));
            break;
        case MT::SetNetworkPassword:
            // The new value applies at once, so this reader skips later messages that still carry
            // the old password.
            reader.passwordValue = comm::NetworkPasswordValueOf(TextFrom(message, 6));
            break;
        case MT::ChangeBusAddress:
            // Only the reader whose serial is at byte 8 takes the new node from byte 7, so a
            // broadcast can renumber a single reader.
            if (TextFrom(message, 8) == reader.serial)
                reader.node = m[7];
            break;
        case MT::GroupControl:
        case MT::SetTimeStamp:
            // Broadcasts get no acknowledgement. The acknowledgement bypasses answer, so
            // configurationOnly and answerFrom do not apply to it.
            if (destination != 0)
                answers.emplace_back(reader.node, Bytes { comm::PcNode, reader.node, type, MT::Ack, 0, 0 });
            break;
        default:
            acted = false;
        }
    }
    if (!acted)
        return std::nullopt;
    // A stable sort keeps readers that share a node in the order they were added.
    std::stable_sort(
        answers.begin(), answers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Bytes> out;
    for (auto& [node, bytes] : answers)
        out.push_back(std::move(bytes));
    return out;
}

} // namespace sim
