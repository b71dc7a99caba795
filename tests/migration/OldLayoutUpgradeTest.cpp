// The old-layout upgrade pass over a work database loaded from DBF fixtures: one fixture per layout
// generation, the expected rows derived here from the fixture's own rows.
#include "migration/OldLayoutUpgrade.h"
#include "migration/OldInstallation.h"
#include "migration/OldLayouts.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Table.h"
#include "platform/ads/TableNames.h"
#include "platform/dbf/DbfCipher.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "support/TempFolder.h"
#include "texts/LangStrings.h"
#include "texts/WizardStrings.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using Row = QVariantMap;

// The columns and rows last written for one old table, kept in `fixture` under its upper-case
// name. Tests build their expected rows from these rows, and ExpectKeptAsItWas compares the Old
// copy against them. Rows are maps keyed by column name, so a column missing from a row simply
// reads blank.
struct FixtureTable {
    QList<DbfColumn> columns;
    QList<Row> rows;
};

// Maps a layout to DBF columns through OldColumn, leaving out the named ones. Tests build an older
// layout generation by dropping the columns the upgrade should add. A name in `without` that the
// layout lacks changes nothing.
QList<DbfColumn> Columns(const QList<ads::TAdsFieldDef>& layout, const QStringList& without = {})
{
    QList<DbfColumn> columns;
    for (const ads::TAdsFieldDef& field : layout)
        if (!without.contains(field.name))
            columns << OldColumn(field);
    return columns;
}

// Column names in their order, so comparing two lists checks both the column set and the order of
// a rebuilt table.
QStringList Names(const QList<DbfColumn>& columns)
{
    QStringList names;
    for (const DbfColumn& c : columns)
        names << c.name;
    return names;
}

// Rows of values that fit the columns (accents, blanks, memos with 0x00 and 0x1A).
QList<Row> Samples(const QList<DbfColumn>& columns, int count)
{
    // Each value comes from OldValue with the row and column index, so the same columns and count
    // always give the same rows. Row 1 carries the blank values OldValue makes.
    QList<Row> rows;
    for (int r = 0; r < count; ++r) {
        Row row;
        for (int i = 0; i < columns.size(); ++i)
            row[columns[i].name] = OldValue(columns[i], r, i);
        rows << row;
    }
    return rows;
}

// A value as the test compares it, in the kind of its column.
QVariant Normal(char type, const QVariant& value)
{
    // Brings a value read back from the database and a fixture value to one kind before Canonical
    // prints them. For example, a number read back as a double and written as an int both become
    // the same 64-bit integer. An invalid date stays invalid and prints as empty text.
    switch (type) {
    case 'N':
        return value.toLongLong();
    case 'L':
        return value.toBool();
    case 'C':
        return value.toString();
    case 'D':
        return value.toDate();
    default:
        return value.toByteArray();
    }
}

// One line per row, with "NAME=value" cells joined by spaces in the table's own column order. A
// value missing from the row map is an invalid QVariant, so a missing number prints as 0 and
// missing text or a missing date prints empty. Comparing lists of lines makes a mismatch show the
// differing rows.
QStringList Text(const QList<DbfColumn>& columns, const QList<Row>& rows)
{
    QStringList lines;
    for (const Row& row : rows) {
        QStringList cells;
        for (const DbfColumn& c : columns)
            cells << c.name + '=' + Canonical(c.type, Normal(c.type, row.value(c.name)));
        lines << cells.join(' ');
    }
    return lines;
}

class OldLayoutUpgradeTest : public ::testing::Test {
protected:
    // Removes the registry value that the locations test writes, so no later test starts with a
    // default location password set.
    void TearDown() override { vcl::Registry::DeleteValue("Config", "DefaultLocationPassword"); }

