// The configuration blocks: reports read into RDRCFG fields and the fields turned back into set-message
// data for each model and firmware.
#include "comm/ConfigBlocks.h"

#include <gtest/gtest.h>

using namespace configblocks;

namespace {

// The lambda captures the map by value, so the reader stays usable after the caller's map is gone.
// A name that is not in the map yields an invalid QVariant.
FieldReader Row(const QVariantMap& fields)
{
    return [fields](const QString& name) { return fields.value(name); };
}

// Builds a zero-filled message of the given length, puts the flags in byte 2 and writes each
// (position, value) pair, keeping the low eight bits of the value. Every position must be below
// the length.
Bytes Report(int length, std::initializer_list<std::pair<int, int>> bytes, std::uint8_t flags = 0)
{
    Bytes m(length, 0);
    m[2] = flags;
    for (auto [at, value] : bytes)
        m[at] = static_cast<std::uint8_t>(value);
    return m;
}

} // namespace

// Form depends on type and firmware together. Type 3 is short at 199 and long at 200. Type 4 is
// short at 150 and long at 210. Type 5 stays short even at 300. Type 6 always takes the 24-byte
// two-output form.
TEST(ConfigBlocksTest, OutputFormFollowsModelAndFirmware)
{
    struct Case {
        ReaderForm reader;
        OutputForm form;
        std::size_t bytes;
    };
    const QVariantMap fields { { "OUTPUT_SEL", 2 }, { "OUTPUT_MOD", 1 }, { "OUTRST_MOD", 5 }, { "OUTRLY_ACT", 0 },
        { "OUTPUT_TZ", 3 }, { "OUTPT2_TZ", 0 }, { "OUTPUT_TEX", 0x1234 } };
    for (const Case& c : { Case { { 3, 199 }, OutputForm::Short, 10 }, Case { { 3, 200 }, OutputForm::OneOutput, 12 },
             Case { { 4, 150 }, OutputForm::Short, 10 }, Case { { 4, 210 }, OutputForm::OneOutput, 12 },
             Case { { 5, 300 }, OutputForm::Short, 10 }, Case { { 6, 0 }, OutputForm::TwoOutputs, 24 } }) {
        // Joins type and revision into one number, so type 3 at 199 shows as 3199.
        SCOPED_TRACE(c.reader.type * 1000 + c.reader.swRev);
        const OutputConfigBlock block = BuildOutputConfig(Row(fields), c.reader);
        EXPECT_EQ(block.form, c.form);
        ASSERT_EQ(block.data.size(), c.bytes);
        if (c.form == OutputForm::Short) {
            // Short form: OUTPUT_SEL 2 and OUTPUT_MOD 1 share byte 0 as 2<<5 | 1<<4 = 0x50. Byte 1
            // is zone 3, and byte 2 is the high byte of OUTPUT_TEX 0x1234.
            EXPECT_EQ(block.data[0], (2 << 5) | (1 << 4));
            EXPECT_EQ(block.data[1], 3);
            EXPECT_EQ(block.data[2], 0x12);
        } else {
            // The long records pack the same fields into 0x22 and 0xA3, and OUTPUT_TEX moves to
            // byte 4 because two bytes come before it.
            EXPECT_EQ(block.data[0], 0x22);
            EXPECT_EQ(block.data[1], 0xA3);
            EXPECT_EQ(block.data[4], 0x12);
        }
        if (c.form == OutputForm::TwoOutputs) {
            // Each long record is 12 bytes, so byte 13 is the second record's byte 1, and
            // OUTPT2_TZ is 0 here.
            EXPECT_EQ(block.data[13] & 0x10, 0x10); // the second output has no zone
        }
    }
    // No zone on output 1: the no-zone bit in both forms.
    QVariantMap noZone = fields;
    noZone["OUTPUT_TZ"] = 0;
    // Revision 100 builds the short form and 200 the long one. Both must set bit 0x10 of byte 1
    // when OUTPUT_TZ is 0.
    EXPECT_EQ(BuildOutputConfig(Row(noZone), { 3, 100 }).data[1] & 0x10, 0x10);
    EXPECT_EQ(BuildOutputConfig(Row(noZone), { 3, 200 }).data[1] & 0x10, 0x10);
}

