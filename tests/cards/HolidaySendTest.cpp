// The holiday send job on the real engine, the main window's message pump and simulated readers behind
// one converter on loopback TCP, every timer on the test clock. Time moves in 10 ms steps; a frame the
// engine wrote in a step reaches the readers, and their answer reaches the engine, before time moves
// on, so the reply time-outs see only the readers' own silence.
#include "cards/CardLineFixture.h"
#include "cards/HolEntryDlg.h"
#include "cards/HolidaysForm.h"
#include "cards/PropHolidays.h"
#include "data/DownloadSites.h"
#include "sim/ReaderHolidays.h"
#include "support/ActivityLog.h"
#include "support/PdfText.h"
#include "support/TempFolder.h"
#include "platform/report/Printing.h"
#include "texts/LangStrings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTableWidget>

namespace MessageType = comm::MessageType;

namespace {

class HolidayLine : public CardLineFixture {
protected:
    HolidayLine()
    {
        // The simulated holiday readers answer on the loopback line. recordSent is set so `sent`
        // collects each frame with its time; Nodes and the timing checks read that list.
        line.AnswerFrom(holidays);
        recordSent = true;
    }

    void SetUpSite() override
    {
        main.HolidaysPageOn = true;
        // The form is tied to Main, so a reader of another location, such as node 9 below, is
        // never sent to.
        form = std::make_unique<TfrmHolidays>(&host, &engine);
        frmHolidays = form.get();
        form->Location = "Main";
    }

    void TearDown() override
    {
        // The form is reset before the base tear-down while the host and engine it was built with
        // still exist.
        form.reset();
        CardLineFixture::TearDown();
    }

    // A reader row; connected ones answer from the simulated line.
    void AddReader(int node, bool connected, const QString& locationName = "Main")
    {
        // A disconnected reader is stored with handle 0. The simulator still knows the node, so
        // any frame sent to it would show up in SetMessages.
        downloadsites::AddRow(dm->TalvexConnection, "READERS.DBF",
            { { "READER_ID", QString("Reader %1").arg(node) }, { "NODE_ID", node },
                { "LOCATION", locationName }, { "COM_HANDEL", connected ? line.handle : 0 } });
        holidays.AddReader(static_cast<std::uint8_t>(node));
    }

    // The block as the Holidays page fills it: 25 December every year, 1 January 2025; mode manual.
    void FillBlock()
    {
        // Block layout: byte 1 is the daylight mode and entries start at byte 2, three bytes each.
        // Byte 0 is left 0 here; the frame checked below carries 32 in that place.
        form->HolidayBlock.fill(0);
        form->HolidayBlock[1] = DaylightManual;
        PutHolidayEntry(form->HolidayBlock.data() + 2, QDate(2024, 12, 25), true);
        PutHolidayEntry(form->HolidayBlock.data() + 5, QDate(2025, 1, 1), false);
    }

    void StartJob(int readers)
    {
        FillBlock();
        // The status memo is emptied so DetailLines starts with this job's first line.
        job->MemoStatus->clear();
        form->StartHolidaySend(readers);
    }

    void RunJob(std::int64_t limitMs = 120000)
    {
        // Steps the test clock until the send ends, failing after limitMs of test time (two
        // minutes by default).
        RunWhile([&] { return form->SendRunning(); }, limitMs);
    }

    QStringList Nodes() const
    {
        QStringList out;
        for (const SentFrame& s : sent)
            out << QString::number(s.message.node);
        return out;
    }

