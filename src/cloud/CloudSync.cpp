/*
 * Runs one upload pass on a background thread: for each of five tables it reads the rows whose
 * INCLOUD flag is false, POSTs each row's fields to the cloud service, and sets INCLOUD on exactly
 * the rows the service accepted. When a full re-synchronisation is pending, the pass first asks
 * the service to delete each resource in bulk and clears every INCLOUD flag. The pass uses its own
 * client and database connection and reaches the user-interface thread only through calls queued
 * on the data module, so status, progress and log reports arrive in the order they were made.
 * TDtMdlCloud starts, stops and joins that thread, and keeps the pending-resync flag in the
 * registry so it survives a restart.
 */
#include "cloud/CloudSync.h"

#include "widgets/UserPhotos.h"

#include "platform/ads/Query.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Registry.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <map>

namespace cloud {

namespace {

// How a column goes up: as stored, a whole number, a number that may have a fraction, a flag, a date, or
// not at all (a secret the app has no use for is sent empty).
enum class Kind { Text, Integer, Decimal, Flag, Date, Secret };

// Pairs a field name as the service receives it with the table column it is read from and how the
// value is turned into text.
struct Param {
    const char* Name;
    const char* Column;
    Kind As;
};

// Describes how one table is uploaded and cleared. Params gives the fields in the order each POST
// carries them.
struct Entity {
    const char* Table;
    const char* Resource; // the POST's resource as the service expects it
    const char* Clearing; // status line of the clear
    const char* Cleared; // resource of the clear
    const char* ClearError; // + status text
    const char* ClearException;
    const char* Adding;
    const char* UploadError;
    const char* UploadException;
    std::vector<Param> Params;
};

// The two Secret columns are still sent, under their names, with empty values.
const Entity kLocations { "LOCATIONS.DBF", "locations/", "Clearing cloud locations", "locations",
    "Error resetting cloud locations: ", "Error resetting cloud locations", "Adding cloud locations",
    "Error uploading cloud locations: ", "Exception uploading cloud locations",
    { { "Location", "LOCATION", Kind::Text }, { "Address", "ADDRESS", Kind::Text }, { "City", "CITY", Kind::Text },
        { "Zip", "ZIP_CODE", Kind::Text }, { "Country", "COUNTRY", Kind::Text }, { "Phone", "PHONE", Kind::Text },
        { "Modem_Phone", "MODEM_PHON", Kind::Text }, { "Com_Port", "COM_PORT", Kind::Integer },
        { "Baudrate", "BAUDRATE", Kind::Decimal }, { "Local", "LOCAL", Kind::Flag },
        { "Gatweay", "GATEWAY", Kind::Flag }, { "Auto_Login", "AUTO_LOGIN", Kind::Flag },
        { "Password", "PASSWORD", Kind::Secret }, { "Con_Type", "CON_TYPE", Kind::Integer },
        { "TCP_Addr", "TCP_ADDR", Kind::Text }, { "TCP_Port", "TCP_PORT", Kind::Text },
        { "Connected", "CONNECTED", Kind::Flag }, { "Connect_By", "CONNECT_BY", Kind::Text },
        { "Time_Sync", "TIME_SYNC", Kind::Flag }, { "Timestamp1", "TIMESTAMP1", Kind::Integer },
        { "SendCOK", "SENDCOK", Kind::Text }, { "DL_Start", "DL_STRT", Kind::Date }, { "DL_End", "DL_END", Kind::Date },
        { "Def_LD_Grp", "DEF_LD_GRP", Kind::Text }, { "Def_LD_ORS", "DEF_LD_ORS", Kind::Integer },
        { "Def_LD_ORE", "DEF_LD_ORE", Kind::Integer }, { "Def_LD_MDE", "DEF_LD_MDE", Kind::Integer },
        { "LD_Active", "LD_ACTIVE", Kind::Flag }, { "LD_Use_PW", "LD_USE_PW", Kind::Flag },
        { "LD_Pass", "LD_PASS", Kind::Secret }, { "LD_Enbl", "LD_ENBL", Kind::Flag },
        { "Signature1", "SIGNATURE1", Kind::Decimal } } };

// The Date value read here as TRANSDATE text is replaced in Unsent by the date and time built from
// TRANSDATE, HOUR, MINUTE and SECOND.
const Entity kTransactions { "QVTRANS.DBF", "/transactions", "Clearing cloud transactions", "transactions",
    "Error resetting cloud transactions: ", "Error resetting cloud transactions", "Adding cloud transactions",
    "Error uploading cloud transaction: ", "Exception uploading cloud transactions",
    { { "Node_ID", "NODE_ID", Kind::Integer }, { "Reader_ID", "READER_ID", Kind::Text },
        { "Location", "LOCATION", Kind::Text }, { "Date", "TRANSDATE", Kind::Text },
        { "Trans_Type", "TRANS_TYPE", Kind::Integer }, { "User_ID", "USER_ID", Kind::Integer },
        { "LastName", "LASTNAME", Kind::Text }, { "FirstName", "FIRSTNAME", Kind::Text },
        { "Trans_Cat", "TRANS_CAT", Kind::Integer }, { "Str_Tran", "STR_TRANS", Kind::Text },
        { "UsrGrp_ID", "USRGRP_ID", Kind::Text } } };

// Besides its fields, each card-holder row carries its photo file name and card number, which
// SendPhoto uses after the row's POST.
const Entity kCardHolders { "CARDUS2.DBF", "users/", "Clearing cloud users", "users", "Error resetting cloud users: ",
    "Error resetting cloud users", "Adding cloud users", "Error uploading cloud users: ",
    "Exception uploading cloud users",
    { { "TagNum", "TAGNUM", Kind::Integer }, { "PIN", "PIN", Kind::Flag }, { "Location", "LOCATION", Kind::Text },
        { "LastName", "LASTNAME", Kind::Text }, { "FirstName", "FIRSTNAME", Kind::Text }, { "MI", "MI", Kind::Text },
        { "Dept", "DEPT", Kind::Text }, { "Title", "TITLE", Kind::Text }, { "Tel_EXT", "TEL_EXT", Kind::Text },
        { "Parking_ID", "PARKING_ID", Kind::Text }, { "Vehicle_1", "VEHICLE_1", Kind::Text },
        { "Vehicle_2", "VEHICLE_2", Kind::Text }, { "User_1", "USER_1", Kind::Text }, { "User_2", "USER_2", Kind::Text },
        { "User_3", "USER_3", Kind::Text }, { "User_4", "USER_4", Kind::Text }, { "User_5", "USER_5", Kind::Text },
        { "User_6", "USER_6", Kind::Text }, { "User_7", "USER_7", Kind::Text }, { "UserNum", "USERNUM", Kind::Integer },
        { "UsrGrp_ID", "USRGRP_ID", Kind::Text }, { "EmplAsci", "EMPLASCI", Kind::Text },
        { "PhotFName", "PHOTFNAME", Kind::Text }, { "Badge_Tpl", "BADGE_TPL", Kind::Text } } };

// Its UploadError holds a %1 placeholder, which Send fills with the row's GROUP_ID.
const Entity kAccessGroups { "USRGROUPS.DBF", "userGroups", "Clearing cloud access groups", "userGroups",
    "Error resetting cloud access groups: ", "Error resetting cloud user groups", "Adding cloud access groups",
    "Error uploading cloud '%1' access groups: ", "Exception uploading cloud access groups",
    { { "Group_ID", "GROUP_ID", Kind::Text }, { "Location", "LOCATION", Kind::Text },
        { "Time_Zone", "TIME_ZONE", Kind::Integer } } };

const Entity kReaders { "READERS.DBF", "readers", "Clearing cloud readers", "readers", "Error resetting cloud readers: ",
    "Error resetting cloud readers", "Adding readers", "Error uploading cloud readers: ",
    "Exception uploading cloud readers",
    { { "Node_ID", "NODE_ID", Kind::Integer }, { "Reader_ID", "READER_ID", Kind::Text },
        { "Location", "LOCATION", Kind::Text }, { "Group_ID", "GROUP_ID", Kind::Text },
        { "Com_Handle", "COM_HANDEL", Kind::Integer }, { "Rdr_Type", "RDR_TYPE", Kind::Integer },
        { "PC_Login", "PC_LOGIN", Kind::Flag }, { "Comm_OK", "COMM_OK", Kind::Flag },
        { "Serial_Num", "SERIAL_NUM", Kind::Text }, { "SW_Rev", "SW_REV", Kind::Integer },
        { "Rdr_Num", "RDR_NUM", Kind::Integer }, { "Rdr_Img", "RDR_IMG", Kind::Integer },
        { "Panel_SN", "PANEL_SN", Kind::Text }, { "Cur_Mode", "CUR_MODE", Kind::Text },
        { "Phys_State", "PHYS_STATE", Kind::Text } } };

// A number as it reads back: a whole number in decimal with all its digits, any other in the shortest
// form that gives the same value.
QString NumberText(double value)
{
    constexpr double kExactWhole = 9007199254740992.0; // 2^53: every whole number below is exact
    // For example, 9600.0 gives "9600" and 2.5 gives "2.5". The bound also keeps the cast to
    // qint64 in range. NaN, infinities and huge values take the shortest 'g' form.
    if (std::isfinite(value) && std::trunc(value) == value && std::abs(value) < kExactWhole)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A null or invalid date goes up as an empty string, not as a date.
QString DateText(const QDate& date) { return date.isValid() ? date.toString(Qt::ISODate) : QString(); }

// One row still to send: where it is and what goes up.
struct PendingRow {
    // Used by Mark to find the record again after the sends.
    qint64 RecNo = 0;
    // Holds one entry per Param, in the same order.
    Fields Values;
    QString Location; // upper-cased, trimmed
    QString Photo; // PHOTFNAME of a card holder
    QString Card; // USERNUM of a card holder
    QString Group; // GROUP_ID of an access group
    // 14 digits of date and time followed by the record number padded to 12 digits, so rows with
    // the same second sort by record number.
    QString When; // sort key of a transaction
};

// Thrown by Request once the stop flag is set, and caught in Run, which ends the pass.
struct Stopped { };
// The service stopped answering: the pass ends; what it did not send goes on a later pass.
struct Unreachable { };

} // namespace

// All the work of one pass. It is built and run on the worker thread by ThreadCloud::run and
// destroyed before the busy flag drops.
class ThreadCloud::Pass {
public:
    Pass(const SyncSetup& setup, TDtMdlCloud* module, std::atomic<bool>& stop)
        : setup_(setup)
        , module_(module)
        , stop_(stop)
        , client_(setup.Client)
    {
        // Only the connection settings are applied here; the connection itself opens in Run.
        client_.SetCredentials(setup.User, setup.Password);
        setup.Database.ApplyTo(db_);
    }