TEST(ConfigBlocksTest, FlagsAndFormsOfTheOtherBlocks)
{
    const FieldReader row = Row({ { "READER_ID", "Front door 20 chars!" }, { "FAC_NUM", 4 }, { "FAC_CODE1", 300 },
        { "FAC_COD16", 0x0102 }, { "RAPB_MSTR", true }, { "DZ_MODE", true }, { "INPUT4_TXT", "Four" } });
    // The same row gives flag 0 for type 3 at 306 and 0x80 from 307. For type 4 the flag is 0x80
    // even at revision 0.
    EXPECT_EQ(BuildApb(row, { 3, 306 }).flags, 0);
    EXPECT_EQ(BuildApb(row, { 3, 307 }).flags, 0x80);
    EXPECT_EQ(BuildApb(row, { 4, 0 }).flags, 0x80);
    EXPECT_EQ(BuildApb(row, { 1, 0 }).data[1], 0x03);

    // Type 4 at 300 gets the 86-byte form. Type 6 gets 114 bytes, and the extra 28 from byte 86
    // carry INPUT4_TXT.
    EXPECT_FALSE(BuildInputConfig(row, { 4, 300 }).extended);
    EXPECT_EQ(BuildInputConfig(row, { 4, 300 }).data.size(), 86u);
    const InputConfigBlock longForm = BuildInputConfig(row, { 6, 0 });
    EXPECT_TRUE(longForm.extended);
    ASSERT_EQ(longForm.data.size(), 114u);
    EXPECT_EQ(std::string(longForm.data.begin() + 86, longForm.data.begin() + 90), "Four");

    // A 20-character id fills the block exactly. "Gate" leaves the 16 bytes after its four
    // characters as zeros.
    const Bytes id = ReaderIdBlock(row);
    EXPECT_EQ(std::string(id.begin(), id.end()), "Front door 20 chars!");
    const Bytes shortId = ReaderIdBlock(Row({ { "READER_ID", "Gate" } }));
    EXPECT_EQ(std::count(shortId.begin() + 4, shortId.end(), 0), 16);

    // An LM350 takes no facility codes; a 46TQ+ three; the others all sixteen with their count.
    EXPECT_FALSE(BuildFac(row, { 2, 300 }));
    // Type 1 gets three two-byte codes. Type 3 gets sixteen, with code 16 (0x0102) in bytes 30 and
    // 31 highest first, and the count is FAC_NUM 4.
    EXPECT_EQ(BuildFac(row, { 1, 0 })->data.size(), 6u);
    const std::optional<FacBlock> sixteen = BuildFac(row, { 3, 0 });
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->count, 4);
    EXPECT_EQ(sixteen->data[30], 1);
    EXPECT_EQ(sixteen->data[31], 2);
}