    sim::ReaderHolidays holidays;
    std::unique_ptr<TfrmHolidays> form;
};

TEST_F(HolidayLine, EachConnectedReaderGetsOneSetHolidaysAfterTheAckOfThePreviousOne)
{
    AddReader(5, true);
    AddReader(6, false);
    AddReader(7, true);
    AddReader(9, true, "Other");
    AddReader(8, true);
    // Modified makes the job ask about a backup first; the recorded box answers No.
    form->Modified = true;
    boxes.Answer(vcl::mrNo); // no backup
    StartJob(4);
    RunJob();

    // Reader 6 has handle 0 and reader 9 belongs to Other, so only 5, 7 and 8 are sent to, in this
    // order. Each frame is sent strictly later than the one before, one reader at a time.
    ASSERT_EQ(Nodes(), QStringList({ "5", "7", "8" }));
    for (std::size_t i = 1; i < sent.size(); ++i)
        EXPECT_GT(sent[i].at, sent[i - 1].at);
    // On the wire: the count, the mode, 0C 19 79, 01 01 19, then 30 empty entries.
    std::vector<std::uint8_t> expected(98, 0);
    expected[0] = 32;
    expected[1] = DaylightManual;
    // These are 12, 25, 121 (25 December yearly) and 1, 1, 25, the two entries FillBlock wrote.
    const std::uint8_t entries[] = { 0x0C, 0x19, 0x79, 0x01, 0x01, 0x19 };
    std::copy(std::begin(entries), std::end(entries), expected.begin() + 2);
    for (std::uint8_t node : { 5, 7, 8 }) {
        const std::vector<sim::Bytes> received = holidays.SetMessages(node);
        ASSERT_EQ(received.size(), 1u) << int(node);
        const sim::Bytes& m = received.front();
        // The 98 payload bytes start at byte 6. Byte 2 is the page number, 0 for this single page,
        // as the two-page send in the dialog test shows.
        ASSERT_GE(m.size(), 106u);
        EXPECT_EQ(m[2], 0);
        EXPECT_EQ(std::vector<std::uint8_t>(m.begin() + 6, m.begin() + 104), expected) << int(node);
        EXPECT_EQ(holidays.HolidayMemory(node)[0], 0x0C);
        EXPECT_EQ(holidays.DaylightMode(node), DaylightManual);
    }
    EXPECT_TRUE(holidays.SetMessages(6).empty());
    EXPECT_TRUE(holidays.SetMessages(9).empty());

    // The job's first line is string 205 on success. Reader 6 is reported as not connected, reader
    // 7 as acknowledged, and a single host warning is raised. The action log gets the send for
    // Main, one closing box is shown, and Modified is cleared.
    const QStringList lines = job->DetailLines();
    EXPECT_EQ(lines.first(), LoadLangString(205));
    EXPECT_TRUE(lines.contains("'Reader 6'" + LoadLangString(4721)));
    EXPECT_TRUE(lines.contains(LoadLangString(4233) + "Reader 7" + LoadLangString(279)));
    EXPECT_EQ(host.warnings, QStringList { LoadLangString(4722) });
    EXPECT_TRUE(LoggedActions(dm->TalvexConnection).contains(LoadLangString(4231).trimmed() + " Main"));
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4699) });
    EXPECT_FALSE(form->Modified);
}

TEST_F(HolidayLine, AYesToTheBackupQuestionStartsBackupAllReadersOfTheExplorer)
{
    // The explorer offers only actBackupAll; a Yes to the backup question must trigger that action
    // exactly once.
    struct BackupExplorer : RecordingExplorer {
        QAction backup { "Backup All Readers" };
        QAction* ExplorerAction(const QString& name) const override
        {
            return name == "actBackupAll" ? const_cast<QAction*>(&backup) : nullptr;
        }
    } explorer;
    int started = 0;
    QObject::connect(&explorer.backup, &QAction::triggered, [&] { ++started; });
    Neighbours.Explorer = &explorer;
    AddReader(5, true);
    boxes.Answer(vcl::mrYes);
    StartJob(1);
    RunJob();
    EXPECT_EQ(started, 1);
    // The pointer is cleared because the local explorer dies at the end of the test.
    Neighbours.Explorer = nullptr;
}