    // Order: the caller's hook, connect, the optional clear, the five uploads, and a final step.
    // Every path except the early return after a failed clear falls through to Finish after the
    // try block, so the connection is always released and LastPassAnswered is always reported.
    void Run()
    {
        bool answered = true;
        try {
            // In the cloud form, this hook waits until the mark writer has stored its queued
            // marks, so the rows read next are already marked.
            if (setup_.BeforeUpload)
                setup_.BeforeUpload();
            db_.Connect();
            // A failed clear ends the pass with no uploads. The pending flag stays set, because
            // only a complete Clear resets it.
            if (setup_.FullResync && !Clear(answered))
                return Finish(answered);
            // Uploads run in this fixed order. Clear uses a different one, starting with
            // transactions.
            for (const Entity* entity : { &kLocations, &kTransactions, &kCardHolders, &kAccessGroups, &kReaders })
                Upload(*entity);
            // Progress steps: five from Upload plus this one make 6 in a normal pass. With the
            // four steps from Clear, a full re-synchronisation makes 10, the total the form shows.
            Step();
            Status("Cloud Database Syncronize Complete");
        } catch (const Stopped&) {
            Status("Cloud synchronisation stopped");
        } catch (const Unreachable&) {
            // The status line names the entity that got no answer.
            answered = false;
        } catch (const std::exception& error) {
            Log("Cloud synchronisation: " + QString::fromUtf8(error.what()));
        }
        Finish(answered);
    }

private:
    // Errors from disconnecting are ignored, so they cannot hide the pass's outcome.
    void Finish(bool answered)
    {
        try {
            db_.Disconnect();
        } catch (const std::exception&) {
        }
        // Posted before the thread finishes. The finished report is queued to the same module
        // afterwards, so Ended sees this value.
        Post([answered](TDtMdlCloud& module) { module.LastPassAnswered = answered; });
    }

