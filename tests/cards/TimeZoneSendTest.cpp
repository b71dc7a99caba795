// The time-zone send jobs and reader mode on the real engine, the main window's message pump and three
// simulated readers behind one converter on loopback TCP, every timer on the test clock. Time moves in
// 10 ms steps; a frame the engine wrote in a step reaches the readers, and their answer reaches the
// engine, before time moves on, so the reply time-outs see only the readers' own silence.
#include "cards/CardLineFixture.h"
#include "cards/TimeZoneForm.h"
#include "data/DownloadSites.h"
#include "data/DefaultRows.h"
#include "sim/ReaderSchedules.h"
#include "texts/LangStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace MessageType = comm::MessageType;

namespace {

// Node numbers of the three simulated readers, which the expected frame orders list in this order.
constexpr std::uint8_t Nodes[] = { 5, 6, 7 };

class TimeZoneSend : public CardLineFixture {
protected:
    TimeZoneSend()
    {
        // The readers' simulated memory answers the line, and every frame the engine writes is
        // recorded in sent.
        line.AnswerFrom(schedules);
        recordSent = true;
        // Full export privilege, since the form disables saving and sending for lower privileges.
        host.state.ExpPriv = PrivFull;
    }

    void SetUpSite() override
    {
        for (std::uint8_t node : Nodes)
            schedules.AddReader(node, 0x30);
        CreateDefaultTimeZones(dm->TalvexConnection, "Main");
        // A second location with the same zones, so any frame built from its rows would show up in
        // the checks.
        CreateDefaultTimeZones(dm->TalvexConnection, "Other");
        for (std::uint8_t node : Nodes)
            AddReader(node, line.handle);
    }

    void TearDown() override
    {
        form.reset();
        CardLineFixture::TearDown();
    }

    void AddReader(int node, int port, int type = 4, int revision = 300)
    {
        // Readers of "Main" on the line's handle, so the send finds them connected; the backup
        // test later sets COM_HANDEL to 0 on all readers.
        downloadsites::AddRow(dm->TalvexConnection, "READERS.DBF",
            { { "READER_ID", QString("Reader %1").arg(node) }, { "NODE_ID", node }, { "LOCATION", "Main" },
                { "COM_HANDEL", port }, { "RDR_TYPE", type }, { "SW_REV", revision } });
    }

    // Makes the location's zones differ from each other: masks, delays, dates and anti-passback modes.
    void VaryZones()
    {
        ads::TAdsTable zones(dm->TalvexConnection, "TZONE.DBF");
        // LOCATION is stored padded to 30 characters, and the comparison ignores case.
        zones.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' '))", { "Main" });
        zones.SetFiltered(true);
        zones.Open();
        for (zones.First(); !zones.Eof(); zones.Next()) {
            const int zone = static_cast<int>(zones.FieldByName("ZONE_NUM").AsInteger());
            zones.Edit();
            // For zone 5: MON_AM is 0x800001 | 0x50 = 0x800051, HOL_PM is 0x00F005, the start
            // delay is 5, the APB mode is 0, the start is restricted because 5 is odd, and it
            // starts on 6 March 2024.
            zones.FieldByName("MON_AM").SetInteger(0x800001 | zone << 4);
            zones.FieldByName("HOL_PM").SetInteger(0x00F000 + zone);
            zones.FieldByName("ST_OFFSET").SetInteger(zone % 30);
            zones.FieldByName("APB_MODE").SetInteger(zone % 5);
            zones.FieldByName("STRT_UNR").SetBool(zone % 2 == 0);
            zones.FieldByName("STRTDATE").SetDate(QDate(2024, 3, zone + 1));
            zones.FieldByName("DZ_AUTO").SetBool(false);
            zones.Post();
        }
    }

    void OpenForm(bool databaseMode = true)
    {
        // Unlike the editor tests, the form gets the engine, so its sends go out on the line.
        form = std::make_unique<TTimeZoneForm>(&host, &engine);
        TimeZoneForm = form.get();
        form->Location = "Main";
        form->DatabaseMode = databaseMode;
    }

    void RunJob()
    {
        // Runs until the form's send job ends, for at most 120000 ms.
        RunWhile([&] { return form->SendRunning(); }, 120000);
    }

    // "type:node:zone-or-flags" of every frame sent.
    QStringList Sequence() const
    {
        // Zone frames show their zone number, APB frames their flags, and any other type shows as
        // "other".
        QStringList out;
        for (const SentFrame& s : sent)
            out << QString("%1:%2:%3")
                       .arg(s.message.type == MessageType::SetApb ? "apb" : s.message.type == MessageType::SetTimeZone ? "tz" : "other")
                       .arg(s.message.node)
                       .arg(s.message.type == MessageType::SetTimeZone ? s.message.Number("zone") : s.message.flags);
        return out;
    }

    QStringList JobLines() const { return job->DetailLines(); }

    sim::ReaderSchedules schedules;
    std::unique_ptr<TTimeZoneForm> form;
};

