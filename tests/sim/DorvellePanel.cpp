/*
 * Simulates the panels of one reader model on a bus, keeping a Panel record for each node in
 * panels_ under mutex_. Answer records every message for its panel. It answers time and date, name
 * and group messages itself through Own, and hands everything else to the shared
 * ReaderConfigMemory and then to ReaderDoorState. A null answer leaves the message to the other
 * models on the line; an empty list means the panel took the message and kept silent. Tests set
 * panels silent or refusing, or make them answer with another node number, and then read back the
 * clock, name, groups and received messages.
 */
#include "sim/DorvellePanel.h"

#include "sim/ReaderConfigMemory.h"
#include "sim/ReaderGroups.h"
#include "sim/ReaderDoorState.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

#include <algorithm>

namespace sim {

namespace MT = comm::MessageType;

namespace {

// The requests a panel answers with a report; any other addressed message sets something.
constexpr std::uint8_t Requests[] = { MT::RequestConfiguration, MT::RequestReaderStatus, MT::RequestInputConfig,
    MT::RequestReaderId, MT::RequestTimeDate, MT::RequestGroupReport, MT::RequestFac, MT::RequestTransStats,
    MT::RequestTransactionLog, MT::RequestSelfTest, MT::RequestCardStatus, MT::RequestHallReport };

// Packs a value of 0..99 into two decimal digits, so 59 becomes 0x59.
std::uint8_t ToBcd(int value)
{
    return static_cast<std::uint8_t>((value / 10) << 4 | (value % 10));
}

// Reverses ToBcd: 0x23 gives 23.
int FromBcd(std::uint8_t value)
{
    return (value >> 4) * 10 + (value & 0x0F);
}

// The report is zero-filled to the full length of its type, with the addresses, model and type in
// bytes 0..3.
Bytes Report(std::uint8_t node, std::uint8_t type, std::size_t length)
{
    Bytes report(length, 0);
    report[0] = comm::PcNode;
    report[1] = node;
    report[2] = 1; // the model
    report[3] = type;
    return report;
}

Bytes Ack(std::uint8_t node, std::uint8_t type, bool refused)
{
    // A refusal sets the top bit of the echoed type, so type 0x12 refused is sent as 0x92.
    return Bytes { comm::PcNode, node, static_cast<std::uint8_t>(type | (refused ? 0x80 : 0)), MT::Ack, 0, 0 };
}

} // namespace

// Holds references only, so memory and doors must outlive the panel.
DorvellePanel::DorvellePanel(ReaderConfigMemory& memory, ReaderDoorState& doors)
    : memory_(memory)
    , doors_(doors)
{
}

void DorvellePanel::AddReader(std::uint8_t node, const Identity& identity, const std::optional<ReaderConfig>& memory)
{
    // Model 1 here matches the model byte that Report writes.
    memory_.AddReader(node, 1, identity.firmware, false, memory);
    memory_.SetIdentity(node, identity.serial, identity.serviceCounter);
    doors_.AddReader(node, identity.name);
    // Turns off the door's report after a mode change for this node.
    doors_.Change(node, [](ReaderDoorState::Door& door) { door.reportAfterMode = false; });
    std::lock_guard lock(mutex_);
    panels_[node].name = identity.name;
}

void DorvellePanel::SetSilent(std::uint8_t node, bool silent)
{
    std::lock_guard lock(mutex_);
    // operator[] creates the panel when the node is new, so each setter can add a node that then
    // answers with default values.
    panels_[node].silent = silent;
}

void DorvellePanel::SetRefusing(std::uint8_t node, bool refusing)
{
    std::lock_guard lock(mutex_);
    panels_[node].refusing = refusing;
}

void DorvellePanel::SetAnswerAs(std::uint8_t node, std::uint8_t other)
{
    std::lock_guard lock(mutex_);
    panels_[node].answerAs = other;
}

void DorvellePanel::SetGroups(std::uint8_t node, bool in, bool out)
{
    std::lock_guard lock(mutex_);
    panels_[node].in = in;
    panels_[node].out = out;
}

void DorvellePanel::SetClock(std::uint8_t node, const Clock& clock)
{
    std::lock_guard lock(mutex_);
    panels_[node].clock = clock;
}

DorvellePanel::Clock DorvellePanel::ClockOf(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    const auto found = panels_.find(node);
    // An unknown node gives a default Clock instead of adding an entry.
    return found == panels_.end() ? Clock {} : found->second.clock;
}

std::string DorvellePanel::Name(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    const auto found = panels_.find(node);
    return found == panels_.end() ? std::string() : found->second.name;
}

std::set<int> DorvellePanel::Groups(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    const auto found = panels_.find(node);
    std::set<int> groups;
    if (found != panels_.end() && found->second.in)
        groups.insert(comm::InReadersAddress);
    if (found != panels_.end() && found->second.out)
        groups.insert(comm::OutReadersAddress);
    return groups;
}

std::vector<Bytes> DorvellePanel::Received(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    const auto found = panels_.find(node);
    return found == panels_.end() ? std::vector<Bytes> {} : found->second.received;
}

std::optional<std::vector<Bytes>> DorvellePanel::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    // Messages shorter than 6 bytes are left to the other models.
    if (m.size() < 6)
        return std::nullopt;
    std::unique_lock lock(mutex_);
    // Node 0 with TimeSynch is the broadcast: each panel records it, but silent or refusing panels
    // and messages shorter than 13 bytes leave the clock unchanged.
    if (m[0] == 0 && m[3] == MT::TimeSynch) {
        // Every panel takes the broadcast clock, none acknowledges it.
        for (auto& [node, panel] : panels_) {
            panel.received.push_back(m);
            if (panel.silent || panel.refusing || m.size() < 13)
                continue;
            panel.clock.minute = FromBcd(m[7]);
            panel.clock.hour = FromBcd(m[8]);
            panel.clock.day = FromBcd(m[10]);
            panel.clock.month = FromBcd(m[11]);
            // The year byte holds two digits only, so 0x24 becomes 2024.
            panel.clock.year = 2000 + FromBcd(m[12]);
        }
        return std::nullopt;
    }
    const auto found = panels_.find(m[0]);
    if (found == panels_.end())
        return std::nullopt;
    const std::uint8_t node = found->first;
    Panel& panel = found->second;
    panel.received.push_back(m);
    // A silent panel takes the message with an empty answer, so no other model replies for the
    // node.
    if (panel.silent)
        return std::vector<Bytes> {};
    const bool request = std::ranges::find(Requests, m[3]) != std::end(Requests);
    // A refusing panel still answers requests, and refuses only messages that set something.
    if (!request && panel.refusing)
        return std::vector<Bytes> { Ack(node, m[3], true) };
    std::optional<std::vector<Bytes>> answer = Own(node, panel, m);
    const std::uint8_t answerAs = panel.answerAs;
    // answerAs is copied first because the panel record may be read only under mutex_, which is
    // released before asking memory_ and doors_.
    lock.unlock();
    if (!answer)
        answer = memory_.Answer(message);
    if (!answer)
        answer = doors_.Answer(message);
    // A non-zero answerAs replaces the sending node in byte 1 of every reply.
    if (answer && answerAs)
        for (Bytes& out : *answer)
            out[1] = answerAs;
    return answer;
}