    // ---- Reports, in order, on the user-interface thread ----
    template <typename F> void Post(F apply)
    {
        // Queued on the module's thread, so each report runs there in the order the pass posted
        // it.
        QMetaObject::invokeMethod(module_, [module = module_, apply] { apply(*module); }, Qt::QueuedConnection);
    }
    void Status(const QString& text)
    {
        Post([text](TDtMdlCloud& module) {
            module.CloudSyncStatus = text;
            // Each report callback is optional and skipped when unset.
            if (module.Reports.Status)
                module.Reports.Status(text);
        });
    }
    void Step()
    {
        Post([](TDtMdlCloud& module) {
            if (module.Reports.Step)
                module.Reports.Step();
        });
    }
    void Log(const QString& text)
    {
        Post([text](TDtMdlCloud& module) {
            if (module.Reports.LogLine)
                module.Reports.LogLine(text);
        });
    }

    // The stop flag is checked only here, before each request. A stop therefore takes effect once
    // the request in flight returns, not during it.
    CloudReply Request(const QByteArray& method, const QString& path, const Fields& fields = {},
        const QString& photo = {})
    {
        if (stop_)
            throw Stopped();
        return client_.SendAndWait({ method, path, fields, photo });
    }

    // A statement of the pass; false (with its kind in the activity log) when the database refused it.
    bool Exec(const QString& kind, const QString& sql)
    {
        try {
            ads::TAdsQuery statement(db_, sql);
            statement.ExecSQL();
            return true;
        } catch (const std::exception& error) {
            Log("Cloud synchronisation " + kind + " failed: " + QString::fromUtf8(error.what()));
            return false;
        }
    }

