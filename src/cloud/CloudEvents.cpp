// Transactions, card-holder photos and the card send's progress in the cloud.
#include "cloud/CloudDB.h"
#include "cloud/RowValues.h"

#include "cloud/WebDataModule.h"
#include "widgets/BusyCursor.h"
#include "widgets/UserPhotos.h"

#include "platform/ads/DataSet.h"

#include <QFileInfo>

using cloud::Query;
using cloud::Number;
using cloud::ResourcePath;
using cloud::Text;

namespace {

// "userPhotos/<location>/<card>" as the card-holder deletes list it, with the location encoded.
QString PhotoPath(const QString& entry)
{
    static const QString prefix = QStringLiteral("userPhotos/");
    const QString rest = entry.startsWith(prefix) ? entry.mid(prefix.size()) : entry;
    const int cut = rest.lastIndexOf('/');
    if (cut < 0)
        return ResourcePath("userPhotos", { rest }, false);
    return ResourcePath("userPhotos", { rest.left(cut), rest.mid(cut + 1) }, false);
}

} // namespace

bool TfrmCloudDB::CloudAddTransaction(ads::TAdsDataSet& transactions)
{
    if (!IsCloudConnected())
        return false;
    const QDateTime when(transactions.FieldByName("TRANSDATE").AsDate(),
        QTime(int(transactions.FieldByName("HOUR").AsInteger()), int(transactions.FieldByName("MINUTE").AsInteger()),
            int(transactions.FieldByName("SECOND").AsInteger())));
    const cloud::CloudReply reply = Send("POST", ResourcePath("transactions", {}, true),
        { { "Node_ID", Number(transactions, "NODE_ID") }, { "Reader_ID", Text(transactions, "READER_ID") },
            { "Location", Text(transactions, "LOCATION") }, { "Date", cloud::CloudDateTime(when) },
            { "Trans_Type", Number(transactions, "TRANS_TYPE") }, { "User_ID", Number(transactions, "USER_ID") },
            { "LastName", Text(transactions, "LASTNAME") }, { "FirstName", Text(transactions, "FIRSTNAME") },
            { "Str_Tran", Text(transactions, "STR_TRANS") }, { "UsrGrp_ID", Text(transactions, "USRGRP_ID") } });
    if (!reply.Answered || (reply.StatusText != "OK" && reply.StatusText != "Created")) {
        Report("REST trans write error: ", reply);
        return false;
    }
    RaiseFlag(cloud::kTransFlag);
    return true;
}

void TfrmCloudDB::CloudDeleteAllTransactions()
{
    if (!IsCloudConnected())
        return;
    Run({ { "PUT", ResourcePath("transactions", {}, true, Query({ { "bulk", "true" }, { "delete", "true" } })), {},
            { "OK" }, "REST bulk transaction delete error: " } },
        cloud::kTransFlag);
}

void TfrmCloudDB::CloudFlagTransChange()
{
    if (IsCloudConnected())
        RaiseFlag(cloud::kTransFlag);
}

bool TfrmCloudDB::CloudUploadUserPhoto(ads::TAdsDataSet& cardHolder)
{
    if (!IsCloudConnected() || !wdm_)
        return false;
    const QString name = Text(cardHolder, "PHOTFNAME").trimmed();
    if (name.isEmpty() || !DatabaseFolder)
        return false;
    TBusyCursor busy;
    // Only a file of the photo folder is ever read.
    const QString file = PhotoPathInside(PhotoFolder(DatabaseFolder()), name);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    const QString location = Text(cardHolder, "LOCATION"), card = Number(cardHolder, "USERNUM");
    const cloud::CloudReply reply
        = wdm_->Execute({ "POST", ResourcePath("userPhotos", { location, card }, false), {}, file });
    if (!reply.Answered) {
        Line("Exception on REST photo write");
        return false;
    }
    if (reply.StatusCode != 200 && reply.StatusCode != 201) {
        Line("REST resouce userPhotos/" + location + '/' + card + " error: " + reply.StatusText);
        return false;
    }
    return true;
}

void TfrmCloudDB::CloudDeletePendingUserPhotos(QStringList& resources)
{
    if (resources.isEmpty() || !IsCloudConnected())
        return;
    for (const QString& entry : resources) {
        // The replies do not matter; a request nothing answered keeps the list for a later run.
        if (!Send("DELETE", PhotoPath(entry)).Answered) {
            Line("Exception on REST photo delete");
            return;
        }
    }
    resources.clear();
}

void TfrmCloudDB::CloudReportSendCardsState(const QString& state)
{
    // Only the device that asked for the running send hears of it; other sends have no device to tell.
    if (SendCardsDeviceId == NoCardSendDevice || !IsCloudConnected())
        return;
    Send("PUT", ResourcePath("mobileDevices", { QString::number(SendCardsDeviceId) }, false), { { "SendCards", state } });
    if (state == "Sent" || state == "Card send aborted")
        SendCardsDeviceId = NoCardSendDevice;
}
