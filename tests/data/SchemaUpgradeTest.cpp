// The schema upgrade on real databases in a temporary folder: a new database, an old layout, a failed
// upgrade, tables left under temporary names, rights, badge templates and the holiday table.
#include "DataModuleFixture.h"
#include "OldLayout.h"

#include "data/DefaultRows.h"
#include "texts/LangStrings.h"
#include "data/WorkstationSession.h"
#include "data/SchemaUpgrade.h"
#include "data/TalvexSchema.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Table.h"

namespace {

class SchemaUpgradeTest : public DataModuleFixture {
protected:
    // Every call builds a fresh TSchemaUpgrade over the same session, so a later call sees what an
    // earlier one stored. The status and warning lists are never cleared, so they gather the texts
    // of every call in a test. When no groups are given, the operator belongs to "Administrators"
    // alone.
    void Upgrade(const QStringList& groups = { "Administrators" })
    {
        TSchemaUpgrade upgrade(
            *dm, state, [this](const QString& text) { statusTexts << text; },
            [this](const QString& text) { warnings << text; });
        upgrade.SetOperatorGroups(groups);
        // Run can throw: the failed-upgrade test expects ads::EAdsDatabaseError to come out of
        // here.
        upgrade.Run();
    }

    // Every helper of the fixture, and the upgrade itself, works through this one dictionary
    // connection of the data module.
    ads::TAdsConnection& db() { return dm->AdsDictionary1; }

    // The rows of a table as "field=value" texts of the named fields, in record order.
    QStringList Rows(const QString& table, const QStringList& fields)
    {
        // Each row comes out as the AsString texts of the named fields joined by '|'. For example
        // {"LOCATION","DL_MODE"} gives "This Location|0". Rows are not sorted, so the expectations
        // depend on the order in which rows were appended.
        QStringList rows;
        ads::TAdsTable t(db(), table);
        t.Open();
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList values;
            for (const QString& field : fields)
                values << t.FieldByName(field).AsString();
            rows << values.join('|');
        }
        return rows;
    }

    void Append(const QString& table, const QVariantMap& values) { AppendRow(db(), table, values); }

    bool HasField(const QString& table, const QString& field)
    {
        // ReadStructure lists the fields as the table stores them now; Field returns null when the
        // name is absent.
        return ads::ReadStructure(db(), table).Field(field) != nullptr;
    }

    // The qualified call reaches the free function from OldLayout.h, which this member of the same
    // name would otherwise hide.
    void BuildOldLayout() { ::BuildOldLayout(db()); }

    // After a run this holds the operator group, the five rights and the database folder.
    TWorkstationSession state;
    QStringList statusTexts;
    QStringList warnings;
};

