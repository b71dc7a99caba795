/*
 * Brings the shared database to the current layout when a workstation starts, and loads the
 * operator's rights into the session. Run fills in the database folder and connects, then renames
 * leftover temporary tables back. It upgrades the structure only while the dictionary's stored
 * schema version is below kSchemaVersion, then loads privileges, makes sure a badge template
 * exists, empties the new-readers list and checks the holidays table, in that order. The structure
 * upgrade and the first badge template each run in a transaction under the schema lock, and each
 * checks again once locked. Progress goes to status_, and problems the start continues past go to
 * warn_.
 */
#include "data/SchemaUpgrade.h"

#include "data/DataModule.h"
#include "data/DefaultRows.h"
#include "texts/LangStrings.h"
#include "data/WorkstationSession.h"
#include "data/TableRestructure.h"
#include "data/TalvexSchema.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Table.h"

namespace {

// Tables that older versions renamed while they examined them; an interrupted start left them so.
const std::pair<const char*, const char*> kTemporaryNames[] = {
    { "READERS1", "READERS" },
    { "CARDUS21", "CARDUS2" },
    { "LOCATIONS1", "LOCATIONS" },
    { "QVTRANS1", "QVTRANS" },
    { "USRGROUPS1", "USRGROUPS" },
};

// True when the table holds at least one row.
bool HasRows(ads::TAdsConnection& connection, const QString& table)
{
    ads::TAdsTable t(connection, table);
    t.Open();
    return !t.IsEmpty();
}

} // namespace

// Accepts a dictionary whose major*10+minor exceeds 61. Version 6.2 gives 62, which passes and
// resets retryCount to 0. Version 6.1 gives 61, which disconnects and returns false with
// retryCount left unchanged.
bool CheckDictionaryVersion(ads::TAdsConnection& connection, int& retryCount)
{
    connection.Connect();
    ads::TAdsDictionary& dictionary = connection.Dictionary();
    const int version = dictionary.VersionMajor() * 10 + dictionary.VersionMinor();
    if (version > 61) {
        retryCount = 0;
        return true;
    }
    connection.Disconnect();
    return false;
}

// Works on the data module's AdsDictionary1. status receives progress steps, and warn receives
// problems that do not stop the start.
TSchemaUpgrade::TSchemaUpgrade(TDM& dm, TWorkstationSession& state, std::function<void(const QString&)> status,
    std::function<void(const QString&)> warn)
    : dm_(dm)
    , state_(state)
    , connection_(dm.AdsDictionary1)
    , status_(std::move(status))
    , warn_(std::move(warn))
{
}

// A missing or non-numeric property gives 0 through toInt.
int TSchemaUpgrade::StoredSchemaVersion(ads::TAdsConnection& administrator)
{
    return administrator.Dictionary().Property(kSchemaVersionProperty).toInt();
}

void TSchemaUpgrade::Run()
{
    // The Talvex connection's path with a slash appended, so /srv/data becomes /srv/data/.
    state_.DatabaseFolder = dm_.TalvexConnection.ConnectPath() + '/';
    if (!connection_.IsConnected())
        connection_.Connect();
    // Runs before the version check, so that every later step finds these tables under their
    // proper names.
    RestoreLeftoverTables();
    // This first read is taken without the lock; UpgradeStructure reads the version again once it
    // holds the lock.
    if (StoredSchemaVersion(connection_) < kSchemaVersion)
        UpgradeStructure();
    // Comes after the upgrade, which creates OPGRPPRIV when the table is missing.
    LoadPrivileges();
    BadgeTemplates();
    EmptyNewReaders();
    CheckHolidays();
}

