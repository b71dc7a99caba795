// The configuration blocks: reports read into RDRCFG fields and the fields turned back into set-message
// data for each model and firmware.
#include "explorer/ConfigBlocks.h"

#include <gtest/gtest.h>

using namespace configblocks;

namespace {

FieldReader Row(const QVariantMap& fields)
{
    return [fields](const QString& name) { return fields.value(name); };
}

Bytes Report(int length, std::initializer_list<std::pair<int, int>> bytes, std::uint8_t flags = 0)
{
    Bytes m(length, 0);
    m[2] = flags;
    for (auto [at, value] : bytes)
        m[at] = static_cast<std::uint8_t>(value);
    return m;
}

} // namespace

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
        SCOPED_TRACE(c.reader.type * 1000 + c.reader.swRev);
        const OutputConfigBlock block = BuildOutputConfig(Row(fields), c.reader);
        EXPECT_EQ(block.form, c.form);
        ASSERT_EQ(block.data.size(), c.bytes);
        if (c.form == OutputForm::Short) {
            EXPECT_EQ(block.data[0], (2 << 5) | (1 << 4));
            EXPECT_EQ(block.data[1], 3);
            EXPECT_EQ(block.data[2], 0x12);
        } else {
            EXPECT_EQ(block.data[0], 0x22);
            EXPECT_EQ(block.data[1], 0xA3);
            EXPECT_EQ(block.data[4], 0x12);
        }
        if (c.form == OutputForm::TwoOutputs) {
            EXPECT_EQ(block.data[13] & 0x10, 0x10); // the second output has no zone
        }
    }
    // No zone on output 1: the no-zone bit in both forms.
    QVariantMap noZone = fields;
    noZone["OUTPUT_TZ"] = 0;
    EXPECT_EQ(BuildOutputConfig(Row(noZone), { 3, 100 }).data[1] & 0x10, 0x10);
    EXPECT_EQ(BuildOutputConfig(Row(noZone), { 3, 200 }).data[1] & 0x10, 0x10);
}

TEST(ConfigBlocksTest, FlagsAndFormsOfTheOtherBlocks)
{
    const FieldReader row = Row({ { "READER_ID", "Front door 20 chars!" }, { "FAC_NUM", 4 }, { "FAC_CODE1", 300 },
        { "FAC_COD16", 0x0102 }, { "RAPB_MSTR", true }, { "DZ_MODE", true }, { "INPUT4_TXT", "Four" } });
    EXPECT_EQ(BuildApb(row, { 3, 306 }).flags, 0);
    EXPECT_EQ(BuildApb(row, { 3, 307 }).flags, 0x80);
    EXPECT_EQ(BuildApb(row, { 4, 0 }).flags, 0x80);
    EXPECT_EQ(BuildApb(row, { 1, 0 }).data[1], 0x03);

    EXPECT_FALSE(BuildInputConfig(row, { 4, 300 }).extended);
    EXPECT_EQ(BuildInputConfig(row, { 4, 300 }).data.size(), 86u);
    const InputConfigBlock longForm = BuildInputConfig(row, { 6, 0 });
    EXPECT_TRUE(longForm.extended);
    ASSERT_EQ(longForm.data.size(), 114u);
    EXPECT_EQ(std::string(longForm.data.begin() + 86, longForm.data.begin() + 90), "Four");

    const Bytes id = ReaderIdBlock(row);
    EXPECT_EQ(std::string(id.begin(), id.end()), "Front door 20 chars!");
    const Bytes shortId = ReaderIdBlock(Row({ { "READER_ID", "Gate" } }));
    EXPECT_EQ(std::count(shortId.begin() + 4, shortId.end(), 0), 16);

    // An LM350 takes no facility codes; a 46TQ+ three; the others all sixteen with their count.
    EXPECT_FALSE(BuildFac(row, { 2, 300 }));
    EXPECT_EQ(BuildFac(row, { 1, 0 })->data.size(), 6u);
    const std::optional<FacBlock> sixteen = BuildFac(row, { 3, 0 });
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->count, 4);
    EXPECT_EQ(sixteen->data[30], 1);
    EXPECT_EQ(sixteen->data[31], 2);
}

