/*
 * Simulates what a panel properties dialog reads from and writes to a line's readers. Answer
 * handles seven types: five requests answered with reports built from the node's Reader identity
 * and Panel memory, and two Set messages that change the panel ID and wireless switch, or the
 * name. Every matching message to a known reader is counted first. Then the withheld budget for
 * that type is spent one message at a time before anything is answered. The accessors use at(), so
 * an unknown node throws std::out_of_range.
 */
#include "sim/ReaderSettings.h"

#include "sim/AddressedReader.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

namespace sim {

namespace MessageType = comm::MessageType;

namespace {

Bytes Report(std::uint8_t node, std::uint8_t flags, std::uint8_t type, std::size_t length)
{
    Bytes message(length, 0);
    message[0] = comm::PcNode;
    message[1] = node;
    message[2] = flags;
    message[3] = type;
    return message;
}

void PutText(Bytes& message, std::size_t at, const std::string& text, std::size_t field)
{
    // Text longer than the field is cut off. A shorter one leaves the zero padding that Report
    // wrote.
    for (std::size_t i = 0; i < text.size() && i < field; ++i)
        message[at + i] = std::uint8_t(text[i]);
}

// Only the low 16 bits are stored, high byte first.
void PutWord(Bytes& message, std::size_t at, int value)
{
    message[at] = std::uint8_t(value >> 8);
    message[at + 1] = std::uint8_t(value);
}

// Two decimal digits in one byte: 26 becomes 0x26. This holds only for 0 to 99.
std::uint8_t Bcd(int value)
{
    return std::uint8_t((value / 10) << 4 | (value % 10));
}

} // namespace

void ReaderSettings::AddReader(std::uint8_t node, Reader reader)
{
    std::lock_guard lock(mutex_);
    // operator[] creates the entry. Re-adding replaces only the identity, keeping the panel
    // memory, counts and withheld budgets.
    readers_[node].reader = std::move(reader);
}

void ReaderSettings::Change(std::uint8_t node, Reader reader)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).reader = std::move(reader);
}

void ReaderSettings::Withhold(std::uint8_t node, std::uint8_t requestType, int count)
{
    std::lock_guard lock(mutex_);
    // Never (1 << 30) is not used up in practice, and a count of 0 ends withholding.
    readers_.at(node).withheld[requestType] = count;
}

int ReaderSettings::Received(std::uint8_t node, std::uint8_t type) const
{
    std::lock_guard lock(mutex_);
    const auto& received = readers_.at(node).received;
    const auto found = received.find(type);
    return found == received.end() ? 0 : found->second;
}

void ReaderSettings::SetPanel(std::uint8_t node, Panel panel)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).panel = std::move(panel);
}

ReaderSettings::Panel ReaderSettings::PanelMemory(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).panel;
}

std::string ReaderSettings::Name(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).reader.name;
}