    // Writes one old table (as TableNames spells it), a deleted row before row deletedBefore.
    void Write(
        const QString& name, const QList<DbfColumn>& columns, const QList<Row>& rows, int deletedBefore = -1)
    {
        // Cells follow the column order, each taken from the row map by name, so a column the row
        // lacks is written blank.
        DbfWriter writer(columns);
        for (int r = 0; r < rows.size(); ++r) {
            QVariantList cells;
            for (const DbfColumn& c : columns)
                cells << rows[r].value(c.name);
            // The deleted row is a copy of row deletedBefore, written just ahead of it. With
            // deletedBefore 1 the file holds row 0, the deleted copy, then rows 1 to 3 as physical
            // rows 3 to 5.
            if (r == deletedBefore)
                writer.Row(cells, true);
            writer.Row(cells);
        }
        // The file is named with the pass's own spelling from TableNames, matched without regard
        // to case. This way Write("RdrCfg") and Write("RDRCFG") produce the same file.
        const QString base
            = *std::find_if(TOldLayoutUpgrade::TableNames().begin(), TOldLayoutUpgrade::TableNames().end(),
                [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
        // Removes the memo file of an earlier Write of the same table, so none is left beside the
        // new .dbf.
        QFile::remove(source.file(base + ".fpt"));
        writer.Save(source.path(), base, ".dbf", ".fpt");
        // A later Write of the same table replaces the entry. Tests that first call
        // WriteCommonLayout and then rewrite one table therefore compare against the rewritten
        // rows.
        fixture[name.toUpper()] = { columns, rows };
    }

    // Every table in the common old layout; the readers logged in.
    void WriteCommonLayout()
    {
        // The six tables that have an old layout get three sample rows each. The five below get a
        // two-column table with one row.
        const QList<QPair<QString, QList<ads::TAdsFieldDef>>> layouts
            = { { "TZONE", OldTZoneLayout() }, { "HOLIDAYS", OldHolidaysLayout() },
                  { "LOCATIONS", OldLocationsLayout() }, { "CARDUS2", OldCardUsLayout() },
                  { "READERS", OldReadersLayout() }, { "RDRCFG", OldRdrCfgLayout() } };
        for (const auto& [name, layout] : layouts) {
            const QList<DbfColumn> columns = Columns(layout);
            QList<Row> rows = Samples(columns, 3);
            // Every reader starts logged in, so the first test can see that the upgrade sets
            // PC_LOGIN to false.
            if (name == "READERS")
                for (Row& row : rows)
                    row["PC_LOGIN"] = true;
            Write(name, columns, rows);
        }
        for (const char* name : { "GROUPS", "QVTRANS", "GRP_RDR", "USRGROUPS", "USRGRPRDR" })
            Write(name, { { "NAME", 'C', 10 }, { "NUM", 'N', 4 } }, { { { "NAME", "x" }, { "NUM", 7 } } });
    }

    // Writes one location row per name, with sample values in the other columns. An empty list
    // writes a LOCATIONS table with no live rows.
    void WriteLocations(const QStringList& names)
    {
        const QList<DbfColumn> columns = Columns(OldLocationsLayout());
        QList<Row> rows = Samples(columns, int(names.size()));
        for (int i = 0; i < names.size(); ++i)
            rows[i]["LOCATION"] = names[i];
        Write("LOCATIONS", columns, rows);
    }

    // Collects the status texts the pass reports. An ASSERT in this helper returns only from Run,
    // so when the load fails the upgrade is skipped but the test goes on and fails on its own
    // checks.
    void Run()
    {
        pass.OnStatus = [this](const QString& text) { statuses << text; };
        ASSERT_TRUE(pass.LoadOldTables(source.path()));
        pass.UpgradeOldTables();
    }

    // Reads the structure through the pass's own connection, so the checks see the table as the
    // upgrade left it. Columns are mapped through OldColumn, the same way the fixture columns were
    // built.
    QList<DbfColumn> TableColumns(const QString& table)
    {
        QList<DbfColumn> columns;
        for (const ads::TAdsFieldDef& field : ads::ReadStructure(pass.Connection(), table + ".DBF").fields)
            columns << OldColumn(field);
        return columns;
    }

    QList<Row> ReadRows(const QString& table)
    {
        // Reads each row by the table's current column names. A fixture column the table no longer
        // has is therefore never read.
        const QList<DbfColumn> columns = TableColumns(table);
        QList<Row> rows;
        ads::TAdsTable t(pass.Connection(), table + ".DBF");
        t.Open();
        for (t.First(); !t.Eof(); t.Next()) {
            Row row;
            for (const DbfColumn& c : columns)
                row[c.name] = t.FieldByName(c.name).Value();
            rows << row;
        }
        return rows;
    }

    // The table holds these rows in its own columns (a value missing in a row is blank).
    void ExpectRows(const QString& table, const QList<Row>& expected)
    {
        // Expected rows are printed in the table's columns. A value for a column the table lacks
        // is ignored, and a column the expected row lacks must read back blank.
        SCOPED_TRACE(table.toStdString());
        const QList<DbfColumn> columns = TableColumns(table);
        EXPECT_EQ(Text(columns, ReadRows(table)), Text(columns, expected));
    }

    // The table kept under its Old name holds the fixture's rows as they were.
    void ExpectKeptAsItWas(const QString& table, const QString& kept)
    {
        // Stops this helper before reading the kept table when it does not exist.
        ASSERT_TRUE(ads::TableExists(pass.Connection(), kept + ".DBF")) << kept.toStdString();
        EXPECT_EQ(Names(TableColumns(kept)), Names(fixture[table].columns));
        ExpectRows(kept, fixture[table].rows);
    }

    QStringList FailedNames() const
    {
        QStringList names;
        // The name of each recorded failure, in the order the pass recorded them.
        for (const TMigrationFailure& failure : pass.Failures())
            names << failure.name;
        return names;
    }

    // A wizard string with trailing control characters and surrounding spaces removed, the form
    // compared with the texts the pass reports through OnStatus.
    static QString Status(int id) { return TrimTrailingControls(LoadWizardString(id)).trimmed(); }

    // The folder where the fixture tables are written and from which the pass loads.
    TempFolder source;
    // `home` is declared before `pass`, so home.file("temp") is valid when `pass` is initialised
    // with it as the work folder.
    TempFolder home;
    TOldLayoutUpgrade pass { home.file("temp") };
    // Every text reported through OnStatus since the last clear. Looped tests clear it, because
    // `pass` and this list outlive each iteration.
    QStringList statuses;
    QMap<QString, FixtureTable> fixture;
    // Records the message boxes shown instead of displaying them; tests check Shown() and Texts().
    vcl::MessageBoxRecorder boxes;
};

// A folder already in the common layout must come through with no status text, no failure and no
// message box. Its only change is that every reader is logged out. A second UpgradeOldTables over
// the same work database must give the same result.
TEST_F(OldLayoutUpgradeTest, CommonLayoutFolderRebuildsNothingButLogsTheReadersOut)
{
    WriteCommonLayout();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 0)
            Run();
        else
            pass.UpgradeOldTables(); // a second pass over the same work database
        EXPECT_TRUE(statuses.isEmpty()) << statuses.join('\n').toStdString();
        EXPECT_TRUE(pass.Failures().isEmpty()) << FailedNames().join(' ').toStdString();
        EXPECT_TRUE(boxes.Shown().empty());
        for (const QString& name : TOldLayoutUpgrade::TableNames()) {
            // "1" and "Old" are the suffixes the tests below see for a table being built and for a
            // kept original. Neither may exist when nothing needed rebuilding.
            EXPECT_FALSE(ads::TableExists(pass.Connection(), name + "1.DBF")) << name.toStdString();
            EXPECT_FALSE(ads::TableExists(pass.Connection(), name + "Old.DBF")) << name.toStdString();
            QList<Row> rows = fixture[name.toUpper()].rows;
            if (name == "READERS")
                for (Row& row : rows)
                    row["PC_LOGIN"] = false;
            EXPECT_EQ(Names(TableColumns(name)), Names(fixture[name.toUpper()].columns));
            ExpectRows(name, rows);
        }
    }
}

