// The panel settings codecs against the bytes panels send and take: the Wiegand format, the facility-code
// list, the event exclusion bitmap, the TCP/IP settings and the bus biasing.
#include "comm/ExclusionBitmap.h"
#include "comm/FacilityCodeList.h"
#include "comm/TcpSettings.h"
#include "comm/WiegandSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace comm;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(WiegandSettingsTest, FormatsToAndFromTheTwoBytes)
{
    // Byte 0 holds the total in its low six bits, plus 0x40 for the first flag and 0x80 for the
    // second; byte 1 holds IdBits. FacilityBits is total minus ID minus 2 (26 - 16 - 2 = 8), or
    // without the 2 when the second flag is set (26 - 16 = 10). Nothing clamps it, so a zero or
    // narrow total goes negative.
    struct Case {
        const char* name;
        WiegandSettings settings;
        std::uint8_t byte0, byte1;
        int facilityBits;
    } cases[] = {
        { "26 bits with parity", { 26, false, false, 16 }, 0x1A, 0x10, 8 },
        { "26 bits without parity", { 26, false, true, 16 }, 0x9A, 0x10, 10 },
        { "26 bits, parity ignored", { 26, true, false, 16 }, 0x5A, 0x10, 8 },
        { "the panel's own format", { 0, false, false, 0 }, 0x00, 0x00, -2 },
        { "ID wider than the data", { 10, false, false, 12 }, 0x0A, 0x0C, -4 },
        { "both flags as stored", { 0x3F, true, true, 255 }, 0xFF, 0xFF, 63 - 255 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<std::uint8_t, 2> bytes = c.settings.Encode();
        EXPECT_EQ(bytes[0], c.byte0);
        EXPECT_EQ(bytes[1], c.byte1);
        const WiegandSettings back = WiegandSettings::Decode(c.byte0, c.byte1);
        // Re-encoding the decoded settings must give back the same two bytes, so no bit is lost or
        // added on the way through.
        EXPECT_EQ(back.Encode(), bytes);
        EXPECT_EQ(back.TotalBits, c.settings.TotalBits);
        EXPECT_EQ(back.IdBits, c.settings.IdBits);
        EXPECT_EQ(back.FacilityBits(), c.facilityBits);
        // DefaultFormat is true only for a total of 0.
        EXPECT_EQ(back.DefaultFormat(), c.settings.TotalBits == 0);
    }
    // A total beyond six bits keeps only them: the flags are never set by it.
    EXPECT_EQ(WiegandSettings({ 0x7A, false, false, 0 }).Encode()[0], 0x3A);
}

// Builds a facility-code report in a zero-filled message of the given length. The count goes in
// byte 5, then each code high byte first from byte 6. The default 38 bytes holds all 16 slots: 6 +
// 16 × 2.
Bytes FacReport(int count, std::initializer_list<std::uint16_t> codes, int length = 38)
{
    Bytes m(length, 0);
    m[5] = static_cast<std::uint8_t>(count);
    int at = 6;
    for (std::uint16_t code : codes) {
        m[at++] = static_cast<std::uint8_t>(code >> 8);
        m[at++] = static_cast<std::uint8_t>(code);
    }
    return m;
}

TEST(FacilityCodeListTest, ReadsTheReportAndWritesTheSetData)
{
    FacilityCodeList list;
    // Three codes are written but the count says 2, so the third slot keeps the panel's value
    // until ClearUnusedSlots runs.
    ASSERT_TRUE(list.ReadReport(FacReport(2, { 0x007B, 0x012C, 0x0505 }).data(), 38));
    EXPECT_EQ(list.Count, 2);
    EXPECT_EQ(list.Codes[0], 123);
    EXPECT_EQ(list.Codes[1], 300);
    EXPECT_EQ(list.Codes[2], 0x0505); // as the panel sent it ...
    list.ClearUnusedSlots();
    EXPECT_EQ(list.Codes[2], 0); // ... until the list is shown
    const auto data = list.SlotData();
    // SlotData gives all 16 slots high byte first, 32 bytes, with cleared slots as zeros.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 6), (Bytes { 0x00, 0x7B, 0x01, 0x2C, 0x00, 0x00 }));
    EXPECT_EQ(data.size(), 32u);

    // A count above 16 gives 16; a message too short for the slots changes nothing.
    ASSERT_TRUE(list.ReadReport(FacReport(200, { 0xFFFF }).data(), 38));
    EXPECT_EQ(list.Count, 16);
    EXPECT_EQ(list.Codes[0], 0xFFFF);
    // At 37 bytes the last slot ends one byte short of the 38 it needs, so ReadReport returns
    // false and the earlier list stays as it was.
    EXPECT_FALSE(list.ReadReport(FacReport(3, { 1, 2, 3 }).data(), 37));
    EXPECT_EQ(list.Count, 16);

    // The three-code form of the 46TQ+: codes at 4, 6 and 8, no count.
    const Bytes shortReport { 0, 1, 0, 51, 0x01, 0x2C, 0x00, 0x02, 0xFF, 0xFF };
    // The short form needs 10 bytes for its three codes at offsets 4 to 9; 9 bytes are refused.
    ASSERT_TRUE(list.ReadShortReport(shortReport.data(), 10));
    EXPECT_EQ(list.Count, 3);
    const auto shortData = list.ShortFormData();
    EXPECT_EQ(Bytes(shortData.begin(), shortData.end()), (Bytes { 0x01, 0x2C, 0x00, 0x02, 0xFF, 0xFF }));
    EXPECT_FALSE(list.ReadShortReport(shortReport.data(), 9));
}

TEST(FacilityCodeListTest, AddAndRemoveKeepTheOrderAndClearTheFreedSlot)
{
    FacilityCodeList list;
    list.Count = 3;
    list.Codes[0] = 10;
    list.Codes[1] = 20;
    list.Codes[2] = 30;
    // Remove takes a 1-based position, so 0 and any position past the count fail. Position 2
    // removes the 20 and moves the 30 down.
    EXPECT_FALSE(list.Remove(0));
    EXPECT_FALSE(list.Remove(4));
    ASSERT_TRUE(list.Remove(2));
    EXPECT_EQ(list.Count, 2);
    EXPECT_EQ(list.Codes[0], 10);
    EXPECT_EQ(list.Codes[1], 30);
    EXPECT_EQ(list.Codes[2], 0); // nothing removed is sent again
    // Add grows the list by one zeroed slot and returns false once all 16 slots are in use.
    while (list.Add()) { }
    EXPECT_EQ(list.Count, 16);
    EXPECT_EQ(list.Codes[15], 0);
}

TEST(ExclusionBitmapTest, OneBitPerEventType)
{
    ExclusionBitmap bitmap;
    // Event type n is bit n % 8 of byte n / 8, lowest bit first. Type 0 is 0x01 in byte 0, 31 is
    // 0x80 in byte 3 and 87 is 0x80 in byte 10. Types 88 and -1 lie outside 0 to 87 and change
    // nothing.
    bitmap.SetExcluded(0, true);
    bitmap.SetExcluded(31, true);
    bitmap.SetExcluded(87, true);
    bitmap.SetExcluded(88, true); // no such type
    bitmap.SetExcluded(-1, true);
    EXPECT_EQ(Bytes(bitmap.Data.begin(), bitmap.Data.end()),
        (Bytes { 0x01, 0x00, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0x80, 0x00 }));
    EXPECT_TRUE(bitmap.Excluded(31));
    EXPECT_FALSE(bitmap.Excluded(30));
    EXPECT_FALSE(bitmap.Excluded(88));
    bitmap.SetExcluded(31, false);
    EXPECT_EQ(bitmap.Data[3], 0);

    // The report carries bytes 0 to 10 from its byte 4; the twelfth byte stays 0.
    Bytes report(16, 0xFF);
    // Report byte 11 lands in bitmap byte 7, so its 0x80 sets type 63 (7 × 8 + 7).
    report[4 + 7] = 0x80;
    ASSERT_TRUE(bitmap.ReadReport(report.data(), 16));
    EXPECT_TRUE(bitmap.Excluded(63));
    EXPECT_EQ(bitmap.Data[11], 0);
    // Fourteen bytes stop short of the 15 that offsets 4 to 14 need.
    EXPECT_FALSE(bitmap.ReadReport(report.data(), 14));
}

TEST(TcpSettingsTest, AddressTextsAreCheckedGroupByGroup)
{
    struct Case {
        const char* text;
        std::optional<Ipv4Groups> groups;
    } cases[] = {
        { "192.168.001.010", Ipv4Groups { 192, 168, 1, 10 } },
        { " 10.  0.  0.  1", Ipv4Groups { 10, 0, 0, 1 } }, // as a masked edit pads its groups
        { "255.255.255.255", Ipv4Groups { 255, 255, 255, 255 } },
        { "256.1.1.1", std::nullopt },
        { "1.2.3", std::nullopt },
        { "1.2.3.4.5", std::nullopt },
        { "1..3.4", std::nullopt },
        { "1.-2.3.4", std::nullopt },
        { "   .   .   .   ", std::nullopt },
    };
    // ParseIpv4 takes only four dot-separated digit groups, each 0 to 255, with leading spaces or
    // zeros allowed. An empty or signed group, or the wrong number of groups, gives nullopt.
    for (const Case& c : cases)
        EXPECT_EQ(ParseIpv4(c.text), c.groups) << c.text;
    // Ipv4Text pads each group to three digits, the same form the record writes and the report
    // carries.
    EXPECT_EQ(Ipv4Text({ 192, 168, 1, 10 }), "192.168.001.010");
}

// Builds a TCP settings report. Flags go in byte 2, the four address texts in 16-byte fields from
// byte 4, and the MAC text from byte 68. A flagged port is added by the caller at 86 and 87.
Bytes TcpReport(std::uint8_t flags, const std::vector<std::string>& texts, int length)
{
    Bytes m(length, 0);
    m[2] = flags;
    m[3] = 87;
    for (std::size_t f = 0; f < texts.size(); ++f)
        std::copy(texts[f].begin(), texts[f].end(), m.begin() + 4 + 16 * static_cast<long>(f));
    const std::string mac = "00-20-4A-12-34-56";
    std::copy(mac.begin(), mac.end(), m.begin() + 68);
    return m;
}

TEST(TcpSettingsTest, RecordAndReportCarryThePortLowByteFirst)
{
    TcpSettingsRecord record;
    record.Address = { 192, 168, 1, 10 };
    record.SubnetMask = { 255, 255, 255, 0 };
    record.DefaultGateway = { 192, 168, 1, 1 };
    record.DnsServer = { 8, 8, 8, 8 };
    record.GatewayPort = 10001; // 0x2711
    record.UdpBroadcastsOff = true;
    const auto bytes = record.Encode();
    // Each address field is the 15-character text followed by a zero byte.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), std::string("192.168.001.010") + '\0');
    EXPECT_EQ(std::string(bytes.begin() + 48, bytes.begin() + 63), "008.008.008.008");
    EXPECT_EQ(bytes[64], 0x11);
    EXPECT_EQ(bytes[65], 0x27);
    // 0xC0 is the port flag together with the broadcasts-off flag. Without the port the record is
    // two bytes shorter, 64 instead of 66.
    EXPECT_EQ(record.Flags(), 0xC0);
    EXPECT_EQ(record.EncodedSize(), 66);
    record.GatewayPort.reset();
    record.UdpBroadcastsOff = false;
    EXPECT_EQ(record.Flags(), 0x00);
    EXPECT_EQ(record.EncodedSize(), 64);
    // With no port, byte 64 is still present in the encoding and is zero.
    EXPECT_EQ(record.Encode()[64], 0);

    const std::vector<std::string> texts { "192.168.001.010", "255.255.255.000", "192.168.001.001", "008.008.008.008" };
    Bytes report = TcpReport(0xC0, texts, 90);
    report[86] = 0x11, report[87] = 0x27;
    const std::optional<TcpSettingsRecord> read = TcpSettingsRecord::ReadReport(report.data(), 90);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Address, (Ipv4Groups { 192, 168, 1, 10 }));
    EXPECT_EQ(read->DnsServer, (Ipv4Groups { 8, 8, 8, 8 }));
    EXPECT_EQ(read->GatewayPort, 10001);
    EXPECT_TRUE(read->UdpBroadcastsOff);
    EXPECT_EQ(read->MacAddress, "00-20-4A-12-34-56");
    // Without the port flag the bytes at 86 are the message's end, not a port.
    const Bytes plain = TcpReport(0x00, texts, 88);
    EXPECT_FALSE(TcpSettingsRecord::ReadReport(plain.data(), 88)->GatewayPort);
    // Eighty-five bytes do not cover the fixed fields, so nothing is read.
    EXPECT_FALSE(TcpSettingsRecord::ReadReport(plain.data(), 85));
    // One address text out of range rejects the whole report.
    EXPECT_FALSE(TcpSettingsRecord::ReadReport(TcpReport(0, { "300.1.1.1" }, 88).data(), 88));
}

TEST(BusBiasSettingsTest, TwoSwitchesAndTheUpdatesMark)
{
    // Encode gives the command bus in byte 0 and the peripheral bus in byte 1, as 1 for on and 0
    // for off.
    EXPECT_EQ((BusBiasSettings { true, false }.Encode()), (std::array<std::uint8_t, 2> { 1, 0 }));
    EXPECT_EQ((BusBiasSettings { false, true }.Encode()), (std::array<std::uint8_t, 2> { 0, 1 }));
    const Bytes report { 0, 5, 3, 98, 7, 0, 0, 0 };
    const std::optional<BusBiasSettings> read = BusBiasSettings::ReadReport(report.data(), 8);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->CommandBus);
    EXPECT_FALSE(read->PeripheralBus);
    EXPECT_TRUE(read->FirmwareUpdates);
    // Five bytes are too few for the report.
    EXPECT_FALSE(BusBiasSettings::ReadReport(report.data(), 5));
}

} // namespace
