// The step tables of the five reader jobs, their run states and done flags.
#include "explorer/ReaderJobs.h"

DiscoveryDoneFlags DiscoveryDone {};
JobDoneFlag LoginDone[2] {};
JobDoneFlag BackupDone[BackupStepCount] {};
JobDoneFlag RestoreDone[RestoreStepCount] {};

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
    { BackupStepSettings, 0, 0, &BackupDone[1], 34 },
    { BackupStepInputConfig, 0, 0, &BackupDone[2], 35 },
    { BackupStepOutputConfig, 0, 0, &BackupDone[3], 36 },
    { BackupStepWiegand, 0, 0, &BackupDone[4], 37 },
    { BackupStepApb, 0, 0, &BackupDone[5], 38 },
    { BackupStepHolidays, 0, 0, &BackupDone[6], 39 },
    { BackupStepTimeZones, 0, 0, &BackupDone[7], 40 },
    { BackupStepTransLog, 0, 0, &BackupDone[8], 4062 },
    { BackupStepInputPolarity, 0, 0, &BackupDone[9], 4627 },
    { BackupStepBattery, 0, 0, &BackupDone[10], 4628 },
    { BackupStepFacCodes, 0, 0, &BackupDone[11], 41 },
    { nullptr, 0, 0, nullptr, EndRowTextId },
};

// Run by tmrRestore (250 ms); its timer reads no time-out.
const JobStep RestoreReaderSettingsJob[] = {
    { RestoreStepInit, 0, 15, &RestoreDone[0], 24 },
    { RestoreStepReaderId, 0, 0, &RestoreDone[1], 25 },
    { RestoreStepSettings, 0, 0, &RestoreDone[2], 26 },
    { RestoreStepInputConfig, 0, 0, &RestoreDone[3], 27 },
    { RestoreStepOutputConfig, 0, 0, &RestoreDone[4], 28 },
    { RestoreStepWiegand, 0, 0, &RestoreDone[5], 29 },
    { RestoreStepApb, 0, 0, &RestoreDone[6], 30 },
    { RestoreStepHolidays, 0, 0, &RestoreDone[7], 31 },
    { RestoreStepTimeZones, 0, 0, &RestoreDone[8], 32 },
    { RestoreStepTransLog, 0, 0, &RestoreDone[9], 4061 },
    { RestoreStepInputPolarity, 0, 0, &RestoreDone[10], 4625 },
    { RestoreStepBattery, 0, 0, &RestoreDone[11], 4626 },
    { RestoreStepFacCodes, 0, 0, &RestoreDone[12], 33 },
    { nullptr, 0, 0, nullptr, EndRowTextId },
};

void ResetJobDoneFlags()
{
    LoginDone[0] = LoginDone[1] = 1;
    DiscoveryDone.findInit = DiscoveryDone.findDefaultPassword = DiscoveryDone.findCurrentPassword = 1;
    DiscoveryDone.requestIds = DiscoveryDone.findComplete = 1;
    constexpr int backupTransLog = 8, backupFacCodes = 11, restoreTransLog = 9;
    for (int i = 0; i < BackupStepCount; ++i)
        if (i != backupTransLog && i != backupFacCodes)
            BackupDone[i] = 1;
    for (int i = 0; i < RestoreStepCount; ++i)
        if (i != restoreTransLog)
            RestoreDone[i] = 1;
    LoginJobRun.abortFlag = 1;
}

TickOutcome CountingJobTick(
    const JobStep* table, JobRunState& run, TQVExplForm& explorer, const ShowStatusFn& show)
{
    if (run.tickCount != 0) {
        if (run.abortFlag) {
            run.retryCount = 0;
            run.step = 0;
            return TickOutcome::Aborted;
        }
        const JobStep& row = table[run.step];
        if (*row.doneFlag == 1) {
            ++run.step;
            run.tickCount = 0;
        } else {
            if (run.tickCount++ <= row.timeout)
                return TickOutcome::Running;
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
    if (!row.routine)
        return TickOutcome::Ended;
    *row.doneFlag = 0;
    run.tickCount = 1;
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
