/*
 * Runs each node's login upload. PC Server Status to a node starts it; each Ack of a transactions
 * report removes the records just sent and brings the next report; the Ack of the final report
 * ends the upload and logs the node in. Records come from numbered counters kept here or, after
 * SetStoredRecords, from the StoredRecords object, which is asked for the count, the oldest
 * records and their removal. PC Server Status sent to node 0 logs every node out. The static
 * builders lay out transactions and device-status reports for tests to send.
 */
#include "sim/ReaderLogins.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

#include <algorithm>

namespace sim {

namespace MessageType = comm::MessageType;

namespace {

// Bit 0 of byte 2 marks both a final transactions report and a PC logon.
constexpr std::uint8_t FinalOrLogonBit = 1;

Bytes Report(std::uint8_t node, std::uint8_t type, std::size_t length)
{
    Bytes message(length, 0);
    message[0] = comm::PcNode;
    message[1] = node;
    message[3] = type;
    return message;
}

Bytes PcLogon(std::uint8_t node)
{
    Bytes logon = Report(node, MessageType::PcLogonStatus, comm::ReplyLength(MessageType::PcLogonStatus));
    logon[2] = FinalOrLogonBit;
    return logon;
}

} // namespace

Bytes ReaderLogins::TransactionReport(std::uint8_t node, int firstRecord, int count, bool final)
{
    Bytes report = Report(node, MessageType::TransactionReport,
        comm::ReplyLength(MessageType::TransactionReport) + static_cast<std::size_t>(count) * RecordSize);
    // Byte 2 holds the record count from bit 2 up and the final flag in bit 0: 10 records, not
    // final, give 0x28.
    report[2] = static_cast<std::uint8_t>((count << 2) | (final ? FinalOrLogonBit : 0));
    // Each record a Valid Access of 1 February, 08:mm, packed as a panel packs it: day (and the month's
    // high bit), hour with the month's low bits, minute, event type, card number (the record's number).
    constexpr int Day = 1, Month = 2, Hour = 8, ValidAccess = 0;
    for (int i = 0; i < count; ++i) {
        const int number = firstRecord + i;
        std::uint8_t* record = report.data() + 4 + i * RecordSize;
        // With month 2 the day byte gets nothing in bits 5 and up and the hour byte gets 2 in bits
        // 5-7, so the first two bytes are 0x01 and 0x48.
        record[0] = static_cast<std::uint8_t>(Day | (Month >> 3) << 5);
        record[1] = static_cast<std::uint8_t>(Hour | (Month & 7) << 5);
        // Record 75 gets minute 15 and card bytes 0x00, 0x4B.
        record[2] = static_cast<std::uint8_t>(number % 60);
        record[3] = ValidAccess;
        record[4] = static_cast<std::uint8_t>(number >> 8 & 0xFF);
        record[5] = static_cast<std::uint8_t>(number & 0xFF);
    }
    return report;
}

Bytes ReaderLogins::TransactionReport(std::uint8_t node, const Bytes& records, bool final)
{
    // Trailing bytes that do not fill a whole 6-byte record are dropped.
    const auto count = static_cast<int>(records.size() / RecordSize);
    Bytes report = Report(node, MessageType::TransactionReport,
        comm::ReplyLength(MessageType::TransactionReport) + static_cast<std::size_t>(count) * RecordSize);
    report[2] = static_cast<std::uint8_t>((count << 2) | (final ? FinalOrLogonBit : 0));
    std::copy(records.begin(), records.begin() + count * RecordSize, report.begin() + 4);
    return report;
}

void ReaderLogins::SetStoredRecords(StoredRecords* records)
{
    std::lock_guard lock(mutex_);
    records_ = records;
}

Bytes ReaderLogins::DeviceStatusReport(
    const std::string& panelSerial, const std::vector<std::pair<bool, std::uint8_t>>& entries)
{
    const auto count = static_cast<std::uint8_t>(entries.size());
    Bytes report = Report(comm::PcNode, MessageType::DeviceStatusReport,
        comm::ReplyLength(MessageType::DeviceStatusReport) + count * 2u);
    // Byte 1 takes the first entry's node, or 1 when there are no entries; the serial fills at
    // most bytes 4 to 12.
    report[1] = entries.empty() ? 1 : entries.front().second;
    report[2] = count;
    for (std::size_t i = 0; i < panelSerial.size() && i < 9; ++i)
        report[4 + i] = static_cast<std::uint8_t>(panelSerial[i]);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        report[14 + 2 * i] = entries[i].first ? 1 : 0;
        report[15 + 2 * i] = entries[i].second;
    }
    return report;
}

void ReaderLogins::AddReader(std::uint8_t node, int storedTransactions, LogonOrder order)
{
    std::lock_guard lock(mutex_);
    Reader& reader = readers_[node];
    reader.stored = storedTransactions;
    reader.order = order;
}

