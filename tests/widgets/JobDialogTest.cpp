#include "widgets/JobDialog.h"

#include "services/MainFormState.h"
#include "texts/LangStrings.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"
#include "support/QtPrinters.h"
#include "support/RecordingNeighbours.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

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

struct JobDialogTest : ::testing::Test {
    vcl::TestClock clock;
    NeighbourScope neighbours;
    FakeHost host;
    TfrmTagUpdateWait dialog { &host };
};

// A job in the way every job of the program runs: a timer of its own writes status lines and watches
// its abort flag, which the dialog's Abort sets through the explorer.
struct ScriptedFindJob {
    vcl::TTimer timer { nullptr, 250, false };
    bool abortRequested = false;
    int written = 0;

    explicit ScriptedFindJob(TfrmTagUpdateWait* dialog, RecordingExplorer& explorer)
    {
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
    clock.Advance(799 * 250);
    ASSERT_EQ(job.written, 799);
    EXPECT_EQ(dialog.DetailLines().size(), 799);

    // The 800th line cuts the list to 700: the new line on top and the 699 newest before it.
    clock.Advance(250);
    QStringList lines = dialog.DetailLines();
    ASSERT_EQ(lines.size(), 700);
    EXPECT_EQ(lines.first(), "reader 800");
    EXPECT_EQ(lines.last(), "reader 101");
    EXPECT_EQ(dialog.lblStatus->text(), LoadLangString(2730) + " reader 800");

    clock.Advance(150 * 250);
    EXPECT_LT(dialog.DetailLines().size(), TfrmTagUpdateWait::DetailsCap);

    dialog.btnAbort->click();
    EXPECT_EQ(neighbours.explorer.calls, QStringList { "AbortReaderJob Find" });
    EXPECT_TRUE(dialog.isVisible()) << "a recognised job ends its own display";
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

    dialog.btnOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(host.windowEnabled);
    EXPECT_TRUE(dialog.DetailLines().isEmpty());
    EXPECT_EQ(host.treeFocused, 1);
    EXPECT_TRUE(neighbours.explorer.calls.contains("UpdateExplorerSelection"));
}

TEST(JobDialog, ElapsedTimeRunsOnTheMonotonicClockAcrossMidnight)
{
    vcl::TestClock clock(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 0)));
    FakeHost host;
    TfrmTagUpdateWait dialog(&host);
    dialog.ShowModal();
    EXPECT_EQ(dialog.lblStartTime->text(), LoadLangString(2911) + ": 23:59:00");
    clock.Advance(2 * 60 * 1000);
    EXPECT_EQ(dialog.lblElapsedTime->text(), LoadLangString(4097) + ": 0:02:00     ");
    clock.Advance(3600 * 1000 + 3000);
    EXPECT_EQ(dialog.lblElapsedTime->text(), LoadLangString(4097) + ": 1:02:03     ");
}

TEST_F(JobDialogTest, AbortRoutesToTheFirstRunningJobInItsOrder)
{
    struct Case {
        const char* what;
        std::function<void(NeighbourScope&, TMainFormState&, TfrmTagUpdateWait&)> arrange;
        QStringList expected;
        bool recognised;
        bool closes;
    };
    const QString connectCaption = LoadLangString(245) + "Main";
    const QString dialCaption = LoadLangString(249) + "555-0100";
    const std::vector<Case> cases = {
        { "search and login run: search comes first",
            [](auto& n, auto&, auto&) { n.explorer.running = { ReaderJob::Search, ReaderJob::Login }; },
            { "AbortReaderJob Search" }, true, false },
        { "restore before a card send",
            [](auto& n, auto&, auto&) {
                n.explorer.running = { ReaderJob::Restore };
                n.cards.cardSend = true;
            },
            { "AbortReaderJob Restore" }, true, false },
        { "card send", [](auto& n, auto&, auto&) { n.cards.cardSend = true; }, { "AbortCardSend" }, true, false },
        { "in/out refresh", [](auto& n, auto&, auto&) { n.cards.inOut = true; }, { "AbortInOutRefresh" }, true, false },
        { "connection wizard by caption",
            [](auto&, auto&, auto& d) { d.setWindowTitle(LoadLangString(3810)); }, { "AbortConnectionWizard" }, true,
            false },
        { "connect job by caption", [&](auto&, auto&, auto& d) { d.setWindowTitle(connectCaption); },
            { "AbortConnectJob" }, true, false },
        { "modem dial by caption", [&](auto&, auto&, auto& d) { d.setWindowTitle(dialCaption); },
            { "AbortConnectJob", "CancelModem 0" }, true, false },
        { "holiday send while the page is on",
            [](auto&, auto& s, auto&) { s.HolidaysPageOn = true; }, { "AbortHolidaySend" }, true, false },
        { "password send", [](auto& n, auto&, auto&) { n.OpenDialog(ReplyDialog::NetworkPassword); }, { "AbortPasswordSend" }, true,
            false },
        { "card display of a panel dialog", [](auto&, auto& s, auto&) { s.CardDisplayDone = false; }, {}, true,
            true },
        { "live reader transactions window", [](auto&, auto& s, auto&) { s.PanelTransViewOn = true; },
            { "CloseLiveTransactionWindow" }, true, true },
        { "time-zone send", [](auto& n, auto&, auto&) { n.cards.timeZoneSend = true; }, { "AbortTimeZoneSend" }, true,
            false },
        { "add user block", [](auto&, auto&, auto& d) { d.setWindowTitle(LoadLangString(377)); },
            { "AbortAddUserBlock" }, true, false },
        { "delete user block", [](auto&, auto&, auto& d) { d.setWindowTitle(LoadLangString(382)); },
            { "AbortDeleteUserBlock" }, true, false },
        { "location merge", [](auto&, auto&, auto& d) { d.setWindowTitle("Job: Merge locations"); },
            { "AbortDeleteUserBlock" }, true, false },
        { "firmware send", [](auto& n, auto&, auto&) { n.OpenDialog(ReplyDialog::FirmwareSend); }, { "AbortFirmwareSend" }, true,
            false },
        { "nothing recognised", [](auto&, auto&, auto& d) { d.setWindowTitle("Job: something else"); }, {}, false,
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NeighbourScope n;
        FakeHost h;
        TfrmTagUpdateWait d(&h);
        d.ShowModal();
        c.arrange(n, h.state, d);
        n.explorer.calls.clear();
        d.btnAbort->click();
        QStringList calls = n.AllCalls();
        calls.removeAll("ResetReaderCheckMinutes");
        calls.removeAll("UpdateExplorerSelection");
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(d.isVisible(), !c.closes);
        EXPECT_FALSE(h.blinking);
    }
}

TEST_F(JobDialogTest, AbortLeavesTheCardDisplayAndLiveWindowFlagsCleared)
{
    host.state.CardDisplayDone = false;
    EXPECT_TRUE(dialog.AbortRunningJob());
    EXPECT_TRUE(host.state.CardDisplayDone);
    host.state.PanelTransViewOn = true;
    EXPECT_TRUE(dialog.AbortRunningJob());
    EXPECT_FALSE(host.state.PanelTransViewOn);
}

TEST_F(JobDialogTest, CloseKeepsTheFocusWhileAPanelDialogIsOpen)
{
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
