// The reader-transactions window offscreen: the lines and colours of live events, and a View All whose
// panel reports more records than the window ever held before.
#include "eventlog/TransactionForm.h"

#include "comm/TransactionRecords.h"

#include "PanelRecord.h"
#include "mainwin/MainForm.h"
#include "support/PdfText.h"
#include "support/QtPrinters.h"
#include "support/TempFolder.h"
#include "support/RecordingNeighbours.h"
#include "widgets/JobDialog.h"
#include "texts/LangStrings.h"

#include "comm/MessageTypes.h"
#include "platform/report/Printing.h"
#include "platform/vcl/Clock.h"

#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a live-event message: a zero-filled buffer of the maximum received length, with the node
// at byte 1, the real-time transaction type at byte 3 and the panel record copied in from byte 24.
Bytes LiveEvent(int node, const Bytes& record)
{
    Bytes m(comm::MaxReceivedMessageLength, 0);
    m[1] = static_cast<std::uint8_t>(node), m[3] = comm::MessageType::RealTimeTransaction;
    std::copy(record.begin(), record.end(), m.begin() + 24);
    return m;
}

// Builds a transaction-report message. Byte 2 holds the record count shifted above two low bits,
// with the final flag in bit 0: 20 records in the last report give 20 << 2 | 1 = 81. Records sit
// six bytes apart from byte 4, so the twentieth starts at byte 118.
Bytes Report(int node, const std::vector<Bytes>& records, bool final)
{
    Bytes m(comm::MaxReceivedMessageLength, 0);
    m[1] = static_cast<std::uint8_t>(node);
    m[2] = static_cast<std::uint8_t>(records.size() << 2 | (final ? 1 : 0));
    m[3] = comm::MessageType::TransactionReport;
    for (std::size_t i = 0; i < records.size(); ++i)
        std::copy(records[i].begin(), records[i].end(), m.begin() + 4 + static_cast<long>(i * 6));
    return m;
}

class TransactionFormTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the clock and the form exist before the window
    // that is given the form.
    TransactionFormTest()
        : clock(QDateTime(QDate(2026, 1, 20), QTime(10, 0)))
        , window(form, nullptr)
    {
        // The expected lines below are checked against these three colours.
        window.Colours = { Qt::green, Qt::red, Qt::blue };
    }

    // Each line with the colour it was written in.
    std::vector<std::pair<QString, QColor>> Lines() const
    {
        std::vector<std::pair<QString, QColor>> lines;
        // Walks every text block of the rich edit and keeps only the non-empty ones. A line's
        // colour is read from the block's first fragment, so only its first characters count.
        for (QTextBlock b = window.TransRichEdit->document()->begin(); b.isValid(); b = b.next())
            if (!b.text().isEmpty())
                lines.emplace_back(b.text(), b.begin().fragment().charFormat().foreground().color());
        return lines;
    }

    vcl::TestClock clock;
    TQVMainForm form;
    TTransactionForm window;
};

} // namespace

TEST_F(TransactionFormTest, LiveEventsOfTheViewedNodeAsColouredLines)
{
    window.SetSource(1, 0, 5);
    window.FormShow();
    window.AddRealTimeEvent(LiveEvent(5, PanelRecord(19, 1, 9, 5, 0, 42)).data());
    window.AddRealTimeEvent(LiveEvent(6, PanelRecord(19, 1, 9, 6, 0, 43)).data()); // another node
    window.AddRealTimeEvent(LiveEvent(5, PanelRecord(31, 12, 23, 59, 17, 7)).data());
    window.AddRealTimeEvent(LiveEvent(5, PanelRecord(19, 1, 24, 0, 0, 1)).data()); // hour 24: not shown
    window.AddRealTimeEvent(LiveEvent(5, PanelRecord(19, 1, 8, 0, 32, 0xE0)).data());
    // Only three of the five events show: the other node's event and the hour-24 record are left
    // out. The last record's line leaves the number column blank.
    const std::vector<std::pair<QString, QColor>> expected {
        { "01/19/26  9:05  00042  " + LoadLangString(1000), Qt::green },
        // December seen in January is last year's; remote events name the remote reader.
        { "12/31/25 23:59  00007  " + LoadLangString(1017).trimmed() + "- " + LoadLangString(403), Qt::red },
        { "01/19/26  8:00         " + LoadLangString(1032), Qt::blue },
    };
    EXPECT_EQ(Lines(), expected);
    // The total counts shown lines, 3 here, not the five events sent.
    EXPECT_EQ(window.TotalPanel->text(), "Total: 3");
    // Clearing empties the rich edit, so Lines finds no non-empty block.
    window.ClearScreen1Click();
    EXPECT_TRUE(Lines().empty());
}