// With an empty folder, the upgrade creates every table and fills it with its default rows.
TEST_F(SchemaUpgradeTest, NewDatabaseGetsEveryDefaultRow)
{
    Upgrade();

    EXPECT_EQ(Rows("LOCATIONS.DBF",
                  { "LOCATION", "AUTO_LOGIN", "CONNECTED", "TIME_SYNC", "DL_MODE", "LD_ENBL", "LD_ACTIVE",
                      "DEF_LD_GRP" }),
        QStringList { "This Location|True|False|True|0|False|False|Connection1" });
    ads::TAdsTable location(db(), "LOCATIONS.DBF");
    location.Open();
    // The location password is stored only in scrambled form, and this line checks that form
    // against the scramble of the default password.
    EXPECT_EQ(location.FieldByName("PASSWORD").AsString(), ScrambledLocationPassword("90517"));
    EXPECT_NE(location.FieldByName("PASSWORD").AsString(), "90517");
    EXPECT_GT(location.FieldByName("SIGNATURE1").AsInteger(), 0);

    EXPECT_EQ(Rows("GROUPS.DBF",
                  { "GROUP_ID", "LOCATION", "GRP_NODE", "CONNECTED", "COM_PORT", "BAUD_RATE", "TCP_ADDR",
                      "TCP_PORT", "GATEWAY", "SEND_OK" }),
        (QStringList { "Connection1|This Location|0|False|1|38400|000.000.000.000|10001|True|True",
            "IN Readers|This Location|224|False|0|0|||False|False",
            "OUT Readers|This Location|225|False|0|0|||False|False" }));
    EXPECT_EQ(Rows("USRGROUPS.DBF", { "GROUP_ID", "LOCATION", "TIME_ZONE" }),
        (QStringList { "Void Users|This Location|0", "Master Users|This Location|1" }));
    EXPECT_EQ(
        Rows("OPGRPPRIV.DBF", { "OP_GRP", "TRANS_PRIV", "USER_PRIV", "EXP_PRIV", "ADMIN_PRIV", "MISC_PRIV" }),
        (QStringList { "Administrators|0|0|0|0|0", "Supervisors|1|0|1|1|255", "Card Issuer|1|0|255|2|255",
            "Receptionists|255|2|2|255|255", "Guards|2|255|2|255|255" }));
    EXPECT_EQ(
        Rows("BadgeLayouts.adt", { "LAYOUT_NAME", "NAME_SIZE", "CARD_SIZE", "BCODE_TYPE", "USE_BACK_TEXT" }),
        QStringList { "default template|14|12|4|True" });

    const QStringList zones
        = Rows("TZONE.DBF", { "ZONE_NUM", "ZONE_NAME", "SUN_AM", "MON_PM", "HOL_AM", "LOCATION" });
    // Zones 0 through 16 make 17 rows. Only the first three and the last are checked field by
    // field.
    ASSERT_EQ(zones.size(), 17);
    EXPECT_EQ(zones[0], "0|Door Schedule|0|0|0|This Location");
    // Rows reads numbers through AsString, so the expected text uses the decimal form that
    // QString::arg gives the hex literal.
    EXPECT_EQ(zones[1], QString("1|Master Zone|%1|%1|%1|This Location").arg(0xFFFFFF));
    EXPECT_EQ(zones[2], QString("2|Zone 2|0|%1|0|This Location").arg(0xFFE000));
    EXPECT_EQ(zones[16], "16|Void Zone|0|0|0|This Location");

    EXPECT_EQ(state.OperatorGroup, "Administrators");
    EXPECT_EQ(state.AdminPriv, PrivFull);
    // The folder is stored with a trailing '/' added to the temporary folder's path.
    EXPECT_EQ(state.DatabaseFolder, folder.path() + '/');
    EXPECT_EQ(TSchemaUpgrade::StoredSchemaVersion(db()), kSchemaVersion);
    EXPECT_TRUE(statusTexts.contains(LoadLangString(4025)));
    // On failure, the streamed text prints the warnings that were collected.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// An old layout must gain the new columns and types while every row it held stays.
TEST_F(SchemaUpgradeTest, OldLayoutIsConvertedAndKeepsEveryRow)
{
    BuildOldLayout();
    Upgrade();

    // Readers: the connection-group columns, every reader in "All Readers", the model codes kept.
    for (const char* field : { "GROUP_ID", "COM_HANDEL", "PANEL_SN", "CUR_MODE", "PHYS_STATE", "INCLOUD" })
        EXPECT_TRUE(HasField("READERS.DBF", field)) << field;
    // RDR_TYPE and RDR_NUM change from 2-digit Numeric to Integer. The row check below shows that
    // 42, 7, 12 and 99 survive the change.
    EXPECT_EQ(ads::ReadStructure(db(), "READERS.DBF").Field("RDR_TYPE")->type, ads::TAdsFieldType::Integer);
    EXPECT_EQ(ads::ReadStructure(db(), "READERS.DBF").Field("RDR_NUM")->type, ads::TAdsFieldType::Integer);
    // Back belongs to Annex, which has no "All Readers" group, yet the test still expects its
    // GROUP_ID to read "All Readers".
    EXPECT_EQ(Rows("READERS.DBF", { "READER_ID", "GROUP_ID", "RDR_TYPE", "RDR_NUM", "INCLOUD" }),
        (QStringList { "Front|All Readers|42|7|False", "Back|All Readers|12|99|False" }));

    // Groups: North Gate's "All Readers" is its connection group with the location's link settings.
    EXPECT_EQ(Rows("GROUPS.DBF",
                  { "GROUP_ID", "LOCATION", "CONNECTED", "CON_TYPE", "COM_PORT", "BAUD_RATE", "TCP_ADDR",
                      "TCP_PORT", "MODEM_PH", "GATEWAY", "SEND_OK" }),
        (QStringList { "All Readers|North Gate|False|2|3|9600|10.0.0.7|10002|555-0101|True|True",
            "Lobby|North Gate|False|0|0|0||||False|False", "Dock|Annex|False|0|0|0||||False|False" }));
    // DOWNLOAD.DBF, which BuildOldLayout created, no longer exists after the upgrade.
    EXPECT_FALSE(ads::TableExists(db(), "DOWNLOAD.DBF"));

    // Locations, access groups, card holders and transactions: new columns, old rows.
    for (const char* field : { "DEF_LD_GRP", "LD_ENBL", "LD_PASS", "INCLOUD", "CONNECT_WS", "CONNECT_HB" })
        EXPECT_TRUE(HasField("LOCATIONS.DBF", field)) << field;
    EXPECT_EQ(Rows("LOCATIONS.DBF", { "LOCATION", "LD_ENBL", "INCLOUD" }),
        (QStringList { "North Gate|False|False", "Annex|False|False" }));
    EXPECT_EQ(Rows("USRGROUPS.DBF", { "GROUP_ID", "INCLOUD" }), QStringList { "Staff|False" });
    EXPECT_EQ(Rows("CARDUS2.DBF", { "USERNUM", "LASTNAME", "PHOTFNAME", "INCLOUD" }),
        QStringList { "1001|Lee||False" });
    EXPECT_EQ(Rows("QVTRANS.DBF", { "NODE_ID", "HOUR", "SECOND", "INCLOUD" }), QStringList { "1|9|0|False" });

    // Existing tables get no default rows; "Card Issuer" gets ADMIN_PRIV 2.
    EXPECT_EQ(Rows("OPGRPPRIV.DBF", { "OP_GRP", "ADMIN_PRIV" }),
        (QStringList { "Administrators|0", "Card Issuer|2" }));
    // The old layout had no zone table. After its upgrade the table exists with no rows, unlike
    // the 17 zones of a new database.
    EXPECT_EQ(Rows("TZONE.DBF", { "ZONE_NUM" }).size(), 0);
    // The old holders had no template: they take the first one.
    EXPECT_EQ(Rows("CARDUS2.DBF", { "BADGE_TPL" }), QStringList { "default template" });
}

// A second start on an upgraded database must leave the tables alone when their layout is already
// current.
TEST_F(SchemaUpgradeTest, UpgradeRunsOnlyWhenTheLayoutIsOlder)
{
    BuildOldLayout();
    Upgrade();
    // Another workstation holds the readers open: a second start does not need the table to itself.
    ads::TAdsConnection other;
    other.SetConnectPath(folder.path());
    other.Connect();
    ads::TAdsTable held(other, "READERS.DBF");
    held.SetExclusive(true);
    // An exclusive open by a second connection keeps this connection from restructuring
    // READERS.DBF. The failed-upgrade test shows that such a hold makes a conversion throw.
    held.Open();
    // This row is added between the two runs, so the check below shows the second run keeps rows
    // it did not create.
    Append("LOCATIONS.DBF", { { "LOCATION", "Third" } });

    EXPECT_NO_THROW(Upgrade());
    EXPECT_EQ(Rows("LOCATIONS.DBF", { "LOCATION" }), (QStringList { "North Gate", "Annex", "Third" }));
}

// An exclusive hold on the transactions table makes its conversion fail partway through the
// upgrade.
TEST_F(SchemaUpgradeTest, FailedUpgradeRaisesAndKeepsTheDatabaseAsItWas)
{
    BuildOldLayout();
    ads::TAdsConnection other;
    other.SetConnectPath(folder.path());
    other.Connect();
    ads::TAdsTable held(other, "QVTRANS.DBF");
    held.SetExclusive(true);
    held.Open();

    // The test expects nothing below to have changed: no new columns, the original reader rows,
    // DOWNLOAD.DBF still present and a stored version of 0.
    EXPECT_THROW(Upgrade(), ads::EAdsDatabaseError);
    // Everything before the transactions (readers, groups) was rolled back with the rest.
    EXPECT_FALSE(HasField("READERS.DBF", "GROUP_ID"));
    EXPECT_FALSE(HasField("GROUPS.DBF", "CONNECTED"));
    EXPECT_EQ(Rows("READERS.DBF", { "READER_ID" }), (QStringList { "Front", "Back" }));
    EXPECT_TRUE(ads::TableExists(db(), "DOWNLOAD.DBF"));
    EXPECT_EQ(TSchemaUpgrade::StoredSchemaVersion(db()), 0);

    // After the hold is released, a plain rerun completes the upgrade that failed.
    held.Close();
    Upgrade();
    EXPECT_TRUE(HasField("GROUPS.DBF", "CONNECTED"));
}

// The digit "1" added to the table name marks the temporary name.
TEST_F(SchemaUpgradeTest, TablesLeftUnderTemporaryNamesAreRestored)
{
    // An interrupted older start: the readers under their temporary name, the proper one missing; the
    // card holders under theirs while a new empty table took the proper name.
    ads::CreateTable(db(), "READERS1.DBF", "NODE_ID,Numeric,5,0;READER_ID,Char,20;LOCATION,Char,30");
    Append("READERS1.DBF", { { "NODE_ID", 5 }, { "READER_ID", "Kept" } });
    ads::CreateTable(db(), "CARDUS21.DBF", "USERNUM,Numeric,10,0;LASTNAME,Char,20");
    Append("CARDUS21.DBF", { { "USERNUM", 77 }, { "LASTNAME", "Holder" } });
    // The proper name holds an empty table, while the temporary one holds the row.
    ads::CreateTable(db(), "CARDUS2.DBF", "USERNUM,Numeric,10,0;LASTNAME,Char,20");
    // Both hold rows: neither is touched, the operator is told.
    ads::CreateTable(db(), "QVTRANS1.DBF", "NODE_ID,Numeric,3,0");
    Append("QVTRANS1.DBF", { { "NODE_ID", 1 } });
    // Here both the temporary and the proper table hold a row. The expectations below show that
    // both stay as they are and one warning is given.
    ads::EnsureTable(db(), "QVTRANS.DBF");
    Append("QVTRANS.DBF", { { "NODE_ID", 2 } });

    Upgrade();

    // The temporary readers table takes the proper name and is then converted, which is why its
    // row gains the "All Readers" group.
    EXPECT_FALSE(ads::TableExists(db(), "READERS1.DBF"));
    EXPECT_EQ(Rows("READERS.DBF", { "READER_ID", "GROUP_ID" }), QStringList { "Kept|All Readers" });
    EXPECT_FALSE(ads::TableExists(db(), "CARDUS21.DBF"));
    EXPECT_EQ(Rows("CARDUS2.DBF", { "USERNUM", "LASTNAME" }), QStringList { "77|Holder" });
    EXPECT_TRUE(ads::TableExists(db(), "QVTRANS1.DBF"));
    EXPECT_EQ(Rows("QVTRANS.DBF", { "NODE_ID" }), QStringList { "2" });
    // The only warning is about the pair where both tables held rows, and it ends with the
    // temporary name.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].endsWith("QVTRANS1"));
}

TEST_F(SchemaUpgradeTest, RightsComeFromTheFirstRowOfTheOperatorsGroups)
{
    // The group chosen is the first matching row in OPGRPPRIV, not the first name in the list.
    // Supervisors comes before Guards in the default rows, so it wins, and its MISC_PRIV of 255 is
    // expected to read as PrivNone.
    Upgrade({ "Guards", "Supervisors" });
    EXPECT_EQ(state.OperatorGroup, "Supervisors"); // before "Guards" in the table
    EXPECT_EQ(state.TransPriv, 1);
    EXPECT_EQ(state.MiscPriv, PrivNone);

    TWorkstationSession none;
    // Swapping in a default-constructed session clears the rights left by the first run.
    std::swap(state, none);
    // No row matches "Visitors", so the group name is still recorded, every right is none and
    // warning text 4988 is followed by the name. The first run is expected to have added no
    // warning, since the whole list is compared.
    Upgrade({ "Visitors" });
    EXPECT_EQ(state.OperatorGroup, "Visitors");
    for (int right : { state.TransPriv, state.UserPriv, state.ExpPriv, state.AdminPriv, state.MiscPriv })
        EXPECT_EQ(right, PrivNone);
    EXPECT_EQ(warnings, QStringList { LoadLangString(4988) + "Visitors" });
}

TEST_F(SchemaUpgradeTest, CardIssuerAdminRightIsRaisedToViewOnlyAtMost)
{
    struct Case {
        int before, after;
    };
    // ADMIN_PRIV 0 becomes 2, while 2 and 255 stay as they were.
    for (const Case c : { Case { 0, 2 }, Case { 2, 2 }, Case { 255, 255 } }) {
        SCOPED_TRACE(c.before);
        // Each case tears down and sets up the fixture on a new temporary folder, so every upgrade
        // starts again from the old layout.
        TearDown();
        folder = TempFolder();
        SetUp();
        BuildOldLayout();
        ads::TAdsTable groups(db(), "OPGRPPRIV.DBF");
        groups.Open();
        ASSERT_TRUE(groups.Locate("OP_GRP", { "Card Issuer" }));
        groups.Edit();
        groups.FieldByName("ADMIN_PRIV").SetInteger(c.before);
        groups.Post();
        groups.Close();
        Upgrade();
        // In the old layout "Card Issuer" is the second row. value(1) yields an empty string when
        // that row is missing, which then fails the comparison.
        EXPECT_EQ(Rows("OPGRPPRIV.DBF", { "ADMIN_PRIV" }).value(1), QString::number(c.after));
    }
}

TEST_F(SchemaUpgradeTest, BadgeTemplateOnlyForAnEmptyTableAndOnlyWhereHoldersHaveNone)
{
    Upgrade();
    // Holder 1 has an empty template, holder 2 has the default one and holder 3 has "Visitors",
    // which is then added to the templates table.
    Append("CARDUS2.DBF", { { "USERNUM", 1 }, { "BADGE_TPL", "" } });
    Append("CARDUS2.DBF", { { "USERNUM", 2 }, { "BADGE_TPL", "default template" } });
    Append("BadgeLayouts.adt", { { "LAYOUT_NAME", "Visitors" } });
    Append("CARDUS2.DBF", { { "USERNUM", 3 }, { "BADGE_TPL", "Visitors" } });
    // A table with templates is left alone, and so are the holders.
    Upgrade();
    EXPECT_EQ(Rows("BadgeLayouts.adt", { "LAYOUT_NAME" }), (QStringList { "default template", "Visitors" }));
    EXPECT_EQ(Rows("CARDUS2.DBF", { "BADGE_TPL" }), (QStringList { "", "default template", "Visitors" }));

    // Every template deleted: the default comes back and holders whose template is gone take it.
    ads::EmptyTable(db(), "BadgeLayouts.adt");
    // With an empty templates table, the default template is recreated. Holder 1 has no template
    // and holder 3's "Visitors" no longer exists, so both take the default; holder 2 already had
    // it.
    Upgrade();
    EXPECT_EQ(Rows("BadgeLayouts.adt", { "LAYOUT_NAME" }), QStringList { "default template" });
    EXPECT_EQ(Rows("CARDUS2.DBF", { "BADGE_TPL" }),
        (QStringList { "default template", "default template", "default template" }));
}

TEST_F(SchemaUpgradeTest, EveryStartEmptiesNewReadersAndKeepsHolidaysItCannotOpen)
{
    Upgrade();
    Append("NEWRDRS.DBF", { { "NODE_ID", 9 } });
    Append("HOLIDAYS.DBF", { { "NUMBER", 1 }, { "DESCR", "New Year" } });
    ads::TAdsConnection other;
    other.SetConnectPath(folder.path());
    other.Connect();
    ads::TAdsTable held(other, "HOLIDAYS.DBF");
    held.SetExclusive(true);
    // Holding HOLIDAYS.DBF exclusively keeps the next run from opening it.
    held.Open();

    Upgrade();

    // NEWRDRS.DBF is emptied again on this second run, not only on the first.
    EXPECT_TRUE(Rows("NEWRDRS.DBF", { "NODE_ID" }).isEmpty());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(LoadLangString(4990)));
    // The hold is released before Rows opens the table on the fixture's connection, which the
    // exclusive open would otherwise block.
    held.Close();
    EXPECT_EQ(Rows("HOLIDAYS.DBF", { "DESCR" }), QStringList { "New Year" });
}

