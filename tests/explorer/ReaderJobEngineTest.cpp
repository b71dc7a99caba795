// The reader job engine: the tick rules over small step tables, the reply time-out with its resend of a
// pending rename, and a running job's stop on abort, on time-out and at its end, on the real explorer
// with its timers on the test clock.
#include "explorer/ReaderJobs.h"

#include "SiteFixture.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/Timer.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <vector>

namespace {

// ---- Tick rules over a small table ----

JobDoneFlag flagA, flagB;
std::vector<char> calls;
bool finishAtOnce = false;

void StepA(TQVExplForm&)
{
    calls.push_back('A');
    if (finishAtOnce)
        flagA = 1;
}
void StepB(TQVExplForm&)
{
    calls.push_back('B');
}

struct TickCase {
    const char* name;
    int retryLimit;
    bool finishAtOnce;
    bool abortAfterStart;
    // Expected: what each tick returned, and the routines called, tick by tick.
    std::vector<TickOutcome> outcomes;
    std::vector<char> calls;
};

class TickRules : public ::testing::TestWithParam<TickCase> { };

TEST_P(TickRules, WalkTheTable)
{
    const TickCase& c = GetParam();
    // A time-out of 2 ticks: a step still undone on the third tick after its start times out.
    const JobStep table[] = {
        { StepA, c.retryLimit, 2, &flagA, 24 },
        { StepB, 0, 2, &flagB, 24 },
        { nullptr, 0, 0, nullptr, EndRowTextId },
    };
    calls.clear();
    flagA = flagB = 1;
    finishAtOnce = c.finishAtOnce;
    JobRunState run;
    std::vector<int> shown;
    std::vector<TickOutcome> outcomes;
    auto* explorer = static_cast<TQVExplForm*>(nullptr);
    for (std::size_t tick = 0; tick < c.outcomes.size(); ++tick) {
        if (tick == 1 && c.abortAfterStart)
            run.abortFlag = 1;
        if (!calls.empty() && calls.back() == 'B')
            flagB = 1; // B's reply came
        outcomes.push_back(CountingJobTick(table, run, *explorer, [&](int id) { shown.push_back(id); }));
        if (outcomes.back() != TickOutcome::Running)
            break;
    }
    EXPECT_EQ(outcomes, c.outcomes) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
    if (outcomes.back() == TickOutcome::Ended) {
        EXPECT_EQ(shown.back(), EndRowTextId);
    }
    if (outcomes.back() != TickOutcome::Running && outcomes.back() != TickOutcome::Ended) {
        EXPECT_EQ(run.step, 0);
    }
}

using T = TickOutcome;
constexpr T R = T::Running;
INSTANTIATE_TEST_SUITE_P(Engine, TickRules,
    ::testing::Values(
        // A step done at once takes two ticks: started on one, the next row starts on the following one.
        TickCase { "done at once", 0, true, false, { R, R, T::Ended }, { 'A', 'B' } },
        // Started with tick count 1; ticks 2 and 3 count to 3; the fourth finds 3 > 2: time-out.
        TickCase { "time-out", 0, false, false, { R, R, R, T::TimedOut }, { 'A' } },
        // A retry limit of 1 runs the step once more before the time-out.
        TickCase { "one retry", 1, false, false, { R, R, R, R, R, R, T::TimedOut }, { 'A', 'A' } },
        TickCase { "abort", 0, false, true, { R, T::Aborted }, { 'A' } }),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ' || ch == '-')
                ch = '_';
        return name;
    });

TEST(TickRules, PlainTickNeverTimesOutAndStartsTheNextRowInTheSameTick)
{
    const JobStep table[] = {
        { StepA, 0, 1, &flagA, 24 },
        { nullptr, 0, 0, nullptr, EndRowTextId },
    };
    calls.clear();
    finishAtOnce = false;
    JobRunState run;
    auto* explorer = static_cast<TQVExplForm*>(nullptr);
    const auto none = [](int) {};
    EXPECT_EQ(PlainJobTick(table, run, *explorer, none), TickOutcome::Running);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(PlainJobTick(table, run, *explorer, none), TickOutcome::Running);
    EXPECT_EQ(run.tickCount, 1);
    flagA = 1;
    EXPECT_EQ(PlainJobTick(table, run, *explorer, none), TickOutcome::Ended);
}

TEST(TickRules, ResetJobFlagsLeavesTheStepsThatWaitOnRepliesUndone)
{
    DiscoveryDone = {};
    std::fill(std::begin(BackupDone), std::end(BackupDone), JobDoneFlag(0));
    std::fill(std::begin(RestoreDone), std::end(RestoreDone), JobDoneFlag(0));
    LoginJobRun = {};
    ResetJobDoneFlags();
    const DiscoveryDoneFlags& d = DiscoveryDone;
    EXPECT_EQ((std::vector<int> { d.findInit, d.findDefaultPassword, d.findCurrentPassword, d.filterNodes,
                  d.requestIds, d.requestPanelSerials, d.findComplete, d.searchInit, d.searchStart,
                  d.searchComplete }),
        (std::vector<int> { 1, 1, 1, 0, 1, 0, 1, 0, 0, 0 }));
    EXPECT_EQ(std::vector<int>(std::begin(BackupDone), std::end(BackupDone)),
        (std::vector<int> { 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0 }));
    EXPECT_EQ(std::vector<int>(std::begin(RestoreDone), std::end(RestoreDone)),
        (std::vector<int> { 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1 }));
    EXPECT_EQ(LoginJobRun.abortFlag, 1);
}