TEST(ConfigBlocksTest, HolidayPagesAndZonesCarryTheirStoredBlocksAndRefuseUnusableOnes)
{
    // The page holds 1 to 66, so each byte shows which position it came from.
    QByteArray page(66, 0);
    for (int i = 0; i < 66; ++i)
        page[i] = static_cast<char>(i + 1);
    const FieldReader row = Row({ { "HOLIDAYS1", page }, { "HOLIDAYS3", page }, { "DYLGHTMODE", 2 },
        { "HOLIDAYS2", QByteArray(200, 1) }, { "DZ_DATA", QByteArray(64, 7) }, { "TZ2_DATA", QByteArray(10, 9) },
        { "TZ2_DATES", qint64(-2147483648LL) } });
    // HOLIDAYS1 has 66 bytes, which make 22 three-byte entries. The block adds two leading bytes,
    // the count and DYLGHTMODE 2, to reach 68.
    const std::optional<HolidayBlock> first = BuildHolidayPage(row, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->count, 22);
    EXPECT_EQ(first->data.size(), 68u);
    EXPECT_EQ(first->data[1], 2);
    EXPECT_EQ(first->data[67], 66);
    // HOLIDAYS2 holds 200 bytes, more than a page takes, so page 1 gives nothing.
    EXPECT_FALSE(BuildHolidayPage(row, 1)); // 200 bytes
    // The third page takes only 20 entries, 60 bytes, even though 66 are stored. The block is 62
    // bytes and ends with the 60th value.
    const std::optional<HolidayBlock> last = BuildHolidayPage(row, 2);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->count, 20);
    EXPECT_EQ(last->data.size(), 62u);
    EXPECT_EQ(last->data.back(), 60);
    // A row without the page's field gives no block.
    EXPECT_FALSE(BuildHolidayPage(Row({}), 0));

    // Zone 0 is the door schedule built from DZ_DATA: 64 data bytes followed by four zero date
    // bytes.
    const std::optional<Bytes> door = BuildTimeZone(row, 0);
    ASSERT_TRUE(door);
    EXPECT_EQ(Bytes(door->begin() + 64, door->end()), Bytes(4, 0));
    // TZ2_DATA's 10 bytes are zero-filled to 64. Then TZ2_DATES -2147483648 follows as 0x80 00 00
    // 00, highest byte first.
    const std::optional<Bytes> zone2 = BuildTimeZone(row, 2);
    ASSERT_TRUE(zone2);
    EXPECT_EQ((*zone2)[9], 9);
    EXPECT_EQ((*zone2)[10], 0); // zero fill after a short block
    EXPECT_EQ(Bytes(zone2->begin() + 64, zone2->end()), (Bytes { 0x80, 0, 0, 0 }));
    // The row holds nothing for zone 3, so no block is built.
    EXPECT_FALSE(BuildTimeZone(row, 3));

    // A 101-byte log is refused. A 12-byte one comes back whole.
    EXPECT_FALSE(BuildTransLog(Row({ { "TRN_LOG", QByteArray(101, 1) } })));
    EXPECT_EQ(BuildTransLog(Row({ { "TRN_LOG", QByteArray(12, 5) } }))->size(), 12u);
}

TEST(ConfigBlocksTest, ReportsReadBackIntoTheBytesTheyCameFrom)
{
    // Settings: bits the row does not keep are 0, byte 9 and 14 of the set message stay 0.
    const Bytes settings = Report(30, { { 18, 5 << 3 }, { 19, 0x80 | 0x11 }, { 20, 3 << 5 }, { 22, 1 }, { 23, 2 },
                                          { 24, 0x11 }, { 25, 0x22 }, { 27, 0x20 | 9 }, { 14, 1 }, { 15, 44 } });
    // Bytes 14 and 15 give the revision, 1 * 256 + 44 = 300. The ten bytes from 18 must come back
    // unchanged when the fields are written again.
    const QVariantMap s = SettingsFields(settings.data(), 30, 4);
    EXPECT_EQ(s["LIM_RNG_E"].toInt(), 0x1122); // kept as reported, also for a QV-LPXE
    EXPECT_EQ(SettingsSwRev(settings.data(), 30), 300);
    EXPECT_EQ(SettingsBlock(Row(s)), Bytes(settings.begin() + 18, settings.begin() + 28));

    // Output in the one-output long form and in the two-output form.
    const Bytes one = Report(18, { { 4, 0x22 }, { 5, 0xA3 }, { 6, 1 }, { 15, 9 } }, 0x81);
    // Flag 0x81 in byte 2 selects the one-output long layout. Its 12 data bytes from byte 4 must
    // survive reading and rebuilding.
    EXPECT_EQ(BuildOutputConfig(Row(OutputConfigFields(one.data(), 18, { 3, 200 })), { 3, 200 }).data,
        Bytes(one.begin() + 4, one.begin() + 16));
    const Bytes two = Report(30, { { 4, 0x10 }, { 5, 0x45 }, { 16, 0x31 }, { 17, 0x90 }, { 27, 7 } }, 0x82);
    // Flag 0x82 selects the two-output layout, whose 24 bytes from byte 4 come back the same.
    EXPECT_EQ(BuildOutputConfig(Row(OutputConfigFields(two.data(), 30, { 6, 0 })), { 6, 0 }).data,
        Bytes(two.begin() + 4, two.begin() + 28));
    // A QV-LPX of 2.00 reporting without the long bit is read in the short layout.
    const Bytes plain = Report(16, { { 4, 0x50 }, { 5, 0x04 }, { 13, 3 } });
    // Reading with revision 200 but no long flag, then building for revision 100, gives back the
    // 10 short-form bytes.
    EXPECT_EQ(BuildOutputConfig(Row(OutputConfigFields(plain.data(), 16, { 3, 200 })), { 3, 100 }).data,
        Bytes(plain.begin() + 4, plain.begin() + 14));

    // Time-zone dates: every 32-bit value comes back.
    const Bytes zone = Report(76, { { 5, 4 }, { 6, 1 }, { 70, 0x80 }, { 73, 1 } });
    // Data runs 64 bytes from byte 6. Dates 0x80 00 00 01 in bytes 70..73 read as the signed value
    // -2147483647, and rebuilding zone 4 gives bytes 6..73 again.
    const QVariantMap z = TimeZoneFields(zone.data(), 76, 4);
    EXPECT_EQ(z["TZ4_DATES"].toLongLong(), -2147483647LL);
    EXPECT_EQ(*BuildTimeZone(Row(z), 4), Bytes(zone.begin() + 6, zone.begin() + 74));
}