TEST(ConfigBlocksTest, HolidayPagesAndZonesCarryTheirStoredBlocksAndRefuseUnusableOnes)
{
    QByteArray page(66, 0);
    for (int i = 0; i < 66; ++i)
        page[i] = static_cast<char>(i + 1);
    const FieldReader row = Row({ { "HOLIDAYS1", page }, { "HOLIDAYS3", page }, { "DYLGHTMODE", 2 },
        { "HOLIDAYS2", QByteArray(200, 1) }, { "DZ_DATA", QByteArray(64, 7) }, { "TZ2_DATA", QByteArray(10, 9) },
        { "TZ2_DATES", qint64(-2147483648LL) } });
    const std::optional<HolidayBlock> first = BuildHolidayPage(row, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->count, 22);
    EXPECT_EQ(first->data.size(), 68u);
    EXPECT_EQ(first->data[1], 2);
    EXPECT_EQ(first->data[67], 66);
    EXPECT_FALSE(BuildHolidayPage(row, 1)); // 200 bytes
    const std::optional<HolidayBlock> last = BuildHolidayPage(row, 2);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->count, 20);
    EXPECT_EQ(last->data.size(), 62u);
    EXPECT_EQ(last->data.back(), 60);
    EXPECT_FALSE(BuildHolidayPage(Row({}), 0));

    const std::optional<Bytes> door = BuildTimeZone(row, 0);
    ASSERT_TRUE(door);
    EXPECT_EQ(Bytes(door->begin() + 64, door->end()), Bytes(4, 0));
    const std::optional<Bytes> zone2 = BuildTimeZone(row, 2);
    ASSERT_TRUE(zone2);
    EXPECT_EQ((*zone2)[9], 9);
    EXPECT_EQ((*zone2)[10], 0); // zero fill after a short block
    EXPECT_EQ(Bytes(zone2->begin() + 64, zone2->end()), (Bytes { 0x80, 0, 0, 0 }));
    EXPECT_FALSE(BuildTimeZone(row, 3));

    EXPECT_FALSE(BuildTransLog(Row({ { "TRN_LOG", QByteArray(101, 1) } })));
    EXPECT_EQ(BuildTransLog(Row({ { "TRN_LOG", QByteArray(12, 5) } }))->size(), 12u);
}

TEST(ConfigBlocksTest, ReportsReadBackIntoTheBytesTheyCameFrom)
{
    // Settings: bits the row does not keep are 0, byte 9 and 14 of the set message stay 0.
    const Bytes settings = Report(30, { { 18, 5 << 3 }, { 19, 0x80 | 0x11 }, { 20, 3 << 5 }, { 22, 1 }, { 23, 2 },
                                          { 24, 0x11 }, { 25, 0x22 }, { 27, 0x20 | 9 }, { 14, 1 }, { 15, 44 } });
    const QVariantMap s = SettingsFields(settings.data(), 30, 4);
    EXPECT_EQ(s["LIM_RNG_E"].toInt(), 0x1122); // kept as reported, also for a QV-LPXE
    EXPECT_EQ(SettingsSwRev(settings.data(), 30), 300);
    EXPECT_EQ(SettingsBlock(Row(s)), Bytes(settings.begin() + 18, settings.begin() + 28));

    // Output in the one-output long form and in the two-output form.
    const Bytes one = Report(18, { { 4, 0x22 }, { 5, 0xA3 }, { 6, 1 }, { 15, 9 } }, 0x81);
    EXPECT_EQ(BuildOutputConfig(Row(OutputConfigFields(one.data(), 18, { 3, 200 })), { 3, 200 }).data,
        Bytes(one.begin() + 4, one.begin() + 16));
    const Bytes two = Report(30, { { 4, 0x10 }, { 5, 0x45 }, { 16, 0x31 }, { 17, 0x90 }, { 27, 7 } }, 0x82);
    EXPECT_EQ(BuildOutputConfig(Row(OutputConfigFields(two.data(), 30, { 6, 0 })), { 6, 0 }).data,
        Bytes(two.begin() + 4, two.begin() + 28));
    // A QV-LPX of 2.00 reporting without the long bit is read in the short layout.
    const Bytes plain = Report(16, { { 4, 0x50 }, { 5, 0x04 }, { 13, 3 } });
    EXPECT_EQ(BuildOutputConfig(Row(OutputConfigFields(plain.data(), 16, { 3, 200 })), { 3, 100 }).data,
        Bytes(plain.begin() + 4, plain.begin() + 14));

    // Time-zone dates: every 32-bit value comes back.
    const Bytes zone = Report(76, { { 5, 4 }, { 6, 1 }, { 70, 0x80 }, { 73, 1 } });
    const QVariantMap z = TimeZoneFields(zone.data(), 76, 4);
    EXPECT_EQ(z["TZ4_DATES"].toLongLong(), -2147483647LL);
    EXPECT_EQ(*BuildTimeZone(Row(z), 4), Bytes(zone.begin() + 6, zone.begin() + 74));
}

TEST(ConfigBlocksTest, TextsAreReadWithinTheFieldAndTheMessage)
{
    Bytes m = Report(60, {});
    for (int i = 6; i < 60; ++i)
        m[i] = 'A';
    const QVariantMap fields = InputConfigFields(m.data(), 60, 6);
    EXPECT_EQ(fields["INPUT1_TXT"].toString(), QString(27, 'A'));
    EXPECT_EQ(fields["INPUT2_TXT"].toString(), QString(26, 'A')); // the message ends at 60
    EXPECT_EQ(fields["INPUT3_TXT"].toString(), QString());
    EXPECT_TRUE(SettingsFields(m.data(), 20, 3).isEmpty());
    EXPECT_TRUE(FacFields(m.data(), 20, 3).isEmpty());
}
