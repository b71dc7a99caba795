#pragma once
// The firmware memory of a panel and of the devices behind it, as Download Firmware (10, by node) and
// Download Firmware No Node (191, by serial number, acknowledged for the bus by node 0) fill it. One store
// per device kind: a load starts with phase 1 (the panel's own firmware) or 5 (a device behind it) at block
// 0, takes following blocks (phase 0) in order and completes with the last (phase 2); phase 8 drops it. A
// block that repeats the one taken last (its acknowledgement was lost) is acknowledged again and not
// stored twice; a block out of order is refused. On demand the next blocks are refused or their
// acknowledgements withheld. After a completed load of a device behind the panel the panel reports the
// outcome (194, byte 2 = 1, status at byte 6).
//
// Plug it into a PanelBus responder beside the other simulated parts of the readers.
#include "sim/PanelBus.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sim {

class FirmwareStore {
public:
    struct Load {
        Bytes image; // the bytes taken so far, or the completed image
        int nextBlock = 0;
        bool complete = false;
        bool dropped = false;
        std::string serial; // the serial number a load by serial was addressed to
    };
    static constexpr std::uint8_t AbortPhase = 8;

    // Answers Download Firmware at this node.
    explicit FirmwareStore(std::uint8_t node);

    // Empty memory, nothing refused or withheld, the load status 0.
    void Reset();
    // The next count blocks are refused (bit 7 of the acknowledged type) and not taken.
    void RefuseNext(int count);
    // The next count blocks are taken but get no acknowledgement.
    void WithholdNext(int count);
    // The status the load-result report gives after a device load (0 success, 5 not completed).
    void SetLoadStatus(std::uint8_t status);

    std::optional<Load> LoadOf(std::uint8_t deviceKind) const;
    // Every block message received, in order: phase, device kind, block number, data length.
    struct Block {
        std::uint8_t type, phase, device;
        int number, length;
    };
    std::vector<Block> Blocks() const;

    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

private:
    mutable std::mutex mutex_;
    std::uint8_t node_;
    int refuse_ = 0;
    int withhold_ = 0;
    std::uint8_t loadStatus_ = 0;
    std::map<std::uint8_t, Load> loads_;
    std::vector<Block> blocks_;
};

} // namespace sim