TEST(TickRules, TheDiscoveryTablesShareTheFlagsOfTheirCommonSteps)
{
    EXPECT_EQ(FindNewReadersJob[3].doneFlag, ReaderSearchJob[2].doneFlag);
    EXPECT_EQ(FindNewReadersJob[4].doneFlag, ReaderSearchJob[3].doneFlag);
    EXPECT_EQ(FindNewReadersJob[5].doneFlag, ReaderSearchJob[4].doneFlag);
    EXPECT_EQ(FindNewReadersJob[7].routine, nullptr);
    EXPECT_EQ(FindNewReadersJob[7].textId, EndRowTextId);
    EXPECT_EQ(BackupReaderSettingsJob[12].routine, nullptr);
    EXPECT_EQ(RestoreReaderSettingsJob[13].routine, nullptr);
}

// ---- The explorer's timers ----

class JobEngineTest : public SiteFixture {
protected:
    JobEngineTest()
    {
        dialog = std::make_unique<TfrmTagUpdateWait>(form.get(), form.get());
        frmTagUpdateWait = dialog.get();
    }
    ~JobEngineTest() override { frmTagUpdateWait = nullptr; }
    // Ticks of tmrGeneral until it stops by itself, at most limit.
    int TicksUntilTimeout(int limit)
    {
        for (int tick = 1; tick <= limit; ++tick) {
            clock.Advance(100);
            if (!explorer->tmrGeneral->Enabled())
                return tick;
        }
        return -1;
    }
    std::unique_ptr<TfrmTagUpdateWait> dialog;
};

TEST_F(JobEngineTest, TheReplyTimeOutFiresOnTickTenTimesNPlusOne)
{
    struct Case {
        int seconds;
        bool slow;
        int tick;
    };
    for (const Case c : { Case { 2, false, 21 }, Case { 2, true, 31 }, Case { 3, false, 31 } }) {
        explorer->SlowLink = c.slow;
        explorer->StartStepTimeout(c.seconds);
        EXPECT_EQ(TicksUntilTimeout(100), c.tick) << c.seconds << (c.slow ? " slow" : "");
    }
}

TEST_F(JobEngineTest, APendingRenameIsSentSixTimesThenWarnedOnceEvenWhileAJobRuns)
{
    // A job timer that the rename's time-outs must not reach: its step stays undone for 600 ticks.
    explorer->tmrGetConfig->SetEnabled(true);
    BackupJobRun = {};
    BackupJobRun.tickCount = 1;
    BackupDone[0] = 0;
    explorer->RenameTryCount = 0;
    explorer->SetReaderIdInPanel(3, 7, "Gate");
    // Each send waits 31 ticks; the first send and five resends, then the sixth time-out gives up.
    int ticks = 0;
    while (explorer->RenamePending && ticks < 400) {
        clock.Advance(100);
        ++ticks;
    }
    EXPECT_EQ(ticks, 6 * 31);
    EXPECT_EQ(explorer->RenameTryCount, 6);
    EXPECT_EQ(BackupJobRun.tickCount, 1); // the job's own timer ran on, untouched
    EXPECT_TRUE(explorer->RenameFailed);
    EXPECT_EQ(form->WarningCount, 1);
    EXPECT_EQ(form->WarningList[0], "Error changing reader name, node did not respond!");
    EXPECT_EQ(explorer->RenamePort, 3);
    EXPECT_EQ(explorer->RenameNode, 7);
    explorer->tmrGetConfig->SetEnabled(false);
}

TEST_F(JobEngineTest, AbortStopsTheJobOnItsNextTickAndGivesEverythingBack)
{
    FindJobRun = {};
    explorer->HoldReadersControls();
    form->ShowJobProgress();
    explorer->tmrFindReaders->SetEnabled(true);
    explorer->StartStepTimeout(3);
    clock.Advance(250); // FindStepInit starts
    ASSERT_EQ(FindJobRun.tickCount, 1);
    explorer->AbortReaderJob(ReaderJob::Find);
    EXPECT_TRUE(explorer->ReaderJobRunning(ReaderJob::Find));
    clock.Advance(250);
    EXPECT_FALSE(explorer->ReaderJobRunning(ReaderJob::Find));
    EXPECT_FALSE(explorer->tmrGeneral->Enabled());
    EXPECT_FALSE(DM->ApllReaders.ControlsDisabled());
    EXPECT_FALSE(form->findChild<QProgressBar*>("jobProgress")->isVisibleTo(form.get()));
    EXPECT_EQ(FindJobRun.step, 0);
}
} // namespace