    // For each entity it sends a bulk-delete PUT, then clears INCLOUD on the whole table. It
    // returns false at the first entity that was not answered, was refused, or whose table could
    // not be reset.
    bool Clear(bool& answered)
    {
        Status("Starting cloud db full re-sync");
        int done = 0;
        for (const Entity* entity : { &kTransactions, &kCardHolders, &kLocations, &kAccessGroups, &kReaders }) {
            Status(entity->Clearing);
            const CloudReply reply = Request(
                "PUT", ResourcePath(entity->Cleared, {}, true, Query({ { "bulk", "true" }, { "delete", "true" } })));
            if (!reply.Answered) {
                Status(entity->ClearException);
                answered = false;
                // Only a missing answer sets answered to false. A refusal or a database error ends
                // the pass with answered still true.
                return false;
            }
            // A 404 counts as success, the same as 200.
            if (reply.StatusCode != 200 && reply.StatusCode != 404) {
                Status(entity->ClearError + reply.StatusText);
                return false;
            }
            if (!Exec("mark reset", QString("UPDATE [%1] SET INCLOUD = False;").arg(entity->Table)))
                return false;
            // Steps only after the first four entities, so a clear adds exactly 4 to the progress
            // count.
            if (++done < 5)
                Step();
        }
        // Reached only after all five entities are cleared and reset.
        Post([](TDtMdlCloud& module) { module.SetFullResync(false); });
        return true;
    }

