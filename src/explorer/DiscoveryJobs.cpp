// The reader discovery jobs: their steps end at once until the jobs are written.
#include "explorer/ExplForm.h"
#include "explorer/ReaderJobs.h"

#include "services/MainFormState.h"

void FindStepInit(TQVExplForm&)
{
    DiscoveryDone.findInit = 1;
}
void FindStepSerialsDefaultPassword(TQVExplForm&)
{
    DiscoveryDone.findDefaultPassword = 1;
}
void FindStepSerialsCurrentPassword(TQVExplForm&)
{
    DiscoveryDone.findCurrentPassword = 1;
}
void FindStepFilterNodes(TQVExplForm&)
{
    DiscoveryDone.filterNodes = 1;
}
void FindStepRequestIds(TQVExplForm&)
{
    DiscoveryDone.requestIds = 1;
}
void FindStepRequestPanelSerials(TQVExplForm&)
{
    DiscoveryDone.requestPanelSerials = 1;
}
void FindStepComplete(TQVExplForm&)
{
    DiscoveryDone.findComplete = 1;
}
void SearchStepInit(TQVExplForm&)
{
    DiscoveryDone.searchInit = 1;
}
void SearchStepStart(TQVExplForm&)
{
    DiscoveryDone.searchStart = 1;
}
void SearchStepComplete(TQVExplForm&)
{
    DiscoveryDone.searchComplete = 1;
}

void TQVExplForm::StartFindNewReaders(bool) { }
void TQVExplForm::StartReaderSearch(bool) { }
void TQVExplForm::StartFindReadersForGroup(const QString&) { }
void TQVExplForm::StartReaderSearchForGroup(const QString&) { }
void TQVExplForm::RestartReaderSearch() { }
void TQVExplForm::RetryFindStep() { }
void TQVExplForm::RetrySearchStep() { }
void TQVExplForm::ScanTick() { }
void TQVExplForm::OpenFoundReaders() { }

bool TQVExplForm::IsGroupOpenOnPort(int port, const QString& group) const
{
    for (const ConnectionSlot& slot : state_.ConnectionSlots)
        if (slot.PortHandle != 0 && slot.PortHandle == port && slot.GroupName == group.trimmed())
            return true;
    return false;
}