// A leftover temporary table replaces its proper table when that table is missing or has no rows:
// the proper one is dropped and the temporary renamed, both in one transaction. A data-layer error
// on one pair is reported through warn_, and the next pair is still handled.
void TSchemaUpgrade::RestoreLeftoverTables()
{
    for (const auto& [temporary, proper] : kTemporaryNames) {
        try {
            if (!ads::TableExists(connection_, temporary))
                continue;
            if (ads::TableExists(connection_, proper) && HasRows(connection_, proper)) {
                // Both hold rows: which one is right only the administrator can say.
                warn_(LoadLangString(4989) + temporary);
                continue;
            }
            ads::TAdsTransaction transaction(connection_);
            ads::DropTableIfExists(connection_, proper);
            ads::RenameTable(connection_, temporary, proper);
            transaction.Commit();
        } catch (const ads::EAdsDatabaseError& error) {
            warn_(LoadLangString(4989) + temporary + ": " + error.Message());
        }
    }
}

// A single transaction covers every step and the version property.
void TSchemaUpgrade::UpgradeStructure()
{
    ads::TAdsTransaction transaction(connection_);
    // Another workstation starting at the same moment builds the same tables and first rows: under
    // the schema lock one does, and the other finds the work done.
    ads::LockSchemaChanges(connection_);
    // A workstation that waited for the lock finds the version already raised, so it commits
    // without changing anything.
    if (StoredSchemaVersion(connection_) >= kSchemaVersion)
        return transaction.Commit();
    // Each step creates its table when missing, or else reads the table's present structure and
    // changes only what is missing or too narrow.
    OperatorGroups();
    Readers();
    CardHolders();
    Groups();
    CreateWhenMissing("GRP_RDR.DBF", 4035);
    CreateWhenMissing("TZONE.DBF", 4036);
    Locations();
    Cameras();
    ReaderConfigurations();
    Transactions();
    AccessGroups();
    CreateWhenMissing("USRGRPRDR.DBF", 4039);
    // Runs after the steps above, once they have created or changed the tables.
    FitNarrowColumns();
    // Written last, so if any step before it raises, the version stays unwritten.
    connection_.Dictionary().SetProperty(kSchemaVersionProperty, QString::number(kSchemaVersion));
    transaction.Commit();
}

// Checks every defined table that exists against its definition, and skips those that do not.
void TSchemaUpgrade::FitNarrowColumns()
{
    for (const ads::TAdsTableDef& table : TalvexTableDefinitions())
        if (ads::TableExists(connection_, table.name))
            restructure::FitColumnsToLayout(connection_, table);
}

// An existing table is left as it stands, whatever its columns.
void TSchemaUpgrade::CreateWhenMissing(const char* table, int textId)
{
    if (ads::TableExists(connection_, table))
        return;
    status_(LoadLangString(textId));
    ads::EnsureTable(connection_, table);
}

// In an existing table the only change concerns the "Card Issuer" row: an ADMIN_PRIV of 0 or 1
// becomes 2, a 2 is written again unchanged, and 3 or more is left alone. A missing table gets the
// default operator groups.
void TSchemaUpgrade::OperatorGroups()
{
    if (ads::TableExists(connection_, "OPGRPPRIV.DBF")) {
        ads::TAdsTable groups(connection_, "OPGRPPRIV.DBF");
        groups.Open();
        if (groups.Locate("OP_GRP", { "Card Issuer" }) && groups.FieldByName("ADMIN_PRIV").AsInteger() <= 2) {
            groups.Edit();
            groups.FieldByName("ADMIN_PRIV").SetInteger(2);
            groups.Post();
        }
        return;
    }
    status_(LoadLangString(4126));
    AppendDefaultOperatorGroups(connection_);
}

