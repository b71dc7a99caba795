/*
 * Builds the data module: each table component is bound to its file on TalvexConnection,
 * AdsDictionary1, TalvexConnection and AdsConnectProc get the database alias and a user, and
 * SetUpTables wires the calculated fields and card-holder triggers to member functions.
 * DeliverDictionary and InstallProcedureHost connect AdsDictionary1 when needed and then work on
 * its dictionary. ExecSql runs statements through QTable on AdsConnectProc and turns a failure
 * into an ACTV_LOG line through LogActivity, which writes over TalvexConnection and echoes the
 * text to the status pane.
 */
#include "data/DataModule.h"

#include "data/WorkstationSession.h"
#include "data/TalvexSchema.h"
#include "data/ServerProcedures.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/FieldValues.h"
#include "platform/ads/ProcedureLibraryHost.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"
#include "platform/ads/TableLocks.h"
#include "platform/ads/TableNames.h"
#include "platform/vcl/Clock.h"

#include <QCoreApplication>

// Set by start-up; the destructor clears it only while it still points at the module being
// destroyed.
TDM* DM = nullptr;

namespace {

constexpr const char* kDatabaseAlias = "TalvexServerDB";
constexpr const char* kActivityLog = "ACTV_LOG";

} // namespace

// QTable runs on AdsConnectProc; each table component is built on TalvexConnection, the archive's
// name coming from ads::UserTableName with kDefaultTransactionArchive passed as its default.
TDM::TDM()
    : QTable(AdsConnectProc)
    , ApllUsers(TalvexConnection, "CARDUS2.DBF")
    , AdsTrnRdrCfg(TalvexConnection, "RDRCFG.DBF")
    , ApllTrans(TalvexConnection, "QVTRANS.DBF")
    , AdsTblTransArc(TalvexConnection,
          ads::UserTableName(ads::TAdsUserTable::TransactionArchive, kDefaultTransactionArchive))
    , AdsTrnReaders(TalvexConnection, "READERS.DBF")
    , apllDownload(TalvexConnection, "DOWNLOAD.DBF")
    , apllAnswer(TalvexConnection, "DWLDANSWER.DBF")
    , AplCrdUsr(TalvexConnection, "CARDUS2.DBF")
    , ApllLocations(TalvexConnection, "LOCATIONS.DBF")
    , ApllReaders(TalvexConnection, "READERS.DBF")
    , ApllGrpRdr(TalvexConnection, "GRP_RDR.DBF")
    , ApllGroups(TalvexConnection, "GROUPS.DBF")
    , apllUsrGroups(TalvexConnection, "USRGROUPS.DBF")
    , apllUsrGrpRdr(TalvexConnection, "USRGRPRDR.DBF")
    , apllRdrCfg(TalvexConnection, "RDRCFG.DBF")
    , apllNewRdrs(TalvexConnection, "NEWRDRS.DBF")
    , apllGrpRdrs(TalvexConnection, "GRP_RDR.DBF")
    , AdsBadge(TalvexConnection, "BadgeLayouts.adt")
    , AdsTransView(TalvexConnection, "QVTRANS.DBF")
    , adsTblActivity(TalvexConnection, kActivityLog)
{
    AdsDictionary1.SetAliasName(kDatabaseAlias);
    AdsDictionary1.SetUsername(ads::kAdministratorUser);
    TalvexConnection.SetAliasName(kDatabaseAlias);
    TalvexConnection.SetUsername("ADMIN");
    AdsConnectProc.SetAliasName(kDatabaseAlias);
    AdsConnectProc.SetUsername(ads::kAdministratorUser);
    adsFreeCon.SetFreeConnection(true);
    MyQuillowTransTbl.Connection = &MyTransQuillowCon;
    // The handlers capture this; the feed connection is a member, so it cannot outlive the module.
    MyTransQuillowCon.AfterConnect = [this] { MyTransQuillowConAfterConnect(); };
    MyTransQuillowCon.AfterDisconnect = [this] { MyTransQuillowConAfterDisconnect(); };
    SetUpTables();
}

