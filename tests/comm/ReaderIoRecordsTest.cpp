// The reader's configuration record, input, polarity and output records against bytes worked out by hand
// from their layouts, round trips of each layout, reports cut short, and the layout table by model and
// firmware.
#include "comm/ReaderIoRecords.h"

#include <gtest/gtest.h>

namespace {

using namespace comm;
using Bytes = std::vector<std::uint8_t>;

// A report as received: destination, source node, flags, type, then the data.
Bytes Report(std::uint8_t type, const Bytes& data, std::uint8_t flags = 0)
{
    // Data begins at offset 4, so the length handed to a decoder is 4 plus the data size, as in
    // the 4 + 114 of the long-layout case.
    Bytes m { 0xFF, 5, flags, type };
    m.insert(m.end(), data.begin(), data.end());
    return m;
}

// The set data of an input configuration with the short layout's flag byte as the panel reports it.
Bytes AsShortReport(Bytes set)
{
    // Bytes 0 and 1 are read as one big-endian word, but only the low byte is written back: the
    // exchange moves bits 1-2 and 5-6 and leaves the high byte (the codes) as it was.
    const std::uint16_t word = ShortInputWordForSet(static_cast<std::uint16_t>((set[0] << 8) | set[1]));
    set[1] = static_cast<std::uint8_t>(word); // the exchange is its own inverse
    return set;
}

TEST(ReaderIoRecords, InputConfigGoldenBytes)
{
    InputSettings userDefined;
    userDefined[0] = { InputType::UserDefined, true, true, "Gate open" };
    const Bytes shortSet = EncodeInputConfig(userDefined, InputLayout::Short);
    // 86 bytes are the 2-byte flag word plus three 28-byte text slots; the long layout's 114 is 2
    // plus four slots.
    ASSERT_EQ(shortSet.size(), 86u);
    EXPECT_EQ(shortSet[0], 0xE0);
    // Remote open is 0x20 and bell 0x40 for input 1 in the set, so both together give 0x60; the
    // report carries them at 0x02 and 0x04, hence 0x06.
    EXPECT_EQ(shortSet[1], 0x60);
    EXPECT_EQ(std::string(shortSet.begin() + 2, shortSet.begin() + 11), "Gate open");
    EXPECT_EQ(AsShortReport(shortSet)[1], 0x06); // the same options as the panel reports them

    InputSettings bus;
    bus[2].code = InputType::RemoteInactive;
    bus[3].code = InputType::DoorMonitor;
    bus[3].remoteOpen = true;
    const Bytes longSet = EncodeInputConfig(bus, InputLayout::Long);
    ASSERT_EQ(longSet.size(), 114u);
    // Input 3's code is split: its upper bits sit in the low two bits of byte 0, and a low bit
    // sits elsewhere in the flag word. RemoteInactive is 2 here and reads back as code 5 below.
    EXPECT_EQ(longSet[0] & 0x03, 2);
    EXPECT_EQ(longSet[1], 0x80 | (3 << 4) | 0x01);
    // The long layout's reports carry flags 0x80.
    const auto back = DecodeInputConfigReport(Report(33, longSet, 0x80).data(), 4 + 114, InputLayout::Long);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[2].code, 5);
    EXPECT_EQ((*back)[3].code, 3);
    EXPECT_TRUE((*back)[3].remoteOpen);

    // A 26-character message fills its slot but the last two bytes; longer texts are cut to 27.
    InputSettings texts;
    texts[1].text = std::string(26, 'M');
    texts[2].text = std::string(40, 'L');
    const Bytes slots = EncodeInputConfig(texts, InputLayout::Short);
    // Slot 1 spans bytes 30 to 57 (2 + 28): 26 characters, then two zero bytes.
    EXPECT_EQ(Bytes(slots.begin() + 30, slots.begin() + 58), [] {
        Bytes slot(26, 'M');
        slot.resize(28, 0);
        return slot;
    }());
    // Slot 2 starts at 58, so the 27th 'L' sits at 58 + 26, and the slot's last byte stays zero.
    EXPECT_EQ(slots[58 + 26], 'L');
    EXPECT_EQ(slots[58 + 27], 0);
}

