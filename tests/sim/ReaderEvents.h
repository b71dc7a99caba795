#pragma once
// The event memory of the readers on one line. An event that happens while its reader is logged in
// is sent at once as a live event with the reader's next sequence byte; the reader keeps one live
// event unacknowledged at a time and sends it again after a time-out and when the link is back.
// An event that happens while the reader is not logged in is kept until the PC's login upload reads
// it out in stored reports (PerReport records each, 20 unless a test asks for more) and acknowledges
// them. Every event generated here is in exactly one of the two places until acknowledged.
//
// Plug it into a PanelBus responder after ReaderLogins, and hand it to ReaderLogins as its records:
//     logins.SetStoredRecords(&events);
//     bus.SetResponder([&](const ReceivedMessage& m) { ... logins.Answer(m) ... events.Answer(m) ... });
#include "sim/ReaderLogins.h"
#include "sim/SimLink.h"

#include <deque>

namespace sim {

class ReaderEvents final : public StoredRecords {
public:
    explicit ReaderEvents(const ReaderLogins& logins);

    void AddReader(std::uint8_t node, const std::string& name);
    void SetRecordsPerReport(int count);
    void SetResendTimeout(std::chrono::milliseconds timeout);
    // Sends live events to this link (the line's converter); none until one is attached.
    void AttachLink(SimLink* link);

    // An event happens at the reader.
    void Generate(std::uint8_t node, const Bytes& record);
    // Sends each live event that is due: one not sent yet, or one unacknowledged past the time-out.
    void Pump(Clock::time_point now = Clock::now());
    // The link is back: every unacknowledged live event goes out again at once.
    void ResendUnacknowledged();

    // The Ack of a live event: it is gone, the reader's next one follows.
    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

    // Live events not yet acknowledged, and events waiting in stored memory.
    int LivePending(std::uint8_t node) const;
    int LiveSends(std::uint8_t node) const;

    // StoredRecords
    int Count(std::uint8_t node) const override;
    Bytes Oldest(std::uint8_t node, int count) const override;
    void Acknowledged(std::uint8_t node, int count) override;
    int PerReport() const override;

    // A live event as a reader sends it: [1] node, [2] sequence, [3] 12, [4..23] name, [24..29] record.
    static Bytes LiveEvent(
        std::uint8_t node, std::uint8_t sequence, const std::string& name, const Bytes& record);

private:
    struct Reader {
        std::string name;
        std::deque<Bytes> stored;
        std::deque<Bytes> live;
        std::uint8_t sequence = 0; // of the live event at the head
        bool inFlight = false;
        Clock::time_point sentAt {};
        int sends = 0;
    };
    Bytes HeadMessage(std::uint8_t node, Reader& reader, Clock::time_point now);
    void Send(const std::vector<Bytes>& messages);

    const ReaderLogins& logins_;
    mutable std::mutex mutex_;
    std::map<std::uint8_t, Reader> readers_;
    int perReport_ = 20;
    std::chrono::milliseconds timeout_ { 2000 };
    SimLink* link_ = nullptr;
};

} // namespace sim
