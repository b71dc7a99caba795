#pragma once
// The dialogs that wait for panel messages and acknowledgements. The message pump and the acknowledgement
// routing keep their order of precedence; where that order names one of these dialogs, they ask this
// registry. A dialog registers while it is open (the message and acknowledged types it takes, the port and
// node it waits on) and holds the registration as a member, so the registration ends when the dialog closes
// or is destroyed and a dialog that is gone can never be called.
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <vector>

// The waiting dialogs by the place they have in the pump's and the routing's order.
enum class ReplyDialog {
    PanelTq, // the Dorvelle-family panel properties dialog
    PanelLpx, // the LPX-family panel properties dialog
    WirelessReaders, // the wireless readers dialog
    FirmwareSend, // the firmware send, waiting for the acknowledgement of each block
    FirmwareLoadResult, // the firmware send, waiting for the panel's load result
    NetworkPassword, // the network password send
    TimeZones, // the time-zone form reading a reader's zones
    PanelHolidays, // the holidays dialog reading a reader's holidays
    CardStatus, // the user dialog reading a card's status
    LimitedUse, // the user dialog sending a card's limited use
};

constexpr int AnyPort = 0;
constexpr int AnyNode = -1;

struct ReplyWait {
    std::vector<int> MessageTypes; // the message types it takes ([3] of a message)
    std::vector<int> AckTypes; // the acknowledged types it takes ([2] of an Ack, without the refused bit)
    int Port = AnyPort;
    int Node = AnyNode;
    // While it is registered the line is busy: periodic work that would talk to the panels waits.
    bool HoldsLine = false;
};

class DialogReplyRegistry {
public:
    // Takes the received buffer: [1] node, [2] flags (of an Ack: the acknowledged type), [3] type.
    using Handler = std::function<void(const std::uint8_t* message)>;

    // Ends its registration when it ends (or when Close is called), whichever comes first.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        ~Registration() { Close(); }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

        void Close();
        bool Open() const { return registry_ != nullptr; }

    private:
        friend class DialogReplyRegistry;
        Registration(DialogReplyRegistry* registry, int id)
            : registry_(registry)
            , id_(id)
        {
        }
        DialogReplyRegistry* registry_ = nullptr;
        int id_ = 0;
    };

    [[nodiscard]] Registration Register(ReplyDialog dialog, ReplyWait wait, Handler onMessage, Handler onAck = {});

    bool IsOpen(ReplyDialog dialog) const;
    // Hands a message (type [3]) or an Ack (type [2] without the refused bit) that came in on port to the
    // newest open dialog of that kind that takes its type from that port and node; true when one took it.
    bool Deliver(ReplyDialog dialog, const std::uint8_t* message, int port) const;
    bool DeliverAck(ReplyDialog dialog, const std::uint8_t* message, int port) const;
    // The same for the newest open dialog of any kind that takes the acknowledged type from that port and
    // node.
    bool DeliverAckToAny(const std::uint8_t* message, int port) const;
    // An open dialog holds the line.
    bool HoldsLine() const;

private:
    struct Entry {
        int Id;
        ReplyDialog Dialog;
        ReplyWait Wait;
        Handler OnMessage;
        Handler OnAck;
    };
    // Of that kind, or of any kind without one.
    const Entry* Find(std::optional<ReplyDialog> dialog, int type, bool ack, int node, int port) const;
    bool DeliverAckTo(std::optional<ReplyDialog> dialog, const std::uint8_t* message, int port) const;
    void Remove(int id);

    std::list<Entry> entries_;
    int nextId_ = 1;
};

// The program's one registry.
extern DialogReplyRegistry DialogReplies;