TDM::~TDM()
{
    if (DM == this)
        DM = nullptr;
}

void TDM::SetUpTables()
{
    using ads::TAdsFieldType;
    // Adapts a member function to a table event: the returned callable calls that method on this
    // module with the event's dataset.
    auto handler = [this](void (TDM::*method)(ads::TAdsDataSet&)) {
        return [this, method](ads::TAdsDataSet& table) { (this->*method)(table); };
    };

    for (ads::TAdsTable* transactions : { &ApllTrans, &AdsTblTransArc, &AdsTransView }) {
        transactions->AddCalculatedField("RDR_LOC_STR", TAdsFieldType::Char, 40);
        transactions->AddCalculatedField("USERNAME", TAdsFieldType::Char, 60);
        transactions->AddCalculatedField("TIME", TAdsFieldType::Char, 20);
    }
    // USR_AGRP exists only on the live table and the archive; TransactionCalcFields never writes
    // it for AdsTransView, whose handler passes liveView true.
    ApllTrans.AddCalculatedField("USR_AGRP", TAdsFieldType::Char, 75);
    AdsTblTransArc.AddCalculatedField("USR_AGRP", TAdsFieldType::Char, 75);
    ApllTrans.OnCalcFields = handler(&TDM::ApllTransCalcFields);
    AdsTblTransArc.OnCalcFields = handler(&TDM::AdsTblTransArcCalcFields);
    AdsTransView.OnCalcFields = handler(&TDM::AdsTransViewCalcFields);

    for (const char* name : { "LOGIN_YN", "TYPE_STR", "RDR_VER" })
        ApllReaders.AddCalculatedField(name, TAdsFieldType::Char, 20);
    ApllReaders.OnCalcFields = handler(&TDM::ApllReadersCalcFields);

    AplCrdUsr.AddCalculatedField("LAST_IO", TAdsFieldType::Char, 22);
    AplCrdUsr.OnCalcFields = handler(&TDM::AplCrdUsrCalcFields);
    // These handlers share pendingCardPost_: BeforeInsert or BeforeEdit sets it, AfterPost reads
    // and resets it.
    AplCrdUsr.BeforeInsert = handler(&TDM::AplCrdUsrBeforeInsert);
    AplCrdUsr.AfterInsert = handler(&TDM::AplCrdUsrAfterInsert);
    AplCrdUsr.BeforeEdit = handler(&TDM::AplCrdUsrBeforeEdit);
    AplCrdUsr.AfterPost = handler(&TDM::AplCrdUsrAfterPost);
    AplCrdUsr.BeforeDelete = handler(&TDM::AplCrdUsrBeforeDelete);
    AplCrdUsr.AfterDelete = handler(&TDM::AplCrdUsrAfterDelete);

    AdsBadge.SetIndexName("ADS_DEFAULT");
}

void TDM::MyTransQuillowConAfterConnect()
{
    // Session may still be unset when the feed connects; the change is then not recorded.
    if (Session)
        Session->QuillowFeedConnected = true;
}

void TDM::MyTransQuillowConAfterDisconnect()
{
    if (Session)
        Session->QuillowFeedConnected = false;
}

QList<ads::TAdsTable*> TDM::Tables()
{
    // Twenty components; QTable and MyQuillowTransTbl are not in the list, so code iterating it
    // leaves them untouched.
    return { &ApllUsers, &AdsTrnRdrCfg, &ApllTrans, &AdsTblTransArc, &AdsTrnReaders, &apllDownload,
        &apllAnswer, &AplCrdUsr, &ApllLocations, &ApllReaders, &ApllGrpRdr, &ApllGroups, &apllUsrGroups,
        &apllUsrGrpRdr, &apllRdrCfg, &apllNewRdrs, &apllGrpRdrs, &AdsBadge, &AdsTransView, &adsTblActivity };
}

