// The step tables of the five reader jobs, their run states and done flags.
#include "explorer/ExplForm.h"
#include "explorer/ReaderJobs.h"

namespace {

// A block's step of the backup and restore jobs; the block is the step's index in BackupDone and RestoreDone.
template <int Block> void BackupBlock(TQVExplForm& explorer)
{
    // Taking the block as a template argument gives each table row its own plain function with no
    // captured state, forwarding the row index to the explorer.
    explorer.BackupBlockStep(Block);
}
template <int Block> void RestoreBlock(TQVExplForm& explorer)
{
    explorer.RestoreBlockStep(Block);
}

} // namespace

// Done flags are globals, zero at start; each table row points at one, and the tick functions
// clear it when the row starts and then wait for it to read 1.
DiscoveryDoneFlags DiscoveryDone {};
JobDoneFlag LoginDone[2] {};
// BackupDone[i] belongs to row i of BackupReaderSettingsJob, and RestoreDone[i] to row i of
// RestoreReaderSettingsJob.
JobDoneFlag BackupDone[BackupStepCount] {};
JobDoneFlag RestoreDone[RestoreStepCount] {};

// Each job's run state holds its current row, the ticks spent on that row, the retries used and
// the abort request.
JobRunState FindJobRun;
JobRunState SearchJobRun;
JobRunState LoginJobRun;
JobRunState BackupJobRun;
JobRunState RestoreJobRun;

// Run by tmrFindReaders (250 ms).
const JobStep FindNewReadersJob[] = {
    { FindStepInit, 0, 15, &DiscoveryDone.findInit, 24 },
    { FindStepSerialsDefaultPassword, 0, 40, &DiscoveryDone.findDefaultPassword, 42 },
    { FindStepSerialsCurrentPassword, 0, 40, &DiscoveryDone.findCurrentPassword, 43 },
    { FindStepFilterNodes, 0, 40, &DiscoveryDone.filterNodes, 44 },
    { FindStepRequestIds, 0, 40, &DiscoveryDone.requestIds, 45 },
    { FindStepRequestPanelSerials, 0, 40, &DiscoveryDone.requestPanelSerials, 4493 },
    { FindStepComplete, 0, 25, &DiscoveryDone.findComplete, 46 },
    { nullptr, 0, 0, nullptr, EndRowTextId },
};

// Run by tmrSearchRdrs (250 ms).
const JobStep ReaderSearchJob[] = {
    { SearchStepInit, 0, 15, &DiscoveryDone.searchInit, 24 },
    { SearchStepStart, 0, 80, &DiscoveryDone.searchStart, 4085 },
    { FindStepFilterNodes, 0, 80, &DiscoveryDone.filterNodes, 44 },
    { FindStepRequestIds, 0, 80, &DiscoveryDone.requestIds, 45 },
    { FindStepRequestPanelSerials, 0, 40, &DiscoveryDone.requestPanelSerials, 4493 },
    { SearchStepComplete, 0, 25, &DiscoveryDone.searchComplete, 4086 },
    { nullptr, 0, 0, nullptr, EndRowTextId },
};

// Run by tmrLoginRdrs (250 ms).
const JobStep LoginReadersJob[] = {
    { LoginStepInit, 0, 200, &LoginDone[0], 24 },
    { LoginStepComplete, 0, 30, &LoginDone[1], 47 },
    { nullptr, 0, 0, nullptr, EndRowTextId },
};

// Run by tmrGetConfig (150 ms); its timer reads no time-out.
const JobStep BackupReaderSettingsJob[] = {
    { BackupStepInit, 0, 15, &BackupDone[0], 24 },
    { BackupBlock<1>, 0, 0, &BackupDone[1], 34 }, // settings
    { BackupBlock<2>, 0, 0, &BackupDone[2], 35 }, // input configuration
    { BackupBlock<3>, 0, 0, &BackupDone[3], 36 }, // output configuration
    { BackupBlock<4>, 0, 0, &BackupDone[4], 37 }, // Wiegand
    { BackupBlock<5>, 0, 0, &BackupDone[5], 38 }, // anti-passback
    { BackupBlock<6>, 0, 0, &BackupDone[6], 39 }, // holidays
    { BackupBlock<7>, 0, 0, &BackupDone[7], 40 }, // time zones
    { BackupBlock<8>, 0, 0, &BackupDone[8], 4062 }, // transaction log
    { BackupBlock<9>, 0, 0, &BackupDone[9], 4627 }, // input polarity
    { BackupBlock<10>, 0, 0, &BackupDone[10], 4628 }, // battery
    { BackupBlock<11>, 0, 0, &BackupDone[11], 41 }, // facility codes
    { nullptr, 0, 0, nullptr, EndRowTextId },
};