    // Reads every row still to send into memory before anything is sent, converting each column by
    // its Kind.
    QList<PendingRow> Unsent(const Entity& entity)
    {
        QList<PendingRow> rows;
        ads::TAdsTable table(db_, entity.Table);
        table.Open();
        // Only the rows still to send, found through the INCLOUD index: a large site with few changes
        // costs little more than its POSTs.
        table.SetIndexName("INCLOUD");
        // A range from false to false keeps only the rows with INCLOUD false.
        table.SetRange({ false }, { false });
        for (table.First(); !table.Eof(); table.Next()) {
            PendingRow row;
            row.RecNo = table.RecNo();
            for (const Param& param : entity.Params) {
                ads::TAdsField& field = table.FieldByName(param.Column);
                QString value;
                switch (param.As) {
                case Kind::Text:
                    value = field.AsString();
                    break;
                case Kind::Integer:
                    value = QString::number(field.AsInteger());
                    break;
                case Kind::Decimal:
                    value = NumberText(field.AsFloat());
                    break;
                case Kind::Flag:
                    value = Flag(field.AsBool());
                    break;
                case Kind::Date:
                    value = DateText(field.AsDate());
                    break;
                case Kind::Secret:
                    // A Secret keeps the empty value, but its name is still appended below.
                    break;
                }
                row.Values.append({ param.Name, value });
            }
            // Upper-cased so UploadTransactions can match it against the location names regardless
            // of case.
            row.Location = table.FieldByName("LOCATION").AsString().trimmed().toUpper();
            if (&entity == &kTransactions) {
                const QDate date = table.FieldByName("TRANSDATE").AsDate();
                // An out-of-range hour, minute or second makes the time invalid. The next line
                // then uses midnight with the same date.
                const QTime time(int(table.FieldByName("HOUR").AsInteger()), int(table.FieldByName("MINUTE").AsInteger()),
                    int(table.FieldByName("SECOND").AsInteger()));
                const QDateTime when(date, time.isValid() ? time : QTime(0, 0));
                for (auto& [name, value] : row.Values)
                    if (name == "Date")
                        value = date.isValid() ? CloudDateTime(when) : QString();
                // Built from the same date and time as Date, so a transaction with an invalid time
                // sorts as midnight.
                row.When = when.toString("yyyyMMddHHmmss") + QString::number(row.RecNo).rightJustified(12, '0');
            } else if (&entity == &kCardHolders) {
                row.Photo = table.FieldByName("PHOTFNAME").AsString().trimmed();
                // Read as an integer, so the card number in the photo resource has no padding.
                row.Card = QString::number(table.FieldByName("USERNUM").AsInteger());
            } else if (&entity == &kAccessGroups) {
                row.Group = table.FieldByName("GROUP_ID").AsString().trimmed();
            }
            rows.append(std::move(row));
        }
        return rows;
    }

    // Marks exactly the rows the cloud took, a batch of them in each database transaction: few commits,
    // and no writer of the program waits long for one.
    void Mark(const Entity& entity, const QList<qint64>& taken)
    {
        constexpr int kMarksPerCommit = 500;
        if (taken.isEmpty())
            return;
        ads::TAdsTable table(db_, entity.Table);
        table.Open();
        try {
            for (qsizetype n = 0; n < taken.size(); ++n) {
                // Example: 1200 taken rows give commits after indexes 499, 999 and 1199, so three
                // transactions in all.
                if (n % kMarksPerCommit == 0)
                    db_.BeginTransaction();
                // A record that can no longer be reached is skipped without an error.
                if (table.GotoRecord(taken[n])) {
                    table.Edit();
                    table.FieldByName("INCLOUD").SetBool(true);
                    table.Post();
                }
                if (n % kMarksPerCommit == kMarksPerCommit - 1 || n == taken.size() - 1)
                    db_.Commit();
            }
        } catch (...) {
            // Only the open batch is rolled back. Earlier batches stay committed, and the error
            // still ends the pass.
            if (db_.InTransaction())
                db_.Rollback();
            throw;
        }
    }