// Takes the first row, in table order, whose OP_GRP is in operatorGroups_, and copies its five
// rights into the session, then stops. When no row matches, the session names the first entry of
// operatorGroups_ as its group, and a warning names that group.
void TSchemaUpgrade::LoadPrivileges()
{
    ads::TAdsTable groups(connection_, "OPGRPPRIV.DBF");
    groups.Open();
    for (groups.First(); !groups.Eof(); groups.Next()) {
        const QString group = groups.FieldByName("OP_GRP").AsString();
        if (!operatorGroups_.contains(group))
            continue;
        state_.OperatorGroup = group;
        state_.TransPriv = int(groups.FieldByName("TRANS_PRIV").AsInteger());
        state_.UserPriv = int(groups.FieldByName("USER_PRIV").AsInteger());
        state_.ExpPriv = int(groups.FieldByName("EXP_PRIV").AsInteger());
        state_.AdminPriv = int(groups.FieldByName("ADMIN_PRIV").AsInteger());
        state_.MiscPriv = int(groups.FieldByName("MISC_PRIV").AsInteger());
        return;
    }
    // No row: the rights stay at none.
    state_.OperatorGroup = operatorGroups_.value(0);
    warn_(LoadLangString(4988) + state_.OperatorGroup);
}

void TSchemaUpgrade::Readers()
{
    if (!ads::TableExists(connection_, "READERS.DBF")) {
        status_(LoadLangString(4030));
        ads::EnsureTable(connection_, "READERS.DBF");
        return;
    }
    // The structure is read once, before any change, so every test below sees the table as it
    // stood at the start.
    const ads::TAdsTableStructure s = ads::ReadStructure(connection_, "READERS.DBF");
    const QString updating = "Updating reader database";
    // Older layouts keep the model and number in one or two bytes.
    auto small = [&s](const char* field) { return s.Field(field) && s.Field(field)->Size() <= 2; };
    const bool oldNumber = small("RDR_NUM");
    const bool oldType = small("RDR_TYPE");
    if (!s.Field("GROUP_ID")) {
        status_(updating);
        restructure::AddReaderGroupColumns(connection_);
    }
    if (!s.Field("PANEL_SN")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::ReaderPanelColumn);
    }
    if (oldNumber) {
        status_(updating);
        restructure::ChangeColumns(connection_, restructure::IntegerReaderNumber);
    }
    if (oldType) {
        status_(updating);
        restructure::ChangeColumns(connection_, restructure::IntegerReaderType);
    }
    if (!s.Field("PHYS_STATE")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::ReaderStateColumns);
    }
    if (!s.Field("INCLOUD")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::ReaderCloudColumn);
    }
}

// A missing table is created in the current layout. An existing one gets each missing column
// group, tested against the structure read before any change.
void TSchemaUpgrade::CardHolders()
{
    if (!ads::TableExists(connection_, "CARDUS2.DBF")) {
        status_(LoadLangString(4027));
        ads::EnsureTable(connection_, "CARDUS2.DBF");
        return;
    }
    const ads::TAdsTableStructure s = ads::ReadStructure(connection_, "CARDUS2.DBF");
    const QString updating = "Updating user database";
    if (!s.Field("PHOTFNAME")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::CardHolderPhotoFileColumn);
    }
    if (!s.Field("BADGE_TPL")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::CardHolderBadgeColumn);
    }
    if (!s.Field("INCLOUD")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::CardHolderCloudColumn);
    }
}

void TSchemaUpgrade::BadgeTemplates()
{
    // The status line appears only when the table is missing before it is opened.
    if (!ads::TableExists(connection_, "BadgeLayouts.adt"))
        status_(LoadLangString(4586));
    ads::TAdsTable badges(connection_, "BadgeLayouts.adt");
    badges.Open();
    // A table holding any row is left alone, and holders' choices stay as they are.
    if (!badges.IsEmpty())
        return;
    ads::TAdsTransaction transaction(connection_);
    // Another workstation starting at the same moment may have added it meanwhile.
    ads::LockSchemaChanges(connection_);
    // Rereads once the lock is held, so only one workstation appends the default template.
    badges.Refresh();
    if (!badges.IsEmpty())
        return;
    AppendDefaultBadgeTemplate(badges);
    badges.Close();
    // Card holders without a template, or with one that no longer exists, use the new one; a
    // holder's own choice of an existing template stays.
    ads::EnsureTable(connection_, "CARDUS2.DBF");
    // Example: holders whose BADGE_TPL is blank, or names a layout absent from BADGELAYOUTS, get
    // the name in string 4587. A holder whose template exists keeps it.
    connection_.Execute(
        "UPDATE \"CARDUS2\" SET \"BADGE_TPL\" = ? WHERE \"BADGE_TPL\" = '' OR \"BADGE_TPL\" NOT IN "
        "(SELECT \"LAYOUT_NAME\" FROM \"BADGELAYOUTS\")",
        { LoadLangString(4587) });
    transaction.Commit();
}

