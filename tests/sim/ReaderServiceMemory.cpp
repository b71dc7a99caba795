/*
 * Simulates a reader's service memory: self-test and hall-sensor reports, plus Set serial number
 * and Set service hours. Answer counts each of the four types addressed to a known reader, silent
 * or not, and builds the reply under mutex_. After releasing mutex_, it pushes any changed serial
 * and service counter into the ReaderConfigMemory, if one was given, through PublishIdentity.
 * AddReader publishes the initial identity the same way. Replies name the answerAs node when one
 * is set.
 */
#include "sim/ReaderServiceMemory.h"

#include "sim/AddressedReader.h"
#include "sim/ReaderConfigMemory.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

namespace sim {

namespace {

namespace MT = comm::MessageType;
constexpr std::uint8_t PcNode = comm::PcNode;
constexpr std::uint8_t AckType = MT::Ack;
constexpr std::uint8_t RequestSelfTest = MT::RequestSelfTest, SelfTestReport = MT::SelfTestReport;
constexpr std::uint8_t RequestHalls = MT::RequestHallReport, HallReport = MT::HallReport;
constexpr std::uint8_t SetSerial = MT::SetSerialNumber, SetHours = MT::SetServiceHours;
constexpr std::size_t SerialField = 10;

// The header holds PC as destination, then sender, flags and type. Every later byte, including the
// trailing CRC, starts at zero.
Bytes Message(std::uint8_t from, std::uint8_t flags, std::uint8_t type, std::size_t length)
{
    Bytes message(length, 0);
    message[0] = PcNode;
    message[1] = from;
    message[2] = flags;
    message[3] = type;
    return message;
}

// Big-endian: 0x1234 is stored as 0x12 then 0x34.
void PutWord(Bytes& message, std::size_t at, std::uint16_t value)
{
    message[at] = std::uint8_t(value >> 8);
    message[at + 1] = std::uint8_t(value);
}

} // namespace

ReaderServiceMemory::ReaderServiceMemory(ReaderConfigMemory* config)
    : config_(config)
{
}

void ReaderServiceMemory::AddReader(std::uint8_t node)
{
    AddReader(node, Node {});
}

void ReaderServiceMemory::AddReader(std::uint8_t node, Node memory)
{
    {
        std::lock_guard lock(mutex_);
        // Re-adding a node resets it to a default Reader, clearing silent, refusing, answerAs and
        // the received counts.
        readers_[node] = Reader {};
        readers_[node].memory = memory;
    }
    // Called after the lock scope closes, so config_ is never entered while mutex_ is held.
    PublishIdentity(node, memory);
}

void ReaderServiceMemory::SetSilent(std::uint8_t node, bool silent)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).silent = silent;
}

void ReaderServiceMemory::SetRefusing(std::uint8_t node, bool refusing)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).refusing = refusing;
}

void ReaderServiceMemory::SetAnswerNode(std::uint8_t node, std::uint8_t answerAs)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).answerAs = answerAs;
}

void ReaderServiceMemory::SetHalls(std::uint8_t node, const std::array<std::uint16_t, HallSensors>& base,
    const std::array<std::uint16_t, HallSensors>& current)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).memory.hallBase = base;
    readers_.at(node).memory.hallCurrent = current;
}

ReaderServiceMemory::Node ReaderServiceMemory::Memory(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).memory;
}

int ReaderServiceMemory::Received(std::uint8_t node, std::uint8_t type) const
{
    std::lock_guard lock(mutex_);
    const auto& received = readers_.at(node).received;
    const auto found = received.find(type);
    return found == received.end() ? 0 : found->second;
}

void ReaderServiceMemory::PublishIdentity(std::uint8_t node, const Node& memory)
{
    // Without a configuration memory the identity stays only in this object.
    if (config_)
        config_->SetIdentity(node, memory.serial, memory.serviceQuarters);
}

std::optional<std::vector<Bytes>> ReaderServiceMemory::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    // Needs the four header bytes plus at least two more before any type is examined.
    if (m.size() < 6)
        return std::nullopt;
    const std::uint8_t type = m[3];
    if (type != RequestSelfTest && type != RequestHalls && type != SetSerial && type != SetHours)
        return std::nullopt;
    std::optional<Node> changed;
    std::vector<Bytes> out;
    {
        std::lock_guard lock(mutex_);
        Reader* const reader = AddressedReader(readers_, m);
        if (!reader)
            return std::nullopt;
        // Counted before the silent check, so Received includes messages left unanswered.
        ++reader->received[type];
        if (reader->silent)
            return std::vector<Bytes> {};
        // answerAs 0 means the reply names the addressed node itself.
        const std::uint8_t from = reader->answerAs ? reader->answerAs : m[0];
        Node& memory = reader->memory;
        switch (type) {
        case RequestSelfTest: {
            // The marks go into flags byte 2 and the fail bits into byte 5 of a 10-byte report.
            Bytes report = Message(from, memory.selfTestMarks, SelfTestReport, 10);
            report[5] = memory.selfTestBits;
            out.push_back(std::move(report));
            break;
        }
        case RequestHalls: {
            // The length is 4 + 120 + 2 = 126. Base words start at byte 4, current words at byte
            // 64, and two CRC bytes close the report.
            Bytes report = Message(from, 0, HallReport, 4 + 4 * HallSensors + 2);
            for (std::size_t i = 0; i < HallSensors; ++i) {
                PutWord(report, 4 + 2 * i, memory.hallBase[i]);
                PutWord(report, 4 + 2 * HallSensors + 2 * i, memory.hallCurrent[i]);
            }
            out.push_back(std::move(report));
            break;
        }
        default: {
            // Set serial needs 6 + 10 + 2 = 18 bytes, and Set hours needs 10 (the word at bytes 6
            // and 7 plus the CRC). A message that is too short, or a refusing reader, still gets
            // an acknowledgement, but with bit 7 set and memory kept.
            const bool fits = type == SetSerial ? m.size() >= 6 + SerialField + 2 : m.size() >= 6 + 2 + 2;
            const bool take = fits && !reader->refusing;
            if (take && type == SetSerial) {
                std::string serial;
                // Up to 10 characters, ending early at a zero byte.
                for (std::size_t i = 6; i < 6 + SerialField && m[i] != 0; ++i)
                    serial += char(m[i]);
                memory.serial = serial;
            } else if (take) {
                // A big-endian count of quarters: 0x01, 0x2C gives 300, which is 1200 service
                // hours.
                memory.serviceQuarters = std::uint16_t(m[6] << 8 | m[7]);
            }
            // A copy is taken under the lock so that it can be published after the lock is
            // released.
            if (take)
                changed = memory;
            out.push_back(Bytes { PcNode, from, std::uint8_t(take ? type : type | 0x80), AckType, 0, 0 });
        }
        }
    }
    if (changed)
        PublishIdentity(m[0], *changed);
    return out;
}

} // namespace sim
