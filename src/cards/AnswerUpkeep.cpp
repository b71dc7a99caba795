// The answer-table upkeep after each card-holder change: the location's answer table and send archive
// follow the change at once (by the server procedure UpdateAnswerBlock when it loads, otherwise here
// with the same rule, data/DownloadLists.h), and the location is marked as having changes waiting.
// Nothing is done while the location needs a full send; SENDCOK becomes "T" only after an upkeep that
// succeeded. Database errors pass to the trigger's caller.
#include "cards/TagUserForm.h"

#include "data/DataModule.h"
#include "data/DownloadLists.h"
#include "data/LocationFilter.h"
#include "services/CardHolderHostServices.h"
#include "services/MainFormState.h"
#include "services/SiteTreeNodes.h"
#include "widgets/BusyCursor.h"

#include "platform/ads/Query.h"

#include <QAction>
#include <QTreeWidgetItem>

// The location's SENDCOK, trimmed; none when the location has no row.
std::optional<QString> TTagUserForm::LocationSendState(const QString& location)
{
    ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
    locations.SetFilter(kLocationFilter, { location.trimmed() });
    locations.SetFiltered(true);
    locations.Open();
    locations.First();
    if (locations.Eof())
        return std::nullopt;
    return locations.FieldByName("SENDCOK").AsString().trimmed();
}

void TTagUserForm::SetLocationSendState(const QString& location, const QString& state)
{
    ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
    locations.SetFilter(kLocationFilter, { location.trimmed() });
    locations.SetFiltered(true);
    locations.Open();
    for (locations.First(); !locations.Eof(); locations.Next()) {
        locations.Edit();
        locations.FieldByName("SENDCOK").SetString(state);
        locations.Post();
    }
}

void TTagUserForm::MarkChangesWaiting(const QString& location)
{
    if (LocationSendState(location) == "F")
        return;
    SetLocationSendState(location, "T");
    if (!host_ || SendLocation().compare(location.trimmed(), Qt::CaseInsensitive) != 0)
        return;
    if (QAction* changes = host_->Item("btnSendChanges"))
        changes->setVisible(true);
    host_->SetCommandEnabled("SendUsersChanges1", true);
    if (QAction* full = host_->Item("btnSendFull"))
        full->setVisible(false);
}

int TTagUserForm::UpdateAnswerBlockForUsers(
    quint16 firstCard, quint16 lastCard, const QString& location, const QString& accessGroup)
{
    const std::optional<QString> state = LocationSendState(location);
    if (!state || *state == "F")
        return 0;
    const bool server = host_ && host_->RunState().HasUpdateAnswerBlockProc;
    const bool done = server ? UpdateAnswerBlockOnServer(firstCard, lastCard, accessGroup, location)
                             : UpdateAnswerBlockLocal(firstCard, lastCard, accessGroup, location);
    return done ? 1 : 0;
}

// Tables of an older version name no reader by its link: their rows cannot be kept current, so the
// location needs a full send, which starts them anew.
static bool PrepareUpkeepTables(ads::TAdsConnection& db, const QString& location)
{
    const auto answer = download::PrepareLocationTable(db, ads::TAdsUserTable::AnswerTable, location);
    const auto archive = download::PrepareLocationTable(db, ads::TAdsUserTable::SendArchive, location);
    return answer != download::TableState::Upgraded && archive != download::TableState::Upgraded;
}

bool TTagUserForm::UpdateAnswerBlockOnServer(
    quint16 firstCard, quint16 lastCard, const QString& accessGroup, const QString& location)
{
    TBusyCursor busy(Qt::BusyCursor);
    TDM& dm = *DM;
    if (!PrepareUpkeepTables(dm.TalvexConnection, location)) {
        SetLocationSendState(location, "F");
        return false;
    }
    const bool wasConnected = dm.AdsConnectProc.IsConnected();
    if (!wasConnected)
        dm.AdsConnectProc.Connect();
    QString result;
    {
        ads::TAdsQuery procedure(dm.AdsConnectProc, "EXECUTE PROCEDURE UpdateAnswerBlock(?, ?, ?, ?)");
        procedure.SetParams({ location.trimmed(), accessGroup.trimmed(), int(firstCard), int(lastCard) });
        try {
            procedure.Open();
            result = procedure.FieldByName("result").AsString().trimmed();
        } catch (...) {
            if (!wasConnected)
                dm.AdsConnectProc.Disconnect();
            throw;
        }
    }
    if (!wasConnected)
        dm.AdsConnectProc.Disconnect();
    if (result != "T")
        return false;
    MarkChangesWaiting(location);
    return true;
}

bool TTagUserForm::UpdateAnswerBlockLocal(
    quint16 firstCard, quint16 lastCard, const QString& accessGroup, const QString& location)
{
    if (firstCard == 0 || lastCard == 0)
        return false;
    TBusyCursor busy(Qt::BusyCursor);
    ads::TAdsConnection& db = DM->TalvexConnection;
    if (!PrepareUpkeepTables(db, location)) {
        SetLocationSendState(location, "F");
        return false;
    }
    download::UpdateAnswerRows(db, location, accessGroup, firstCard, lastCard);
    MarkChangesWaiting(location);
    return true;
}