// Default groups go only into a table created here that still has no rows. An existing table
// without CONNECTED gets the connection-group columns, and then DOWNLOAD and DWLDANSWER are
// dropped.
void TSchemaUpgrade::Groups()
{
    if (!ads::TableExists(connection_, "GROUPS.DBF")) {
        status_(LoadLangString(4034));
        ads::EnsureTable(connection_, "GROUPS.DBF");
        if (!HasRows(connection_, "GROUPS.DBF"))
            AppendDefaultGroups(connection_);
        return;
    }
    if (ads::ReadStructure(connection_, "GROUPS.DBF").Field("CONNECTED"))
        return;
    status_("Updating reader group database");
    restructure::AddConnectionGroupColumns(connection_);
    for (const char* old : { "DOWNLOAD.DBF", "DWLDANSWER.DBF" })
        ads::DropTableIfExists(connection_, old);
}

void TSchemaUpgrade::Locations()
{
    if (!ads::TableExists(connection_, "LOCATIONS.DBF")) {
        status_(LoadLangString(4025));
        ads::EnsureTable(connection_, "LOCATIONS.DBF");
        // The default location and its time zones are added only when the new table has no rows.
        if (!HasRows(connection_, "LOCATIONS.DBF")) {
            AppendDefaultLocation(connection_);
            CreateDefaultTimeZones(connection_, LoadLangString(981));
        }
        return;
    }
    const ads::TAdsTableStructure s = ads::ReadStructure(connection_, "LOCATIONS.DBF");
    const QString updating = "Updating locations database";
    // TIMESTAMP1 and DL_MODE are tested in a chain. With both missing, the send and daylight
    // columns are added together; with TIMESTAMP1 present but DL_MODE missing, only the daylight
    // columns are added.
    if (!s.Field("TIMESTAMP1")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::LocationSendAndDaylightColumns);
    } else if (!s.Field("DL_MODE")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::LocationDaylightColumns);
    }
    if (!s.Field("DEF_LD_GRP")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::LocationLockdownColumns);
    }
    // With SIGNATURE1 and INCLOUD both missing, one change adds both. With only one of them
    // missing, that one alone is added.
    if (!s.Field("SIGNATURE1") && !s.Field("INCLOUD")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::LocationSignatureAndCloudColumns);
    } else if (!s.Field("SIGNATURE1")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::LocationSignatureColumn);
    } else if (!s.Field("INCLOUD")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::LocationCloudColumn);
    }
    if (!s.Field("CONNECT_HB")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::LocationLeaseColumns);
    }
}

void TSchemaUpgrade::Cameras()
{
    if (!ads::TableExists(connection_, "VideoCom.DBF")) {
        status_("Creating video database");
        ads::EnsureTable(connection_, "VideoCom.DBF");
        return;
    }
    const ads::TAdsTableStructure s = ads::ReadStructure(connection_, "VideoCom.DBF");
    const QString updating = "Updating video database";
    if (!s.Field("URL")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::CameraUrlColumn);
    }
    // A table without SRVR_USER gets the whole login column group. Otherwise an existing SRVR_PASS
    // narrower than CameraPasswordWidth is widened.
    if (!s.Field("SRVR_USER")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::CameraServerLoginColumns);
    } else if (s.Field("SRVR_PASS")->width < CameraPasswordWidth) {
        status_(updating);
        restructure::ChangeColumns(connection_, restructure::WideCameraPassword);
    }
    if (!s.Field("CAM_TYP")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::CameraTypeColumn);
    }
}