// Run by tmrRestore (250 ms); its timer reads no time-out.
const JobStep RestoreReaderSettingsJob[] = {
    { RestoreStepInit, 0, 15, &RestoreDone[0], 24 },
    { RestoreBlock<1>, 0, 0, &RestoreDone[1], 25 }, // reader id
    { RestoreBlock<2>, 0, 0, &RestoreDone[2], 26 }, // settings
    { RestoreBlock<3>, 0, 0, &RestoreDone[3], 27 }, // input configuration
    { RestoreBlock<4>, 0, 0, &RestoreDone[4], 28 }, // output configuration
    { RestoreBlock<5>, 0, 0, &RestoreDone[5], 29 }, // Wiegand
    { RestoreBlock<6>, 0, 0, &RestoreDone[6], 30 }, // anti-passback
    { RestoreBlock<7>, 0, 0, &RestoreDone[7], 31 }, // holidays
    { RestoreBlock<8>, 0, 0, &RestoreDone[8], 32 }, // time zones
    { RestoreBlock<9>, 0, 0, &RestoreDone[9], 4061 }, // transaction log
    { RestoreBlock<10>, 0, 0, &RestoreDone[10], 4625 }, // input polarity
    { RestoreBlock<11>, 0, 0, &RestoreDone[11], 4626 }, // battery
    { RestoreBlock<12>, 0, 0, &RestoreDone[12], 33 }, // facility codes
    { nullptr, 0, 0, nullptr, EndRowTextId },
};

void ResetJobDoneFlags()
{
    // Sets these done flags to 1; DiscoveryDone's filterNodes, requestPanelSerials and search
    // flags are left as they were.
    LoginDone[0] = LoginDone[1] = 1;
    DiscoveryDone.findInit = DiscoveryDone.findDefaultPassword = DiscoveryDone.findCurrentPassword = 1;
    DiscoveryDone.requestIds = DiscoveryDone.findComplete = 1;
    // Row indices of the transaction log and facility code rows in the backup table and of the
    // transaction log row in the restore table, whose flags are left unchanged.
    constexpr int backupTransLog = 8, backupFacCodes = 11, restoreTransLog = 9;
    for (int i = 0; i < BackupStepCount; ++i)
        if (i != backupTransLog && i != backupFacCodes)
            BackupDone[i] = 1;
    for (int i = 0; i < RestoreStepCount; ++i)
        if (i != restoreTransLog)
            RestoreDone[i] = 1;
    // Requests an abort of the login job; either tick function reports Aborted on the next tick
    // after one of its rows has started.
    LoginJobRun.abortFlag = 1;
}

TickOutcome CountingJobTick(
    const JobStep* table, JobRunState& run, TQVExplForm& explorer, const ShowStatusFn& show)
{
    // tickCount 0 means no row has started, so the first call skips to starting row step below and
    // no abort is seen yet.
    if (run.tickCount != 0) {
        if (run.abortFlag) {
            run.retryCount = 0;
            run.step = 0;
            return TickOutcome::Aborted;
        }
        const JobStep& row = table[run.step];
        if (*row.doneFlag == 1) {
            // A finished row advances and falls through, so the next row starts on this same tick.
            ++run.step;
            run.tickCount = 0;
        } else {
            // A row starts with tickCount 1, so with a time-out of 40 the ticks with counts 1 to
            // 40 keep waiting and the 41st tick after the start retries or gives up, about 10 s at
            // 250 ms.
            if (run.tickCount++ <= row.timeout)
                return TickOutcome::Running;
            // retryCount is zeroed when a row starts, so a retry limit of 0 gives up at the first
            // expiry and a limit of 2 reruns the routine twice.
            if (run.retryCount++ < row.retryLimit) {
                *row.doneFlag = 0;
                run.tickCount = 1;
                row.routine(explorer);
                return TickOutcome::Running;
            }
            run.step = 0;
            return TickOutcome::TimedOut;
        }
    }
    const JobStep& row = table[run.step];
    show(row.textId);
    run.retryCount = 0;
    // The end row, with no routine, ends the job after its text is shown; step is left on that row
    // for the caller to reset.
    if (!row.routine)
        return TickOutcome::Ended;
    *row.doneFlag = 0;
    run.tickCount = 1;
    // The flag was cleared just before this call, so a routine that finishes at once, as the
    // pending backup and restore steps do, is still seen as done.
    row.routine(explorer);
    return TickOutcome::Running;
}

TickOutcome PlainJobTick(
    const JobStep* table, JobRunState& run, TQVExplForm& explorer, const ShowStatusFn& show)
{
    if (run.tickCount != 0) {
        if (run.abortFlag) {
            run.retryCount = 0;
            run.step = 0;
            return TickOutcome::Aborted;
        }
        // Unlike CountingJobTick this counts no ticks against a time-out and never returns
        // TimedOut: a row waits until its flag reads 1 or an abort arrives.
        if (*table[run.step].doneFlag != 1)
            return TickOutcome::Running;
        ++run.step;
        run.tickCount = 0;
    }
    const JobStep& row = table[run.step];
    show(row.textId);
    run.retryCount = 0;
    if (!row.routine)
        return TickOutcome::Ended;
    *row.doneFlag = 0;
    run.tickCount = 1;
    row.routine(explorer);
    return TickOutcome::Running;
}