std::optional<std::vector<Bytes>> ReaderSettings::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    if (m.size() < 4)
        return std::nullopt;
    const std::uint8_t type = m[3];
    if (type != MessageType::RequestConfiguration && type != MessageType::RequestReaderId
        && type != MessageType::RequestTimeDate && type != MessageType::RequestCtrlId
        && type != MessageType::RequestSelfTest && type != MessageType::SetCtrlId && type != MessageType::SetReaderId)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    Entry* const entry = AddressedReader(readers_, m);
    if (!entry)
        return std::nullopt;
    // Counted before withholding, so withheld requests still appear in Received.
    ++entry->received[type];
    // operator[] inserts zero for a type never withheld, which then answers normally.
    int& withheld = entry->withheld[type];
    if (withheld > 0) {
        --withheld;
        return std::vector<Bytes> {};
    }
    const Reader& reader = entry->reader;
    Panel& panel = entry->panel;
    const std::uint8_t node = m[0];
    if (type == MessageType::SetCtrlId) {
        // Needs 28 bytes: a 6-byte header, the 20-byte ID and the CRC. A shorter message is heard
        // but not answered. Bit 0 of the flags sets the wireless switch.
        if (m.size() < 28)
            return std::vector<Bytes> {};
        panel.panelId.clear();
        for (std::size_t k = 6; k < 26 && m[k] != 0; ++k)
            panel.panelId += char(m[k]);
        panel.wireless = (m[2] & 1) != 0;
        return std::vector<Bytes> { Bytes { comm::PcNode, node, MessageType::SetCtrlId, MessageType::Ack, 0, 0 } };
    }
    if (type == MessageType::SetReaderId) {
        // The name in a zero-filled field of 20 bytes from byte 6; another form is left to the other parts.
        if (m.size() != 28 || m[2] != 0)
            return std::nullopt;
        // The new name is what Request Reader ID reports, and the panel ID report falls back to it
        // while panelId is empty.
        entry->reader.name.clear();
        for (std::size_t k = 6; k < 26 && m[k] != 0; ++k)
            entry->reader.name += char(m[k]);
        return std::vector<Bytes> { Bytes { comm::PcNode, node, MessageType::SetReaderId, MessageType::Ack, 0, 0 } };
    }
    Bytes report;
    switch (type) {
    case MessageType::RequestConfiguration:
        // The model goes into flags byte 2, the serial into bytes 4 to 13, and the firmware word
        // into bytes 14 and 15 (230 becomes 0x00, 0xE6).
        report = Report(node, reader.model, MessageType::ConfigurationReport, 30);
        PutText(report, 4, reader.serial, 10);
        PutWord(report, 14, reader.firmware);
        break;
    case MessageType::RequestReaderId:
        report = Report(node, reader.model, MessageType::ReaderIdReport, 26);
        PutText(report, 4, reader.name, 20);
        break;
    case MessageType::RequestTimeDate:
        // The clock is fixed BCD values in bytes 5, 6, 8, 9 and 10 (0x30, 0x09, 0x15, 0x12, 0x26),
        // independent of any reader state. Bytes 4 and 7 stay zero.
        report = Report(node, reader.model, MessageType::TimeDateReport, 14);
        report[5] = Bcd(30);
        report[6] = Bcd(9);
        report[8] = Bcd(15);
        report[9] = Bcd(12);
        report[10] = Bcd(26);
        break;
    case MessageType::RequestSelfTest:
        // The panel's flags go into byte 2 and its fail bits into byte 7, not byte 5 as in
        // ReaderServiceMemory's layout.
        report = Report(node, panel.selfTestFlags, MessageType::SelfTestReport, 10);
        report[7] = panel.selfTestBits;
        break;
    default: {
        // The panel ID, then only the parts byte 2 announces, one after the other.
        const std::uint8_t parts = panel.idParts & 0xE0;
        // Only bits 7 to 5 count. With 0xE0 the length is 26 + 10 + 2 + 4 = 42; with 0x40 it is
        // 28.
        const std::size_t length = 26 + ((parts & 0x80) ? 10 : 0) + ((parts & 0x40) ? 2 : 0) + ((parts & 0x20) ? 4 : 0);
        // Bit 0 of byte 2 carries the gateway mark alongside the announced part bits.
        report = Report(node, std::uint8_t(parts | (panel.gateway ? 1 : 0)), MessageType::PanelIdReport, length);
        // The ID fills bytes 4 to 23, so the optional parts begin at byte 24.
        PutText(report, 4, panel.panelId.empty() ? reader.name : panel.panelId, 20);
        std::size_t at = 24;
        if (parts & 0x80) {
            PutText(report, at, reader.serial, 10);
            at += 10;
        }
        if (parts & 0x40) {
            PutWord(report, at, reader.controllerFirmware);
            at += 2;
        }
        if (parts & 0x20) {
            // The extended part is the updates mark, the wireless switch, then the second firmware
            // word, four bytes in all.
            report[at] = panel.updatesAvailable ? 1 : 0;
            report[at + 1] = panel.wireless ? 1 : 0;
            PutWord(report, at + 2, reader.secondFirmware);
        }
        break;
    }
    }
    return std::vector<Bytes> { report };
}

} // namespace sim
