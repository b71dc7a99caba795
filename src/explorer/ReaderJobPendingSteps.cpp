// The steps of the backup and restore jobs until their jobs are written: each ends at once, and
// their retry routines have nothing to resend.
#include "explorer/ExplForm.h"
#include "explorer/ReaderJobs.h"

namespace {
// A flag of 1 is what CountingJobTick and PlainJobTick read as a finished step, so the job moves
// to its next row on the following tick.
void Done(JobDoneFlag& flag)
{
    flag = 1;
}
} // namespace


// Each step routine marks its own row done at once; the index it sets is its row in
// BackupReaderSettingsJob, 0 through 11.
void BackupStepInit(TQVExplForm&)
{
    Done(BackupDone[0]);
}
void BackupStepSettings(TQVExplForm&)
{
    Done(BackupDone[1]);
}
void BackupStepInputConfig(TQVExplForm&)
{
    Done(BackupDone[2]);
}
void BackupStepOutputConfig(TQVExplForm&)
{
    Done(BackupDone[3]);
}
void BackupStepWiegand(TQVExplForm&)
{
    Done(BackupDone[4]);
}
void BackupStepApb(TQVExplForm&)
{
    Done(BackupDone[5]);
}
void BackupStepHolidays(TQVExplForm&)
{
    Done(BackupDone[6]);
}
void BackupStepTimeZones(TQVExplForm&)
{
    Done(BackupDone[7]);
}
void BackupStepTransLog(TQVExplForm&)
{
    Done(BackupDone[8]);
}
void BackupStepInputPolarity(TQVExplForm&)
{
    Done(BackupDone[9]);
}
void BackupStepBattery(TQVExplForm&)
{
    Done(BackupDone[10]);
}
void BackupStepFacCodes(TQVExplForm&)
{
    Done(BackupDone[11]);
}

// The restore routines follow the same pattern over RestoreDone, whose 13 rows run from 0 to 12.
void RestoreStepInit(TQVExplForm&)
{
    Done(RestoreDone[0]);
}
void RestoreStepReaderId(TQVExplForm&)
{
    Done(RestoreDone[1]);
}
void RestoreStepSettings(TQVExplForm&)
{
    Done(RestoreDone[2]);
}
void RestoreStepInputConfig(TQVExplForm&)
{
    Done(RestoreDone[3]);
}
void RestoreStepOutputConfig(TQVExplForm&)
{
    Done(RestoreDone[4]);
}
void RestoreStepWiegand(TQVExplForm&)
{
    Done(RestoreDone[5]);
}
void RestoreStepApb(TQVExplForm&)
{
    Done(RestoreDone[6]);
}
void RestoreStepHolidays(TQVExplForm&)
{
    Done(RestoreDone[7]);
}
void RestoreStepTimeZones(TQVExplForm&)
{
    Done(RestoreDone[8]);
}
void RestoreStepTransLog(TQVExplForm&)
{
    Done(RestoreDone[9]);
}
void RestoreStepInputPolarity(TQVExplForm&)
{
    Done(RestoreDone[10]);
}
void RestoreStepBattery(TQVExplForm&)
{
    Done(RestoreDone[11]);
}
void RestoreStepFacCodes(TQVExplForm&)
{
    Done(RestoreDone[12]);
}

// tmrGeneralTimer calls these when the reply time-out expires while tmrGetConfig or tmrRestore is
// enabled, and they return without sending anything.
void TQVExplForm::RetryBackupStep() { }
void TQVExplForm::RetryRestoreStep() { }
