// Readers in the cloud: the add, delete and renames, and every change of their live state that the
// mobile app shows.
#include "cloud/CloudDB.h"
#include "cloud/RowValues.h"

#include "cloud/WriteQueue.h"
#include "data/DataModule.h"

#include "platform/ads/DataSet.h"
#include "platform/ads/Query.h"
#include "platform/ads/Table.h"

using cloud::kOk;
using cloud::Flag;
using cloud::Query;
using cloud::Number;
using cloud::ResourcePath;
using cloud::Text;

namespace {

// Both segments are percent-encoded and the path ends in a slash: ("North", "R 1") gives
// "readers/North/R%201/".
QString ReaderPath(const QString& location, const QString& reader)
{
    return ResourcePath("readers", { location, reader }, true);
}

} // namespace

// Every field comes from the dataset's current row; the column COM_HANDEL is sent as Com_Handle.
void TfrmCloudDB::CloudAddReader(ads::TAdsDataSet& readers)
{
    if (!IsCloudConnected())
        return;
    // Location and reader are copied into the mark's callback, so the mark does not read the
    // dataset again.
    const QString location = Text(readers, "LOCATION"), reader = Text(readers, "READER_ID");
    // A new reader goes up logged out and offline, whatever its row says.
    Queue(
        { { "POST", ResourcePath("readers", {}, true),
            { { "Node_ID", Number(readers, "NODE_ID") }, { "Reader_ID", Text(readers, "READER_ID") },
                { "Location", Text(readers, "LOCATION") }, { "Group_ID", Text(readers, "GROUP_ID") },
                { "Com_Handle", Number(readers, "COM_HANDEL") }, { "Rdr_Type", Number(readers, "RDR_TYPE") },
                { "PC_Login", "0" }, { "Comm_OK", "0" }, { "Serial_Num", Text(readers, "SERIAL_NUM") },
                { "SW_Rev", Number(readers, "SW_REV") }, { "Rdr_Img", Number(readers, "RDR_IMG") },
                { "Panel_SN", Text(readers, "PANEL_SN") }, { "Cur_Mode", Text(readers, "CUR_MODE") },
                { "Phys_State", Text(readers, "PHYS_STATE") } },
            { "OK", "Created" }, "REST reader insert error: " } },
        cloud::kReaderFlag, [this, location, reader] { MarkReaderInCloud(location, reader, true); }, {},
        true);
}

void TfrmCloudDB::CloudDeleteReader(const QString& reader, const QString& location)
{
    if (!IsCloudConnected())
        return;
    // Raises the "RdrChng" spelling of the flag and queues no mark.
    Queue({ { "DELETE", ReaderPath(location, reader), {}, kOk, "REST reader delete error: " } }, cloud::kReaderGoneFlag);
}

void TfrmCloudDB::CloudRenameReader(const QString& location, const QString& oldName, const QString& newName)
{
    if (!IsCloudConnected())
        return;
    // The PUT addresses the record by oldName and changes only Reader_ID; the mark then looks the
    // reader up as newName.
    Queue({ { "PUT", ReaderPath(location, oldName), { { "Reader_ID", newName } }, kOk,
              "REST reader rename error: " } },
        cloud::kReaderGoneFlag, {},
        [this, location, newName] { MarkReaderInCloud(location, newName, false); });
}

void TfrmCloudDB::CloudRenameReaderGroup(const QString& location, const QString& oldName, const QString& newName)
{
    if (!IsCloudConnected())
        return;
    // Passes nullptr as the flag and queues no mark; Not Found counts as success as well as OK.
    Queue({ { "PUT", ReaderPath(location, oldName), { { "Group_ID", newName } }, { "OK", "Not Found" },
              "REST connection group rename error: " } },
        nullptr);
}

void TfrmCloudDB::CloudSetGroupComHandle(const QString& location, const QString& group, int portHandle)
{
    if (!IsCloudConnected())
        return;
    // One bulk PUT for the whole group: location "North" and group "G1" give
    // "readers/North/?bulk=true&Group_ID=G1", with Com_Handle as decimal text.
    Queue(
        { { "PUT",
            ResourcePath("readers", { location }, true, Query({ { "bulk", "true" }, { "Group_ID", group } })),
            { { "Com_Handle", QString::number(portHandle) } }, kOk,
            "REST reader connection handle change error: " } },
        cloud::kReaderFlag, {}, [this, location, group] {
            // Marks the same set of rows the bulk query picked, matching location and group
            // case-insensitively.
            MarkInCloud("READERS.DBF", "(UPPER(LOCATION) = UPPER(?)) AND (UPPER(GROUP_ID) = UPPER(?))",
                { location, group }, false);
        });
}

void TfrmCloudDB::CloudSetReadersLogin(bool allReaders, bool loggedIn, const QString& location, const QString& group)
{
    if (!IsCloudConnected())
        return;
    // With allReaders the Group_ID filter is dropped, so the PUT reaches every reader of the
    // location and the mark below matches on location alone.
    const QString query = allReaders ? Query({ { "bulk", "true" } }) : Query({ { "bulk", "true" }, { "Group_ID", group } });
    Queue({ { "PUT", ResourcePath("readers", { location }, true, query), { { "PC_Login", Flag(loggedIn) } }, kOk,
              "REST update reader login status error: " } },
        cloud::kReaderFlag, {}, [this, allReaders, location, group] {
            if (allReaders)
                MarkInCloud("READERS.DBF", "UPPER(LOCATION) = UPPER(?)", { location }, false);
            else
                MarkInCloud("READERS.DBF", "(UPPER(LOCATION) = UPPER(?)) AND (UPPER(GROUP_ID) = UPPER(?))",
                    { location, group }, false);
        });
}

