/*
 * Runs the old-layout upgrade over a work database kept in its own folder. LoadOldTables empties
 * that folder, reconnects and copies in, unchanged, each listed table found in the source.
 * UpgradeOldTables then reads each table's columns and calls the matching upgrade. Rebuild
 * creates, fills and swaps one table inside a single transaction. Fail gathers every problem into
 * failures_, at most once per table name, and the optional callbacks report status, keep the
 * window alive and count loaded tables. Every step reaches the database through Connection(),
 * which opens it lazily.
 */
#include "migration/OldLayoutUpgrade.h"

#include "migration/DbfImport.h"
#include "migration/NewTableRows.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Table.h"
#include "platform/dbf/DbfTable.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "texts/LangStrings.h"
#include "texts/WizardStrings.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace {

// With 4096, Busy calls OnBusy at rows 0, 4096, 8192 and so on, not on every row.
constexpr int kRowsBetweenCalls = 4096;

QString Reason(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// A folder as the file system names it, for comparing folders.
QString CanonicalFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist yet, so a work folder not yet
    // created still compares by its cleaned absolute path.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// A failed creation, after its message was shown.
class ECreateFailed : public std::runtime_error {
public:
    explicit ECreateFailed(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

} // namespace

QString TOldLayoutUpgrade::WorkFolder()
{
    return QDir(vcl::ConfigFolder()).filePath("temp");
}

const QStringList& TOldLayoutUpgrade::TableNames()
{
    static const QStringList names = { "TZONE", "HOLIDAYS", "LOCATIONS", "GROUPS", "CARDUS2", "READERS",
        "RdrCfg", "QVTRANS", "grp_rdr", "usrGroups", "usrGrpRdr" };
    return names;
}

TOldLayoutUpgrade::TOldLayoutUpgrade(const QString& workFolder)
    : folder_(workFolder)
{
}

TOldLayoutUpgrade::~TOldLayoutUpgrade() = default;

ads::TAdsConnection& TOldLayoutUpgrade::Connection()
{
    // connection_ is set only after Connect succeeds, so a failed connect leaves it empty and the
    // next call tries again. mkpath makes the connect path exist first.
    if (!connection_) {
        QDir().mkpath(folder_);
        auto connection = std::make_unique<ads::TAdsConnection>();
        connection->SetConnectPath(folder_);
        connection->Connect();
        connection_ = std::move(connection);
    }
    return *connection_;
}

void TOldLayoutUpgrade::Fail(const QString& name, const QString& reason)
{
    // A table that could not be loaded is listed once, not again as missing.
    for (const TMigrationFailure& failure : failures_)
        if (failure.name.compare(name, Qt::CaseInsensitive) == 0)
            return;
    failures_ << TMigrationFailure { name, reason };
}

bool TOldLayoutUpgrade::LoadOldTables(const QString& sourceFolder, const QStringList& extraTables)
{
    failures_.clear();
    defaultPasswordsGiven_ = false;
    const QString source = CanonicalFolder(sourceFolder);
    const QString work = CanonicalFolder(folder_);
    // Appending '/' keeps a sibling apart: with work /x/temp, /x/temp/old is refused but /x/temp2
    // is loaded.
    if (source == work || source.startsWith(work + '/')) {
        failures_ << TMigrationFailure { sourceFolder, "lies in the work folder " + folder_ };
        return false;
    }
    // The connection is dropped before the folder is deleted; Connection() then makes the folder
    // again and opens the empty database.
    connection_.reset();
    QDir(folder_).removeRecursively();
    ads::TAdsConnection& connection = Connection();
    for (const QString& name : TableNames() + extraTables) {
        const QString path = dbf::TDbfTable::FindFile(sourceFolder, name + ".dbf");
        if (!path.isEmpty()) { // else the pass lists it
            try {
                dbf::TDbfTable table(path);
                // Rows keep their physical record numbers, and OnBusy is passed on for long
                // imports.
                ImportDbfTable(table, connection, name + ".DBF", OnBusy, TImportRecordNumbers::KeepPhysical);
            } catch (const std::exception& error) {
                Fail(name + ".dbf", Reason(error));
            }
        }
        // Called for every name, found or not, so a caller can count progress against TableNames()
        // plus extraTables.
        if (OnTableLoaded)
            OnTableLoaded();
    }
    return true;
}

void TOldLayoutUpgrade::ShowStatus(int textId)
{
    if (OnStatus)
        OnStatus(TrimTrailingControls(LoadWizardString(textId)).trimmed());
}

void TOldLayoutUpgrade::Busy(qint64 rows) const
{
    if (OnBusy && rows % kRowsBetweenCalls == 0)
        OnBusy();
}

QString TOldLayoutUpgrade::TablePath(const QString& table) const
{
    return QDir(folder_).filePath(table + ".DBF");
}

void TOldLayoutUpgrade::UpgradeOldTables()
{
    ads::TAdsConnection& connection = Connection();
    // The columns of a table of the work database; nothing when it is missing (and listed).
    auto examine = [&](const QString& name) -> std::optional<ads::TAdsTableStructure> {
        if (!ads::TableExists(connection, name + ".DBF")) {
            Fail(name + ".dbf", "missing in the source folder");
            return std::nullopt;
        }
        return ads::ReadStructure(connection, name + ".DBF");
    };

    if (const auto zones = examine("TZONE"); zones && !zones->Field("LOCATION")) {
        ShowStatus(4037);
        UpgradeTZone();
    }
    // No NUMBER column means the oldest layout, and NUMBER without LOCATION means the next one;
    // with both present nothing is done.
    if (const auto holidays = examine("HOLIDAYS")) {
        if (!holidays->Field("NUMBER")) {
            ShowStatus(4041);
            UpgradeHolidays(false);
        } else if (!holidays->Field("LOCATION")) {
            ShowStatus(4041);
            UpgradeHolidays(true);
        }
    }
    if (const auto locations = examine("LOCATIONS")) {
        // Only the upgrade from the layout without PASSWORD records whether default passwords were
        // given; the result of the CON_TYPE upgrade is not kept.
        if (!locations->Field("PASSWORD"))
            defaultPasswordsGiven_ = UpgradeLocations(false);
        else if (!locations->Field("CON_TYPE"))
            UpgradeLocations(true);
    }
    if (const auto cardHolders = examine("CARDUS2"); cardHolders && !cardHolders->Field("EMPLASCI")) {
        ShowStatus(4028);
        UpgradeCardUs();
    }
    if (const auto readers = examine("READERS")) {
        if (!readers->Field("RDR_NUM")) {
            ShowStatus(4031);
            UpgradeReaders(false);
        } else if (!readers->Field("RDR_IMG")) {
            ShowStatus(4031);
            UpgradeReaders(true);
        } else {
            // A READERS table already in the current layout is not rebuilt; it only has PC_LOGIN
            // set false on every row.
            ClearReaderLogins();
        }
    }
    if (const auto configs = examine("RdrCfg")) {
        // The layout generations, oldest first, by the first group the table lacks.
        const bool outputs = configs->Field("OUTPUT_SEL");
        const bool wiegand = outputs && configs->Field("WGN_SIZE");
        const bool facilityCodes = wiegand && configs->Field("FAC_NUM");
        const bool outputReset = facilityCodes && configs->Field("OUTRST_MOD");
        // Example: with OUTPUT_SEL and WGN_SIZE present but FAC_NUM absent, the flags are true,
        // true, false, false. A table with all four columns but no TRN_LOG is still upgraded, with
        // all four flags true.
        if (!outputReset || !configs->Field("TRN_LOG")) {
            ShowStatus(4033);
            UpgradeRdrCfg(outputs, wiegand, facilityCodes, outputReset);
        }
    }
    // These tables need no rebuild; examining them only lists those that are missing.
    for (const char* name : { "QVTRANS", "GROUPS", "GRP_RDR", "USRGROUPS", "USRGRPRDR" })
        examine(name);
}

void TOldLayoutUpgrade::ClearReaderLogins()
{
    ads::TAdsConnection& connection = Connection();
    // One transaction covers the whole pass over READERS; any error lists READERS.dbf and skips
    // the Commit.
    try {
        ads::TAdsTransaction transaction(connection);
        ads::TAdsTable readers(connection, "READERS.DBF");
        readers.Open();
        for (readers.First(); !readers.Eof(); readers.Next()) {
            readers.Edit();
            readers.FieldByName("PC_LOGIN").SetBool(false);
            readers.Post();
        }
        readers.Close();
        transaction.Commit();
    } catch (const std::exception& error) {
        Fail("READERS.dbf", Reason(error));
    }
}

void TOldLayoutUpgrade::CreateNewTable(const TRebuild& rebuild)
{
    ads::TAdsConnection& connection = Connection();
    const QString path = TablePath(rebuild.created);
    // refuse shows the message first and then throws ECreateFailed, which Rebuild's catch turns
    // into a failure entry, so the table is listed after the operator has seen why.
    auto refuse = [&](const QString& english, int textId) {
        const QString message
            = rebuild.englishCreateTexts ? english : LoadWizardString(textId).replace("%s", path);
        vcl::MessageDlg(message, vcl::MsgKind::Error, vcl::mbOK, MessageParent);
        throw ECreateFailed(message);
    };
    try {
        // A <table>1 left from an earlier run is dropped, so the creation cannot meet an existing
        // table.
        ads::DropTableIfExists(connection, rebuild.created + ".DBF");
    } catch (const std::exception&) {
        refuse("Cannot create " + path + " database.", 8);
    }
    try {
        ads::CreateTable(connection, rebuild.created + ".DBF", rebuild.layout);
    } catch (const std::exception&) {
        refuse("Cannot create " + path + "  'CreateExec Fail'", 9);
    }
}

bool TOldLayoutUpgrade::Rebuild(const TRebuild& rebuild)
{
    ads::TAdsConnection& connection = Connection();
    try {
        ads::TAdsTransaction transaction(connection);
        CreateNewTable(rebuild);
        {
            ads::TAdsTable old(connection, rebuild.table + ".DBF");
            old.Open();
            TNewTableRows rows(connection, rebuild.created + ".DBF", rebuild.layout);
            rebuild.fill(old, rows);
        }
        // The swap.
        ads::DropTableIfExists(connection, rebuild.kept + ".DBF");
        for (const auto& [name, kept] : rebuild.alsoSetAside)
            ads::DropTableIfExists(connection, kept + ".DBF");
        ads::RenameTable(connection, rebuild.table + ".DBF", rebuild.kept + ".DBF");
        ads::RenameTable(connection, rebuild.created + ".DBF", rebuild.table + ".DBF");
        for (const auto& [name, kept] : rebuild.alsoSetAside)
            if (ads::TableExists(connection, name + ".DBF"))
                ads::RenameTable(connection, name + ".DBF", kept + ".DBF");
        transaction.Commit();
        return true;
    } catch (const std::exception& error) {
        // Any error from creation, filling or swapping lands here and is listed under the
        // upper-case name.
        Fail(rebuild.table.toUpper() + ".dbf", Reason(error));
        return false;
    }
}

void TOldLayoutUpgrade::CopyColumns(ads::TAdsTable& old, TNewTableRows& rows,
    const QList<ads::TAdsFieldDef>& layout, const QStringList& names)
{
    for (const QString& name : names) {
        const auto field = std::find_if(
            layout.begin(), layout.end(), [&](const ads::TAdsFieldDef& f) { return f.name == name; });
        // A column named here but absent from the new layout, matched with case, raises
        // logic_error, so the fill stops.
        if (field == layout.end())
            throw std::logic_error("column " + name.toStdString() + " is not in the new layout");
        ads::TAdsField& value = old.FieldByName(name);
        switch (field->type) {
        case ads::TAdsFieldType::Numeric:
        case ads::TAdsFieldType::Integer:
            rows.Put(name, value.AsInteger());
            break;
        case ads::TAdsFieldType::Logical:
            rows.Put(name, value.AsBool());
            break;
        case ads::TAdsFieldType::Date: {
            const QDate date = value.AsDate();
            // An invalid date is put as a null QVariant rather than as an invalid QDate.
            rows.Put(name, date.isValid() ? QVariant(date) : QVariant());
            break;
        }
        case ads::TAdsFieldType::Memo:
        case ads::TAdsFieldType::Blob:
            rows.Put(name, value.AsBlob());
            break;
        case ads::TAdsFieldType::Char:
            rows.Put(name, value.AsString());
            break;
        }
    }
}

QStringList TOldLayoutUpgrade::LocationNames()
{
    QStringList names;
    ads::TAdsConnection& connection = Connection();
    // Without a LOCATIONS table the list is empty; otherwise it has one entry per row, in table
    // order, duplicates included.
    if (!ads::TableExists(connection, "LOCATIONS.DBF"))
        return names;
    ads::TAdsTable locations(connection, "LOCATIONS.DBF");
    locations.Open();
    for (locations.First(); !locations.Eof(); locations.Next())
        names << locations.FieldByName("LOCATION").AsString();
    return names;
}