TEST_F(TransactionFormTest, ViewAllShowsEveryRecordCollectedOnceTheLastReportIsIn)
{
    window.SetSource(1, 1, 5);
    window.FormShow();
    // 12000 records in 600 reports, more than a panel was ever expected to hold.
    const int reports = 600;
    // Record i of report r gets day 1 + i, hour 7, minute r % 60 and number r * 20 + i. The
    // numbers therefore run from 0 to 11999 with no gaps.
    for (int r = 0; r < reports; ++r) {
        std::vector<Bytes> records;
        for (int i = 0; i < 20; ++i)
            records.push_back(PanelRecord(1 + i, 1, 7, r % 60, 13, r * 20 + i));
        // Only the report with r == 599 carries the final flag, and that flag sets ReportsDone.
        window.AddTransactionReport(Report(5, records, r == reports - 1).data());
        // A report of another node is not collected.
        if (r == 3)
            window.AddTransactionReport(Report(6, records, false).data());
    }
    EXPECT_TRUE(window.ReportsDone);
    // Until the timer runs, the records stay raw in RecordBuffer at six bytes each: 12000 * 6 =
    // 72000 bytes.
    EXPECT_EQ(window.RecordBuffer.size(), 12000u * 6);
    // Reports after the last one are ignored.
    window.AddTransactionReport(Report(5, { PanelRecord(1, 1, 1, 1, 0, 1) }, true).data());
    // The clock-timer tick turns the buffered records into lines, empties the buffer and clears
    // the main form's busy flag.
    window.ClockTimerTimer();
    EXPECT_EQ(window.LineCount(), 12000);
    EXPECT_EQ(window.TotalPanel->text(), "Total: 12000");
    EXPECT_TRUE(window.RecordBuffer.empty());
    EXPECT_FALSE(form.BulkOperationBusy);
    const auto lines = Lines();
    // The last record is i = 19 of r = 599: day 20, minute 599 % 60 = 59 and number 599 * 20 + 19
    // = 11999, which gives this line.
    EXPECT_EQ(lines.back().first, "01/20/26  7:59  11999  " + LoadLangString(1013));
}

TEST_F(TransactionFormTest, AMultiDoorPanelWithoutItsDoorShowsOnlyThePanelWideEvents)
{
    // Set before SetSource and FormShow, so the window is set up for this panel kind from the
    // start.
    window.PanelKind = 3;
    window.SetSource(1, 1, 5);
    window.FormShow();
    window.AddTransactionReport(Report(5,
        { PanelRecord(2, 1, 7, 0, 0, 1), PanelRecord(2, 1, 7, 1, 32, 0), PanelRecord(2, 1, 7, 2, 65, 0) },
        true)
                                    .data());
    window.ClockTimerTimer();
    // Of the three records in the report, only two become lines.
    EXPECT_EQ(window.LineCount(), 2);
}

TEST_F(TransactionFormTest, AbortOfTheViewAllJobClosesTheLiveWindowAndTheJobDialog)
{
    // The close requests checked below are read from n.transactions.calls.
    NeighbourScope n;
    TfrmTagUpdateWait job(&form);
    // The global dialog pointer is swapped for this local job and put back at the end, so during
    // the test the window reaches this dialog.
    TfrmTagUpdateWait* const before = frmTagUpdateWait;
    frmTagUpdateWait = &job;
    window.SetSource(1, 1, 5);
    window.FormShow();
    job.ShowModal();
    EXPECT_EQ(job.windowTitle(), LoadLangString(401));

    // Abort sends the close request only while PanelTransViewOn is set, and the click clears that
    // flag.
    form.PanelTransViewOn = true;
    job.btnAbort->click();
    EXPECT_FALSE(form.PanelTransViewOn);
    EXPECT_EQ(n.transactions.calls, QStringList { "CloseLiveTransactionWindow" });
    EXPECT_FALSE(job.isVisible());

    // With the window already gone from view, Abort only closes the dialog.
    job.ShowModal();
    job.btnAbort->click();
    // The list still holds only the single close request from the first Abort.
    EXPECT_EQ(n.transactions.calls, QStringList { "CloseLiveTransactionWindow" });
    EXPECT_FALSE(job.isVisible());
    frmTagUpdateWait = before;
}

// Print, from the button and from the pop-up, offers the print dialog, whose file output writes the
// window's lines to a PDF file.
TEST_F(TransactionFormTest, PrintFromTheButtonAndThePopUpWritesTheLinesThroughThePrintDialog)
{
    TempFolder folder;
    window.SetSource(1, 0, 5);
    window.FormShow();
    window.AddRealTimeEvent(LiveEvent(5, PanelRecord(19, 1, 9, 5, 0, 42)).data());
    // The two print routes are the toolbar button and the pop-up menu's action, which is found by
    // its object name Print1.
    const std::function<void()> ways[] = { [&] { window.PrintButton->click(); },
        [&] { window.findChild<QAction*>("Print1")->trigger(); } };
    int way = 0;
    for (const auto& print : ways) {
        // The trace names the route that failed. way is incremented only afterwards, when the file
        // is named.
        SCOPED_TRACE(way);
        // A fresh recorder for each route, so Asked counts the dialogs of one print only.
        report::PrintDialogRecorder dialog;
        const QString pdf = folder.file(QString("lines%1.pdf").arg(way++));
        dialog.AnswerToFile(pdf);
        print();
        EXPECT_EQ(dialog.Asked(), 1);
        const QString text = PdfText(pdf);
        // The pattern accepts any run of spaces between date, time and number, since the window
        // pads the hour with spaces.
        EXPECT_TRUE(text.contains(QRegularExpression("01/19/26 +9:05 +00042"))) << text.toStdString();
        EXPECT_TRUE(text.contains(LoadLangString(1000))) << text.toStdString();
    }
}
