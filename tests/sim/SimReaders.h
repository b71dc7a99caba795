#pragma once
// The readers on one simulated line as the discovery jobs meet them. Each reader has a node, a serial
// number, a model, a firmware revision, a reader number within its panel, a name, its panel's serial
// number and the network password value it checks (the factory default's or the location's). It answers
// Request Configuration only under its own password value, Request Reader ID and, behind a gateway,
// Request panel ID; it takes Set Network Password and Change Bus Address (the latter by its serial
// number) and acknowledges Group Control and Set Time Stamp sent to its node. A reader can be silent or
// answer only from its n-th request on. Answers to one broadcast come back ordered by node.
//
// Plug it into a PanelBus responder:
//     bus.SetResponder([&](const sim::ReceivedMessage& m) { return
//     readers.Answer(m).value_or(std::vector<sim::Bytes> {}); });
#include "sim/PanelBus.h"

#include <mutex>
#include <optional>
#include <string>

namespace sim {

struct SimReader {
    std::uint8_t node = 1;
    std::string serial {};
    std::uint8_t model = 3;
    std::uint16_t firmware = 230; // revision x 100
    int readerNumber = 0;
    std::string name {}; // sent as it is, terminated by a zero unless it fills the field
    std::string panelSerial {};
    std::uint16_t passwordValue = 0;
    bool silent = false;
    bool configurationOnly = false; // answers Request Configuration and no other request
    int answerFrom = 1; // the first request (counted from 1) it answers
    int requests = 0; // requests it would have answered so far
};

class SimReaders {
public:
    // The value of the panels' factory default password.
    static std::uint16_t DefaultPasswordValue();

    void Add(SimReader reader);
    // Readers behind a gateway answer Request panel ID.
    void SetGateway(bool gateway);
    void SetSilent(const std::string& serial, bool silent);
    // The reader of that serial number as it is now (node and password may have changed).
    SimReader Reader(const std::string& serial) const;
    std::size_t Count() const;
    // The reader that has the node now; none when no reader has it.
    std::optional<SimReader> ReaderOnNode(std::uint8_t node) const;

    // The answers to a message; none when no reader here acts on it.
    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

    // The reports as a reader sends them (CRC bytes left to the bus).
    static Bytes ConfigurationReport(const SimReader& reader);
    static Bytes ReaderIdReport(const SimReader& reader);
    static Bytes PanelIdReport(const SimReader& reader);

private:
    mutable std::mutex mutex_;
    std::vector<SimReader> readers_;
    bool gateway_ = false;
};

} // namespace sim