void TSchemaUpgrade::ReaderConfigurations()
{
    if (!ads::TableExists(connection_, "RDRCFG.DBF")) {
        status_(LoadLangString(4032));
        ads::EnsureTable(connection_, "RDRCFG.DBF");
        return;
    }
    const ads::TAdsTableStructure s = ads::ReadStructure(connection_, "RDRCFG.DBF");
    const QString updating = "Updating reader config database";
    if (!s.Field("OUTPT2_SEL")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::ReaderConfigSecondOutputColumns);
    }
    if (!s.Field("BATT_MON")) {
        status_(updating);
        restructure::AddColumns(connection_, restructure::ReaderConfigBatteryColumns);
    }
    // A stored type of two bytes or fewer becomes an integer, as in READERS.
    if (s.Field("RDR_TYPE") && s.Field("RDR_TYPE")->Size() <= 2) {
        status_(updating);
        restructure::ChangeColumns(connection_, restructure::IntegerReaderConfigType);
    }
    // TZ2_DATES is the one field tested. Any width below 11, the layout's ZoneDatesWidth, has
    // WidenReaderConfigZoneDates widen the table's zone dates.
    if (s.Field("TZ2_DATES") && s.Field("TZ2_DATES")->Size() < 11) {
        status_(updating);
        restructure::WidenReaderConfigZoneDates(connection_);
    }
}

void TSchemaUpgrade::Transactions()
{
    if (!ads::TableExists(connection_, "QVTRANS.DBF")) {
        status_(LoadLangString(4029));
        ads::EnsureTable(connection_, "QVTRANS.DBF");
        return;
    }
    const ads::TAdsTableStructure s = ads::ReadStructure(connection_, "QVTRANS.DBF");
    if (!s.Field("SECOND")) {
        status_("Updating transaction database");
        restructure::AddColumns(connection_, restructure::TransactionSecondColumn);
    }
    // Added without a status line of its own.
    if (!s.Field("INCLOUD"))
        restructure::AddColumns(connection_, restructure::TransactionCloudColumn);
}

void TSchemaUpgrade::AccessGroups()
{
    if (!ads::TableExists(connection_, "USRGROUPS.DBF")) {
        status_(LoadLangString(4038));
        ads::EnsureTable(connection_, "USRGROUPS.DBF");
        // Default access groups go only into a table created here that has no rows.
        if (!HasRows(connection_, "USRGROUPS.DBF"))
            AppendDefaultAccessGroups(connection_);
        return;
    }
    if (!ads::ReadStructure(connection_, "USRGROUPS.DBF").Field("INCLOUD")) {
        status_("Updating access group database");
        restructure::AddColumns(connection_, restructure::AccessGroupCloudColumn);
    }
}

void TSchemaUpgrade::EmptyNewReaders()
{
    // The discovery list starts empty at every start.
    try {
        // Created when missing, so that emptying always has a table to work on. A data-layer error
        // from either call is reported through warn_, and the start goes on.
        ads::EnsureTable(connection_, "NEWRDRS.DBF");
        ads::EmptyTable(connection_, "NEWRDRS.DBF");
    } catch (const ads::EAdsDatabaseError& error) {
        warn_(error.Message());
    }
}

void TSchemaUpgrade::CheckHolidays()
{
    // A table that cannot be opened is reported and kept: another workstation may only be holding it.
    try {
        // Opening and closing at once is the whole check, and no row is read.
        ads::TAdsTable holidays(connection_, "Holidays.DBF");
        holidays.Open();
        holidays.Close();
    } catch (const ads::EAdsDatabaseError& error) {
        warn_(LoadLangString(4990) + error.Message());
    }
}
