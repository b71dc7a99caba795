#pragma once
// An extended panel on a line (put it on a PanelBus as its responder, or ask it beside other simulated
// parts): it keeps product data and the service settings (wired TCP/IP with the gateway port and the UDP
// flag, wireless LAN, modem, both RS-485 bus bias bytes), takes the set messages into them and answers
// each request with its report built from what it holds. It answers at its node, or at any node when its
// node is 0. The TCP/IP report carries the gateway port (low byte first) and the UDP flag when the
// extended report is asked for and the model and firmware have it (a QV-LPXE from 3.06, the models
// above). On demand it stays silent to chosen requests, or answers one with a message the test gives.
#include "comm/UtilitySettings.h"
#include "sim/PanelBus.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace sim {

class ExtendedPanel {
public:
    struct State {
        std::uint8_t kind = 0; // production report byte 2: the product
        std::string serial = "LPX0042";
        std::uint16_t hoursCounter = 100; // quarters of service hours
        std::uint16_t firmware = 291; // version times 100
        std::array<std::string, 4> addresses = { "192.168.001.050", "255.255.255.000", "192.168.001.001",
            "008.008.008.008" }; // IP, mask, gateway, DNS
        std::string mac = "00-20-4A-11-22-33";
        comm::WirelessLanSettings wireless = comm::MakeWirelessLanSettings("k3y", "Site-Net", false, 6, 3, true);
        comm::ModemSettings modem = comm::MakeModemSettings(true, "ATS0=1");
        std::uint8_t bias = 0; // command bus bias resistors on
        std::uint8_t peripheralBias = 0; // peripheral bus bias resistors on
        bool firmwareUpdates = false; // Configuration 2 report byte 2
        std::uint8_t model = 4; // ReaderModel code
        std::uint16_t gatewayPort = 10001;
        bool udpBroadcastsOff = false;
        std::uint8_t node = Node; // 0: answers at whichever node is addressed
    };

    static constexpr std::uint8_t Node = 1;
    static constexpr std::uint8_t AnyNode = 0;

    explicit ExtendedPanel(PanelBus& bus);
    ExtendedPanel(PanelBus& bus, State state);
    // A panel that answers only when asked through Answer.
    explicit ExtendedPanel(State state);
    ~ExtendedPanel();

    // What the panel makes of a message: its answers (none for a set message), or nothing when the message
    // is not for it.
    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

    State Snapshot() const;
    void Replace(State state);
    // No answer to requests of this type from now on.
    void SilenceRequest(std::uint8_t requestType);
    // Answers requests of requestType with message (its CRC bytes are filled in on sending).
    void AnswerWith(std::uint8_t requestType, Bytes message);

    // The reports as this panel sends them (without CRC values).
    static Bytes ProductionReport(const State& state);
    // extended: the request asked for the port and the UDP flag; node: the node answering.
    static Bytes TcpReport(const State& state, bool extended = false, std::uint8_t node = Node);
    static bool HasExtendedTcpReport(const State& state);
    static Bytes WirelessReport(const State& state);
    static Bytes ModemReport(const State& state);
    static Bytes Configuration2Report(const State& state, std::uint8_t node = Node);

private:
    // Shared with the bus's responder, so an answer in progress on the line's thread outlives the panel.
    struct Core {
        std::mutex mutex;
        State state;
        std::set<std::uint8_t> silent;
        std::map<std::uint8_t, Bytes> answers;
        std::optional<std::vector<Bytes>> Respond(const ReceivedMessage& message);
    };

    PanelBus* bus_ = nullptr;
    std::shared_ptr<Core> core_;
};

} // namespace sim
