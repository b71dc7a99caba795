#pragma once
// The door side of the readers on one simulated line: each node keeps a door state, answers Request
// Reader Status (21) and Request Door State (100) from it, and takes Set Door Mode (23), Set Lockdown Mode
// (102), Set Holidays (37) and Antipassback Forgive (26) into it with an acknowledgement. A reader can be
// told to answer, to refuse (acknowledgement with bit 7), to answer a request type only from its n-th
// receipt on, or never to answer. On demand it gives its Door State report and a lockdown input event
// (189) for the test to send.
//
// Plug it into a PanelBus responder beside the other simulated memories:
//     bus.SetResponder([&](const sim::ReceivedMessage& m) { return doors.Answer(m).value_or(std::vector<sim::Bytes> {}); });
#include "sim/PanelBus.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sim {

class ReaderDoorState {
public:
    enum class Reply { Answer, Refuse, Never };

    struct Door {
        std::string name;
        std::uint8_t state = 14; // DoorState code: 14 Active (Normal)
        std::uint8_t mode = 0x20; // the last Set Door Mode's code
        bool scheduleDisabled = false;
        bool holiday = false;
        bool positionKnown = false;
        std::uint8_t position = 0; // bit 0 forced open, bit 1 held open, bit 7 open
        std::uint8_t lockdownLevel = 0;
        std::uint8_t lockdownGroup = 0;
        std::uint16_t overrideStart = 0, overrideEnd = 0;
        std::uint8_t presented = 0; // [32]: bit 6 valid card, other bits remote open
        std::pair<std::uint16_t, std::uint16_t> forgiven { 0, 0 };
        int forgiveCount = 0;
        Bytes holidays; // the last Set Holidays' data bytes
        Reply reply = Reply::Answer;
        int answerFrom = 1; // answers a request type from its n-th receipt on
        bool reportAfterMode = true; // sends a Door State report after a Set Door Mode
    };

    void AddReader(std::uint8_t node, std::string name);
    void SetReply(std::uint8_t node, Reply reply, int answerFrom = 1);
    // Changes a reader's door under the lock.
    void Change(std::uint8_t node, const std::function<void(Door&)>& change);
    Door Get(std::uint8_t node) const;
    // Messages of this type the node received.
    int Received(std::uint8_t node, std::uint8_t type) const;

    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

    // The node's Door State report as it stands, and a lockdown input event (on or off) of the node.
    Bytes DoorStateReport(std::uint8_t node) const;
    static Bytes LockdownEvent(std::uint8_t node, bool on);

private:
    static Bytes Report(std::uint8_t node, const Door& door);
    static Bytes StatusReport(std::uint8_t node, const Door& door);

    mutable std::mutex mutex_;
    std::map<std::uint8_t, Door> doors_;
    std::map<std::pair<std::uint8_t, std::uint8_t>, int> received_;
};

} // namespace sim