TEST_F(TimeZoneSend, SendAllGivesApbToEachReaderThenEveryZoneToEveryReaderInTurn)
{
    VaryZones();
    OpenForm();
    form->show();
    form->btnSendAllClick();
    RunJob();

    // Send All gives one APB frame to each reader first, then zones 2 to 15 in turn, each zone to
    // all three readers before the next zone.
    QStringList expected;
    for (std::uint8_t node : Nodes)
        expected << QString("apb:%1:0").arg(node);
    for (int zone = 2; zone <= 15; ++zone)
        for (std::uint8_t node : Nodes)
            expected << QString("tz:%1:%2").arg(node).arg(zone);
    EXPECT_EQ(Sequence(), expected);

    TimeZoneBlock block {};
    // Builds the form's own APB block to compare with what each reader stored.
    form->BuildApbBlock(0);
    for (std::uint8_t node : Nodes) {
        for (int zone = 2; zone <= 15; ++zone) {
            form->EncodeTimeZoneBlock(zone, block);
            EXPECT_EQ(schedules.Zone(node, zone), block) << "node " << int(node) << " zone " << zone;
        }
        EXPECT_EQ(schedules.Zone(node, 0), sim::ReaderSchedules::ZoneBlock {}) << "the door schedule is not sent";
        const auto apb = schedules.Apb(node);
        EXPECT_EQ(apb[0], 0x30);
        // Byte 0 is the reader's own value, and the rest must match the form's block.
        EXPECT_TRUE(std::equal(apb.begin() + 1, apb.end(), form->ApbBlock.begin() + 1));
        // VaryZones gave zone 3 the mode 3 % 5 = 3, which reads back as ApbRealHard.
        EXPECT_EQ(ZoneApbMode(ApbConfigBlock(apb), 3), ApbRealHard);
        EXPECT_EQ(apb[1] & DoorScheduleCardActivatedBit, DoorScheduleCardActivatedBit);
    }
    // A sample of the encoding on the wire: zone 5 starts 6 March 2024, zone 4 has no start.
    form->EncodeTimeZoneBlock(5, block);
    EXPECT_EQ(block[StartDateOffset + 1], 0x18);
    EXPECT_EQ(block[StartDateOffset], 0x33);
    form->EncodeTimeZoneBlock(4, block);
    EXPECT_EQ(block[StartDateOffset], 0);

    EXPECT_EQ(JobLines().first(), LoadLangString(205));
    EXPECT_TRUE(host.warnings.isEmpty());
    EXPECT_FALSE(form->SavedNotSent);
}

TEST_F(TimeZoneSend, TheDoorScheduleFromTheEditorAsksFirstAndCarriesSixteenAndZoneZero)
{
    VaryZones();
    OpenForm();
    form->DoorScheduleMode = true;
    form->show();
    form->btnSetDayClick(3); // Wednesday all on, saved by the send

    // No to question 476 sends nothing, but the day set above is already saved in row 0.
    boxes.Answer(vcl::mrNo);
    form->btnSendClick();
    ASSERT_EQ(boxes.Texts(), QStringList { LoadLangString(476) });
    EXPECT_FALSE(form->SendRunning());
    ASSERT_TRUE(form->FindZoneRow(0));
    EXPECT_EQ(form->apllZoneData.FieldByName("WED_AM").AsInteger(), 0xFFFFFF) << "the row stays saved";

    boxes.Answer(vcl::mrYes);
    form->btnSendClick();
    RunJob();
    QStringList expected;
    for (std::uint8_t node : Nodes)
        expected << QString("apb:%1:16").arg(node);
    for (std::uint8_t node : Nodes)
        expected << QString("tz:%1:0").arg(node);
    EXPECT_EQ(Sequence(), expected);
    TimeZoneBlock block {};
    form->EncodeTimeZoneBlock(0, block);
    EXPECT_EQ(DayAmMask(block, 3), AllHalfHoursOn);
    EXPECT_EQ(block[StartDateOffset], 0) << "the door schedule has no dates";
    for (std::uint8_t node : Nodes)
        EXPECT_EQ(schedules.Zone(node, 0), block);
    EXPECT_EQ(job->windowTitle(), LoadLangString(477));
}