TEST(ReaderIoRecords, ThreeInputFormPutsEachOptionWhereSetAndReportCarryIt)
{
    // Code and flag words written out by hand: the set carries the options of inputs 1 and 3 in bits 5-6
    // and 1-2 of its byte 1, the report in bits 1-2 and 5-6 of its byte 5; input 3's code is split.
    struct Case {
        const char* what;
        int input; // 0-based
        InputSetting setting;
        std::array<std::uint8_t, 2> set, report;
    };
    using T = InputSetting;
    const Case cases[] = {
        { "input 1 remote open", 0, T { InputType::UserDefined, true, false, "" }, { 0xE0, 0x20 }, { 0xE0, 0x02 } },
        { "input 1 bell", 0, T { InputType::UserDefined, false, true, "" }, { 0xE0, 0x40 }, { 0xE0, 0x04 } },
        { "input 2 remote open", 1, T { InputType::DoorBell, true, false, "" }, { 0x10, 0x08 }, { 0x10, 0x08 } },
        { "input 2 bell", 1, T { InputType::DoorBell, false, true, "" }, { 0x10, 0x10 }, { 0x10, 0x10 } },
        { "input 3 remote open", 2, T { InputType::RemoteOpen, true, false, "" }, { 0x03, 0x02 }, { 0x03, 0x20 } },
        { "input 3 bell, odd code", 2, T { InputType::RemoteInactive, false, true, "" }, { 0x02, 0x84 },
            { 0x02, 0xC0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputSettings inputs;
        inputs[c.input] = c.setting;
        const Bytes set = EncodeInputConfig(inputs, InputLayout::Short);
        EXPECT_EQ((std::array<std::uint8_t, 2> { set[0], set[1] }), c.set);
        Bytes data(86, 0);
        // Only the flag word is set by hand; every text slot is zero.
        data[0] = c.report[0], data[1] = c.report[1];
        const Bytes report = Report(33, data);
        const auto read = DecodeInputConfigReport(report.data(), int(report.size()), InputLayout::Short);
        ASSERT_TRUE(read);
        // Comparing whole settings also checks that the untouched inputs, all zero in the report,
        // decode as default settings.
        EXPECT_EQ(*read, inputs);
    }
}

TEST(ReaderIoRecords, InputConfigRoundTripsInEachLayout)
{
    InputSettings all;
    for (int i = 0; i < MaxInputs; ++i)
        all[i] = { static_cast<std::uint8_t>(7 - i), i % 2 == 0, i != 1, std::string(5 + i, char('A' + i)) };
    struct Case {
        const char* what;
        InputLayout layout;
        int inputs;
        std::uint8_t flags;
    } cases[] = { { "short", InputLayout::Short, 3, 0 }, { "long", InputLayout::Long, 4, 0x80 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes data = EncodeInputConfig(all, c.layout);
        if (c.layout == InputLayout::Short)
            data = AsShortReport(data);
        const Bytes report = Report(33, data, c.flags);
        const auto read = DecodeInputConfigReport(report.data(), int(report.size()), c.layout);
        ASSERT_TRUE(read);
        for (int i = 0; i < c.inputs; ++i) {
            InputSetting expected = all[i];
            // The long layout carries no bell, so it always reads back false there.
            expected.bell = c.layout == InputLayout::Short && expected.bell;
            EXPECT_EQ((*read)[i], expected) << i;
        }
    }
}

TEST(ReaderIoRecords, ShortReportWordIsReEncodedForTheSet)
{
    // Bits 1-2 (input 1 in the report) and 5-6 (input 3) trade places; codes and input 2 stay.
    struct Case {
        std::uint16_t report, set;
    } cases[] = { { 0x0102, 0x0120 }, { 0xE006, 0xE060 }, { 0x0060, 0x0006 }, { 0x4C99, 0x4C99 }, { 0x00FF, 0x00FF } };
    for (const Case& c : cases)
        EXPECT_EQ(ShortInputWordForSet(c.report), c.set) << std::hex << c.report;
}

TEST(ReaderIoRecords, ReportsCutShortReadNothingBeyondTheirLength)
{
    // 4 header bytes plus 114 'x', with no zero anywhere in the data.
    Bytes m = Report(33, Bytes(114, 'x'), 0x80);
    // Five bytes stop one byte into the flag word, so nothing decodes.
    EXPECT_FALSE(DecodeInputConfigReport(m.data(), 5, InputLayout::Long));
    // At 40 bytes, slot 0 (report bytes 6-33) is whole, slot 1 starts at 34 and holds 6
    // characters, and slots 2 and 3 lie past the end.
    const auto cut = DecodeInputConfigReport(m.data(), 40, InputLayout::Long);
    ASSERT_TRUE(cut);
    EXPECT_EQ((*cut)[0].text, std::string(27, 'x')); // no zero in the slot: 27 characters
    EXPECT_EQ((*cut)[1].text, std::string(6, 'x')); // the message ends at 40
    EXPECT_EQ((*cut)[3].text, "");
    EXPECT_FALSE(DecodeInputPolarityReport(m.data(), 5));
    // Each output layout needs 4 + its data: 14 for legacy (10), 16 for one extended block (12),
    // 28 for two (24). Each length here is one byte short, except 28, which is exact.
    EXPECT_FALSE(DecodeOutputConfigReport(m.data(), 13, OutputLayout::Legacy));
    EXPECT_FALSE(DecodeOutputConfigReport(m.data(), 15, OutputLayout::OneExtended));
    EXPECT_FALSE(DecodeOutputConfigReport(m.data(), 27, OutputLayout::TwoExtended));
    EXPECT_TRUE(DecodeOutputConfigReport(m.data(), 28, OutputLayout::TwoExtended));
    // The None layout never decodes, whatever the length.
    EXPECT_FALSE(DecodeOutputConfigReport(m.data(), 100, OutputLayout::None));
}

TEST(ReaderIoRecords, InputPolarity)
{
    EXPECT_EQ(EncodeInputPolarity({ 0x05, true }), (std::array<std::uint8_t, 2> { 0x05, 0x01 }));
    // The upper bits of the first byte are dropped: 0xF2 goes out as 0x02. False goes out as 0x00.
    EXPECT_EQ(EncodeInputPolarity({ 0xF2, false }), (std::array<std::uint8_t, 2> { 0x02, 0x00 }));
    const Bytes report = Report(84, { 0x0A, 0x07 });
    // A length of 6 is the header plus the two data bytes; a second byte of 0x07 reads as true.
    EXPECT_EQ(DecodeInputPolarityReport(report.data(), 6), (InputPolarity { 0x0A, true }));
}

TEST(ReaderIoRecords, OutputGoldenBytes)
{
    // Card Range, timed, the door schedule, cards 100 to 200, expiration 01:30, no error triggers.
    OutputSetting cardRange;
    cardRange.function = OutputFunction::CardRange;
    cardRange.cardMode = 1;
    cardRange.expiration = 90;
    cardRange.cardStart = 100;
    cardRange.cardEnd = 200;
    // Big-endian words: expiration 90 = 0x005A in bytes 2-3, 100 = 0x0064 in bytes 4-5, 200 =
    // 0x00C8 in bytes 6-7.
    EXPECT_EQ(EncodeLegacyOutput(cardRange),
        (std::array<std::uint8_t, 10> { 0x90, 0x10, 0x00, 0x5A, 0x00, 0x64, 0x00, 0xC8, 0x00, 0x00 }));
    // The extended block carries the same words two bytes later, at 4-5, 6-7 and 8-9.
    EXPECT_EQ(EncodeExtendedOutput(cardRange),
        (std::array<std::uint8_t, 12> { 0x40, 0x30, 0x00, 0x00, 0x00, 0x5A, 0x00, 0x64, 0x00, 0xC8, 0x00, 0x00 }));
    EXPECT_EQ(OutputLayoutFlags(OutputLayout::OneExtended), 0x81);
    OutputSetting zoneFive = cardRange;
    zoneFive.zone = 5;
    zoneFive.relayBit = 1; // "Main Relay Activate" unticked
    zoneFive.activateUntil = 3;
    const auto block = EncodeExtendedOutput(zoneFive);
    EXPECT_EQ(block[0], 0x41);
    // Zone 5 shows as the low bits 0x05 of byte 1; the other three bits come from the relay bit
    // and activate-until.
    EXPECT_EQ(block[1], 0x80 | 0x40 | 0x20 | 0x05);
    // In the legacy layout the zone replaces the 0x10 that byte 1 held before.
    EXPECT_EQ(EncodeLegacyOutput(zoneFive)[1], 0x05);
}

TEST(ReaderIoRecords, OutputsRoundTripInEachLayout)
{
    const OutputSetting first { 13, 1, 5, 1, 0, 0x0A0B, 0x0C0D, 1, 0xFFFF, 0x7FFE };
    const OutputSetting second { 7, 0, 2, 0, 15, 1, 2, 3, 4, 0x0002 };
    struct Case {
        OutputLayout layout;
        std::size_t bytes;
        OutputSettings expected;
    } cases[] = {
        { OutputLayout::Legacy, 10, { OutputSetting { 7, 0, 0, 0, 15, 0, 2, 3, 4, 2 }, {} } },
        { OutputLayout::OneExtended, 12, { first, {} } },
        { OutputLayout::TwoExtended, 24, { first, second } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.layout));
        // For legacy the second setting goes first, so that the one output the layout carries is
        // the one the expected value describes.
        const OutputSettings in = c.layout == OutputLayout::Legacy ? OutputSettings { second, first }
                                                                    : OutputSettings { first, second };
        const Bytes data = EncodeOutputConfig(in, c.layout);
        ASSERT_EQ(data.size(), c.bytes);
        // The report flags come from the layout, as the decoder would see them from a panel.
        const Bytes report = Report(69, data, OutputLayoutFlags(c.layout));
        EXPECT_EQ(DecodeOutputConfigReport(report.data(), int(report.size()), c.layout), c.expected);
    }
}

TEST(ReaderIoRecords, ConfigurationRecordKeepsTheMenuBitAndReadsItsTail)
{
    const std::uint8_t reported[10] = { 0x28, 0x87, 0x60, 0x01, 0x00, 0x01, 0x0F, 0xA0, 0x00, 0x37 };
    const PanelConfigRecord record = PanelConfigRecord::Decode(reported);
    EXPECT_EQ(record.TimedApbMinutes, 5);
    EXPECT_EQ(record.LatchSeconds, 7);
    EXPECT_EQ(record.RemoteReaderType, 2);
    EXPECT_EQ(record.TerminalBaudCode, 3);
    EXPECT_EQ(record.ForgiveHour, 23);
    EXPECT_TRUE(record.MenuDisabled);
    // The lockdown flag is read from the raw bytes, apart from the decoded record.
    EXPECT_TRUE(LockdownFlagOf(reported));
    const auto encoded = record.Encode();
    EXPECT_EQ(encoded[9], 0x37);
    EXPECT_EQ(encoded[3], 0); // the lockdown flag is the panel's, never sent
    // The tail bytes 00 01 0F A0 read as the big-endian words 1 and 4000.
    const ConfigTailValues range = ReadConfigTail(ConfigTailForm::LimitedUseRange, record.ModelBytes);
    EXPECT_EQ(range.LimitedUseStart, 1);
    EXPECT_EQ(range.LimitedUseEnd, 4000);
    const ConfigTailValues latch = ReadConfigTail(ConfigTailForm::LatchPolarityAndMode, { 1, 1, 0, 0 });
    EXPECT_TRUE(latch.LatchNormallyClosed);
    EXPECT_EQ(latch.ReaderMode, 1);
    // Mode 1 comes back from a tail whose first byte is 0, unlike the latch form above.
    EXPECT_EQ(ReadConfigTail(ConfigTailForm::ReaderModeFixed, { 0, 1, 0x11, 0x22 }).ReaderMode, 1);
}

TEST(ReaderIoRecords, LayoutTableByModelAndFirmware)
{
    using T = ConfigTailForm;
    using O = OutputLayout;
    struct Case {
        int model, main, second;
        T tail;
        InputLayout inputs;
        int inputCount;
        O dialog;
        bool sends;
        O restore;
    } cases[] = {
        { 3, 199, 0, T::LimitedUseRange, InputLayout::Short, 2, O::Legacy, true, O::Legacy },
        { 3, 200, 0, T::LimitedUseRange, InputLayout::Short, 2, O::OneExtended, true, O::OneExtended },
        { 3, 222, 0, T::LimitedUseRange, InputLayout::Short, 2, O::OneExtended, true, O::OneExtended },
        { 4, 150, 0, T::LimitedUseRange, InputLayout::Short, 2, O::OneExtended, true, O::Legacy },
        { 4, 313, 118, T::LimitedUseRange, InputLayout::Short, 2, O::OneExtended, true, O::OneExtended },
        { 4, 314, 117, T::LimitedUseRange, InputLayout::Short, 2, O::OneExtended, true, O::OneExtended },
        { 4, 314, 118, T::ReaderModeFixed, InputLayout::Short, 2, O::OneExtended, true, O::OneExtended },
        { 4, 1000, 118, T::ReaderModeFixed, InputLayout::Short, 2, O::OneExtended, true, O::OneExtended },
        { 5, 100, 0, T::LatchPolarityAndMode, InputLayout::Long, 4, O::None, false, O::Legacy },
        { 6, 100, 0, T::LatchPolarityAndMode, InputLayout::Long, 4, O::TwoExtended, true, O::TwoExtended },
        { 7, 100, 0, T::LatchPolarityAndMode, InputLayout::Long, 4, O::TwoExtended, false, O::TwoExtended },
        { 9, 100, 0, T::LatchPolarityAndMode, InputLayout::Long, 2, O::None, false, O::TwoExtended },
        { 10, 100, 0, T::LatchPolarityAndMode, InputLayout::Long, 4, O::TwoExtended, false, O::TwoExtended },
        { 11, 117, 0, T::LatchPolarityAndMode, InputLayout::Long, 2, O::OneExtended, true, O::TwoExtended },
        { 14, 100, 0, T::LatchPolarityAndMode, InputLayout::Long, 4, O::TwoExtended, true, O::TwoExtended },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " " << c.main << "/" << c.second);
        const ReaderLayouts l = LayoutsOf(c.model, { c.main, c.second });
        EXPECT_EQ(l.settingsTail, c.tail);
        EXPECT_EQ(l.inputs, c.inputs);
        EXPECT_EQ(l.inputCount, c.inputCount);
        EXPECT_EQ(l.dialogOutputs, c.dialog);
        EXPECT_EQ(l.dialogSendsOutputs, c.sends);
        EXPECT_EQ(l.restoreOutputs, c.restore);
    }
}

} // namespace
