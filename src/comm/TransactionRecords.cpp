/*
 * Decodes the 6-byte event record packed into bit fields, gives it a storable date with
 * StampRecord, and finds records inside stored reports and real-time events without copying them.
 * The views point into the caller's message, so they are valid only as long as that buffer lives.
 * StampRecord checks the type first, then repairs month, hour and minute before it judges the
 * whole date, so an adjusted record can still be refused.
 */
#include "comm/TransactionRecords.h"

namespace eventlog {

namespace {

constexpr std::uint8_t TransactionReportType = 3;
constexpr std::uint8_t RealTimeTransactionType = 12;
constexpr std::size_t ReportHeader = 4;
constexpr std::size_t CheckWordLength = 2;

} // namespace

TransactionRecord DecodeTransactionRecord(const std::uint8_t* b)
{
    TransactionRecord r;
    r.day = b[0] & 0x1F;
    // Bit 5 of byte 0 is the month's high bit and the top three bits of byte 1 are the rest:
    // b[0]=0x25 and b[1]=0x40 give day 5, month 1*8+2 = 10, hour 0.
    r.month = ((b[0] >> 5) & 1) * 8 + (b[1] >> 5);
    r.hour = b[1] & 0x1F;
    r.minute = b[2] & 0x3F;
    r.type = b[3] & 0x7F;
    r.card = b[4] * 256 + b[5];
    // The reader number is built from bit 7 of byte 3 (worth 16), the top two bits of byte 2
    // (worth 4 each step) and the top two bits of byte 0 (the units); byte 5 serves as both the
    // card's low byte and powerSource.
    r.readerNumber = (b[3] >> 7) * 16 + (b[2] >> 6) * 4 + (b[0] >> 6);
    r.secondDoor = (b[0] & 0xC0) != 0;
    r.powerSource = b[5];
    return r;
}

bool IsValidDate(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int Days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= Days[month - 1] + (month == 2 && leap ? 1 : 0);
}

RecordStamp StampRecord(const TransactionRecord& record, int clockYear, int clockMonth)
{
    RecordStamp s;
    if (!PanelRecordsType(record.type)) {
        s.verdict = RecordVerdict::RefusedType;
        return s;
    }
    s.year = clockYear;
    s.month = record.month;
    s.day = record.day;
    s.hour = record.hour;
    s.minute = record.minute;
    // Only months 13 to 15 are replaced by the clock's month; month 0 is kept and then refused by
    // IsValidDate.
    if (s.month > 12) {
        s.month = clockMonth;
        s.verdict = RecordVerdict::Adjusted;
    }
    // A record of December read out in January belongs to the previous year.
    if (clockMonth < s.month)
        --s.year;
    if (s.hour > 23) {
        s.hour = 0;
        s.verdict = RecordVerdict::Adjusted;
    }
    if (s.minute > 59) {
        s.minute = 0;
        s.verdict = RecordVerdict::Adjusted;
    }
    if (!IsValidDate(s.year, s.month, s.day))
        s.verdict = RecordVerdict::RefusedDate;
    return s;
}

std::optional<TransactionReportView> ReadTransactionReport(const std::uint8_t* m, std::size_t available)
{
    // The header and check word must fit before the count in byte 2 is trusted; the count is six
    // bits, so a full report is at most 4 + 63*6 + 2 = 384 bytes.
    if (available < ReportHeader + CheckWordLength || m[3] != TransactionReportType)
        return std::nullopt;
    TransactionReportView v;
    v.node = m[1];
    v.count = m[2] >> 2;
    v.final = (m[2] & 1) != 0;
    const std::size_t end = ReportHeader + RecordSize * static_cast<std::size_t>(v.count);
    if (end + CheckWordLength > available)
        return std::nullopt;
    v.records = m + ReportHeader;
    // The check word is read high byte first.
    v.checkWord = static_cast<std::uint16_t>(m[end] << 8 | m[end + 1]);
    v.body = m + 1;
    // The body starts at byte 1. With a count of 2, end is 16 and the body covers bytes 1 to 17,
    // which is 17 bytes.
    v.bodyLength = end + CheckWordLength - 1;
    return v;
}

std::optional<RealTimeEventView> ReadRealTimeEvent(const std::uint8_t* m, std::size_t available)
{
    if (available < RealTimeEventLength || m[3] != RealTimeTransactionType)
        return std::nullopt;
    RealTimeEventView v;
    v.node = m[1];
    v.sequence = m[2];
    const std::uint8_t* name = m + 4;
    std::size_t length = 0;
    // The name stops at the first zero byte or after 20 bytes, whichever comes first.
    while (length < ReaderNameLength && name[length] != 0)
        ++length;
    v.readerName.assign(reinterpret_cast<const char*>(name), length);
    // The record's 6 bytes at 24..29 lie within the 30 bytes checked above.
    v.record = m + 24;
    return v;
}

std::string HexBytes(const std::uint8_t* bytes, std::size_t count)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        // The high nibble comes first: 0x3c gives "3c ".
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 0xF];
        text += ' ';
    }
    return text;
}

} // namespace eventlog