void TDM::DeliverDictionary()
{
    if (!AdsDictionary1.IsConnected())
        AdsDictionary1.Connect();
    ads::TAdsDictionary& dictionary = AdsDictionary1.Dictionary();
    // Commit is reached only when every definition, registration and version step succeeded; an
    // exception skips it.
    ads::TAdsTransaction transaction(AdsDictionary1);
    DefineTalvexTables(dictionary);
    for (const ads::TAdsProcedureDef& procedure : TalvexProcedureDefinitions())
        dictionary.RegisterProcedure(procedure);
    // Version 0.0 marks a fresh dictionary; one that already has a version keeps it while still
    // receiving the current definitions.
    if (dictionary.VersionMajor() == 0 && dictionary.VersionMinor() == 0)
        dictionary.SetVersion(kDictionaryVersionMajor, kDictionaryVersionMinor);
    transaction.Commit();
}

void TDM::InstallProcedureHost(const QStringList& folders)
{
    if (!AdsDictionary1.IsConnected())
        AdsDictionary1.Connect();
    // One host serves both connections; with no folders given, the program's own folder is
    // searched.
    Procedures = ads::TAdsProcedureLibraryHost::ForDatabase(
        AdsDictionary1, folders.isEmpty() ? QStringList { QCoreApplication::applicationDirPath() } : folders);
    TalvexConnection.SetProcedureHost(Procedures);
    AdsConnectProc.SetProcedureHost(Procedures);
}

bool TDM::HasServerProcedure(const QString& name)
{
    // False also before InstallProcedureHost has run, while Procedures is empty.
    return Procedures && Procedures->HasProcedure(name);
}

bool TDM::ExecSql(const QString& purpose, const QString& sql, const QVariantList& params, int& rowsAffected)
{
    rowsAffected = 0;
    QString error;
    try {
        if (!AdsConnectProc.IsConnected())
            AdsConnectProc.Connect();
        // Closing first lets the SQL be replaced; clearing the params keeps a previous statement's
        // values from binding to this one.
        QTable.Close();
        QTable.ClearParams();
        QTable.SetSQL(sql);
        QTable.SetParams(params);
        QTable.ExecSQL();
        rowsAffected = QTable.RowsAffected();
        return true;
    } catch (const std::exception& e) {
        // Connection failures land here too, since the connect is inside the try.
        error = QString::fromUtf8(e.what());
    }
    // Guarded on its own so a failing log write cannot turn the false result into an exception.
    try {
        LogActivity(QString("%1: %2").arg(purpose, error));
    } catch (const std::exception&) {
        // The log is on the same database; its failure changes nothing about the answer.
    }
    return false;
}

void TDM::LogActivity(const QString& text)
{
    // Looked up once, on the first call, and kept for the rest of the process.
    static const ads::TAdsTableDef definition = *TalvexTableDefinition(kActivityLog);
    auto value = [](const ads::TAdsTableDef& table, int field, const QVariant& v) {
        return ads::NormalizeFieldValue(table.fields.at(field), v);
    };
    const QDateTime now = vcl::Now();
    // Values follow the INSERT's column order, fields 0 to 3 of the definition, each normalized to
    // its field's definition.
    const QVariantList row { value(definition, 0, TalvexConnection.Username()),
        value(definition, 1, now.date()), value(definition, 2, now.time().toString("HH:mm:ss")),
        value(definition, 3, text) };

    if (!ads::TableExists(TalvexConnection, kActivityLog))
        ads::EnsureTable(TalvexConnection, kActivityLog);
    // The shared lock lasts until the function returns, covering the insert.
    ads::TableLockGuard lock(TalvexConnection.Locks(), kActivityLog, ads::TAdsLockMode::Shared);
    // One statement, prepared once by the connection and reused for every line.
    ads::Statement insert(TalvexConnection,
        "INSERT INTO \"ACTV_LOG\"(\"OPERATOR\", \"DATE\", \"TIME\", \"ACTION\") VALUES (?, ?, ?, ?)");
    for (int i = 0; i < row.size(); ++i)
        insert.Bind(i + 1, row[i]);
    insert.Execute();

    // Reached only when the insert succeeded; the pane shows the text uncut.
    if (ShowGeneralStatus)
        ShowGeneralStatus(text);
}
