#pragma once
// The readers on one simulated line as a panel properties dialog opens them: each answers Request
// Configuration (7) with its model, serial and firmware, Request Reader ID (53) with its name, Request
// Time-Date (56) with its clock, and Request panel ID (65) with its controller firmware and second
// firmware, its panel ID, wireless switch and updates mark; Set panel ID (67) changes the panel ID and the
// wireless switch (acknowledged), Set Reader ID (55) changes the name it reports (acknowledged), and
// Request Self Test (24) is answered with the reader's self-test bits. On demand a reader leaves a number
// of requests of one type unanswered, or never answers it. It counts every message type it received.
//
// Plug it into a PanelBus responder beside the other simulated parts of the readers.
#include "sim/PanelBus.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sim {

class ReaderSettings {
public:
    struct Reader {
        std::uint8_t model = 3;
        std::uint16_t firmware = 230; // revision x 100
        std::uint16_t controllerFirmware = 311;
        std::uint16_t secondFirmware = 118;
        std::string serial = "LPX0000001";
        std::string name = "Front Door";
    };
    // What the panel-ID and self-test reports carry beside the reader's identity.
    struct Panel {
        std::string panelId; // the reader's name when empty
        bool wireless = false;
        bool updatesAvailable = false;
        bool gateway = false; // the panel-ID report's gateway mark
        // The panel-ID report's byte 2 bits 7-5: the parts (serial number, controller firmware, extended part)
        // it carries after the panel ID, one after the other.
        std::uint8_t idParts = 0xE0;
        std::uint8_t selfTestFlags = 0; // self-test report [2]: bit 7 Clock RAM, bit 6 Flash Eprom failed
        std::uint8_t selfTestBits = 0; // [7]: bit 0 RAM ... bit 4 Clock RAM failed
    };
    static constexpr int Never = 1 << 30;

    void AddReader(std::uint8_t node, Reader reader);
    void Change(std::uint8_t node, Reader reader);
    // The next count requests of that type get no answer.
    void Withhold(std::uint8_t node, std::uint8_t requestType, int count);
    int Received(std::uint8_t node, std::uint8_t type) const;
    void SetPanel(std::uint8_t node, Panel panel);
    Panel PanelMemory(std::uint8_t node) const;
    std::string Name(std::uint8_t node) const;

    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

private:
    struct Entry {
        Reader reader;
        Panel panel;
        std::map<std::uint8_t, int> withheld;
        std::map<std::uint8_t, int> received;
    };
    mutable std::mutex mutex_;
    std::map<std::uint8_t, Entry> readers_;
};

} // namespace sim
