// The 46TQ+ settings against bytes worked out by hand: its configuration record with the baud list 300 to
// 38400 and the limited-use range, the configuration report around it, and the service data it is sent.
#include "comm/DorvelleSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using comm::DorvelleSettings;
using comm::DorvelleSettingsFault;
using Record = std::array<std::uint8_t, 10>;

// The golden bytes show the record layout. Byte 0 is TimedApbMinutes shifted left 3 (30 → 0xF0),
// and byte 1 holds the remote type in its top two bits over the latch seconds (2, 5 → 0x85). Byte
// 2 is the baud index shifted left 5 (6 → 0xC0), bytes 4-5 and 6-7 are the big-endian card range,
// and byte 9 is the hour, 24 when off.
TEST(DorvelleSettings, RecordGoldenBytesAndRoundTrip)
{
    struct Case {
        const char* what;
        DorvelleSettings settings;
        Record bytes;
    };
    // Fields in order: TimedApbMinutes, LatchSeconds, RemoteReaderType, BaudIndex,
    // LimitedUseStart, LimitedUseEnd, ForgiveHour. 61504 to 65503 (0xF040 to 0xFFDF) is the
    // highest 4000 cards.
    const Case cases[] = {
        { "latch 5, remote out, 9600, cards 1-4000, forgive off", { 0, 5, 2, 4, 1, 4000, std::nullopt },
            { 0x00, 0x85, 0x80, 0, 0x00, 0x01, 0x0F, 0xA0, 0, 24 } },
        { "apb 30, latch 30, remote in, 300, cards 100-200, hour 0", { 30, 30, 1, 0, 100, 200, 0 },
            { 0xF0, 0x5E, 0x00, 0, 0x00, 0x64, 0x00, 0xC8, 0, 0 } },
        { "apb 1, 38400, the top 4000 cards, hour 23", { 1, 0, 0, 6, 61504, 65503, 23 },
            { 0x08, 0x00, 0xC0, 0, 0xF0, 0x40, 0xFF, 0xDF, 0, 0x17 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.settings.FirstFault(), DorvelleSettingsFault::None);
        EXPECT_EQ(c.settings.Encode(), c.bytes);
        EXPECT_EQ(DorvelleSettings::Decode(c.bytes.data()), c.settings);
    }
}

TEST(DorvelleSettings, ReportedValuesTheRecordCannotSendReadAsTheDialogShowsThem)
{
    // Remote type 3 reads as out; hour 25 as off; bit 5 of byte 9 is no part of the hour.
    const Record remoteThree { 0, 0xC5, 0xE0, 0, 0, 0, 0, 0, 0, 25 };
    // Byte 2's 0xE0 decodes to BaudIndex 7 (0xE0 >> 5), which Decode keeps although
    // DorvelleBaudRate has no rate for it. Latch 5 comes from the low bits of 0xC5.
    const DorvelleSettings read = DorvelleSettings::Decode(remoteThree.data());
    EXPECT_EQ(read.LatchSeconds, 5);
    EXPECT_EQ(read.RemoteReaderType, 2);
    EXPECT_EQ(read.ForgiveHour, std::nullopt);
    EXPECT_EQ(read.BaudIndex, 7);
    EXPECT_EQ(comm::DorvelleBaudRate(read.BaudIndex), std::nullopt);

    // 0x37 without bit 0x20 is 0x17, hour 23.
    const Record hourWithHighBit { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x37 };
    EXPECT_EQ(DorvelleSettings::Decode(hourWithHighBit.data()).ForgiveHour, 23);
}

TEST(DorvelleSettings, BaudListRunsFrom300To38400)
{
    const int rates[] = { 300, 1200, 2400, 4800, 9600, 19200, 38400 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(comm::DorvelleBaudRate(i), rates[i]) << i;
    EXPECT_EQ(comm::DorvelleBaudRate(-1), std::nullopt);
    EXPECT_EQ(comm::DorvelleBaudRate(7), std::nullopt);
}

TEST(DorvelleSettings, FirstFaultNamesTheValueThatWouldSpillOrBeRefused)
{
    using F = DorvelleSettingsFault;
    // The limits the cases show: apb and latch 0 to 30, baud 0 to 6, and remote 0 to 2. Cards run
    // 0 to 65503, with the start not above the end and at most 4000 cards inclusive. The hour is 0
    // to 23 or off.
    const DorvelleSettings good { 10, 5, 1, 4, 1, 100, 12 };
    struct Case {
        const char* what;
        void (*change)(DorvelleSettings&);
        F fault;
    };
    const Case cases[] = {
        { "apb 31", [](DorvelleSettings& s) { s.TimedApbMinutes = 31; }, F::TimedApb },
        { "apb -1", [](DorvelleSettings& s) { s.TimedApbMinutes = -1; }, F::TimedApb },
        { "latch 31", [](DorvelleSettings& s) { s.LatchSeconds = 31; }, F::Latch },
        { "latch 64 would reach the remote bits", [](DorvelleSettings& s) { s.LatchSeconds = 64; },
            F::Latch },
        { "baud 7", [](DorvelleSettings& s) { s.BaudIndex = 7; }, F::BaudIndex },
        { "remote 3", [](DorvelleSettings& s) { s.RemoteReaderType = 3; }, F::RemoteReaderType },
        { "end 65504", [](DorvelleSettings& s) { s.LimitedUseEnd = 65504; }, F::LimitedUseCard },
        { "start -1", [](DorvelleSettings& s) { s.LimitedUseStart = -1; }, F::LimitedUseCard },
        { "start above end", [](DorvelleSettings& s) { s.LimitedUseStart = 500; }, F::LimitedUseOrder },
        { "1 to 4001", [](DorvelleSettings& s) { s.LimitedUseEnd = 4001; }, F::LimitedUseSpan },
        { "1 to 4000", [](DorvelleSettings& s) { s.LimitedUseEnd = 4000; }, F::None },
        { "hour 24", [](DorvelleSettings& s) { s.ForgiveHour = 24; }, F::ForgiveHour },
        { "hour off", [](DorvelleSettings& s) { s.ForgiveHour.reset(); }, F::None },
        { "two faults: the first edit's",
            [](DorvelleSettings& s) { s.LatchSeconds = 40, s.ForgiveHour = 30; }, F::Latch },
    };
    // Latch 40 with hour 30 reports Latch, so the latch is checked before the hour.
    for (const Case& c : cases) {
        DorvelleSettings settings = good;
        c.change(settings);
        EXPECT_EQ(settings.FirstFault(), c.fault) << c.what;
    }
}

TEST(DorvelleConfigReport, ReadsSerialFirmwareServiceHoursAndRecord)
{
    // Ten serial characters sit at 4-13 and the firmware word at 14-15. The service word at 16-17
    // counts four-hour units (25 → 100), and the 10-byte record fills 18-27, 28 bytes in all.
    std::vector<std::uint8_t> report { 0x00, 0x05, 0x01, 0x08, // destination, node 5, model 1, type 8
        'T', 'Q', '0', '0', '0', '1', '2', '3', '4', '5', // ten characters, no zero byte
        0x03, 0xE8, // firmware 10.00
        0x00, 0x19, // 25 x 4 service hours
        0x00, 0x85, 0x80, 0, 0x00, 0x01, 0x0F, 0xA0, 0, 24 };
    const auto read = comm::DorvelleConfigReport::Read(report.data(), static_cast<int>(report.size()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Node, 5);
    EXPECT_EQ(read->SerialNumber, "TQ00012345");
    EXPECT_EQ(read->FirmwareRevision, 1000);
    EXPECT_EQ(read->ServiceHours, 100);
    EXPECT_EQ(read->Settings, (DorvelleSettings { 0, 5, 2, 4, 1, 4000, std::nullopt }));

    std::vector<std::uint8_t> shortSerial = report;
    // A zero byte inside the serial ends it early, leaving "TQ0".
    shortSerial[7] = 0;
    EXPECT_EQ(comm::DorvelleConfigReport::Read(shortSerial.data(), 28)->SerialNumber, "TQ0");

    // Cut short anywhere before the record's last byte: refused. The cut copies live in buffers of their
    // own length so that a read past the end is caught by the sanitizers.
    for (int length : { 0, 4, 17, 27 }) {
        // The cuts fall empty, after the header, inside the service word and before the record's
        // last byte.
        std::vector<std::uint8_t> cut(report.begin(), report.begin() + length);
        EXPECT_FALSE(comm::DorvelleConfigReport::Read(cut.data(), length)) << length;
    }
}

TEST(DorvelleConfigReport, ServiceDataSent)
{
    struct Case {
        int hours;
        std::optional<std::uint16_t> word;
    };
    // The word is hours / 4, truncated: 103 → 25 and 262143 → 0xFFFF. 262144 would need 65536, and
    // neither it nor negative hours gives a word.
    const Case cases[] = { { 0, 0 }, { 103, 25 }, { 104, 26 }, { 262143, 0xFFFF }, { 262144, std::nullopt },
        { -1, std::nullopt } };
    for (const Case& c : cases)
        EXPECT_EQ(comm::DorvelleServiceHoursWord(c.hours), c.word) << c.hours;

    using Serial = std::array<std::uint8_t, 10>;
    // The serial is zero-padded to ten bytes, and longer text is cut after ten characters.
    EXPECT_EQ(comm::DorvelleSerialNumberData("TQ1"), (Serial { 'T', 'Q', '1', 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(comm::DorvelleSerialNumberData("ABCDEFGHIJKL"),
        (Serial { 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J' }));
}

} // namespace
