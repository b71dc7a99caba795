// Transactions, card-holder photos and the card send's progress in the cloud.
#include "cloud/CloudDB.h"
#include "cloud/RowValues.h"

#include "cloud/WriteQueue.h"
#include "widgets/UserPhotos.h"

#include "platform/ads/DataSet.h"

#include <QFileInfo>
#include <utility>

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

cloud::Fields cloud::TransactionFields(ads::TAdsDataSet& transactions)
{
    const QDateTime when(transactions.FieldByName("TRANSDATE").AsDate(),
        QTime(int(transactions.FieldByName("HOUR").AsInteger()), int(transactions.FieldByName("MINUTE").AsInteger()),
            int(transactions.FieldByName("SECOND").AsInteger())));
    return { { "Node_ID", Number(transactions, "NODE_ID") }, { "Reader_ID", Text(transactions, "READER_ID") },
        { "Location", Text(transactions, "LOCATION") }, { "Date", cloud::CloudDateTime(when) },
        { "Trans_Type", Number(transactions, "TRANS_TYPE") }, { "User_ID", Number(transactions, "USER_ID") },
        { "LastName", Text(transactions, "LASTNAME") }, { "FirstName", Text(transactions, "FIRSTNAME") },
        { "Str_Tran", Text(transactions, "STR_TRANS") }, { "UsrGrp_ID", Text(transactions, "USRGRP_ID") } };
}

void TfrmCloudDB::CloudAddTransaction(ads::TAdsDataSet& transactions)
{
    if (!IsCloudConnected())
        return;
    // Not sent now: the row stays unmarked for the pass, and is not read for nothing.
    if (!Writes().SendsInserts()) {
        Writes().LeaveForPass();
        return;
    }
    static const QString path = ResourcePath("transactions", {}, true);
    const cloud::Fields fields = cloud::TransactionFields(transactions);
    const qint64 recNo = transactions.RecNo();
    Queue({ { "POST", path, fields, cloud::kOkCreated, "REST trans write error: " } },
        cloud::kTransFlag, [this, recNo, fields] { MarkTransactionInCloud(recNo, fields); }, {}, true);
}

void TfrmCloudDB::CloudDeleteAllTransactions()
{
    if (!IsCloudConnected())
        return;
    Queue({ { "PUT", ResourcePath("transactions", {}, true, Query({ { "bulk", "true" }, { "delete", "true" } })), {},
              { "OK" }, "REST bulk transaction delete error: " } },
        cloud::kTransFlag);
}

void TfrmCloudDB::CloudFlagTransChange()
{
    if (IsCloudConnected())
        Queue({}, cloud::kTransFlag);
}

void TfrmCloudDB::CloudUploadUserPhoto(ads::TAdsDataSet& cardHolder)
{
    if (!IsCloudConnected() || !wdm_)
        return;
    const QString name = Text(cardHolder, "PHOTFNAME").trimmed();
    if (name.isEmpty() || !DatabaseFolder)
        return;
    // Only a file of the photo folder is ever read.
    const QString file = PhotoPathInside(PhotoFolder(DatabaseFolder()), name);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    const QString location = Text(cardHolder, "LOCATION"), card = Number(cardHolder, "USERNUM");
    cloud::WriteStep upload;
    upload.Request = { "POST", ResourcePath("userPhotos", { location, card }, false), {}, file };
    upload.AcceptedCodes = { 200, 201 };
    upload.Prefix = "REST resouce userPhotos/" + location + '/' + card + " error: ";
    upload.Unanswered = "Exception on REST photo write";
    cloud::WriteUnit unit;
    unit.Steps << upload;
    Writes().Queue(std::move(unit));
}

void TfrmCloudDB::CloudDeletePendingUserPhotos(QStringList& resources)
{
    if (resources.isEmpty() || !IsCloudConnected())
        return;
    // The list is the mirror's now: a delete nothing answered (or made while the service does not
    // answer) is held and sent once it answers again.
    const QStringList entries = std::exchange(resources, {});
    for (const QString& entry : entries) {
        cloud::WriteStep remove;
        remove.Request = { "DELETE", PhotoPath(entry), {}, {} };
        remove.Unanswered = "Exception on REST photo delete"; // the replies do not matter
        cloud::WriteUnit unit;
        unit.Steps << remove;
        Writes().Queue(std::move(unit));
    }
}

void TfrmCloudDB::CloudReportSendCardsState(const QString& state)
{
    // Only the device that asked for the running send hears of it; other sends have no device to tell.
    if (SendCardsDeviceId == NoCardSendDevice || !IsCloudConnected())
        return;
    cloud::WriteStep report;
    report.Request = { "PUT", ResourcePath("mobileDevices", { QString::number(SendCardsDeviceId) }, false),
        { { "SendCards", state } }, {} };
    report.Quiet = true;
    cloud::WriteUnit unit;
    unit.Steps << report;
    Writes().Queue(std::move(unit));
    if (state == "Sent" || state == "Card send aborted")
        SendCardsDeviceId = NoCardSendDevice;
}
