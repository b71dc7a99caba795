#pragma once
// TDM, the program's single data module: its database connections, one table component per table
// that several forms share, the query that runs administrative statements, the calculated fields of
// the shared tables, the card-holder change triggers, and the two services every part calls:
// ExecSql and LogActivity. Created once at start-up into the global DM; nothing is connected when
// it is created.
#include "data/ActivityLogService.h"
#include "data/QuillowFeed.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Query.h"
#include "platform/ads/Table.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

namespace ads {
class TAdsProcedureLibraryHost;
}

class CardChangeServices;
struct TWorkstationSession;

class TDM : public ActivityLogService {
public:
    TDM();
    ~TDM() override;
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Connections. The administrator connections need no password on the embedded database.
    ads::TAdsConnection AdsDictionary1; // dictionary administration: operators are users, groups
    ads::TAdsConnection TalvexConnection; // the operator's own; every table component's
    ads::TAdsConnection AdsConnectProc; // administrative statements and the server procedures
    ads::TAdsConnection adsFreeCon; // the bare folder, for restructuring while TalvexConnection is closed
    ads::TAdsQuery QTable; // on AdsConnectProc, for ExecSql

    // The MySQL transaction feed; the transaction store opens and writes it.
    TQuillowConnection MyTransQuillowCon;
    TQuillowTable MyQuillowTransTbl;

    // Table components on TalvexConnection.
    ads::TAdsTable ApllUsers; // CARDUS2.DBF
    ads::TAdsTable AdsTrnRdrCfg; // RDRCFG.DBF
    ads::TAdsTable ApllTrans; // QVTRANS.DBF: RDR_LOC_STR, USERNAME, TIME, USR_AGRP
    ads::TAdsTable AdsTblTransArc; // the chosen transaction archive: as ApllTrans
    ads::TAdsTable AdsTrnReaders; // READERS.DBF
    ads::TAdsTable apllDownload; // DOWNLOAD.DBF
    ads::TAdsTable apllAnswer; // DWLDANSWER.DBF
    ads::TAdsTable AplCrdUsr; // CARDUS2.DBF: LAST_IO and the change triggers
    ads::TAdsTable ApllLocations; // LOCATIONS.DBF
    ads::TAdsTable ApllReaders; // READERS.DBF: LOGIN_YN, TYPE_STR, RDR_VER
    ads::TAdsTable ApllGrpRdr; // GRP_RDR.DBF
    ads::TAdsTable ApllGroups; // GROUPS.DBF
    ads::TAdsTable apllUsrGroups; // USRGROUPS.DBF
    ads::TAdsTable apllUsrGrpRdr; // USRGRPRDR.DBF
    ads::TAdsTable apllRdrCfg; // RDRCFG.DBF
    ads::TAdsTable apllNewRdrs; // NEWRDRS.DBF
    ads::TAdsTable apllGrpRdrs; // GRP_RDR.DBF
    ads::TAdsTable AdsBadge; // BadgeLayouts.adt, physical order
    ads::TAdsTable AdsTransView; // QVTRANS.DBF, the live view: RDR_LOC_STR, USERNAME, TIME
    ads::TAdsTable adsTblActivity; // ACTV_LOG

    // The card-holder engine the change triggers report to; set by start-up.
    CardChangeServices* CardChanges = nullptr;
    // Shows a text in the main window's general status pane; set by the main window.
    std::function<void(const QString&)> ShowGeneralStatus;
    // The main window's run-time state (the feed's connected flag); set by the main window.
    TWorkstationSession* Session = nullptr;

    // Stores the program's table definitions in the database's dictionary (a new database gets
    // them; an older one gets the current ones) and gives a new dictionary its version. Connects
    // AdsDictionary1 when it is not connected.
    void DeliverDictionary();

    // The database's stored procedures: a host made from the dictionary's registrations and installed
    // on TalvexConnection and AdsConnectProc; connections of workers take it from here. folders: where
    // procedure libraries are looked for first (the program's folder when none is given).
    std::shared_ptr<ads::TAdsProcedureLibraryHost> Procedures;
    void InstallProcedureHost(const QStringList& folders = {});
    // Whether the dictionary registers the procedure and its library loads.
    bool HasServerProcedure(const QString& name);

    // Runs one statement of the program's SQL dialect with bound values on AdsConnectProc (connected
    // when needed) and returns true with the rows it changed. When the statement fails, writes
    // purpose and the database's error to the activity log, sets rowsAffected to 0 and returns false.
    bool ExecSql(const QString& purpose, const QString& sql, const QVariantList& params, int& rowsAffected);

    // Appends the operator, today's date, the time and text (cut to the field's 120 characters) to
    // ACTV_LOG and shows text whole in the general status pane. Database failures pass to the caller.
    void LogActivity(const QString& text) override;

    // The feed connection's events: keep TWorkstationSession::QuillowFeedConnected current.
    void MyTransQuillowConAfterConnect();
    void MyTransQuillowConAfterDisconnect();

    // Calculated fields.
    void ApllTransCalcFields(ads::TAdsDataSet& table);
    void AdsTblTransArcCalcFields(ads::TAdsDataSet& table);
    void AdsTransViewCalcFields(ads::TAdsDataSet& table);
    void ApllReadersCalcFields(ads::TAdsDataSet& table);
    void AplCrdUsrCalcFields(ads::TAdsDataSet& table);

    // The card-holder change triggers of AplCrdUsr.
    void AplCrdUsrBeforeInsert(ads::TAdsDataSet& table);
    void AplCrdUsrAfterInsert(ads::TAdsDataSet& table);
    void AplCrdUsrBeforeEdit(ads::TAdsDataSet& table);
    void AplCrdUsrAfterPost(ads::TAdsDataSet& table);
    void AplCrdUsrBeforeDelete(ads::TAdsDataSet& table);
    void AplCrdUsrAfterDelete(ads::TAdsDataSet& table);

    // Every table component, for the code that opens, closes or detaches them all.
    QList<ads::TAdsTable*> Tables();

private:
    void SetUpTables();
    void TransactionCalcFields(ads::TAdsDataSet& table, bool liveView);

    // What the next post of AplCrdUsr ends. Kept beside EditOldCardNumber, since card 0 is a card
    // like any other and cannot mark "no edit pending".
    enum class PendingCardPost { None, Insert, Edit };
    PendingCardPost pendingCardPost_ = PendingCardPost::None;
};

extern TDM* DM;

// The dictionary version a new database gets; the connection check accepts 6.2 and later.
inline constexpr int kDictionaryVersionMajor = 6;
inline constexpr int kDictionaryVersionMinor = 2;

// The default transaction archive opened by AdsTblTransArc.
inline constexpr const char* kDefaultTransactionArchive = "QVTransArc";
