#pragma once
// The panels' event records and the two messages that carry them, decoded without any database or
// window: the 6-byte TransactionRecord, the date rules that give it a year, and the
// stored transaction report (type 3) and real-time event (type 12) read from the bytes a link
// delivered. Every read stays inside the length it is given, whatever the panel's counts say.
#include "comm/TransactionTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace eventlog {

inline constexpr std::size_t RecordSize = 6;

struct TransactionRecord {
    int day = 0; // 1-31, 0 for an empty record
    int month = 0; // 0-15 as sent
    int hour = 0; // 0-31 as sent
    int minute = 0; // 0-63 as sent
    int type = 0; // 0-127
    int card = 0; // 16 bits
    int readerNumber = 0; // 0-31, the reader of a multi-reader panel
    bool secondDoor = false; // a QV-LPX record of the panel's second door
    std::uint8_t powerSource = 0; // byte 5 of a Power Reset
};

TransactionRecord DecodeTransactionRecord(const std::uint8_t* bytes);

// An empty record: its day is 0 (a record of 00:xx in August has byte 1 = 0 and is not empty).
inline bool IsEmptyRecord(const std::uint8_t* bytes)
{
    return (bytes[0] & 0x1F) == 0;
}

enum class RecordVerdict {
    Accepted,
    Adjusted, // accepted, but its month, hour or minute was out of range and replaced
    RefusedType, // a type no panel records: 70, 71 or 88 and above
    RefusedDate, // no such date (day 0, month 0, 30 February)
};

// The date and time a record is stored under. clockYear and clockMonth: the program clock's.
struct RecordStamp {
    RecordVerdict verdict = RecordVerdict::Accepted;
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
};

RecordStamp StampRecord(const TransactionRecord& record, int clockYear, int clockMonth);

bool IsValidDate(int year, int month, int day);

// A stored transaction report: [1] node, [2] count << 2 | final bit, [3] 3, the records from [4],
// then a 16-bit check word.
struct TransactionReportView {
    std::uint8_t node = 0;
    int count = 0; // 0..63
    bool final = false;
    const std::uint8_t* records = nullptr;
    std::uint16_t checkWord = 0;
    // The report's bytes from [1] to the end of its check word: what makes two reports the same.
    const std::uint8_t* body = nullptr;
    std::size_t bodyLength = 0;
};

// Reads a report of at most available bytes; none when its records and check word do not fit.
std::optional<TransactionReportView> ReadTransactionReport(
    const std::uint8_t* message, std::size_t available);

// A real-time event: [1] node, [2] sequence byte, [3] 12, [4..23] reader name, [24..29] the record.
inline constexpr std::size_t RealTimeEventLength = 30;
inline constexpr std::size_t ReaderNameLength = 20;

struct RealTimeEventView {
    std::uint8_t node = 0;
    std::uint8_t sequence = 0;
    std::string readerName; // up to its first zero byte, at most 20 bytes
    const std::uint8_t* record = nullptr;
};

std::optional<RealTimeEventView> ReadRealTimeEvent(const std::uint8_t* message, std::size_t available);

// "04 3c 0a " and so on: each byte as two lower-case hex digits and a blank.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count);

} // namespace eventlog
