/*
 * Answers the door messages of simulated readers from a Door kept per node, with all state under
 * one mutex. Answer keeps only six message types, counts each receipt per node and type, then
 * applies the door's reply setting before it builds a status report, a door state report or an
 * acknowledgement and changes the door. Every reply starts as a zeroed message of the type's
 * length, with the PC node in byte 0 and the reader's node in byte 1. DoorStateReport and
 * LockdownEvent build messages for a test to send itself, and Change lets a test edit a door under
 * the same lock that Answer takes.
 */
#include "sim/ReaderDoorState.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

#include <algorithm>

namespace sim {

namespace MessageType = comm::MessageType;

namespace {

// An input event report is 40 bytes long; the other reports have their table length.
constexpr std::size_t InputEventLength = 40;

Bytes Blank(std::uint8_t node, std::uint8_t type)
{
    // An input event report takes the fixed 40 bytes; every other type takes its length from
    // comm::ReplyLength.
    Bytes message(type == MessageType::InputEventReport ? InputEventLength : comm::ReplyLength(type), 0);
    message[0] = comm::PcNode;
    message[1] = node;
    message[3] = type;
    return message;
}

Bytes Ack(std::uint8_t node, std::uint8_t acknowledged, bool refused)
{
    // Byte 2 holds the acknowledged type, and a refusal sets bit 7 in it: a refused 23 is sent as
    // 151.
    return { comm::PcNode, node, static_cast<std::uint8_t>(acknowledged | (refused ? 0x80 : 0)), MessageType::Ack,
        0, 0 };
}

std::uint16_t Word(const Bytes& m, std::size_t at)
{
    // Big-endian: bytes 0x01 and 0x2C give 300.
    return static_cast<std::uint16_t>(m[at] << 8 | m[at + 1]);
}

// The door state a door mode leaves.
std::uint8_t StateOfMode(std::uint8_t mode)
{
    // Only modes 1, 2 and 3 have their own state, so 0, 0x20 and any unknown mode all give 14.
    // Answer handles 0x30 before it gets here.
    switch (mode) {
    case 1:
        return 15; // Inactive Unlocked
    case 2:
        return 17; // Inactive Lock
    case 3:
        return 13; // Remote Open
    default:
        return 14; // Active (Normal)
    }
}

} // namespace

void ReaderDoorState::AddReader(std::uint8_t node, std::string name)
{
    std::lock_guard lock(mutex_);
    // operator[] creates a default door on the first add; adding the node again replaces only the
    // name and keeps the rest of the door.
    doors_[node].name = std::move(name);
}

void ReaderDoorState::SetReply(std::uint8_t node, Reply reply, int answerFrom)
{
    std::lock_guard lock(mutex_);
    // at throws std::out_of_range for a node that was never added.
    Door& door = doors_.at(node);
    door.reply = reply;
    door.answerFrom = answerFrom;
}

void ReaderDoorState::Change(std::uint8_t node, const std::function<void(Door&)>& change)
{
    std::lock_guard lock(mutex_);
    // The callback runs while mutex_ is held, so calling another member of this object from it
    // would lock mutex_ a second time.
    change(doors_.at(node));
}

ReaderDoorState::Door ReaderDoorState::Get(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return doors_.at(node);
}

int ReaderDoorState::Received(std::uint8_t node, std::uint8_t type) const
{
    std::lock_guard lock(mutex_);
    // A pair that never arrived reads as 0 without being inserted into the map.
    const auto found = received_.find({ node, type });
    return found == received_.end() ? 0 : found->second;
}

Bytes ReaderDoorState::Report(std::uint8_t node, const Door& door)
{
    Bytes report = Blank(node, MessageType::DoorStateReport);
    // At most 19 name characters go into bytes 4-22, so byte 23 stays 0 and a longer name is cut.
    std::copy_n(door.name.begin(), std::min<std::size_t>(door.name.size(), 19), report.begin() + 4);
    report[24] = door.positionKnown ? 0x80 : 0;
    report[25] = door.state;
    report[26] = door.scheduleDisabled ? 1 : 0;
    report[27] = door.holiday ? 1 : 0;
    report[29] = door.position;
    report[31] = door.lockdownLevel;
    report[32] = door.presented;
    return report;
}

// The Reader Status report: [4] bit 1 schedule disabled, bit 2 holiday; [5] bits 0-4 the door state.
Bytes ReaderDoorState::StatusReport(std::uint8_t node, const Door& door)
{
    Bytes report = Blank(node, MessageType::ReaderStatusReport);
    report[4] = std::uint8_t((door.scheduleDisabled ? 0x02 : 0) | (door.holiday ? 0x04 : 0));
    // Only the low five bits of the state fit, so codes above 31 lose their high bits.
    report[5] = std::uint8_t(door.state & 0x1F);
    return report;
}

Bytes ReaderDoorState::DoorStateReport(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return Report(node, doors_.at(node));
}

Bytes ReaderDoorState::LockdownEvent(std::uint8_t node, bool on)
{
    Bytes event = Blank(node, MessageType::InputEventReport);
    // Only bytes 2 and 26 differ from the blank event: 0x80 marks lockdown on and 0x40 marks it
    // off.
    event[2] = 8;
    event[26] = on ? 0x80 : 0x40;
    return event;
}

std::optional<std::vector<Bytes>> ReaderDoorState::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    // At least 8 bytes are needed before Set Door Mode's byte 7 can be read.
    if (m.size() < 8)
        return std::nullopt;
    const std::uint8_t type = m[3];
    if (type != MessageType::RequestReaderStatus && type != MessageType::RequestDoorState
        && type != MessageType::SetDoorMode && type != MessageType::SetLockdownMode && type != MessageType::SetHolidays
        && type != MessageType::AntipassbackForgive)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const std::uint8_t node = m[0];
    const auto found = doors_.find(node);
    // Unknown nodes give nullopt, the same as unhandled types.
    if (found == doors_.end())
        return std::nullopt;
    Door& door = found->second;
    // Each receipt counts before the reply setting is checked, so unanswered messages count too.
    // With answerFrom 3, the first two receipts of a type get an empty answer and the third is
    // answered.
    const int count = ++received_[{ node, type }];
    if (door.reply == Reply::Never || count < door.answerFrom)
        return std::vector<Bytes> {};
    // A refusing reader leaves requests unanswered and acknowledges set messages with bit 7,
    // without changing the door.
    const bool refused = door.reply == Reply::Refuse;

