/*
 * Tests TfrmTagUpdateWait, the modal dialog that shows a running job's status, with a test clock
 * driving its timers, a FakeHost standing in for the main form, and recording neighbours standing
 * in for the explorer and the other dialogs. The order is ShowModal first, then a job hooks itself
 * in through SetJob or SetJobAbort with a runner object and an abort callback. The job then
 * reports through ShowJobStatus, which puts each line on top of the details list and into the
 * status label. FinishJobDialog then swaps Abort for OK and stops the blinking and the elapsed
 * time. Closing, by OK or close(), clears the details and gives the main form back its window and,
 * unless a panel dialog is open, its focus.
 */
#include "widgets/JobDialog.h"

#include "services/MainFormState.h"
#include "texts/LangStrings.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"
#include "support/QtPrinters.h"
#include "support/RecordingNeighbours.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Counters record how many times the dialog called the host, so a test can expect exactly one
// call. The booleans keep the last value the dialog set; windowEnabled starts true so a test can
// see ShowModal disable it and closing enable it again.
struct FakeHost : JobDialogHost {
    TMainFormState state;
    bool blinking = false;
    bool windowEnabled = true;
    int progressHidden = 0;
    int treeFocused = 0;

    TMainFormState& RunState() override { return state; }
    void SetStatusPaneBlinking(bool on) override { blinking = on; }
    void HideJobProgress() override { ++progressHidden; }
    void SetMainWindowEnabled(bool enabled) override { windowEnabled = enabled; }
    void FocusSiteTree() override { ++treeFocused; }
};

// Members are built in declaration order, so the clock and the neighbours exist before the dialog
// is made and outlive it when the fixture is torn down.
struct JobDialogTest : ::testing::Test {
    vcl::TestClock clock;
    NeighbourScope neighbours;
    FakeHost host;
    TfrmTagUpdateWait dialog { &host };
};

// A job in the way every job of the program runs: a timer of its own writes status lines and watches
// its abort flag, which the dialog's Abort sets through the abort the job handed it.
struct ScriptedFindJob {
    // One tick every 250 ms of test clock, so each clock.Advance(250) gives one status line. The
    // timer starts disabled and is enabled only after the abort is handed to the dialog.
    vcl::TTimer timer { nullptr, 250, false };
    bool abortRequested = false;
    int written = 0;

    explicit ScriptedFindJob(TfrmTagUpdateWait* dialog, RecordingExplorer& explorer)
    {
        // The abort click only records a call on the explorer. The job notices it on its next
        // tick, then stops its timer, leaves the running set, writes its last line and finishes
        // the dialog itself.
        timer.SetOnTimer([this, dialog, &explorer] {
            if (explorer.calls.contains("AbortReaderJob Find")) {
                timer.SetEnabled(false);
                explorer.running.erase(ReaderJob::Find);
                ShowJobStatus(dialog, "Find aborted");
                FinishJobDialog(dialog);
                return;
            }
            ShowJobStatus(dialog, QString("reader %1").arg(++written));
        });
        explorer.running.insert(ReaderJob::Find);
        // The timer is the runner handed with the abort. Returning true tells the dialog the job
        // is still running, so the dialog stays open and leaves the ending to the job. The lambda
        // holds the explorer by reference, so the explorer must outlive the job.
        dialog->SetJobAbort(&timer, [&explorer] {
            explorer.AbortReaderJob(ReaderJob::Find);
            return true;
        });
        timer.SetEnabled(true);
    }
};

} // namespace

