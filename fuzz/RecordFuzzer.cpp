// Fuzz target of the transaction record decoding: arbitrary bytes read as a stored transaction report
// and as a live event, each record decoded and dated against a clock the input chooses. Nothing may be
// read outside the bytes given, and whatever is accepted must be a real date and time. Built with
// clang's libFuzzer by scripts/fuzz.
#include "comm/TransactionRecords.h"

#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void CheckRecord(const std::uint8_t* record, int clockYear, int clockMonth)
{
    const eventlog::TransactionRecord r = eventlog::DecodeTransactionRecord(record);
    Check(r.readerNumber >= 0 && r.readerNumber < 32 && r.type >= 0 && r.type < 128);
    const eventlog::RecordStamp s = eventlog::StampRecord(r, clockYear, clockMonth);
    if (s.verdict == eventlog::RecordVerdict::Accepted || s.verdict == eventlog::RecordVerdict::Adjusted) {
        Check(eventlog::IsValidDate(s.year, s.month, s.day));
        Check(s.hour >= 0 && s.hour < 24 && s.minute >= 0 && s.minute < 60);
        Check(s.year == clockYear || s.year == clockYear - 1);
        Check(r.type < eventlog::TransactionTypeCount && eventlog::CategoryOfType(r.type) >= 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int clockYear = 1990 + data[0] % 111;
    const int clockMonth = 1 + data[1] % 12;
    // An exact copy, so that a read past the end is caught.
    std::vector<std::uint8_t> message(data + 2, data + size);
    const std::uint8_t* m = message.data();
    const std::size_t length = message.size();

    if (const auto report = eventlog::ReadTransactionReport(m, length)) {
        Check(report->count <= 63);
        Check(report->records + report->count * eventlog::RecordSize + 2 <= m + length);
        Check(report->body + report->bodyLength <= m + length);
        for (int i = 0; i < report->count; ++i)
            CheckRecord(report->records + i * eventlog::RecordSize, clockYear, clockMonth);
        Check(eventlog::HexBytes(report->body, report->bodyLength).size() == report->bodyLength * 3);
    }
    if (const auto event = eventlog::ReadRealTimeEvent(m, length)) {
        Check(event->readerName.size() <= eventlog::ReaderNameLength);
        Check(event->readerName.find('\0') == std::string::npos);
        CheckRecord(event->record, clockYear, clockMonth);
    }
    return 0;
}