TEST_F(TimeZoneSend, ASilentReaderIsRetriedAfterTwoToSixSecondsThenSkipped)
{
    schedules.SetSilent(6, true);
    OpenForm();
    form->PreselectZone = true;
    form->PreselectIndex = 3;
    form->show();
    form->btnSendClick(); // zone 3 to all readers
    RunJob();

    std::vector<std::int64_t> toSix;
    QStringList order;
    for (const SentFrame& s : sent) {
        order << QString::number(s.message.node);
        if (s.message.node == 6 && s.message.type == MessageType::SetApb)
            toSix.push_back(s.at);
    }
    // The first frame and four retries, before the reader is given up.
    ASSERT_EQ(toSix.size(), 5u) << order.join(' ').toStdString();
    for (std::size_t i = 1; i < toSix.size(); ++i) {
        const std::int64_t wait = toSix[i] - toSix[i - 1];
        // Retry i follows the previous frame after about i + 1 seconds: 2000, 3000, 4000 and 5000
        // ms, each allowed 200 ms either way.
        const std::int64_t timeout = 1000 * (i + 1);
        // The retry leaves after the line's idle time and back-off, as the first message did.
        EXPECT_GT(wait, timeout - 200) << "retry " << i;
        EXPECT_LT(wait, timeout + 200) << "retry " << i;
    }
    // Reader 7 gets its messages only after reader 6 was given up, once for each message kind.
    EXPECT_EQ(order.join(' '), "5 6 6 6 6 6 7 5 6 6 6 6 6 7");
    const QStringList lines = JobLines();
    // The reader is reported as skipped once for its APB frame and once for its zone frame.
    EXPECT_EQ(lines.count(LoadLangString(367) + " Reader 6"), 2);
    EXPECT_EQ(lines.first(), LoadLangString(490));
    EXPECT_EQ(host.warnings, QStringList { LoadLangString(491) });
    // A one-zone send carries the zone number in its APB flags: 3 here, and 4 in the reader-mode
    // test.
    EXPECT_EQ(schedules.LastApbFlags(7), 3);
}

TEST_F(TimeZoneSend, ASingleReaderJobEndsAtItsFifthTimeout)
{
    schedules.SetSilent(6, true);
    OpenForm();
    form->show();
    form->SendZonesToReader(line.handle, 6, "Reader 6");
    RunJob();
    ASSERT_EQ(sent.size(), 5u);
    for (const SentFrame& s : sent)
        EXPECT_EQ(s.message.type, MessageType::SetApb);
    // The four retry waits add up to 14000 ms, less 200 ms of allowance.
    EXPECT_GT(sent.back().at - sent.front().at, 2000 + 3000 + 4000 + 5000 - 200);
    const QStringList lines = JobLines();
    EXPECT_TRUE(lines.contains(LoadLangString(493)));
    EXPECT_EQ(lines.first(), LoadLangString(490));
    EXPECT_EQ(host.warnings, QStringList { LoadLangString(491) });

    // A reader that answers gets everything: Set APB, then zones 2 to 15.
    sent.clear();
    form->SendZonesToReader(line.handle, 7, "Reader 7");
    RunJob();
    // One APB frame, then the 14 zones 2 to 15.
    ASSERT_EQ(sent.size(), 15u);
    EXPECT_EQ(JobLines().first(), LoadLangString(205));
}