TEST(ConfigBlocksTest, TextsAreReadWithinTheFieldAndTheMessage)
{
    // Text slots are 28 bytes from byte 6. The first yields 27 characters. The second starts at
    // 34, and only 26 bytes remain before the end. The third starts past 60, so it is empty.
    Bytes m = Report(60, {});
    for (int i = 6; i < 60; ++i)
        m[i] = 'A';
    const QVariantMap fields = InputConfigFields(m.data(), 60, 6);
    EXPECT_EQ(fields["INPUT1_TXT"].toString(), QString(27, 'A'));
    EXPECT_EQ(fields["INPUT2_TXT"].toString(), QString(26, 'A')); // the message ends at 60
    EXPECT_EQ(fields["INPUT3_TXT"].toString(), QString());
    // A 20-byte message does not reach the settings bytes 18..27 or the facility codes, so both
    // readers return empty maps.
    EXPECT_TRUE(SettingsFields(m.data(), 20, 3).isEmpty());
    EXPECT_TRUE(FacFields(m.data(), 20, 3).isEmpty());
}

namespace {

// Joins the parts in order, so an expected block can be written as its pieces.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Zeros(int count) { return Bytes(count, 0); }

// Text in a slot of width bytes, zero-filled after it.
Bytes Slot(const std::string& text, int width)
{
    Bytes slot(text.begin(), text.end());
    // The text is cut when it is longer than the width, since resize drops the tail.
    slot.resize(width, 0);
    return slot;
}

// One row gives a value for every field the builders read. INPUT3_TXT has 30 characters, more than
// a 28-byte slot holds, and INPUT2_TXT is absent.
const QVariantMap GoldenRow { { "READER_ID", "Gate" }, { "TAPB_TIME", 5 }, { "RMT_IN_OUT", 2 }, { "RELAY_TIME", 7 },
    { "BAUDRATE", 3 }, { "LIM_RNG_S", 0x0102 }, { "LIM_RNG_E", 0xFFFE }, { "RAPB_FOR_T", 24 }, { "MENU_DSBLD", true },
    { "INPUT_CFG", 0x0102 }, { "INPUT1_TXT", "Door" }, { "INPUT3_TXT", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123" },
    { "INPUT4_TXT", "Gate 4" }, { "OUTPUT_SEL", 2 }, { "OUTRST_MOD", 5 }, { "OUTPUT_MOD", 1 }, { "OUTRLY_ACT", 0 },
    { "OUTPUT_TZ", 3 }, { "OUTPUT_ELP", 0x0A0B }, { "OUTPUT_TEX", 0x0C0D }, { "OUTPUT_CST", 0x0001 },
    { "OUTPUT_CEN", 0x0203 }, { "OUTPUT_ERR", 0x0405 }, { "OUTPT2_SEL", 1 }, { "OUTRT2_MOD", 3 }, { "OUTPT2_MOD", 0 },
    { "OUTRY2_ACT", 1 }, { "OUTPT2_TZ", 0 }, { "OUTPT2_ELP", 0x10 }, { "OUTPT2_TEX", 0x20 }, { "OUTPT2_CST", 0x30 },
    { "OUTPT2_CEN", 0x40 }, { "OUTPT2_ERR", 0x50 }, { "RAPB_MSTR", true }, { "DZ_MODE", false },
    { "TAPB_ENABL", 0x8001 }, { "TAPB_TYPE", 3 }, { "RAPB_ENABL", 0x1234 }, { "RAPB_TYPE", 0xFF },
    { "INP_POL", 0x0F }, { "SEC_RLY", 1 }, { "FAC_NUM", 2 }, { "FAC_CODE1", 300 }, { "FAC_CODE2", 2 },
    { "FAC_CODE3", 0xFFFF }, { "FAC_COD16", 0x0708 }, { "DYLGHTMODE", 1 },
    { "HOLIDAYS3", QByteArray("\x0C\x19\x79", 3) }, { "TZ2_DATA", QByteArray("\xFF\x00\x80", 3) },
    { "TZ2_DATES", 0x12345678 }, { "DZ_DATA", QByteArray("\x01", 1) }, { "TRN_LOG", QByteArray("\x01\x02\x03", 3) } };

} // namespace

// The data of each set message from message byte 6 on, written out from the message layouts.
TEST(ConfigBlocksTest, RestoreBlocksGoldenBytes)
{
    // In the input blocks, the missing INPUT2_TXT becomes 28 zeros. The 30-character INPUT3_TXT
    // keeps 27 characters and a zero. INPUT_CFG 0x0102 is written 0x01,0x20 in the short form but
    // kept as 0x01,0x02 in the long one.
    const FieldReader row = Row(GoldenRow);
    // The short output record has no OUTPUT_ELP, so TEX, CST, CEN and ERR follow zone byte 1
    // directly. The long record puts ELP first, and the second record repeats that layout with
    // OUTPT2 values. Sixteen facility codes are the three, 24 zero bytes for codes 4 to 15, then
    // code 16 at bytes 30..31.
    const struct {
        const char* block;
        Bytes built;
        Bytes expected;
    } cases[] = {
        { "reader id", ReaderIdBlock(row), Slot("Gate", 20) },
        { "settings", SettingsBlock(row), { 0x28, 0x87, 0x60, 0x00, 0x01, 0x02, 0xFF, 0xFE, 0x00, 0x38 } },
        // The stored word is the report's: input 1's Remote Open (bit 1) goes back to bit 5 of the Set.
        { "inputs, short form", BuildInputConfig(row, { 4, 300 }).data,
            Cat({ { 0x01, 0x20 }, Slot("Door", 28), Zeros(28), Slot("ABCDEFGHIJKLMNOPQRSTUVWXYZ0", 28) }) },
        { "inputs, long form", BuildInputConfig(row, { 6, 0 }).data,
            Cat({ { 0x01, 0x02 }, Slot("Door", 28), Zeros(28), Slot("ABCDEFGHIJKLMNOPQRSTUVWXYZ0", 28),
                Slot("Gate 4", 28) }) },
        { "output, short form", BuildOutputConfig(row, { 3, 199 }).data,
            { 0x50, 0x03, 0x0C, 0x0D, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05 } },
        { "output, one long record", BuildOutputConfig(row, { 3, 200 }).data,
            { 0x22, 0xA3, 0x0A, 0x0B, 0x0C, 0x0D, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05 } },
        { "outputs, two long records", BuildOutputConfig(row, { 6, 0 }).data,
            { 0x22, 0xA3, 0x0A, 0x0B, 0x0C, 0x0D, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, //
                0x11, 0xD0, 0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00, 0x50 } },
        { "anti-passback", BuildApb(row, { 3, 307 }).data, { 0x00, 0x01, 0x80, 0x01, 0x00, 0x03, 0x12, 0x34, 0x00, 0xFF } },
        { "input polarity", BuildInputPolarity(row), { 0x0F, 0x01 } },
        { "facility codes, three", BuildFac(row, { 1, 0 })->data, { 0x01, 0x2C, 0x00, 0x02, 0xFF, 0xFF } },
        { "facility codes, sixteen", BuildFac(row, { 3, 0 })->data,
            Cat({ { 0x01, 0x2C, 0x00, 0x02, 0xFF, 0xFF }, Zeros(24), { 0x07, 0x08 } }) },
        { "holiday page 3", BuildHolidayPage(row, 2)->data, Cat({ { 20, 1, 0x0C, 0x19, 0x79 }, Zeros(57) }) },
        { "time zone 2", *BuildTimeZone(row, 2), Cat({ { 0xFF, 0x00, 0x80 }, Zeros(61), { 0x12, 0x34, 0x56, 0x78 } }) },
        { "door schedule", *BuildTimeZone(row, 0), Cat({ { 0x01 }, Zeros(67) }) },
        { "transaction log", *BuildTransLog(row), Cat({ { 0x01, 0x02, 0x03 }, Zeros(9) }) },
    };
    // Holiday page 3 keeps count 20 although only three bytes are stored, padding to 62. Zone
    // blocks are zero-filled to 64 before the four date bytes, and the log is padded to 12.
    for (const auto& c : cases)
        EXPECT_EQ(c.built, c.expected) << c.block;
    // Flags and count sit outside the data, so they are checked apart from the cases. The count 2
    // comes from FAC_NUM.
    EXPECT_EQ(BuildApb(row, { 3, 307 }).flags, 0x80);
    EXPECT_EQ(BuildFac(row, { 3, 0 })->count, 2);
    // The Wiegand block carries size and position as plain values, not bytes.
    const WiegandBlock wiegand = BuildWiegand(Row({ { "WGN_SIZE", 26 }, { "WGN_POS", 1 } }));
    EXPECT_EQ(std::vector<int>({ wiegand.size, wiegand.position }), std::vector<int>({ 26, 1 }));
}

// Reports as the readers send them, bytes written out from the report layouts, and the fields they give.
TEST(ConfigBlocksTest, BackupReportsGoldenBytes)
{
    // This settings report holds at 18..27 the very bytes SettingsBlock wrote for GoldenRow, so
    // reading it must give GoldenRow's values back.
    const Bytes settings = Report(28, { { 14, 0x01 }, { 15, 0x38 }, { 18, 0x28 }, { 19, 0x87 }, { 20, 0x60 },
                                          { 22, 0x01 }, { 23, 0x02 }, { 24, 0xFF }, { 25, 0xFE }, { 27, 0x38 } });
    // Layout A, flagged 0x80, is the long one-output record from byte 4. Layout B, without the
    // flag, is short. Only byte 13 is set among B's last four bytes, so CST and CEN read 0 and ERR
    // 5.
    const Bytes outputA = Report(16, { { 4, 0x22 }, { 5, 0xA3 }, { 6, 0x0A }, { 7, 0x0B }, { 8, 0x0C }, { 9, 0x0D },
                                         { 11, 0x01 }, { 12, 0x02 }, { 13, 0x03 }, { 14, 0x04 }, { 15, 0x05 } },
        0x80);
    const Bytes outputB = Report(14, { { 4, 0x50 }, { 5, 0x03 }, { 6, 0x0C }, { 7, 0x0D }, { 13, 0x05 } });
    const Bytes apb = Report(14, { { 5, 0x02 }, { 6, 0x80 }, { 7, 0x01 }, { 9, 0x03 }, { 10, 0x12 }, { 11, 0x34 },
                                     { 13, 0xFF } });
    // Count 20 in byte 5 is above 16. Codes start at byte 6, and code 16 sits at 36..37.
    const Bytes fac16 = Report(38, { { 5, 20 }, { 6, 0x01 }, { 7, 0x2C }, { 36, 0x07 }, { 37, 0x08 } });
    // Three codes from byte 4: 0x012C = 300, then 0, then 0xFFFF.
    const Bytes fac3 = Report(10, { { 4, 0x01 }, { 5, 0x2C }, { 8, 0xFF }, { 9, 0xFF } });
    // Data byte 0 is at 6 and byte 63 at 69. The dates 0xFF FF FF FE in 70..73 read as -2.
    Bytes zone = Report(74, { { 5, 2 }, { 6, 0xFF }, { 69, 0x80 }, { 70, 0xFF }, { 71, 0xFF }, { 72, 0xFF }, { 73, 0xFE } });
    const struct {
        const char* report;
        QVariantMap fields;
        QVariantMap expected;
    } cases[] = {
        { "settings", SettingsFields(settings.data(), 28, 3),
            { { "TAPB_TIME", 5 }, { "RMT_IN_OUT", 2 }, { "RELAY_TIME", 7 }, { "BAUDRATE", 3 }, { "LIM_RNG_S", 0x0102 },
                { "LIM_RNG_E", 0xFFFE }, { "RAPB_FOR_T", 24 }, { "MENU_DSBLD", true } } },
        { "output, layout A", OutputConfigFields(outputA.data(), 16, { 3, 200 }),
            { { "OUTPUT_SEL", 2 }, { "OUTRST_MOD", 5 }, { "OUTPUT_MOD", 1 }, { "OUTRLY_ACT", 0 }, { "OUTPUT_TZ", 3 },
                { "OUTPUT_ELP", 0x0A0B }, { "OUTPUT_TEX", 0x0C0D }, { "OUTPUT_CST", 0x0001 }, { "OUTPUT_CEN", 0x0203 },
                { "OUTPUT_ERR", 0x0405 } } },
        { "output, layout B", OutputConfigFields(outputB.data(), 14, { 3, 199 }),
            { { "OUTPUT_SEL", 2 }, { "OUTPUT_MOD", 1 }, { "OUTPUT_TZ", 3 }, { "OUTPUT_TEX", 0x0C0D },
                { "OUTPUT_CST", 0 }, { "OUTPUT_CEN", 0 }, { "OUTPUT_ERR", 0x0005 } } },
        { "anti-passback", ApbFields(apb.data(), 14),
            { { "DZ_MODE", true }, { "RAPB_MSTR", false }, { "TAPB_ENABL", 0x8001 }, { "TAPB_TYPE", 3 },
                { "RAPB_ENABL", 0x1234 }, { "RAPB_TYPE", 0xFF } } },
        { "wiegand", WiegandFields(Report(6, { { 4, 26 }, { 5, 1 } }).data(), 6), { { "WGN_SIZE", 26 }, { "WGN_POS", 1 } } },
        { "input polarity", InputPolarityFields(Report(6, { { 4, 0x0F }, { 5, 1 } }).data(), 6),
            { { "INP_POL", 0x0F }, { "SEC_RLY", 1 } } },
        { "battery", BatteryFields(Report(5, { { 4, 0x03 } }).data(), 5), { { "BATT_MON", true } } },
        { "facility codes, three", FacFields(fac3.data(), 10, 1),
            { { "FAC_CODE1", 300 }, { "FAC_CODE2", 0 }, { "FAC_CODE3", 0xFFFF } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        // Keys must match exactly, so an extra or missing field fails. Values are compared as
        // integers, which lets true match 1.
        EXPECT_EQ(c.fields.keys(), c.expected.keys());
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            EXPECT_EQ(c.fields.value(it.key()).toLongLong(), it.value().toLongLong()) << it.key().toStdString();
    }
    // The revision is read from bytes 14 and 15 highest first: 0x01, 0x38.
    EXPECT_EQ(SettingsSwRev(settings.data(), 28), 0x0138);
    // Sixteen codes: a count above 16 is read as 16, the last code from [36..37].
    const QVariantMap sixteen = FacFields(fac16.data(), 38, 3);
    EXPECT_EQ(sixteen.value("FAC_NUM").toInt(), 16);
    EXPECT_EQ(sixteen.value("FAC_CODE1").toInt(), 300);
    EXPECT_EQ(sixteen.value("FAC_COD16").toInt(), 0x0708);
    // A zone's dates are one signed 32-bit value, highest byte first.
    const QVariantMap zoneFields = TimeZoneFields(zone.data(), 74, 2);
    EXPECT_EQ(zoneFields.value("TZ2_DATES").toLongLong(), -2);
    const QByteArray data = zoneFields.value("TZ2_DATA").toByteArray();
    ASSERT_EQ(data.size(), 64);
    EXPECT_EQ(std::uint8_t(data[0]), 0xFF);
    EXPECT_EQ(std::uint8_t(data[63]), 0x80);
}
