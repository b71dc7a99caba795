#pragma once
// The reader jobs of the explorer as step tables: each job is a constant table of JobStep rows walked one
// job-timer tick at a time. A step sends its messages and returns; the reply handlers mark it done. The
// tick rules live here as plain functions over a table and a JobRunState, so the explorer's timer
// handlers only add what each job does when it stops.
#include <cstdint>
#include <functional>

class TQVExplForm;

// 0 while the step runs, 1 when it has finished.
using JobDoneFlag = std::uint8_t;
using StepRoutine = void (*)(TQVExplForm& explorer);

struct JobStep {
    StepRoutine routine; // none marks the end of the table
    std::int32_t retryLimit; // reruns of the step after a job-timer time-out
    std::int32_t timeout; // job-timer ticks after which a running step counts as timed out
    JobDoneFlag* doneFlag;
    std::int32_t textId; // status text shown when the step starts
};

struct JobRunState {
    std::int32_t step = 0;
    // 0: the current row starts on the next tick; otherwise the ticks the running step has taken (1 for
    // as long as the step runs in the jobs that do not count).
    std::int32_t tickCount = 0;
    std::int32_t retryCount = 0;
    std::uint8_t abortFlag = 0;

    // What a start routine does before it enables the job timer.
    void Reset() { *this = JobRunState(); }
};

// The text of the end rows; it has no text in any language, so the status line is empty.
constexpr int EndRowTextId = 307;

// ---- The five jobs ----
extern const JobStep FindNewReadersJob[];
extern const JobStep ReaderSearchJob[];
extern const JobStep LoginReadersJob[];
extern const JobStep BackupReaderSettingsJob[];
extern const JobStep RestoreReaderSettingsJob[];

extern JobRunState FindJobRun;
extern JobRunState SearchJobRun;
extern JobRunState LoginJobRun;
extern JobRunState BackupJobRun;
extern JobRunState RestoreJobRun;

// Done flags of the steps. The three routines both discovery tables run share one flag each.
struct DiscoveryDoneFlags {
    JobDoneFlag findInit, findDefaultPassword, findCurrentPassword, findComplete;
    JobDoneFlag filterNodes, requestIds, requestPanelSerials; // shared by find and search
    JobDoneFlag searchInit, searchStart, searchComplete;
};
extern DiscoveryDoneFlags DiscoveryDone;
extern JobDoneFlag LoginDone[2];
constexpr int BackupStepCount = 12;
constexpr int RestoreStepCount = 13;
extern JobDoneFlag BackupDone[BackupStepCount];
extern JobDoneFlag RestoreDone[RestoreStepCount];

// ---- Tick rules ----
enum class TickOutcome {
    Running, // the job goes on
    Aborted, // the abort flag stopped it (retry count and step are 0)
    TimedOut, // a step stayed undone past its time-out with no retry left (step is 0)
    Ended, // the end row was reached (its status text was shown)
};

using ShowStatusFn = std::function<void(int textId)>;

// The tick of the find, search and login timers: counts the running step's ticks against its time-out.
TickOutcome CountingJobTick(
    const JobStep* table, JobRunState& run, TQVExplForm& explorer, const ShowStatusFn& show);
// The tick of the backup and restore timers: looks only at the abort flag and the done flag.
TickOutcome PlainJobTick(
    const JobStep* table, JobRunState& run, TQVExplForm& explorer, const ShowStatusFn& show);

// ResetJobFlags' part on the step tables: the done flags to their idle values, the login job aborted.
void ResetJobDoneFlags();

// ---- Step routines ----
void FindStepInit(TQVExplForm& explorer);
void FindStepSerialsDefaultPassword(TQVExplForm& explorer);
void FindStepSerialsCurrentPassword(TQVExplForm& explorer);
void FindStepFilterNodes(TQVExplForm& explorer);
void FindStepRequestIds(TQVExplForm& explorer);
void FindStepRequestPanelSerials(TQVExplForm& explorer);
void FindStepComplete(TQVExplForm& explorer);
void SearchStepInit(TQVExplForm& explorer);
void SearchStepStart(TQVExplForm& explorer);
void SearchStepComplete(TQVExplForm& explorer);

void LoginStepInit(TQVExplForm& explorer);
void LoginStepComplete(TQVExplForm& explorer);

void BackupStepInit(TQVExplForm& explorer);

void RestoreStepInit(TQVExplForm& explorer);