TEST_F(OldLayoutUpgradeTest, WorkFolderIsEmptiedFirstAndKeptAfter)
{
    WriteCommonLayout();
    // Built without a folder, the pass works in "temp" under the configuration folder, which the
    // first check confirms.
    TOldLayoutUpgrade defaultPass;
    EXPECT_EQ(defaultPass.Folder(), QDir(vcl::ConfigFolder()).filePath("temp"));
    QDir().mkpath(defaultPass.Folder());
    QFile stale(QDir(defaultPass.Folder()).filePath("stale.dbf"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    ASSERT_TRUE(defaultPass.LoadOldTables(source.path()));
    // The stale file is gone after load and upgrade, while the work database file stays for later
    // use.
    defaultPass.UpgradeOldTables();
    EXPECT_FALSE(stale.exists());
    EXPECT_TRUE(QFile::exists(QDir(defaultPass.Folder()).filePath(ads::kDatabaseFileName)));

    // A source inside the work folder is refused before anything is emptied.
    const QString inside = QDir(defaultPass.Folder()).filePath("old");
    QDir().mkpath(inside);
    ASSERT_TRUE(QFile::copy(source.file("CARDUS2.dbf"), QDir(inside).filePath("CARDUS2.dbf")));
    // Loading from a folder inside the work folder fails and counts one failure. The copied table
    // is still there afterwards, so the work folder was not emptied.
    EXPECT_FALSE(defaultPass.LoadOldTables(inside));
    EXPECT_EQ(defaultPass.FailCount(), 1);
    EXPECT_TRUE(QFile::exists(QDir(inside).filePath("CARDUS2.dbf")));
}

TEST_F(OldLayoutUpgradeTest, EachMissingOrUnreadableTableIsListedOnce)
{
    WriteCommonLayout();
    QFile::remove(source.file("QVTRANS.dbf"));
    QFile::remove(source.file("usrGrpRdr.dbf"));
    QFile groups(source.file("GROUPS.dbf"));
    ASSERT_TRUE(groups.open(QIODevice::ReadWrite));
    // Cutting five bytes off the end makes GROUPS unreadable. The failure reason is expected to
    // mention a short file.
    groups.resize(groups.size() - 5);
    groups.close();

    Run();
    // The two missing tables and the unreadable one are each listed once, by upper-case name with
    // ".dbf", and no status text is reported for them.
    EXPECT_EQ(FailedNames(), (QStringList { "GROUPS.dbf", "QVTRANS.dbf", "USRGRPRDR.dbf" }));
    EXPECT_TRUE(pass.Failures()[0].reason.contains("short file")) << pass.Failures()[0].reason.toStdString();
    EXPECT_TRUE(statuses.isEmpty());
    // The tables that did load are still upgraded.
    ExpectRows("CARDUS2", fixture["CARDUS2"].rows);
}

TEST_F(OldLayoutUpgradeTest, GlobalTimeZonesGoToEveryLocationZoneByZone)
{
    struct Case {
        int oldRows;
    };
    // One old table longer than 17 rows and one shorter than 17.
    for (const Case& c : { Case { 18 }, Case { 2 } }) {
        SCOPED_TRACE(c.oldRows);
        WriteCommonLayout();
        WriteLocations({ "North", "Süd", "West" });
        const QList<DbfColumn> columns
            = Columns(OldTZoneLayout(), { "ST_OFFSET", "ED_OFFSET", "LOCATION", "ZONE_NUM" });
        Write("TZONE", columns, Samples(columns, c.oldRows));
        statuses.clear();
        Run();

        QList<Row> expected;
        for (const QString& location : QStringList { "North", "Süd", "West" })
            for (int zone = 0; zone <= 16; ++zone) {
                // Only the first 17 old rows count; past the end of a shorter table the zones are blank.
                Row row = zone < c.oldRows ? fixture["TZONE"].rows[zone] : Row();
                row["ST_OFFSET"] = 0;
                row["ED_OFFSET"] = 0;
                row["LOCATION"] = location;
                row["ZONE_NUM"] = zone;
                expected << row;
            }
        EXPECT_EQ(Names(TableColumns("TZONE")), Names(Columns(OldTZoneLayout())));
        ExpectRows("TZONE", expected);
        ExpectKeptAsItWas("TZONE", "TZONEOld");
        EXPECT_EQ(statuses, QStringList { Status(4037) });
        EXPECT_TRUE(pass.Failures().isEmpty()) << FailedNames().join(' ').toStdString();
    }
}

TEST_F(OldLayoutUpgradeTest, GlobalHolidaysGoToEveryLocationNumberedByNumberOrPhysicalRow)
{
    for (const bool hasNumber : { true, false }) {
        SCOPED_TRACE(hasNumber);
        WriteCommonLayout();
        WriteLocations({ "North", "West" });
        const QList<DbfColumn> columns = Columns(OldHolidaysLayout(),
            hasNumber ? QStringList { "LOCATION" } : QStringList { "LOCATION", "NUMBER" });
        QList<Row> rows = Samples(columns, 4);
        const QList<int> numbers = { 7, 3, 9, 1 };
        for (int r = 0; r < rows.size(); ++r)
            if (hasNumber)
                rows[r]["NUMBER"] = numbers[r];
        // The deleted copy sits before row 1, so the live rows are physical rows 1, 3, 4 and 5.
        Write("HOLIDAYS", columns, rows, 1); // a deleted row as physical row 2
        statuses.clear();
        Run();

        // When the old table has no NUMBER, each holiday is numbered by its physical row. The
        // deleted row still counts, so the numbers are 1, 3, 4, 5 rather than 1 to 4.
        const QList<int> physical = { 1, 3, 4, 5 };
        QList<Row> expected;
        for (const QString& location : QStringList { "North", "West" })
            for (int r = 0; r < rows.size(); ++r) {
                Row row = rows[r];
                row["NUMBER"] = hasNumber ? numbers[r] : physical[r];
                row["LOCATION"] = location;
                expected << row;
            }
        EXPECT_EQ(Names(TableColumns("HOLIDAYS")), Names(Columns(OldHolidaysLayout())));
        ExpectRows("HOLIDAYS", expected);
        ExpectKeptAsItWas("HOLIDAYS", "HolidaysOld");
        EXPECT_EQ(statuses, QStringList { Status(4041) });
    }
}

TEST_F(OldLayoutUpgradeTest, WithoutLocationsTimeZonesAndHolidaysAreCountedAndKept)
{
    // With an empty LOCATIONS table, and again with no LOCATIONS file at all.
    for (const bool locationsFile : { true, false }) {
        SCOPED_TRACE(locationsFile);
        WriteCommonLayout();
        const QList<DbfColumn> zones
            = Columns(OldTZoneLayout(), { "ST_OFFSET", "ED_OFFSET", "LOCATION", "ZONE_NUM" });
        Write("TZONE", zones, Samples(zones, 17));
        const QList<DbfColumn> holidays = Columns(OldHolidaysLayout(), { "LOCATION" });
        Write("HOLIDAYS", holidays, Samples(holidays, 2));
        WriteLocations({});
        if (!locationsFile)
            QFile::remove(source.file("LOCATIONS.dbf"));
        Run();

        // With no location to copy them to, the new TZONE and HOLIDAYS are empty, and the
        // originals are kept under their Old names.
        ExpectRows("TZONE", {});
        ExpectRows("HOLIDAYS", {});
        ExpectKeptAsItWas("TZONE", "TZONEOld");
        ExpectKeptAsItWas("HOLIDAYS", "HolidaysOld");
        // Both tables are counted as failures. A missing LOCATIONS file adds a failure of its own.
        const QStringList failed = locationsFile
            ? QStringList { "TZONE.dbf", "HOLIDAYS.dbf" }
            : QStringList { "TZONE.dbf", "HOLIDAYS.dbf", "LOCATIONS.dbf" };
        EXPECT_EQ(FailedNames(), failed);
    }
}

TEST_F(OldLayoutUpgradeTest, LocationsGainConnectionColumnsAndAnEncryptedPassword)
{
    // The default password given to locations whose old table has no PASSWORD column. TearDown
    // removes it.
    vcl::Registry::WriteString("Config", "DefaultLocationPassword", "24680");
    for (const bool hasPassword : { false, true }) {
        SCOPED_TRACE(hasPassword);
        WriteCommonLayout();
        QStringList without = { "CON_TYPE", "TCP_ADDR", "TCP_PORT" };
        if (!hasPassword)
            without << "PASSWORD";
        const QList<DbfColumn> columns = Columns(OldLocationsLayout(), without);
        QList<Row> rows = Samples(columns, 3);
        rows[0]["LOCAL"] = true;
        rows[1]["LOCAL"] = false;
        if (hasPassword) {
            // Existing passwords, an empty one included, must come through unchanged.
            rows[0]["PASSWORD"] = "k#9~Q";
            rows[1]["PASSWORD"] = "";
            rows[2]["PASSWORD"] = "A b;c";
        }
        Write("LOCATIONS", columns, rows);
        Run();

        // Encrypts the registry value with the same key and number the expected rows assume. The
        // next check makes sure the expected value is not the plain text itself.
        const QString encrypted = dbf::Encrypt("24680", "Marbled", 5);
        EXPECT_NE(encrypted, "24680");
        QList<Row> expected;
        for (Row row : rows) {
            if (!hasPassword)
                row["PASSWORD"] = encrypted;
            // CON_TYPE is 0 for a local location and 1 for any other. Address and port get the
            // fixed texts below.
            row["CON_TYPE"] = row["LOCAL"].toBool() ? 0 : 1;
            row["TCP_ADDR"] = "000.000.000.000";
            row["TCP_PORT"] = "10001";
            expected << row;
        }
        EXPECT_EQ(Names(TableColumns("LOCATIONS")), Names(Columns(OldLocationsLayout())));
        ExpectRows("LOCATIONS", expected);
        ExpectKeptAsItWas("LOCATIONS", "LocationsOld");
        if (!hasPassword) {
            // The stored default decrypts back to the registry value.
            EXPECT_EQ(dbf::Decrypt(ReadRows("LOCATIONS")[0]["PASSWORD"].toString(), "Marbled", 5), "24680");
        }
        EXPECT_TRUE(statuses.isEmpty()); // no status text for locations
        EXPECT_TRUE(pass.Failures().isEmpty()) << FailedNames().join(' ').toStdString();
    }
}

TEST_F(OldLayoutUpgradeTest, CardHoldersGainTheEmployeeNumberAsTextAndKeepTheirPhotos)
{
    // 12000 bytes with 0x00 near the start and 0x1A in the middle, checking that a long binary
    // memo survives the copy byte for byte.
    QByteArray photo(12000, 'p');
    photo[0] = '\xFF';
    photo[1] = '\0';
    photo[5000] = '\x1A';
    for (const bool hasPhoto : { true, false }) {
        SCOPED_TRACE(hasPhoto);
        WriteCommonLayout();
        const QList<DbfColumn> columns = Columns(
            OldCardUsLayout(), hasPhoto ? QStringList { "EMPLASCI" } : QStringList { "EMPLASCI", "U_PHOTO" });
        QList<Row> rows = Samples(columns, 3);
        rows[0]["EMPLOYE_NO"] = 120;
        rows[1]["EMPLOYE_NO"] = 0;
        rows[2]["EMPLOYE_NO"] = 4711;
        if (hasPhoto) {
            rows[0]["U_PHOTO"] = photo;
            rows[1]["U_PHOTO"] = QByteArray();
        }
        Write("CARDUS2", columns, rows);
        statuses.clear();
        Run();

        QList<Row> expected = rows;
        // The new EMPLASCI column holds the employee number as text. Zero becomes empty text, so
        // 120 gives "120", 0 gives "" and 4711 gives "4711".
        expected[0]["EMPLASCI"] = "120";
        expected[1]["EMPLASCI"] = "";
        expected[2]["EMPLASCI"] = "4711";
        ExpectRows("CARDUS2", expected);
        // Read back as raw bytes as well, beyond the hex comparison in ExpectRows.
        EXPECT_EQ(ReadRows("CARDUS2")[0]["U_PHOTO"].toByteArray(), hasPhoto ? photo : QByteArray());
        EXPECT_EQ(Names(TableColumns("CARDUS2")), Names(Columns(OldCardUsLayout())));
        ExpectKeptAsItWas("CARDUS2", "CardUs2Old");
        EXPECT_EQ(statuses, QStringList { Status(4028) });
    }
}

TEST_F(OldLayoutUpgradeTest, ReadersGainNumberAndIconAndKeepTheirLogins)
{
    for (const bool hasRdrNum : { true, false }) {
        SCOPED_TRACE(hasRdrNum);
        WriteCommonLayout();
        const QList<DbfColumn> columns = Columns(
            OldReadersLayout(), hasRdrNum ? QStringList { "RDR_IMG" } : QStringList { "RDR_IMG", "RDR_NUM" });
        QList<Row> rows = Samples(columns, 3);
        // RDR_IMG is expected to be 14 for reader type 3 and 10 for any other type.
        const QList<int> types = { 3, 1, 0 };
        for (int r = 0; r < rows.size(); ++r) {
            rows[r]["RDR_TYPE"] = types[r];
            rows[r]["PC_LOGIN"] = true;
            if (hasRdrNum)
                rows[r]["RDR_NUM"] = r + 4;
        }
        Write("READERS", columns, rows);
        statuses.clear();
        Run();

        QList<Row> expected = rows;
        for (int r = 0; r < rows.size(); ++r) {
            // A missing RDR_NUM column reads 0 in every row. PC_LOGIN stays true in the expected
            // rows.
            expected[r]["RDR_NUM"] = hasRdrNum ? r + 4 : 0;
            expected[r]["RDR_IMG"] = types[r] == 3 ? 14 : 10;
        }
        EXPECT_EQ(Names(TableColumns("READERS")), Names(Columns(OldReadersLayout())));
        ExpectRows("READERS", expected);
        ExpectKeptAsItWas("READERS", "ReadersOld");
        EXPECT_EQ(statuses, QStringList { Status(4031) });
    }
}

TEST_F(OldLayoutUpgradeTest, ReaderConfigurationsOfEveryLayoutGenerationComeToTheCommonLayout)
{
    const QStringList outputs
        = { "OUTPUT_SEL", "OUTPUT_MOD", "OUTPUT_TZ", "OUTPUT_TEX", "OUTPUT_CST", "OUTPUT_CEN", "OUTPUT_ERR" };
    const QStringList wiegand = { "WGN_SIZE", "WGN_POS" };
    const QStringList facilityCodes
        = QStringList { "FAC_CODE4", "FAC_CODE5", "FAC_CODE6", "FAC_CODE7", "FAC_CODE8", "FAC_CODE9",
              "FAC_COD10", "FAC_COD11", "FAC_COD12", "FAC_COD13", "FAC_COD14", "FAC_COD15", "FAC_COD16" };
    const QStringList outputReset = { "OUTRST_MOD", "OUTRLY_ACT", "OUTPUT_ELP" };
    const QStringList trnLog = { "TRN_LOG" };
    struct Generation {
        const char* name;
        // The column groups the old table has, and the groups whose values the upgrade must keep.
        // In "Wiegand without outputs" the Wiegand columns are present but not kept, so their
        // values must read 0.
        QList<QStringList> present; // groups the old table has
        QList<QStringList> kept; // groups whose values the upgrade keeps
    };
    const QStringList facility = facilityCodes + QStringList { "FAC_NUM" };
    const QList<Generation> generations = {
        { "base only", {}, {} },
        { "outputs", { outputs }, { outputs } },
        { "outputs and Wiegand", { outputs, wiegand }, { outputs, wiegand } },
        { "facility codes", { outputs, wiegand, facility }, { outputs, wiegand, facility } },
        { "all but the transaction log", { outputs, wiegand, facility, outputReset },
            { outputs, wiegand, facility, outputReset } },
        { "Wiegand without outputs", { wiegand }, {} },
    };
    const QList<DbfColumn> common = Columns(OldRdrCfgLayout());
    // A 12000-byte memo with 0x00 first and 0x1A last, checked for a byte-exact copy.
    QByteArray longBlock(12000, '\x5A');
    longBlock[0] = '\0';
    longBlock[11999] = '\x1A';

    for (const Generation& g : generations) {
        SCOPED_TRACE(g.name);
        // Every optional column the generation lacks is left out of the written table. TRN_LOG is
        // in no generation.
        QStringList absent = outputs + wiegand + facility + outputReset + trnLog;
        for (const QStringList& group : g.present)
            for (const QString& column : group)
                absent.removeAll(column);
        WriteCommonLayout();
        const QList<DbfColumn> columns = Columns(OldRdrCfgLayout(), absent);
        QList<Row> rows = Samples(columns, 3);
        // 65535 marks an unused facility code. Row 0 has two codes in use (100, 200), row 1 has
        // one (7) and row 2 has none, giving FAC_NUM 2, 1, 0 when the old table has no facility
        // group.
        rows[0]["FAC_CODE1"] = 100;
        rows[0]["FAC_CODE2"] = 65535;
        rows[0]["FAC_CODE3"] = 200;
        rows[0]["TZ2_DATA"] = longBlock;
        rows[0]["DZ_DATA"] = QByteArray();
        rows[0]["HOLIDAYS3"] = QByteArray(66, '\x1A');
        rows[1]["FAC_CODE1"] = 65535;
        rows[1]["FAC_CODE2"] = 65535;
        rows[1]["FAC_CODE3"] = 7;
        rows[2]["FAC_CODE1"] = 65535;
        rows[2]["FAC_CODE2"] = 65535;
        rows[2]["FAC_CODE3"] = 65535;
        Write("RdrCfg", columns, rows);
        statuses.clear();
        Run();

        const QList<int> codesInUse = { 2, 1, 0 };
        QList<Row> expected;
        for (int r = 0; r < rows.size(); ++r) {
            Row row;
            for (const DbfColumn& c : common) {
                // A column keeps its old value when it belongs to no optional group, or to a group
                // this generation keeps.
                bool keep = !(outputs + wiegand + facility + outputReset + trnLog).contains(c.name);
                for (const QStringList& group : g.kept)
                    keep = keep || group.contains(c.name);
                if (keep)
                    row[c.name] = rows[r].value(c.name);
            }
            // Compares whole lists, so a generation keeps outputs only when its kept list holds
            // exactly that group.
            if (!g.kept.contains(outputs)) {
                const QList<int> defaults = { 0, 0, 0, 0, 1, 1, 16382 };
                for (int i = 0; i < outputs.size(); ++i)
                    row[outputs[i]] = defaults[i];
            }
            if (!g.kept.contains(facility))
                row["FAC_NUM"] = codesInUse[r];
            // TRN_LOG is expected to be 12 zero bytes in every generation.
            row["TRN_LOG"] = QByteArray(12, '\0');
            expected << row; // any other group the old layout lacks is 0
        }
        EXPECT_EQ(Names(TableColumns("RDRCFG")), Names(common));
        // The common layout has 89 columns.
        EXPECT_EQ(common.size(), 89);
        ExpectRows("RDRCFG", expected);
        EXPECT_EQ(ReadRows("RDRCFG")[0]["TZ2_DATA"].toByteArray(), longBlock);
        ExpectKeptAsItWas("RDRCFG", "RdrCfgOld");
        EXPECT_EQ(statuses, QStringList { Status(4033) });
        EXPECT_TRUE(pass.Failures().isEmpty()) << FailedNames().join(' ').toStdString();
    }
}

TEST_F(OldLayoutUpgradeTest, FailedCreateOrSwapLeavesTheTableAsItWasAndIsCounted)
{
    struct Case {
        // The held table is created empty in the work database after loading and kept open by a
        // second connection during the upgrade.
        const char* held; // a table of an earlier run that another connection holds open
        bool createFails;
    };
    // Holding TZONE1 makes creating the new table fail. Holding TZONEOld lets the create succeed
    // but makes the swap fail.
    for (const Case& c : { Case { "TZONE1", true }, Case { "TZONEOld", false } }) {
        SCOPED_TRACE(c.held);
        WriteCommonLayout();
        WriteLocations({ "North" });
        const QList<DbfColumn> zones
            = Columns(OldTZoneLayout(), { "ST_OFFSET", "ED_OFFSET", "LOCATION", "ZONE_NUM" });
        Write("TZONE", zones, Samples(zones, 17));
        const QList<DbfColumn> holidays = Columns(OldHolidaysLayout(), { "LOCATION" });
        Write("HOLIDAYS", holidays, Samples(holidays, 2));
        ASSERT_TRUE(pass.LoadOldTables(source.path()));
        ads::CreateTable(pass.Connection(), QString(c.held) + ".DBF", "STALE,Char,5");

        ads::TAdsConnection other;
        other.SetConnectPath(pass.Folder());
        other.Connect();
        ads::TAdsTable holder(other, QString(c.held) + ".DBF");
        holder.Open();
        boxes.Clear();
        pass.UpgradeOldTables();
        // Closed only after the upgrade, so the held table stays locked for the whole pass.
        holder.Close();

        // Only TZONE is counted. It keeps its old columns and rows, and the held table keeps its
        // single STALE column.
        EXPECT_EQ(FailedNames(), QStringList { "TZONE.dbf" });
        EXPECT_EQ(Names(TableColumns("TZONE")), Names(zones));
        ExpectRows("TZONE", fixture["TZONE"].rows);
        EXPECT_EQ(Names(TableColumns(c.held)), QStringList { "STALE" });
        if (c.createFails) {
            // A failed create shows one message box, and its text is also the recorded failure
            // reason.
            const QString message
                = "Cannot create " + QDir(pass.Folder()).filePath("TZONE1.DBF") + " database.";
            EXPECT_EQ(boxes.Texts(), QStringList { message });
            EXPECT_EQ(pass.Failures()[0].reason, message);
        } else {
            EXPECT_TRUE(boxes.Shown().empty());
            // A failed swap shows no box and leaves no TZONE1 behind.
            EXPECT_FALSE(ads::TableExists(pass.Connection(), "TZONE1.DBF"));
        }
        // The other upgrades go on.
        EXPECT_EQ(Names(TableColumns("HOLIDAYS")), Names(Columns(OldHolidaysLayout())));
    }
}

} // namespace