TEST_F(JobDialogTest, ScriptedJobRunsPastTheDetailsCapAndIsAbortedFromTheDialog)
{
    dialog.ShowModal();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_TRUE(host.blinking);
    EXPECT_FALSE(host.windowEnabled);
    EXPECT_TRUE(dialog.btnOK->isHidden());

    ScriptedFindJob job(&dialog, neighbours.explorer);
    // 799 ticks of 250 ms each, 199750 ms in all, write "reader 1" to "reader 799", one line short
    // of the cut.
    clock.Advance(799 * 250);
    ASSERT_EQ(job.written, 799);
    EXPECT_EQ(dialog.DetailLines().size(), 799);

    // The 800th line cuts the list to 700: the new line on top and the 699 newest before it.
    clock.Advance(250);
    QStringList lines = dialog.DetailLines();
    ASSERT_EQ(lines.size(), 700);
    EXPECT_EQ(lines.first(), "reader 800");
    // The 700 lines kept run from "reader 101" to "reader 800": 800 − 699 = 101.
    EXPECT_EQ(lines.last(), "reader 101");
    EXPECT_EQ(dialog.lblStatus->text(), LoadLangString(2730) + " reader 800");

    // 150 more lines would take the list from 700 to 850, so staying under DetailsCap shows that
    // the cut happens again rather than only once.
    clock.Advance(150 * 250);
    EXPECT_LT(dialog.DetailLines().size(), TfrmTagUpdateWait::DetailsCap);

    // The click only runs the job's abort. The dialog stays open because that abort returned true.
    dialog.btnAbort->click();
    EXPECT_EQ(neighbours.explorer.calls, QStringList { "AbortReaderJob Find" });
    EXPECT_TRUE(dialog.isVisible()) << "a recognised job ends its own display";
    // One tick lets the job see the abort call, write "Find aborted" and call FinishJobDialog.
    // That call is what shows OK, hides Abort and the job progress, and stops the blinking.
    clock.Advance(250);
    EXPECT_FALSE(job.timer.Enabled());
    EXPECT_EQ(dialog.DetailLines().first(), "Find aborted");
    EXPECT_FALSE(dialog.btnOK->isHidden());
    EXPECT_TRUE(dialog.btnAbort->isHidden());
    EXPECT_FALSE(host.blinking);
    EXPECT_EQ(host.progressHidden, 1);

    // The elapsed time stands still once OK shows.
    const QString elapsed = dialog.lblElapsedTime->text();
    clock.Advance(5000);
    EXPECT_EQ(dialog.lblElapsedTime->text(), elapsed);

    // With no panel dialog open, closing by OK also focuses the site tree and updates the explorer
    // selection, unlike the case tested further down.
    dialog.btnOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(host.windowEnabled);
    EXPECT_TRUE(dialog.DetailLines().isEmpty());
    EXPECT_EQ(host.treeFocused, 1);
    EXPECT_TRUE(neighbours.explorer.calls.contains("UpdateExplorerSelection"));
}

TEST(JobDialog, ElapsedTimeRunsOnTheMonotonicClockAcrossMidnight)
{
    // The wall clock starts one minute before midnight. The elapsed label must come from the
    // monotonic clock, so it keeps counting up past 00:00 instead of jumping back.
    vcl::TestClock clock(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 0)));
    FakeHost host;
    TfrmTagUpdateWait dialog(&host);
    dialog.ShowModal();
    EXPECT_EQ(dialog.lblStartTime->text(), LoadLangString(2911) + ": 23:59:00");
    clock.Advance(2 * 60 * 1000);
    EXPECT_EQ(dialog.lblElapsedTime->text(), LoadLangString(4097) + ": 0:02:00     ");
    // The 120000 ms before and the 3603000 ms here add up to 3723 s, shown as 1:02:03 in h:mm:ss,
    // with the trailing spaces.
    clock.Advance(3600 * 1000 + 3000);
    EXPECT_EQ(dialog.lblElapsedTime->text(), LoadLangString(4097) + ": 1:02:03     ");
}

TEST_F(JobDialogTest, AbortReachesExactlyTheJobThatOpenedTheDialog)
{
    // Every kind of job that opens the dialog, each with its own runner, all of them running; each
    // opens the dialog in turn after all the others did.
    const QStringList kinds { "Find", "Search", "Login", "ConfigBackup", "Restore", "CardSend", "InOutRefresh",
        "ConnectJob", "ModemDial", "HolidaySend", "LiveTransactions", "TimeZoneSend", "AddUserBlock",
        "MergeLocations" };
    // For each kind, the 13 others hand their aborts before ShowModal and the opener hands its
    // abort after. Abort must reach only the opener, so handing made before the dialog opened must
    // not survive into it.
    for (const QString& opener : kinds) {
        SCOPED_TRACE(opener.toStdString());
        QObject runner;
        QStringList aborted;
        for (const QString& kind : kinds) {
            if (kind == opener)
                continue;
            dialog.SetJob("Job: " + kind, &runner, [&aborted, kind] {
                aborted << kind;
                return true;
            });
        }
        dialog.ShowModal();
        dialog.SetJob("Job: " + opener, &runner, [&aborted, opener] {
            aborted << opener;
            return true;
        });
        dialog.btnAbort->click();
        EXPECT_EQ(aborted, QStringList { opener });
        EXPECT_TRUE(dialog.isVisible()) << "a running job ends its own display";
        EXPECT_EQ(dialog.windowTitle(), "Job: " + opener);
        // The dialog stays open after an accepted abort, so it is closed here so that the next
        // round's ShowModal starts fresh.
        dialog.close();
    }
}

