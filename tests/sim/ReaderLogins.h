#pragma once
// The login side of the readers on one simulated line: each node keeps stored transactions and answers
// PC Server Status with them, one transactions report per acknowledgement (the last with [2] bit 0 set),
// and with a PC logon before or after them; it answers Request Reader Status with its status report and
// takes the "PC gone" broadcast. A silent node answers nothing, as a reader that is switched off. The
// device-status report a panel sends by itself is built here for the test to send.
//
// Plug it into a PanelBus responder:
//     bus.SetResponder([&](const sim::ReceivedMessage& m) { return logins.Answer(m).value_or(std::vector<sim::Bytes> {}); });
#include "sim/PanelBus.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace sim {

// Where the readers of a line keep their stored records when a test generates real events for them
// (ReaderEvents): the login upload reports these instead of numbered ones.
class StoredRecords {
public:
    virtual ~StoredRecords() = default;
    virtual int Count(std::uint8_t node) const = 0;
    // The oldest count records, 6 bytes each.
    virtual Bytes Oldest(std::uint8_t node, int count) const = 0;
    // The PC acknowledged a report of the oldest count records: they are gone.
    virtual void Acknowledged(std::uint8_t node, int count) = 0;
    virtual int PerReport() const = 0;
};

class ReaderLogins {
public:
    // Transactions a reader puts into one report at most.
    static constexpr int RecordsPerReport = 10;
    static constexpr int RecordSize = 6;

    enum class LogonOrder { First, Last };

    // Adds a reader holding stored transactions (6-byte records numbered from 1).
    void AddReader(std::uint8_t node, int storedTransactions, LogonOrder order = LogonOrder::Last);
    void SetSilent(std::uint8_t node, bool silent);
    // The reader answers each acknowledgement with another full report, never with its last one.
    void SetEndless(std::uint8_t node, bool endless);
    // The readers' records come from there (nullptr: numbered records).
    void SetStoredRecords(StoredRecords* records);

    // The answers to a message for a reader of this line; none when the message is not one of the login
    // and status messages or not for a reader here (so other responders may answer it).
    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

    // Transactions the reader still holds (an acknowledged report is gone from it).
    int Stored(std::uint8_t node) const;
    // Transactions reports the reader sent.
    int ReportsSent(std::uint8_t node) const;
    // PC Server Status messages the reader received (also while silent).
    int LoginRequests(std::uint8_t node) const;
    // Reader Status requests the reader received.
    int StatusRequests(std::uint8_t node) const;
    // "PC gone" broadcasts the line received.
    int PcGoneBroadcasts() const;
    // The reader finished its upload and sent its logon, and no "PC gone" came after.
    bool LoggedIn(std::uint8_t node) const;

    // A transactions report of node with the given records (first record number, count), final or not.
    static Bytes TransactionReport(std::uint8_t node, int firstRecord, int count, bool final);
    // A transactions report of node carrying these records (6 bytes each).
    static Bytes TransactionReport(std::uint8_t node, const Bytes& records, bool final);
    // A device-status report of the panel with that serial number: (online, node) per entry.
    static Bytes DeviceStatusReport(const std::string& panelSerial, const std::vector<std::pair<bool, std::uint8_t>>& entries);

private:
    struct Reader {
        int stored = 0;
        int firstStored = 1; // the number of the oldest record held
        LogonOrder order = LogonOrder::Last;
        bool silent = false;
        bool endless = false;
        int reportsSent = 0;
        bool uploading = false;
        int inFlight = 0; // records of the report sent last, not yet acknowledged
        bool loggedIn = false;
        int loginRequests = 0;
        int statusRequests = 0;
    };
    std::vector<Bytes> NextReport(std::uint8_t node, Reader& reader);

    mutable std::mutex mutex_;
    std::map<std::uint8_t, Reader> readers_;
    int pcGone_ = 0;
    StoredRecords* records_ = nullptr;
};

} // namespace sim