TEST_F(TimeZoneSend, ReaderModeShowsTheReadersZoneAndAnEditAndSendChangeItsMemory)
{
    sim::ReaderSchedules::ZoneBlock stored {};
    // Day 1 gets morning mask 0x800001, so bits 0 and 23 are on, and afternoon mask 0x00FF00.
    SetDayMasks(stored, 1, 0x800001, 0x00FF00);
    SetBlockDelays(stored, 7, 9);
    PutPanelDate(stored.data() + StartDateOffset, QDate(2024, 3, 14));
    schedules.SetZone(5, 4, stored);
    sim::ReaderSchedules::ApbBlock apb {};
    apb[0] = 0x30;
    SetZoneApbMode(apb, 4, ApbTimedSoft);
    schedules.SetApb(5, apb);

    OpenForm(false);
    form->ReaderPort = line.handle;
    form->ReaderNode = 5;
    form->ReaderModel = 4;
    form->PreselectZone = true;
    form->PreselectIndex = 4;
    main.TimeZoneFormOpen = true; // the main window routes the reports while the form is shown
    form->show();
    // Waits until both the zone report and the APB report have come back from reader 5.
    RunWhile([&] { return form->WaitZoneReport || form->WaitApbReport; }, 10000);
    EXPECT_EQ(form->DayMasks[1][0], 0x800001u);
    EXPECT_EQ(form->DayMasks[1][1], 0x00FF00u);
    EXPECT_TRUE(form->Slots[1][0]->On());
    EXPECT_TRUE(form->Slots[1][23]->On());
    // Bit 1 of 0x800001 is clear, so the second slot is off.
    EXPECT_FALSE(form->Slots[1][1]->On());
    EXPECT_EQ(form->edtDelayOn->text(), "7");
    // The reader's start date is shown as month/day/year with leading zeros.
    EXPECT_EQ(form->edtBeginDate->text(), "03/14/2024");
    EXPECT_TRUE(form->chkEndUnrestricted->isChecked());
    EXPECT_EQ(form->grpApbConfig->ItemIndex(), ApbTimedSoft);

    form->btnSetDayClick(0);
    form->grpApbConfig->SetItemIndex(ApbRealHard);
    form->btnSendClick();
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts().first().contains("queued")) << boxes.Texts().first().toStdString();
    const std::size_t before = sent.size();
    // Waits for the two frames, zone and APB, that the queued send writes.
    RunWhile([&] { return sent.size() < before + 2; }, 5000);
    const auto zone = schedules.Zone(5, 4);
    EXPECT_EQ(DayAmMask(zone, 0), AllHalfHoursOn);
    EXPECT_EQ(DayAmMask(zone, 1), 0x800001u);
    EXPECT_EQ(zone[StartDateOffset], 0x37);
    EXPECT_EQ(ZoneApbMode(ApbConfigBlock(schedules.Apb(5)), 4), ApbRealHard);
    EXPECT_EQ(schedules.LastApbFlags(5), 4);
    // Only the reader the form was opened on changes.
    EXPECT_EQ(schedules.Zone(6, 4), sim::ReaderSchedules::ZoneBlock {});
}

TEST_F(TimeZoneSend, ReaderModeStopsAskingASilentReaderAndSaysSo)
{
    schedules.SetSilent(5, true);
    OpenForm(false);
    form->ReaderPort = line.handle;
    form->ReaderNode = 5;
    form->ReaderModel = 4; // asked again every second
    form->PreselectZone = true;
    form->PreselectIndex = 2;
    main.TimeZoneFormOpen = true;
    form->show();
    RunWhile([&] { return form->WaitZoneReport; }, 20000);
    EXPECT_EQ(boxes.Texts().size(), 1);
    const std::size_t asked = sent.size();
    // The first pair of requests, then each repeat of the time-zone request up to
    // MaxRequestAttempts.
    EXPECT_EQ(asked, 1u + TTimeZoneForm::MaxRequestAttempts) << "the first pair, then the time-zone repeats";
    // Five more seconds on the test clock bring no further request.
    clock->Advance(5000);
    EXPECT_EQ(line.bus.ReceivedCount(), asked) << "no more requests";
    // The wait cursor is taken off again after the reader has been given up.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

// The end of a send offers the backup of all readers; a send that found no connected reader offers the
// scan for new readers instead, and runs it once the job has ended.
TEST_F(TimeZoneSend, TheEndOfASendOffersTheBackupOrTheScanForReaders)
{
    int scans = 0, backups = 0;
    const auto open = [&] {
        OpenForm();
        // The scan must be called only after the job has ended, so it checks that no send is
        // running.
        form->ScanNewReaders = [&] {
            EXPECT_FALSE(form->SendRunning());
            ++scans;
        };
        form->BackupAllReaders = [&] { ++backups; };
        form->show();
    };
    open();
    boxes.Answer(vcl::mrYes);
    form->btnSendAllClick();
    RunJob();
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4699) });
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(scans, 0);

    int rows = 0;
    // Clears the handle of every reader, so the next send finds no connected reader.
    ASSERT_TRUE(dm->ExecSql("test", "UPDATE [READERS.DBF] SET COM_HANDEL = 0;", {}, rows));
    form.reset();
    open();
    boxes.Clear();
    boxes.Answer(vcl::mrYes);
    form->btnSendAllClick();
    RunJob();
    // The scan question is built from text 4800, the location name and text 474.
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4800) + "Main" + LoadLangString(474) });
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(backups, 1);

    // No to the scan question: neither the scan nor the backup.
    boxes.Clear();
    // No to the scan question must call neither the scan nor the backup.
    boxes.Answer(vcl::mrNo);
    form->btnSendAllClick();
    RunJob();
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4800) + "Main" + LoadLangString(474) });
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(backups, 1);
}