void ReaderLogins::SetSilent(std::uint8_t node, bool silent)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).silent = silent;
}

void ReaderLogins::SetEndless(std::uint8_t node, bool endless)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).endless = endless;
}

int ReaderLogins::ReportsSent(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).reportsSent;
}

std::vector<Bytes> ReaderLogins::NextReport(std::uint8_t node, Reader& reader)
{
    ++reader.reportsSent;
    if (reader.endless) {
        // An endless reader leaves nothing in flight, so its Acks remove nothing, and it reports
        // ten records marked not final every time.
        reader.inFlight = 0;
        return { TransactionReport(node, reader.firstStored, RecordsPerReport, false) };
    }
    if (records_) {
        // The count is read again before each report, so records added since the last report are
        // included; the report is final only when it takes all of them.
        reader.stored = records_->Count(node);
        const int count = std::min(reader.stored, records_->PerReport());
        reader.inFlight = count;
        return { TransactionReport(node, records_->Oldest(node, count), count == reader.stored) };
    }
    // With numbered records, 25 stored give reports of 10, 10 and a final 5.
    const int count = std::min(reader.stored, RecordsPerReport);
    const bool final = count == reader.stored;
    reader.inFlight = count;
    return { TransactionReport(node, reader.firstStored, count, final) };
}

std::optional<std::vector<Bytes>> ReaderLogins::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    if (m.size() < 4)
        return std::nullopt;
    const std::uint8_t type = m[3];
    const std::uint8_t node = m[0];
    std::lock_guard lock(mutex_);

    // PC Server Status to node 0 is the "PC gone" broadcast: it is counted, every node stops
    // uploading and is logged out, and no node answers.
    if (type == MessageType::PcServerStatus && node == 0) {
        ++pcGone_;
        for (auto& [number, reader] : readers_) {
            reader.loggedIn = false;
            reader.uploading = false;
        }
        return std::vector<Bytes> {};
    }
    // Only these three types are taken; any other type, or a node not on this line, yields no
    // value for the next responder.
    const bool ours = type == MessageType::PcServerStatus || type == MessageType::RequestReaderStatus
        || (type == MessageType::Ack && m[2] == MessageType::TransactionReport);
    const auto found = readers_.find(node);
    if (!ours || found == readers_.end())
        return std::nullopt;
    Reader& reader = found->second;
    // Requests are counted before the silent check, so tests also see those sent to a silent node.
    if (type == MessageType::PcServerStatus)
        ++reader.loginRequests;
    if (type == MessageType::RequestReaderStatus)
        ++reader.statusRequests;
    if (reader.silent)
        return std::vector<Bytes> {};

    switch (type) {
    case MessageType::PcServerStatus: {
        // A new PC Server Status restarts the upload from whatever is stored, even in the middle
        // of an upload or after login.
        reader.uploading = true;
        reader.loggedIn = false;
        std::vector<Bytes> answers;
        if (reader.order == LogonOrder::First)
            answers.push_back(PcLogon(node));
        for (Bytes& report : NextReport(node, reader))
            answers.push_back(std::move(report));
        return answers;
    }
    case MessageType::RequestReaderStatus: {
        return std::vector<Bytes> { Report(node, MessageType::ReaderStatusReport,
            comm::ReplyLength(MessageType::ReaderStatusReport)) };
    }
    default: { // the Ack of a transactions report: the records are gone, the next report follows
        // An Ack outside an upload, for example after a "PC gone", is taken but gets no answer.
        if (!reader.uploading)
            return std::vector<Bytes> {};
        if (records_) {
            records_->Acknowledged(node, reader.inFlight);
            reader.stored = records_->Count(node);
        } else {
            reader.stored -= reader.inFlight;
        }
        // The numbering continues: after records 1-10 are acknowledged, the next numbered report
        // starts at 11.
        reader.firstStored += reader.endless ? RecordsPerReport : reader.inFlight;
        reader.inFlight = 0;
        // With nothing left the node logs in; a Last-order node sends its logon now, while a
        // First-order node sent it before its first report.
        if (reader.stored > 0 || reader.endless)
            return NextReport(node, reader);
        reader.uploading = false;
        reader.loggedIn = true;
        if (reader.order == LogonOrder::Last)
            return std::vector<Bytes> { PcLogon(node) };
        return std::vector<Bytes> {};
    }
    }
}

int ReaderLogins::Stored(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    // With StoredRecords attached, its count is returned instead of the node's own.
    return records_ ? records_->Count(node) : readers_.at(node).stored;
}

int ReaderLogins::LoginRequests(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).loginRequests;
}

int ReaderLogins::StatusRequests(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).statusRequests;
}

int ReaderLogins::PcGoneBroadcasts() const
{
    std::lock_guard lock(mutex_);
    return pcGone_;
}

bool ReaderLogins::LoggedIn(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).loggedIn;
}

} // namespace sim
