/*
 * Records transactions in QVTRANS.DBF and remembers which events each reader has already sent in
 * TRANSSEEN.DBF; both tables belong to the data module's connection. The object owns a
 * program-clock record, which its destructor frees. Each in/out clear updates CARDUS2 first. The
 * grid refresh and the cloud notice follow only when that SQL reports success.
 */
#include "eventlog/TransDb.h"

#include "eventlog/TransactionFeed.h"
#include "eventlog/TransFilterForm.h"

#include "data/DataModule.h"
#include "services/CloudServices.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/ProgramClock.h"
#include "services/SiteTreeNodes.h"

#include "platform/ads/AdsError.h"

#include <QTreeWidgetItem>

TfrmTransDb* frmTransDb = nullptr;

TfrmTransDb::TfrmTransDb(MainShell& shell, QObject* parent)
    : QObject(parent)
    , shell_(shell)
    , rows_(DM->TalvexConnection, "QVTRANS.DBF")
    , memory_(DM->TalvexConnection, "TRANSSEEN.DBF")
    , ownClock_(new TProgramClockFields)
{
    setObjectName("frmTransDb");
}

TfrmTransDb::~TfrmTransDb()
{
    delete ownClock_;
}

TMainFormState& TfrmTransDb::State()
{
    return shell_.RunState();
}

QString TfrmTransDb::ConnectedLocation() const
{
    return ConnectedLocationNode ? ConnectedLocationNode->text(0).trimmed() : QString();
}

void TfrmTransDb::OpenTransactionTables()
{
    OpenStoreTables();
    // A feed that cannot connect is left down; the copy waits for the next opening.
    if (State().TransWriteOn && Feed && !Feed->Connected() && !Feed->Connect())
        shell_.AddNetMessage("Transaction feed not connected: " + Feed->LastError());
}

void TfrmTransDb::ClearLocationInOut(const QString& location)
{
    int rows = 0;
    // The location is compared trimmed and in upper case. Rows with an empty USER_6 are left out,
    // so only holders that currently have an in/out state are changed.
    if (DM->ExecSql("Clearing user in/out status",
            "UPDATE [CARDUS2.DBF] SET USER_4 = '', USER_5 = '', USER_6 = '' "
            "WHERE (UPPER(LOCATION) = ?) AND (USER_6 <> '');",
            { location.trimmed().toUpper() }, rows)) {
        if (DM->AplCrdUsr.Active())
            DM->AplCrdUsr.Refresh();
        if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
            Neighbours.Cloud->CloudForgiveAllUsers(location);
    }
}

void TfrmTransDb::ClearUserInOutRange(const QString& location, int first, int last)
{
    int rows = 0;
    // The range is inclusive: first 10 and last 12 clear users 10, 11 and 12.
    if (DM->ExecSql("Clearing user in/out status",
            "UPDATE [CARDUS2.DBF] SET USER_4 = '', USER_5 = '', USER_6 = '' "
            "WHERE (UPPER(LOCATION) = ?) AND (USERNUM >= ?) AND (USERNUM <= ?) AND (USER_6 <> '');",
            { location.trimmed().toUpper(), first, last }, rows)) {
        if (DM->AplCrdUsr.Active())
            DM->AplCrdUsr.Refresh();
        if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
            Neighbours.Cloud->CloudForgiveUserRange(
                location, static_cast<quint16>(first), static_cast<quint16>(last));
    }
}
