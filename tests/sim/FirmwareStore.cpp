/*
 * Simulates the firmware memory that block downloads fill. Answer checks the address and header,
 * records each block, then applies a pending refusal, an abort, a repeat of the last block or an
 * in-order append to the Load kept per device kind, and acknowledges unless acknowledgements are
 * being withheld. The setters and Reset set those counters and the status under the same mutex
 * that Answer uses, and LoadOf and Blocks return copies.
 */
#include "sim/FirmwareStore.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

namespace sim {

namespace {

namespace MessageType = comm::MessageType;

constexpr std::uint8_t PanelFirst = 1;
constexpr std::uint8_t DeviceFirst = 5;
constexpr std::uint8_t Following = 0;
constexpr std::uint8_t Last = 2;
constexpr std::size_t LoadResultLength = 40;

// A refusal is this with bit 7 set in acknowledged; the last two bytes leave room for the CRC.
Bytes Ack(std::uint8_t node, std::uint8_t acknowledged)
{
    return { comm::PcNode, node, acknowledged, MessageType::Ack, 0, 0 };
}

} // namespace

FirmwareStore::FirmwareStore(std::uint8_t node)
    : node_(node)
{
}

void FirmwareStore::Reset()
{
    std::lock_guard lock(mutex_);
    refuse_ = 0;
    withhold_ = 0;
    loadStatus_ = 0;
    loads_.clear();
    blocks_.clear();
}

void FirmwareStore::RefuseNext(int count)
{
    std::lock_guard lock(mutex_);
    refuse_ = count;
}

void FirmwareStore::WithholdNext(int count)
{
    std::lock_guard lock(mutex_);
    withhold_ = count;
}

void FirmwareStore::SetLoadStatus(std::uint8_t status)
{
    std::lock_guard lock(mutex_);
    loadStatus_ = status;
}

std::optional<FirmwareStore::Load> FirmwareStore::LoadOf(std::uint8_t deviceKind) const
{
    std::lock_guard lock(mutex_);
    const auto found = loads_.find(deviceKind);
    if (found == loads_.end())
        return std::nullopt;
    return found->second;
}

std::vector<FirmwareStore::Block> FirmwareStore::Blocks() const
{
    std::lock_guard lock(mutex_);
    return blocks_;
}

std::optional<std::vector<Bytes>> FirmwareStore::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    if (m.size() < 8 || !message.passwordOk)
        return std::nullopt;
    // Anything other than a download by node to this store's node, or a download by serial to node
    // 0, is left to other responders.
    const bool byNode = m[3] == MessageType::DownloadReaderSw && m[0] == node_;
    const bool bySerial = m[3] == MessageType::DownloadFirmware && m[0] == 0;
    if (!byNode && !bySerial)
        return std::nullopt;
    // By node: [6] phase, [7] device, [8..9] block, data from 10. By serial: [6..12] serial, [14] phase,
    // [15] device, [16..17] block, data from 18. Both: [2] data length, 2 CRC bytes at the end.
    const std::size_t head = byNode ? 6 : 14;
    const std::size_t length = m[2];
    // By node with 64 data bytes, 6 + 4 + 64 + 2 = 76 bytes are needed; a shorter message is
    // consumed without an answer and is not recorded.
    if (m.size() < head + 4 + length + 2)
        return std::vector<Bytes> {};
    const std::uint8_t phase = m[head];
    const std::uint8_t device = m[head + 1];
    const int number = m[head + 2] << 8 | m[head + 3];
    const std::uint8_t ackNode = byNode ? node_ : 0;
    const std::uint8_t acknowledged = byNode ? MessageType::DownloadReaderSw : MessageType::DownloadFirmware;

    std::lock_guard lock(mutex_);
    // Recorded before the refusal check, so refused blocks appear in Blocks too.
    blocks_.push_back({ m[3], phase, device, number, static_cast<int>(length) });
    if (refuse_ > 0) {
        --refuse_;
        // A refusal neither stores the block nor touches any load.
        return std::vector<Bytes> { Ack(ackNode, static_cast<std::uint8_t>(acknowledged | 0x80)) };
    }
    // Creates an empty load the first time a device kind is seen.
    Load& load = loads_[device];
    const bool first = phase == PanelFirst || phase == DeviceFirst;
    // An abort is acknowledged like any block, and the dropped load refuses later blocks until a
    // first block starts over.
    if (phase == AbortPhase) {
        load.dropped = true;
        load.complete = false;
        load.image.clear();
        load.nextBlock = 0;
    } else if (!first && load.nextBlock > 0 && number == load.nextBlock - 1) {
        // The block taken last, sent again: its acknowledgement was lost.
        if (withhold_ > 0) {
            // A repeat uses up one withheld acknowledgement as well.
            --withhold_;
            return std::vector<Bytes> {};
        }
        // This also covers a completed load: its last block sent again is acknowledged again, with
        // no second load-result report.
        return std::vector<Bytes> { Ack(ackNode, acknowledged) };
    } else {
        // A first block starts a new load (a one-block image comes as block 0 with the last phase).
        if (first || (phase == Last && number == 0)) {
            // The load is reset before the order check, so a first block whose number is not 0
            // clears the load and is then refused.
            load = Load {};
            // The serial is the 7 bytes from 6 to 12; a load by node keeps an empty serial.
            if (bySerial)
                load.serial.assign(m.begin() + 6, m.begin() + 13);
        }
        // A phase other than 0, 1, 2 or 5 is refused, and so is any block after the load completed
        // or was dropped.
        const bool inOrder = (first || phase == Following || phase == Last) && number == load.nextBlock
            && !load.complete && !load.dropped;
        if (!inOrder)
            return std::vector<Bytes> { Ack(ackNode, static_cast<std::uint8_t>(acknowledged | 0x80)) };
        load.image.insert(load.image.end(), m.begin() + static_cast<std::ptrdiff_t>(head + 4),
            m.begin() + static_cast<std::ptrdiff_t>(head + 4 + length));
        load.nextBlock = number + 1;
        // Blocks 0 (phase 1), 1 (phase 0) and 2 (phase 2) leave nextBlock at 3 and the load
        // complete.
        load.complete = phase == Last;
    }
    const bool completed = phase == Last && load.complete;
    std::vector<Bytes> out;
    // A withheld acknowledgement still lets the block be taken, and the load-result report below
    // is still sent.
    if (withhold_ > 0)
        --withhold_;
    else
        out.push_back(Ack(ackNode, acknowledged));
    // A device behind the panel installs its load and the panel reports how that went.
    if (completed && device != 4 && device != 5) {
        Bytes report(LoadResultLength, 0);
        report[0] = comm::PcNode;
        report[1] = ackNode;
        // The serial goes from byte 8 and is empty for a load by node.
        for (std::size_t i = 0; i < load.serial.size(); ++i)
            report[8 + i] = static_cast<std::uint8_t>(load.serial[i]);
        report[2] = 1;
        report[3] = MessageType::WirelessReport;
        report[6] = loadStatus_;
        out.push_back(report);
    }
    return out;
}

} // namespace sim
