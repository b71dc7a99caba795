#pragma once
// Dorvelle 46TQ+ panels (model 1) on one simulated line, as their properties dialog talks to them. The
// built models keep their parts: ReaderConfigMemory the configuration record, the three inputs and the
// facility codes, with the serial number, firmware and service counter of the configuration report;
// ReaderDoorState the door. A panel here keeps the rest: its clock (set by the Time Synch broadcast, type
// 11, reported by the time-date report 57), its name (Set Reader ID 55, reader ID report 54) and its
// membership of IN Readers and OUT Readers (joined and left by Group Control, told by group report 62).
//
// Knobs per node, for everything the node answers: silent (nothing answered, nothing stored), refusing
// (every set acknowledged with bit 7, memory kept as it was), and answering as another node (the reports
// name that node as their source).
//
// Plug it into a PanelBus responder before the models it wraps:
//     dorvelle.Answer(m).value_or(std::vector<sim::Bytes> {})
#include "sim/PanelBus.h"
#include "sim/ReaderConfigMemory.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

class ReaderDoorState;

class DorvellePanel {
public:
    struct Clock {
        int year = 2026, month = 12, day = 15, hour = 9, minute = 30;
    };
    struct Identity {
        std::string name = "Gate";
        std::string serial = "TQ00000001";
        std::uint16_t firmware = 223; // revision x 100
        std::uint16_t serviceCounter = 0; // service hours / 4
    };

    DorvellePanel(ReaderConfigMemory& memory, ReaderDoorState& doors);

    void AddReader(std::uint8_t node, const Identity& identity, const std::optional<ReaderConfig>& memory = std::nullopt);
    void SetSilent(std::uint8_t node, bool silent);
    void SetRefusing(std::uint8_t node, bool refusing);
    // Reports name this node as their source (0: the node itself).
    void SetAnswerAs(std::uint8_t node, std::uint8_t other);
    void SetGroups(std::uint8_t node, bool in, bool out);
    void SetClock(std::uint8_t node, const Clock& clock);

    Clock ClockOf(std::uint8_t node) const;
    std::string Name(std::uint8_t node) const;
    // The fixed groups (224 IN Readers, 225 OUT Readers) the node is in.
    std::set<int> Groups(std::uint8_t node) const;
    // Every message addressed to the node (or broadcast), in order, as received (CRC included).
    std::vector<Bytes> Received(std::uint8_t node) const;

    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

private:
    struct Panel {
        std::string name;
        Clock clock;
        bool in = false, out = false;
        bool silent = false, refusing = false;
        std::uint8_t answerAs = 0;
        std::vector<Bytes> received;
    };
    std::optional<std::vector<Bytes>> Own(std::uint8_t node, Panel& panel, const Bytes& m);

    ReaderConfigMemory& memory_;
    ReaderDoorState& doors_;
    mutable std::mutex mutex_;
    std::map<std::uint8_t, Panel> panels_;
};

} // namespace sim
