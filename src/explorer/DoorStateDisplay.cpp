// The door state the readers report (Door State report, 101) stored as the reader's current mode and
// physical state, the door condition of the connected location on the Door Status button, the lockdown
// on the Lockdown button and in LOCATIONS.LD_ACTIVE, and the check of the stored mode after events.
#include "explorer/ExplForm.h"

#include "services/DoorStateTexts.h"
#include "explorer/SiteTableAccess.h"

#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/CloudServices.h"
#include "services/ConfigServices.h"
#include "services/LockdownLook.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Table.h"

#include <QTreeWidgetItem>
#include <algorithm>

using namespace sitetables;

namespace {


// An input event (189) of the lockdown kind.
constexpr int LockdownEventFlags = 8;
constexpr int LockdownOnBit = 0x80;
constexpr int LockdownOffBit = 0x40;

} // namespace

void TQVExplForm::HandleDoorStateReply(int port, const std::uint8_t* m)
{
    const int node = m[1];
    // The door-state pass waits for this reader's report; it goes on with the next reader now.
    if (state_.RdrStateRequestPending && state_.RdrStateNode == node && state_.RdrStatePort == port)
        state_.RdrStateRequestPending = false;
    if (!ConnectedLocationNode || !DM)
        return;
    const QString location = ConnectedLocationNode->text(0);
    const DoorStateReport report = ReadDoorStateReport(m);

    ads::TAdsTable readers(DM->TalvexConnection, "Readers.DBF");
    readers.SetIndexName("RDRLOCNODE");
    readers.SetFilter(kLocationFilter, { location });
    readers.SetFiltered(true);
    readers.Open();
    const bool found = readers.FindKey({ RightTrimmed(report.ReaderName), RightTrimmed(location), node });
    // Only a reader of the connected location, on the link it is registered on, reports a lockdown.
    const bool knownHere = found && Int(readers, "COM_HANDEL") == port;
    if (found) {
        readers.Edit();
        readers.FieldByName("CUR_MODE").SetString(report.CurrentMode);
        readers.FieldByName("PHYS_STATE").SetString(report.PhysicalState);
        readers.Post();
        if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
            Neighbours.Cloud->CloudUpdateReaderStatus(readers);
    }
    readers.Close();
    if (knownHere && report.LockdownLevel != 0)
        ShowLockdownOn(report.LockdownLevel);
    UpdateDoorStatusButton();
    if (SelectedTreeNode && ExplorerNodeKind(SelectedTreeNode) == DoorStatusNodeKind && !state_.RdrStatePassActive)
        FillListView(SelectedTreeNode);
}

void TQVExplForm::HandleLockdownStatus(int port, const std::uint8_t* m)
{
    if (m[2] != LockdownEventFlags || !ConnectedLocationNode || !DM)
        return;
    const int flags = m[26];
    if (!(flags & (LockdownOnBit | LockdownOffBit)))
        return;
    // Only a reader of the connected location, on the link it is registered on, is heard.
    ads::TAdsTable readers(DM->TalvexConnection, "Readers.DBF");
    readers.SetIndexName("RDRDBLOC");
    readers.SetFilter(kLocationFilter, { ConnectedLocationNode->text(0) });
    readers.SetFiltered(true);
    readers.Open();
    bool knownHere = false;
    for (readers.First(); !readers.Eof() && !knownHere; readers.Next())
        knownHere = Int(readers, "NODE_ID") == m[1] && Int(readers, "COM_HANDEL") == port;
    readers.Close();
    if (!knownHere)
        return;
    if (flags & LockdownOnBit) {
        // The event names no level: the location's default level is shown.
        if (FindLocationRecord(ConnectedLocationNode->text(0)))
            ShowLockdownOn(LockdownLevelOfMode(Int(DM->ApllLocations, "DEF_LD_MDE")));
    } else {
        ShowLockdownOff();
    }
}

void TQVExplForm::ShowLockdownLevel(int level)
{
    if (level >= 1 && level <= 3 && Neighbours.Config)
        Neighbours.Config->SetLockdownLevel(level);
    ShowLockdownLook(shell_, level);
}

void TQVExplForm::ShowLockdownOn(int level)
{
    if (!ConnectedLocationNode || !FindLocationRecord(ConnectedLocationNode->text(0)))
        return;
    ads::TAdsTable& locations = DM->ApllLocations;
    if (Bool(locations, "LD_ACTIVE"))
        return;
    ShowLockdownLevel(level);
    try {
        locations.Edit();
        locations.FieldByName("LD_ACTIVE").SetBool(true);
        locations.Post();
    } catch (const ads::EAdsDatabaseError&) {
        locations.Cancel();
        return;
    }
    if (Neighbours.Cloud)
        Neighbours.Cloud->CloudFlagLockdown(CloudLockdownText(level));
}

void TQVExplForm::ShowLockdownOff()
{
    if (!ConnectedLocationNode || !FindLocationRecord(ConnectedLocationNode->text(0)))
        return;
    ads::TAdsTable& locations = DM->ApllLocations;
    if (!Bool(locations, "LD_ACTIVE"))
        return;
    try {
        locations.Edit();
        locations.FieldByName("LD_ACTIVE").SetBool(false);
        locations.Post();
    } catch (const ads::EAdsDatabaseError&) {
        locations.Cancel();
        return;
    }
    ShowLockdownLook(shell_, 0);
    if (Neighbours.Cloud)
        Neighbours.Cloud->CloudFlagLockdown("OFF");
}

void TQVExplForm::UpdateDoorStatusButton()
{
    if (!ConnectedLocationNode || !DM)
        return;
    ads::TAdsTable readers(DM->TalvexConnection, "Readers.DBF");
    readers.SetIndexName("RDRLOCNODE");
    readers.SetFilter(kLocationFilter, { ConnectedLocationNode->text(0) });
    readers.SetFiltered(true);
    readers.Open();
    int condition = 0;
    for (readers.First(); !readers.Eof(); readers.Next())
        condition = std::max(condition, DoorConditionOf(Text(readers, "CUR_MODE"), Text(readers, "PHYS_STATE")));
    readers.Close();
    shell_.ShowDoorCondition(condition);
}

void TQVExplForm::VerifyDoorStateAfterEvent(int eventType)
{
    if (!DoorStatePassDone || !shell_.DoorStatusFunctionEnabled() || !DM || !engine_)
        return;
    const QString expected = ExpectedModeAfterEvent(eventType);
    if (expected.isEmpty())
        return;
    // The event's reader is the current row of the transaction store's READERS, where the store left it.
    ads::TAdsTable& current = DM->AdsTrnReaders;
    if (!current.Active() || current.Eof())
        return;
    const QString mode = Text(current, "CUR_MODE");
    if (mode.contains(expected))
        return;
    engine_->TxRequestRdrState(Int(current, "COM_HANDEL"), static_cast<std::uint8_t>(Int(current, "NODE_ID")));
    shell_.AddNetMessage(QString("Verify door state event type:%1 current mode %2").arg(eventType).arg(mode));
}
