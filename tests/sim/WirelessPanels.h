#pragma once
// Multi-reader panels with wireless reader hubs on one simulated line, as the wireless reader set-up
// talks to them through node 0: each answers Request Panel Config (195) with its serial, its wireless
// function, its hub and the hub's provisioning; Request Wireless Readers (193) with the readers behind the
// panel (the panel reader scan) or the wireless readers its hub hears (the reader list); Modify Wireless
// Readers (192) by provisioning, un-provisioning or taking over a replaced panel's readers, answered with
// a command result; Set Wireless Config (197) by switching its wireless function. Node 0 acknowledges
// 192, 193 and 197; the reports come from the panel's own bus address.
//
// Knobs: the status byte of the answers (1 to 5 are the hub's failures), a reader that stays Ready when it
// is provisioned, a request type the panels leave unanswered, and every panel answering Request Panel
// Config twice. Plug it into a PanelBus responder beside the other simulated parts of the line.
#include "sim/PanelBus.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

class WirelessPanels {
public:
    enum class Provisioning { Ready, Here, Elsewhere };
    struct Reader {
        std::string serial; // 7 characters
        int model = 14; // the reader model code; 14 is the wireless reader behind the hub
        int signal = 200; // 0-255
        Provisioning state = Provisioning::Ready; // wireless readers only
        bool Wireless() const { return model == 14; }
    };
    struct Panel {
        std::string serial; // 7 characters
        bool wirelessOn = false;
        std::string hubSerial; // empty: no hub
        bool hubProvisioned = false;
        std::vector<Reader> readers;
        std::string replacedPanel; // the previous panel it took over (command 5)
        std::uint8_t node = 1; // its bus address
    };

    void AddPanel(Panel panel);
    Panel PanelState(const std::string& serial) const;

    // The status byte (byte 6) of every following wireless report; 0 is success.
    void SetStatus(int status);
    // Provisioning this reader leaves it Ready.
    void KeepReady(const std::string& reader);
    // Requests of this type get no answer and no acknowledgement.
    void Silence(std::uint8_t type);
    void Unsilence(std::uint8_t type);
    // Each panel answers every Request Panel Config twice.
    void AnswerTwice(bool twice);
    // The site key of the last Modify Wireless Readers or Set Wireless Config, as its 8 hex digits.
    std::string LastSiteKey() const;

    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

private:
    Panel* Find(const std::string& serial);
    std::vector<Bytes> PanelReports() const;
    std::vector<Bytes> ReaderScan(const Panel& panel) const;
    std::vector<Bytes> ReaderList(const Panel& panel) const;
    void Modify(Panel& panel, int command, const std::string& second);
    Bytes WirelessReport(int kind, const Panel& panel) const;

    mutable std::mutex mutex_;
    std::vector<Panel> panels_;
    int status_ = 0;
    std::set<std::string> keepReady_;
    std::set<std::uint8_t> silent_;
    bool twice_ = false;
    std::string siteKey_;
};

} // namespace sim