TEST_F(HolidayLine, ASilentReaderIsRetriedAfterTwoToSixSecondsThenGivenUpAndTheNextIsStillGuarded)
{
    AddReader(5, true);
    AddReader(7, true);
    AddReader(8, true);
    holidays.SetSilent(7, true);
    holidays.SetSilent(8, true);
    boxes.Answer(vcl::mrNo);
    StartJob(3);
    RunJob();

    // Each silent reader gets the first frame and four retries, five frames in all. Node 8 gets
    // all five even after node 7 was given up.
    ASSERT_EQ(Nodes().join(' '), "5 7 7 7 7 7 8 8 8 8 8");
    for (int node : { 7, 8 }) {
        std::vector<std::int64_t> times;
        for (const SentFrame& s : sent)
            if (s.message.node == node)
                times.push_back(s.at);
        for (std::size_t i = 1; i < times.size(); ++i) {
            const std::int64_t wait = times[i] - times[i - 1];
            // The wait before retry i is about i+1 seconds: 2 s before the first retry and 5 s
            // before the fourth, each within 200 ms.
            EXPECT_GT(wait, 1000 * std::int64_t(i + 1) - 200) << "node " << node << " retry " << i;
            EXPECT_LT(wait, 1000 * std::int64_t(i + 1) + 200) << "node " << node << " retry " << i;
        }
    }
    const QStringList lines = job->DetailLines();
    // With failures the first line is 4232 rather than 205. Each retry adds a 4235 line and each
    // given-up reader a 4234 line.
    EXPECT_EQ(lines.first(), LoadLangString(4232));
    EXPECT_EQ(lines.count(LoadLangString(4235) + "Reader 7"), 4);
    EXPECT_TRUE(lines.contains(LoadLangString(4234) + "Reader 7"));
    EXPECT_TRUE(lines.contains(LoadLangString(4234) + "Reader 8"));
    EXPECT_TRUE(form->SendErrors);
}

TEST_F(HolidayLine, ALocationWithoutAConnectedReaderEndsWithTheNoReadersWarning)
{
    struct Case {
        bool withDisconnected;
        QString text;
    };
    // The two passes share one database, so the second pass adds disconnected reader 6. Its
    // warning differs from the first pass only by the space before the "!".
    for (const Case& c :
        { Case { false, LoadLangString(4800) + "Main!" }, Case { true, LoadLangString(4800) + "Main !" } }) {
        if (c.withDisconnected)
            AddReader(6, false);
        boxes.Clear();
        StartJob(1);
        RunJob(5000);
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(boxes.Texts(), QStringList { c.text });
        // Without a reader sent to, no send is logged for Main.
        EXPECT_FALSE(LoggedActions(dm->TalvexConnection).contains(LoadLangString(4231).trimmed() + " Main"));
    }
}

TEST_F(HolidayLine, AbortStopsTheJobBeforeTheNextReader)
{
    AddReader(5, true);
    AddReader(7, true);
    holidays.SetSilent(5, true);
    StartJob(2);
    // After 3000 ms the silent reader 5 has had its first frame and the 2 s retry; the next retry
    // would come near 5000 ms. So "5 5" proves the abort stopped both further retries and reader
    // 7.
    const std::int64_t end = clock->Elapsed() + 3000;
    while (clock->Elapsed() < end)
        Step();
    cards->AbortHolidaySend();
    RunJob(2000);
    EXPECT_EQ(Nodes().join(' '), "5 5");
    EXPECT_TRUE(holidays.SetMessages(7).empty());
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_FALSE(LoggedActions(dm->TalvexConnection).contains(LoadLangString(4231).trimmed() + " Main"));
}

// A reader's memory: holidays 1, 9, 23 and 32, manual daylight saving from 30 March to 26 October
// 2025, and 30 bytes of its own after the dates.
sim::ReaderHolidays::Memory SampleMemory()
{
    sim::ReaderHolidays::Memory memory {};
    const std::pair<int, std::array<std::uint8_t, 3>> entries[]
        = { { 1, { 12, 25, 121 } }, { 9, { 7, 4, 24 } }, { 23, { 1, 1, 25 } }, { 32, { 2, 29, 121 } } };
    for (const auto& [n, bytes] : entries)
        std::copy(bytes.begin(), bytes.end(), memory.begin() + 3 * (n - 1));
    const std::uint8_t dates[] = { 3, 30, 25, 10, 26, 25 };
    std::copy(std::begin(dates), std::end(dates), memory.begin() + 96);
    // Bytes 102 to 131 get distinct values from 0xA0 upward, so a write that strays past the dates
    // shows up in the full-memory comparison.
    for (int i = 102; i < 132; ++i)
        memory[i] = static_cast<std::uint8_t>(0xA0 + i - 102);
    return memory;
}