    // Sends one row; true when the cloud took it.
    bool Send(const Entity& entity, const PendingRow& row)
    {
        // Only 201 counts as taken. A missing answer throws Unreachable and ends the whole pass.
        const CloudReply reply = Request("POST", entity.Resource, row.Values);
        if (!reply.Answered) {
            Status(entity.UploadException);
            throw Unreachable();
        }
        if (reply.StatusCode != 201) {
            // Only an UploadError that contains %1 gets the row's group, which is the access-group
            // case.
            const QString prefix = QString(entity.UploadError).contains("%1") ? QString(entity.UploadError).arg(row.Group)
                                                                              : QString(entity.UploadError);
            Status(prefix + reply.StatusText);
            return false;
        }
        return true;
    }

    // Photos are sent whether or not the card holder's row was accepted.
    void SendPhoto(const PendingRow& row, const QString& location)
    {
        if (row.Photo.isEmpty())
            return;
        const QString file = PhotoPathInside(setup_.PhotoFolder, row.Photo);
        // When there is no photo name, the path resolves to nothing, or the file is missing,
        // nothing is sent or reported.
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return;
        const QString resource = ResourcePath("userPhotos", { location, row.Card }, false);
        const CloudReply reply = Request("POST", resource, {}, file);
        // 200 and 201 both count as success. Any other code only sets a status line and the pass
        // goes on, while a missing answer ends it.
        if (!reply.Answered) {
            Status("Exception on REST photo write");
            throw Unreachable();
        }
        else if (reply.StatusCode != 200 && reply.StatusCode != 201)
            Status("REST resouce userPhotos/" + location + '/' + row.Card + " error: " + reply.StatusText);
    }

    // Reads all pending rows, sends them, and marks what was taken, even when sending ends by an
    // exception.
    void Upload(const Entity& entity)
    {
        Step();
        Status(entity.Adding);
        QList<PendingRow> rows = Unsent(entity);
        QList<qint64> taken;
        try {
            SendRows(entity, rows, taken);
        } catch (...) {
            // What the cloud took before the pass ended keeps its mark.
            Mark(entity, taken);
            // Rethrown after marking, so Run still sees why the pass ended.
            throw;
        }
        Mark(entity, taken);
    }

    void SendRows(const Entity& entity, QList<PendingRow>& rows, QList<qint64>& taken)
    {
        if (&entity == &kTransactions) {
            UploadTransactions(rows, taken);
            // Set after the transactions are sent, just before Upload marks them.
            Status("Marking transactions to In-Cloud");
        } else {
            int count = 0;
            for (const PendingRow& row : rows) {
                // The count numbers rows attempted, whether or not the service took them.
                if (&entity == &kCardHolders)
                    Status("Adding user " + row.Card + " , count " + QString::number(++count));
                if (Send(entity, row))
                    taken << row.RecNo;
                if (&entity == &kCardHolders)
                    SendPhoto(row, RowLocation(row));
                if (&entity == &kReaders)
                    Status("Adding readers, count " + QString::number(++count));
            }
        }
    }

    // Returns the Location field trimmed but in its stored case, so the photo resource keeps that
    // case.
    static QString RowLocation(const PendingRow& row)
    {
        for (const auto& [name, value] : row.Values)
            if (name == "Location")
                return value.trimmed();
        return {};
    }

