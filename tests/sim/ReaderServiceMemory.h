#pragma once
// What a Dorvelle 46TQ+ keeps beside its configuration memory, on one simulated line: the self-test
// result (report 25: fail bits in byte 5, Clock RAM and Flash Eprom marks in bits 7 and 6 of byte 2),
// the thirty hall sensors (report 64: base values, then current values, big-endian), and the serial
// number and service-hour counter that Set serial number (200) and Set service hours (201, hours / 4)
// change. The serial number and counter reach the configuration report through the ReaderConfigMemory
// given, which keeps the rest of the node. Set messages are acknowledged.
//
// Knobs per node: silent, refusing (acknowledged with bit 7, memory kept), answering as another node.
//
// Plug it into a PanelBus responder before ReaderSettings, which answers self tests in another layout.
#include "sim/PanelBus.h"

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sim {

class ReaderConfigMemory;

class ReaderServiceMemory {
public:
    static constexpr int HallSensors = 30;
    struct Node {
        std::uint8_t selfTestBits = 0; // report byte 5: bit 0 Sens/Hall ... bit 5 Serial Eprom failed
        std::uint8_t selfTestMarks = 0; // report byte 2: bit 7 Clock RAM, bit 6 Flash Eprom failed
        std::array<std::uint16_t, HallSensors> hallBase {};
        std::array<std::uint16_t, HallSensors> hallCurrent {};
        std::string serial = "TQ00000001";
        std::uint16_t serviceQuarters = 0; // service hours / 4
    };

    explicit ReaderServiceMemory(ReaderConfigMemory* config = nullptr);

    void AddReader(std::uint8_t node);
    void AddReader(std::uint8_t node, Node memory);
    void SetSilent(std::uint8_t node, bool silent);
    void SetRefusing(std::uint8_t node, bool refusing);
    // Reports and acknowledgements name another node (0: its own).
    void SetAnswerNode(std::uint8_t node, std::uint8_t answerAs);
    void SetHalls(std::uint8_t node, const std::array<std::uint16_t, HallSensors>& base,
        const std::array<std::uint16_t, HallSensors>& current);
    Node Memory(std::uint8_t node) const;
    int Received(std::uint8_t node, std::uint8_t type) const;

    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

private:
    struct Reader {
        Node memory;
        bool silent = false;
        bool refusing = false;
        std::uint8_t answerAs = 0;
        std::map<std::uint8_t, int> received;
    };
    void PublishIdentity(std::uint8_t node, const Node& memory);

    ReaderConfigMemory* config_;
    mutable std::mutex mutex_;
    std::map<std::uint8_t, Reader> readers_;
};

} // namespace sim