class ReaderDialog : public HolidayLine {
protected:
    // Showing the dialog starts its read of the reader; the silent-reader test sees the wait
    // cursor set right after Open.
    void Open(std::uint8_t node)
    {
        dialog = std::make_unique<TfrmPropHolidays>(&engine);
        dialog->ReaderPort = line.handle;
        dialog->ReaderNode = node;
        dialog->show();
    }
    void RunWhileReading(std::int64_t limitMs = 10000)
    {
        StepUntil([&] { return !dialog->Reading(); }, limitMs);
    }
    QString Cell(int row, int column) const { return dialog->HolidayGrid->item(row, column)->text(); }
    void TearDown() override
    {
        dialog.reset();
        HolidayLine::TearDown();
    }
    std::unique_ptr<TfrmPropHolidays> dialog;
};

TEST_F(ReaderDialog, ReadsBothPagesAndAnEditAndSendChangeExactlyTheEditedBytes)
{
    AddReader(5, true);
    AddReader(6, true);
    // The second AddReader gives node 5 the sample memory and manual mode; reader 6 stays empty,
    // so any stray write to it shows.
    holidays.AddReader(5, SampleMemory(), DaylightManual);
    Open(5);
    RunWhileReading();
    ASSERT_FALSE(dialog->Reading());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Yearly cells show the current year of the program clock, so the expected text is built from
    // it.
    const QString year = QString::number(vcl::Now().date().year());
    EXPECT_EQ(Cell(1, 1), "12/25/" + year);
    EXPECT_EQ(Cell(1, 2), "y");
    EXPECT_EQ(Cell(1, 3), "9");
    EXPECT_EQ(Cell(1, 4), "07/04/2024");
    EXPECT_EQ(Cell(1, 5), "");
    EXPECT_EQ(Cell(8, 9), "32");
    EXPECT_EQ(Cell(8, 10), "02/29/" + year);
    EXPECT_EQ(Cell(2, 1), "");
    EXPECT_EQ(dialog->cBoxDLMode->currentIndex(), DaylightManual);
    EXPECT_FALSE(dialog->RzDateTimeEdit1->isHidden());
    EXPECT_EQ(dialog->RzDateTimeEdit1->date(), QDate(2025, 3, 30));
    EXPECT_EQ(dialog->RzDateTimeEdit2->date(), QDate(2025, 10, 26));

    // Holiday 2 added for 1 January 2026 (not yearly), holiday 9 deleted, the end moved past New Year.
    dialog->ExecEntryDialog = [](TfrmHolEntryDlg& entry) {
        EXPECT_TRUE(entry.edtBxDescription->isHidden());
        EXPECT_TRUE(entry.ChkBxYearly->isChecked()) << "an empty cell presets yearly";
        entry.OvcDateEdit1->setText("01/01/2026");
        entry.ChkBxYearly->setChecked(false);
        return int(QDialog::Accepted);
    };
    // Row 2, column 1 is holiday 2's date cell; row 1, column 4 is holiday 9's date cell.
    dialog->EditHoliday(2, 1);
    dialog->DeleteHoliday(1, 4);
    dialog->RzDateTimeEdit2->setDate(QDate(2026, 4, 5));
    sim::ReaderHolidays::Memory expected = SampleMemory();
    // Holiday 2 becomes 1, 1, 26; holiday 9 is zeroed; the end date becomes 4, 5, 26. Every other
    // byte, 102 to 131 included, must stay as read.
    expected[3] = 1, expected[4] = 1, expected[5] = 26;
    expected[24] = expected[25] = expected[26] = 0;
    expected[99] = 4, expected[100] = 5, expected[101] = 26;

    dialog->btnSendClick();
    EXPECT_TRUE(dialog->Sent);
    RunWhileReading();
    ASSERT_FALSE(dialog->Reading());
    EXPECT_EQ(holidays.HolidayMemory(5), expected);
    EXPECT_EQ(holidays.HolidayMemory(6), sim::ReaderHolidays::Memory {});
    const std::vector<sim::Bytes> received = holidays.SetMessages(5);
    // Two set messages go out: page 0, then page 1.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0][2], 0);
    EXPECT_EQ(received[0][6], 32);
    EXPECT_EQ(received[1][2], 1);
    EXPECT_EQ(received[1][6], 12);
    EXPECT_EQ(received[1][7], DaylightManual);
    // Page 1 starts its data at byte 8, after the mode in byte 7. It holds memory bytes 66 to 101.
    EXPECT_TRUE(std::equal(received[1].begin() + 8, received[1].begin() + 44, expected.begin() + 66))
        << "the second page carries holidays 23 to 32 and both dates";
    // The read-back shows what the reader now holds.
    EXPECT_EQ(Cell(1, 4), "");
    EXPECT_EQ(Cell(2, 1), "01/01/2026");
    EXPECT_EQ(Cell(2, 2), "");
    EXPECT_EQ(dialog->RzDateTimeEdit2->date(), QDate(2026, 4, 5));
}