void TfrmCloudDB::CloudSetReaderLogin(const QString& reader, bool loggedIn, const QString& location)
{
    if (!IsCloudConnected())
        return;
    // Uses the rooted form "/readers/<location>/<reader>" with no trailing slash, unlike
    // ReaderPath; only PC_Login is sent.
    Queue({ { "PUT", cloud::RootedResourcePath("readers", { location, reader }),
              { { "PC_Login", Flag(loggedIn) } }, kOk, "REST reader login status error: " } },
        cloud::kReaderFlag, {}, [this, location, reader] { MarkReaderInCloud(location, reader, false); });
}

void TfrmCloudDB::CloudUpdateReaderConnection(
    const QString& reader, const QString& location, bool pcLogin, bool commOk, int rdrImg)
{
    if (!IsCloudConnected())
        return;
    // The three live values go together: rdrImg as decimal text, the two booleans as "1" or "0".
    Queue({ { "PUT", ReaderPath(location, reader),
              { { "PC_Login", Flag(pcLogin) }, { "Comm_OK", Flag(commOk) },
                  { "Rdr_Img", QString::number(rdrImg) } },
              kOk, "REST update reader connection status error: " } },
        cloud::kReaderFlag, {}, [this, location, reader] { MarkReaderInCloud(location, reader, false); });
}

void TfrmCloudDB::CloudUpdateReaderNodeId(ads::TAdsDataSet& readers)
{
    if (!IsCloudConnected())
        return;
    const QString location = Text(readers, "LOCATION"), reader = Text(readers, "READER_ID");
    // Only Node_ID changes; the record is addressed by the row's current LOCATION and READER_ID.
    Queue({ { "PUT", ReaderPath(location, reader), { { "Node_ID", Number(readers, "NODE_ID") } }, kOk,
              "REST update reader node ID error: " } },
        cloud::kReaderFlag, {}, [this, location, reader] { MarkReaderInCloud(location, reader, false); });
}

void TfrmCloudDB::CloudUpdateReaderFirmware()
{
    if (!IsCloudConnected() || !DM)
        return;
    // Reads whichever row DM->ApllReaders is on at the call, so the caller must position it on the
    // reader first.
    ads::TAdsTable& readers = DM->ApllReaders;
    const QString location = Text(readers, "LOCATION"), reader = Text(readers, "READER_ID");
    Queue({ { "PUT", ReaderPath(location, reader), { { "SW_Rev", Number(readers, "SW_REV") } }, kOk,
              "REST update reader firmware version error: " } },
        cloud::kReaderFlag, {}, [this, location, reader] { MarkReaderInCloud(location, reader, false); });
}

void TfrmCloudDB::CloudUpdateReaderStatus(ads::TAdsDataSet& readers)
{
    if (!IsCloudConnected())
        return;
    const QString location = Text(readers, "LOCATION"), reader = Text(readers, "READER_ID");
    // Sends four state columns of the row at once; the mark afterward is made with false.
    Queue(
        { { "PUT", ReaderPath(location, reader),
            { { "Phys_State", Text(readers, "PHYS_STATE") }, { "Cur_Mode", Text(readers, "CUR_MODE") },
                { "Com_Handle", Number(readers, "COM_HANDEL") }, { "Rdr_Img", Number(readers, "RDR_IMG") } },
            kOk, "REST reader status error: " } },
        cloud::kReaderFlag, {}, [this, location, reader] { MarkReaderInCloud(location, reader, false); });
}

void TfrmCloudDB::CloudReplaceReader(const QString& location, const QString& oldName, const QString& newName)
{
    if (!IsCloudConnected() || !DM)
        return;
    // The reader record that stays now holds the new device's details.
    ads::TAdsQuery row(DM->TalvexConnection,
        "SELECT SERIAL_NUM, PANEL_SN, PHYS_STATE, CUR_MODE, COM_HANDEL, SW_REV, RDR_NUM, RDR_TYPE, RDR_IMG "
        "FROM [READERS.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND (UPPER(READER_ID) = UPPER(?));");
    // The query keys on oldName: that record is the one read and the one the PUT rewrites.
    row.SetParams({ location, oldName });
    row.Open();
    if (row.Eof())
        return;
    // One unit: the record that stays takes the new device's details, then the new reader's own
    // record goes; a replace the cloud did not take leaves the reader to the next pass.
    QList<Step> steps { { "PUT", ReaderPath(location, oldName),
        { { "Serial_Num", Text(row, "SERIAL_NUM") }, { "Panel_SN", Text(row, "PANEL_SN") },
            { "Phys_State", Text(row, "PHYS_STATE") }, { "Cur_Mode", Text(row, "CUR_MODE") },
            { "Com_Handle", Number(row, "COM_HANDEL") }, { "SW_Rev", Number(row, "SW_REV") },
            { "Rdr_Num", Number(row, "RDR_NUM") }, { "Rdr_Type", Number(row, "RDR_TYPE") },
            { "Rdr_Img", Number(row, "RDR_IMG") } },
        kOk, "REST reader replace error: " } };
    // Unit builds the replace step with kReaderFlag; only the Steps of a second unit, built with
    // the "RdrChng" flag, are appended, so the delete of newName's record runs after the PUT
    // within the same unit.
    cloud::WriteUnit unit = Unit(steps, cloud::kReaderFlag);
    unit.Steps << Unit({ { "DELETE", ReaderPath(location, newName), {}, kOk, "REST reader delete error: " } },
        cloud::kReaderGoneFlag)
                      .Steps;
    // Step 0 is the PUT, and only its failure marks the old record with false; a failure at any
    // later step marks nothing.
    unit.Failed = [this, location, oldName](cloud::NotTaken, int step) {
        if (step == 0)
            MarkReaderInCloud(location, oldName, false);
    };
    Writes().Queue(std::move(unit));
}