    switch (type) {
    case MessageType::RequestReaderStatus:
        if (refused)
            return std::vector<Bytes> {};
        return std::vector<Bytes> { StatusReport(node, door) };
    case MessageType::RequestDoorState:
        if (refused)
            return std::vector<Bytes> {};
        return std::vector<Bytes> { Report(node, door) };
    case MessageType::SetDoorMode: {
        if (refused)
            return std::vector<Bytes> { Ack(node, type, true) };
        door.mode = m[7];
        // 0x30 only disables the schedule and leaves the state alone; any other mode sets the
        // state and enables the schedule.
        if (door.mode == 0x30) {
            door.scheduleDisabled = true;
        } else {
            door.state = StateOfMode(door.mode);
            door.scheduleDisabled = false;
            // Modes 0 and 0x20 also clear the lockdown level.
            if (door.mode == 0 || door.mode == 0x20)
                door.lockdownLevel = 0;
        }
        std::vector<Bytes> out { Ack(node, type, false) };
        // By default the acknowledgement is followed by a Door State report, so two messages go
        // out.
        if (door.reportAfterMode)
            out.push_back(Report(node, door));
        return out;
    }
    case MessageType::SetLockdownMode:
        if (!refused) {
            // The group comes from byte 2, the level from byte 6, and the override start and end
            // from the words at 8 and 10.
            door.lockdownGroup = m[2];
            door.lockdownLevel = m[6];
            door.overrideStart = Word(m, 8);
            door.overrideEnd = Word(m, 10);
        }
        return std::vector<Bytes> { Ack(node, type, refused) };
    case MessageType::SetHolidays:
        if (!refused)
            door.holidays.assign(m.begin() + 6, m.end() - 2);
        return std::vector<Bytes> { Ack(node, type, refused) };
    // Only Antipassback Forgive can reach this point, because of the type filter above.
    default: // Antipassback Forgive
        if (!refused) {
            // The last forgiven pair is replaced, and forgiveCount records how many forgives were
            // taken.
            door.forgiven = { Word(m, 6), Word(m, 8) };
            ++door.forgiveCount;
        }
        return std::vector<Bytes> { Ack(node, type, refused) };
    }
}

} // namespace sim