    // Per location, newest first, at most the cap per location and pass.
    void UploadTransactions(QList<PendingRow>& rows, QList<qint64>& taken)
    {
        // Descending on When, so each location's list below is newest first.
        std::sort(rows.begin(), rows.end(), [](const PendingRow& a, const PendingRow& b) { return a.When > b.When; });
        // Holds pointers into rows, so rows must not change until the sends are done.
        std::map<QString, QList<const PendingRow*>> byLocation;
        for (const PendingRow& row : rows)
            byLocation[row.Location].append(&row);
        ads::TAdsTable locations(db_, "LOCATIONS.DBF");
        locations.Open();
        QStringList names;
        for (locations.First(); !locations.Eof(); locations.Next())
            names << locations.FieldByName("LOCATION").AsString().trimmed();
        locations.Close();
        // Locations are visited in the order LOCATIONS.DBF yields them. Transactions whose
        // location is not in that table are not sent and stay unmarked for a later pass.
        for (const QString& name : names) {
            const auto found = byLocation.find(name.toUpper());
            if (found == byLocation.end())
                continue;
            int sent = 0;
            for (const PendingRow* row : found->second) {
                if (sent >= kTransactionsPerLocationAndPass)
                    break;
                if (Send(kTransactions, *row))
                    taken << row->RecNo;
                // Refused sends count toward the cap too. Example: with 700 pending rows for one
                // location, the 500 newest are tried and the other 200 wait for a later pass.
                ++sent;
                Status("Adding transactions '" + name + "', count " + QString::number(sent));
            }
        }
    }

    // A copy, so the caller's setup may change while the pass runs.
    SyncSetup setup_;
    TDtMdlCloud* module_;
    // Refers to the module's stop flag, which Stop sets from the user-interface thread.
    std::atomic<bool>& stop_;
    TWDM client_;
    // A connection of the pass's own, opened in Run and closed in Finish.
    ads::TAdsConnection db_;
};

// busy_ refers to the module's CloudSyncBusy, so run can clear it directly from this thread.
ThreadCloud::ThreadCloud(SyncSetup setup, TDtMdlCloud& module, std::atomic<bool>& stop)
    : setup_(std::move(setup))
    , module_(&module)
    , stop_(stop)
    , busy_(module.CloudSyncBusy)
{
    setObjectName("ThreadCloud");
}

void ThreadCloud::run()
{
    {
        // The inner scope destroys the pass, with its client and connection, before busy_ is
        // cleared.
        Pass pass(setup_, module_.data(), stop_);
        pass.Run();
    }
    busy_ = false; // the very last write of the pass
}

TDtMdlCloud::TDtMdlCloud(QObject* parent)
    : QObject(parent)
{
}

// Joins a running pass, so no queued report outlives the module.
TDtMdlCloud::~TDtMdlCloud() { Stop(); }

// Kept in the settings, default false, so a pending full re-synchronisation survives a restart.
bool TDtMdlCloud::FullResync() const { return vcl::Registry::ReadBool("Cloud", "FullResyncPending", false); }

void TDtMdlCloud::SetFullResync(bool full) { vcl::Registry::WriteBool("Cloud", "FullResyncPending", full); }

bool TDtMdlCloud::Running() const { return thread_ && thread_->isRunning(); }

// Returns false while a pass runs. Otherwise it resets the flags, fixes the pass's kind from the
// stored setting, and starts a new thread.
bool TDtMdlCloud::Start(SyncSetup setup)
{
    if (Running())
        return false;
    // The old thread has stopped running but is joined fully before it is replaced and destroyed.
    if (thread_)
        thread_->wait();
    stop_ = false;
    setup.FullResync = FullResync();
    // Set before the thread starts, so CloudSyncBusy reads true from this call onward.
    CloudSyncBusy = true;
    LastPassAnswered = true;
    thread_ = std::make_unique<ThreadCloud>(std::move(setup), *this, stop_);
    // Told once the thread is done, so that another pass may start from the report.
    connect(thread_.get(), &QThread::finished, this, [this] {
        if (Reports.Ended)
            Reports.Ended(LastPassAnswered);
    });
    thread_->start();
    return true;
}

// With no thread, this returns true at once.
bool TDtMdlCloud::Wait(int ms) { return !thread_ || thread_->wait(QDeadlineTimer(ms)); }

void TDtMdlCloud::Stop()
{
    if (!thread_)
        return;
    // The pass sees the flag at its next request and ends with the "stopped" status. The thread is
    // then joined and destroyed.
    stop_ = true;
    thread_->wait();
    thread_.reset();
}

} // namespace cloud