std::optional<std::vector<Bytes>> DorvellePanel::Own(std::uint8_t node, Panel& panel, const Bytes& m)
{
    // Types other than these give null, so Answer falls back to the memory and door models.
    switch (m[3]) {
    case MT::RequestTimeDate: {
        Bytes r = Report(node, MT::TimeDateReport, comm::ReplyLength(MT::TimeDateReport));
        // Byte 7 stays 0. A clock of 9:05 gives 0x05 in byte 5 and 0x09 in byte 6.
        r[5] = ToBcd(panel.clock.minute);
        r[6] = ToBcd(panel.clock.hour);
        r[8] = ToBcd(panel.clock.day);
        r[9] = ToBcd(panel.clock.month);
        r[10] = ToBcd(panel.clock.year % 100);
        return std::vector<Bytes> { r };
    }
    case MT::RequestReaderId: {
        Bytes r = Report(node, MT::ReaderIdReport, comm::ReplyLength(MT::ReaderIdReport));
        // Names longer than 20 characters are cut to 20, and shorter names leave zeros after them.
        std::copy_n(panel.name.begin(), std::min<std::size_t>(panel.name.size(), 20), r.begin() + 4);
        return std::vector<Bytes> { r };
    }
    case MT::SetReaderId: {
        std::string name;
        // Reads from byte 6 up to a zero byte, never into the last two bytes of the message.
        for (std::size_t i = 6; i + 2 < m.size() && m[i] != 0; ++i)
            name += static_cast<char>(m[i]);
        panel.name = name;
        return std::vector<Bytes> { Ack(node, m[3], false) };
    }
    case MT::GroupControl: {
        // IN Readers and OUT Readers are joined and left by the node's bit in the map; any group is acknowledged.
        const bool join = ReaderGroups::Joins(m, node);
        if (m[2] == comm::InReadersAddress)
            panel.in = join;
        else if (m[2] == comm::OutReadersAddress)
            panel.out = join;
        return std::vector<Bytes> { Ack(node, m[3], false) };
    }
    case MT::RequestGroupReport: {
        Bytes r = Report(node, MT::GroupReport, comm::ReplyLength(MT::GroupReport));
        // Bit 0 is IN and bit 1 is OUT, so a panel in both groups reports 3.
        r[4] = static_cast<std::uint8_t>((panel.in ? 1 : 0) | (panel.out ? 2 : 0));
        return std::vector<Bytes> { r };
    }
    default:
        return std::nullopt;
    }
}

} // namespace sim