// Abort closes the dialog in three cases: nothing was handed, the abort returns false, or the
// runner was destroyed. In each case the job cannot end the display itself.
TEST_F(JobDialogTest, AbortClosesTheDialogWhenItsJobNoLongerRunsOrIsGone)
{
    struct Case {
        const char* what;
        std::function<void(TfrmTagUpdateWait&)> open;
    };
    int calls = 0;
    const std::vector<Case> cases = {
        { "no job handed an abort", [](auto& d) { d.SetJob("Job: Disconnect Main", nullptr, {}); } },
        { "the job ended",
            [&calls](auto& d) {
                // The dialog itself is the runner, so it is alive at the click and the abort is
                // asked. It answers false: the job is no longer running.
                d.SetJob("Job: Card send", &d, [&calls] {
                    ++calls;
                    return false;
                });
            } },
        { "the job's runner is gone",
            [&calls](auto& d) {
                // The unique_ptr destroys the runner when this lambda returns, before the click.
                // So this abort must never be called, which keeps calls at 1.
                auto runner = std::make_unique<QObject>();
                d.SetJob("Job: Card send", runner.get(), [&calls] { return ++calls > 0; });
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.ShowModal();
        c.open(dialog);
        dialog.btnAbort->click();
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(calls, 1) << "only the ended job was asked";
}

TEST_F(JobDialogTest, CloseKeepsTheFocusWhileAPanelDialogIsOpen)
{
    // With a panel dialog open, closing must not take the focus to the site tree or touch the
    // explorer selection. It still resets the reader check minutes, clears the details and enables
    // the window again.
    neighbours.OpenDialog(ReplyDialog::PanelLpx);
    dialog.ShowModal();
    ShowJobStatus(&dialog, "step");
    dialog.close();
    EXPECT_EQ(host.treeFocused, 0);
    EXPECT_FALSE(neighbours.explorer.calls.contains("UpdateExplorerSelection"));
    EXPECT_TRUE(neighbours.explorer.calls.contains("ResetReaderCheckMinutes"));
    EXPECT_TRUE(dialog.DetailLines().isEmpty());
    EXPECT_TRUE(host.windowEnabled);
}

TEST_F(JobDialogTest, DetailsButtonShowsTheListAndGrowsTheDialog)
{
    // The memo's height plus a 10-pixel gap is added when the details show and taken off again
    // when they hide, bringing the height back to exactly what it was. The arrows on the button
    // flip with each click.
    const int height = dialog.height();
    dialog.btnDetails->click();
    EXPECT_TRUE(dialog.DetailsShown);
    EXPECT_FALSE(dialog.MemoStatus->isHidden());
    EXPECT_EQ(dialog.height(), height + dialog.MemoStatus->height() + 10);
    EXPECT_EQ(dialog.btnDetails->text(), LoadLangString(4098) + " <<");
    dialog.btnDetails->click();
    EXPECT_TRUE(dialog.MemoStatus->isHidden());
    EXPECT_EQ(dialog.height(), height);
    EXPECT_EQ(dialog.btnDetails->text(), LoadLangString(4098) + " >>");
}

TEST_F(JobDialogTest, TheLongestStatusIsShownWhole)
{
    ShowJobStatus(&dialog, "Could not connect to gateway reader, check com settings!");
    const QLabel& label = *dialog.lblStatus;
    const QRect room = label.contentsRect();
    // The label's wrap setting decides whether the text is measured with word wrap. The measured
    // text must fit the label's contents, and the label must end above the start-time label.
    const QRect needed = QFontMetrics(label.font())
                             .boundingRect(room, Qt::AlignLeft | (label.wordWrap() ? Qt::TextWordWrap : 0),
                                 label.text());
    EXPECT_LE(needed.width(), room.width());
    EXPECT_LE(needed.height(), room.height());
    EXPECT_LE(label.geometry().bottom(), dialog.lblStartTime->geometry().top());
}