TEST_F(SchemaUpgradeTest, ZoneDatesOfAnOlderConfigurationTableAreWidenedToEverySigned32BitValue)
{
    QString fields = "NODE_ID,Numeric,3,0;READER_ID,Char,20;RDR_TYPE,Integer;OUTPT2_SEL,Numeric,3,0;BATT_MON,Logical";
    // TZ2_DATES through TZ15_DATES make 14 columns, each Numeric 10.
    for (int n = 2; n <= 15; ++n)
        fields += QString(";TZ%1_DATES,Numeric,10,0").arg(n);
    ads::CreateTable(db(), "RDRCFG.DBF", fields.toLatin1().constData());
    // -999999999 and 2147483647 each take 10 characters, so both still fit the old width.
    Append("RDRCFG.DBF", { { "NODE_ID", 3 }, { "READER_ID", "Front" }, { "TZ2_DATES", -999999999 },
                             { "TZ15_DATES", 2147483647 } });

    Upgrade();

    const ads::TAdsTableStructure s = ads::ReadStructure(db(), "RDRCFG.DBF");
    for (int n = 2; n <= 15; ++n)
        EXPECT_EQ(s.Field(QString("TZ%1_DATES").arg(n))->Size(), 11) << n;
    EXPECT_EQ(Rows("RDRCFG.DBF", { "READER_ID", "TZ2_DATES", "TZ15_DATES" }),
        QStringList { "Front|-999999999|2147483647" });
    ads::TAdsTable t(db(), "RDRCFG.DBF");
    t.Open();
    t.First();
    t.Edit();
    // This value would not fit in the old 10 characters, so storing and reading it back shows the
    // widening took effect.
    t.FieldByName("TZ3_DATES").SetValue(-2147483648LL);
    t.Post();
    EXPECT_EQ(Rows("RDRCFG.DBF", { "TZ3_DATES" }), QStringList { "-2147483648" });
}

} // namespace

namespace {

TEST_F(SchemaUpgradeTest, CameraPasswordColumnIsWidenedForItsEncipheredFormAndKeepsItsValue)
{
    ads::CreateTable(db(), "VideoCom.DBF",
        "LOCATION,Char,30;READER_ID,Char,20;SRVR_IP,Char,30;SRVR_PORT,Char,10;CAM_NUM,Integer;CAM_DESCR,Char,50;"
        "URL,Char,200;SRVR_USER,Char,50;SRVR_PASS,Char,50;CAM_TYP,Logical");
    Append("VideoCom.DBF", { { "CAM_DESCR", "Door" }, { "SRVR_PASS", "old clear" } });

    Upgrade();

    // The 50-character column grows to CameraPasswordWidth, and the row check shows the text
    // stored before stays the same.
    EXPECT_EQ(ads::ReadStructure(db(), "VideoCom.DBF").Field("SRVR_PASS")->width, CameraPasswordWidth);
    EXPECT_EQ(Rows("VideoCom.DBF", { "CAM_DESCR", "SRVR_PASS" }), QStringList { "Door|old clear" });
}

} // namespace