TEST_F(ReaderDialog, APageOutOfOrderIsIgnored)
{
    AddReader(5, true);
    holidays.SetSilent(5, true);
    Open(5);
    // Byte 1 is the node, byte 2 the page and byte 3 the message type. Page 1 arriving before page
    // 0 must be ignored.
    std::uint8_t report[74] {};
    report[1] = 5;
    report[2] = 1;
    report[3] = MessageType::HolidayReport;
    report[6] = 12;
    dialog->HandleHolidayReport(report);
    EXPECT_EQ(dialog->PageCount, 0);
    // Byte 66 is where page 1's data lands in memory, and it stays 0.
    EXPECT_EQ(dialog->HolidayMemory[66], 0);
    report[1] = 6; // another reader's page 0
    report[2] = 0;
    dialog->HandleHolidayReport(report);
    EXPECT_EQ(dialog->PageCount, 0);
}

TEST_F(ReaderDialog, AReaderSilentToTheRequestEndsTheReadWithAMessageAndTheNormalCursor)
{
    AddReader(5, true);
    holidays.SetSilent(5, true);
    Open(5);
    // The wait cursor is set while the read runs, and it must be removed when the read times out.
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    RunWhileReading(TfrmPropHolidays::ReadTimeout + 1000);
    EXPECT_FALSE(dialog->Reading());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(boxes.Texts().size(), 1);
    // The request is sent once and is not repeated when the reader stays silent; the grid stays
    // empty.
    EXPECT_EQ(line.bus.ReceivedCount(), 1u) << "asked once, not again";
    EXPECT_EQ(Cell(1, 1), "");
}

} // namespace

// Print offers the print dialog; its file output writes the reader's holidays as the dialog shows them.
TEST_F(ReaderDialog, PrintWritesTheShownHolidaysThroughThePrintDialog)
{
    AddReader(5, true);
    holidays.AddReader(5, SampleMemory(), DaylightManual);
    Open(5);
    RunWhileReading();
    ASSERT_FALSE(dialog->Reading());
    TempFolder folder;
    report::PrintDialogRecorder printDialog;
    // The print dialog is answered with output to a PDF file in a temporary folder.
    printDialog.AnswerToFile(folder.file("holidays.pdf"));
    dialog->RzButton1->click();
    EXPECT_EQ(printDialog.Asked(), 1);
    const QString text = PdfText(folder.file("holidays.pdf"));
    // Both a dated holiday and a yearly one appear in the file, the yearly one with the current
    // year, as the grid shows it.
    EXPECT_TRUE(text.contains("07/04/2024")) << text.toStdString();
    EXPECT_TRUE(text.contains("02/29/" + QString::number(vcl::Now().date().year()))) << text.toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
