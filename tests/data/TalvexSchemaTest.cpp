// Every table of the schema, created in an empty database folder by opening it through the data
// module, has exactly the fields (names, order, types, widths) and the named indexes of its layout.
//
// Layouts are written here as "NAME C30" (Char 30), "N10" (Numeric 10,0), "I" (Integer), "L"
// (Logical), "D" (Date), "M" (Memo). Where a layout leaves the width open, the schema uses N5 for a
// small whole number and N10 for a number.
#include "DataModuleFixture.h"

#include "data/TalvexSchema.h"

#include "platform/ads/Schema.h"
#include "platform/ads/TableNames.h"

#include <QRegularExpression>

namespace {

// One table of the schema: its file name, its fields in the short form of the header and its
// indexes.
struct ExpectedTable {
    const char* file;
    const char* fields;
    // An empty text means the table has no named indexes.
    const char* indexes; // "NAME(FIELD;FIELD) NAME(FIELD)"
};

// One entry for each table the dictionary defines. The test compares this list with the dictionary
// both ways, so a table added to either side must be added here too.
const ExpectedTable kExpected[] = {
    { "LOCATIONS.DBF",
        "LOCATION C30, ADDRESS C30, CITY C20, ZIP_CODE C5, COUNTRY C20, PHONE C30, MODEM_PHON C30, COM_PORT "
        "N2, "
        "BAUDRATE N6, LOCAL L, GATEWAY L, AUTO_LOGIN L, PASSWORD C20, CON_TYPE N2, TCP_ADDR C30, TCP_PORT "
        "C10, "
        "CONNECTED L, CONNECT_BY C30, TIME_SYNC L, TIMESTAMP1 N10, SENDCOK C10, DL_STRT D, DL_END D, DL_MODE "
        "I, "
        "DEF_LD_GRP C30, DEF_LD_ORS I, DEF_LD_ORE I, DEF_LD_MDE I, LD_ACTIVE L, LD_USE_PW L, LD_PASS C50, "
        "LD_ENBL L, SIGNATURE1 N10, INCLOUD L, CONNECT_WS C60, CONNECT_HB N12",
        "Locations(LOCATION) INCLOUD(INCLOUD)" },
    { "GROUPS.DBF",
        "GROUP_ID C30, LOCATION C30, GRP_NODE N5, MEMO C80, CONNECTED L, CON_TYPE I, COM_HANDEL I, COM_PORT "
        "N10, "
        "BAUD_RATE I, TCP_ADDR C30, TCP_PORT C10, MODEM_PH C30, TIMESTAMP N10, GW_SN C20, GATEWAY L, GW_NAME "
        "C30, "
        "GW_TYPE I, SEND_OK L, STATUS_MSG C100",
        "Groups(GROUP_ID;LOCATION) GrpNode(LOCATION;GRP_NODE) LOC_GRP(LOCATION;GROUP_ID) "
        "TEMPGRPDEL(LOCATION)" },
    { "GRP_RDR.DBF", "READER_ID C20, NODE_ID N5, GROUP_ID C30, LOCATION C30",
        "GRPRDRLOC(READER_ID;GROUP_ID;LOCATION) GRPRDRGLOC(LOCATION;GROUP_ID;READER_ID) "
        "GRPRDR(READER_ID;LOCATION) "
        "TGRPRDRDEL(LOCATION)" },
    { "READERS.DBF",
        "NODE_ID N5, READER_ID C20, LOCATION C30, GROUP_ID C30, COM_HANDEL I, RDR_TYPE I, PC_LOGIN L, "
        "COMM_OK L, "
        "SERIAL_NUM C10, SW_REV N10, RDR_NUM I, RDR_IMG N5, PANEL_SN C10, CUR_MODE C100, PHYS_STATE C100, "
        "INCLOUD L",
        "NODESS(NODE_ID) RDRLR(LOCATION;READER_ID) RDRDBLOC(LOCATION) READERS(READER_ID) "
        "TEMPRDRDEL(LOCATION) "
        "RDRTRNDLOC(NODE_ID;LOCATION) PASSRDR(SERIAL_NUM;LOCATION) RDRNODE(NODE_ID) "
        "RDRLOCNODE(READER_ID;LOCATION;NODE_ID) LOC_GR_RD(LOCATION;GROUP_ID;READER_ID) "
        "SERIAL_NUM(SERIAL_NUM) "
        "INCLOUD(INCLOUD)" },
    { "NEWRDRS.DBF",
        "NODE_ID N5, READER_ID C20, LOCATION C30, RDR_TYPE N5, PC_LOGIN L, COMM_OK L, SERIAL_NUM C10, SW_REV "
        "N10, "
        "RDR_NUM N5, RDR_IMG N5, GROUP_ID C30, COM_HANDEL I, PANEL_SN C10",
        "RDRNODE(NODE_ID)" },
    { "RDRCFG.DBF",
        "NODE_ID N5, NEED_CFG L, RESTORE L, READER_ID C20, LOCATION C30, RDR_TYPE I, TAPB_TIME N5, "
        "RMT_IN_OUT N5, "
        "RELAY_TIME N5, BAUDRATE N5, LIM_RNG_S N10, LIM_RNG_E N10, RAPB_FOR_T N5, MENU_DSBLD L, "
        "TZ2_DATA M, TZ3_DATA M, TZ4_DATA M, TZ5_DATA M, TZ6_DATA M, TZ7_DATA M, TZ8_DATA M, TZ9_DATA M, "
        "TZ10_DATA M, TZ11_DATA M, TZ12_DATA M, TZ13_DATA M, TZ14_DATA M, TZ15_DATA M, DZ_DATA M, "
        "TZ2_DATES N11, TZ3_DATES N11, TZ4_DATES N11, TZ5_DATES N11, TZ6_DATES N11, TZ7_DATES N11, "
        "TZ8_DATES N11, TZ9_DATES N11, TZ10_DATES N11, TZ11_DATES N11, TZ12_DATES N11, TZ13_DATES N11, "
        "TZ14_DATES N11, TZ15_DATES N11, HOLIDAYS1 M, HOLIDAYS2 M, HOLIDAYS3 M, DYLGHTMODE N5, NET_PASSWD "
        "N10, "
        "RDR_PASSWD C16, INPUT_CFG N10, INPUT1_TXT C27, INPUT2_TXT C27, INPUT3_TXT C27, DZ_MODE L, RAPB_MSTR "
        "L, "
        "TAPB_ENABL N10, TAPB_TYPE N10, RAPB_ENABL N10, RAPB_TYPE N10, "
        "FAC_CODE1 N10, FAC_CODE2 N10, FAC_CODE3 N10, FAC_CODE4 N10, FAC_CODE5 N10, FAC_CODE6 N10, "
        "FAC_CODE7 N10, FAC_CODE8 N10, FAC_CODE9 N10, FAC_COD10 N10, FAC_COD11 N10, FAC_COD12 N10, "
        "FAC_COD13 N10, FAC_COD14 N10, FAC_COD15 N10, FAC_COD16 N10, FAC_NUM N5, OUTPUT_SEL N5, OUTPUT_MOD "
        "N5, "
        "OUTRST_MOD N5, OUTRLY_ACT N5, OUTPUT_ELP N10, OUTPUT_TZ N5, OUTPUT_TEX N10, OUTPUT_CST N10, "
        "OUTPUT_CEN N10, OUTPUT_ERR N10, WGN_SIZE N5, WGN_POS N5, TRN_LOG M, INPUT4_TXT C27, OUTPT2_SEL N3, "
        "OUTPT2_MOD N2, OUTPT2_ELP N7, OUTPT2_TZ N3, OUTRT2_MOD N2, OUTRY2_ACT N2, OUTPT2_TEX N7, OUTPT2_CST "
        "N7, "
        "OUTPT2_CEN N7, OUTPT2_ERR N7, SEC_RLY I, INP_POL I, BATT_MON L",
        "NODELOCCFG(NODE_ID;LOCATION) NODECFG(NODE_ID) TEMPRDRCD(LOCATION) READER(READER_ID)" },
    { "USRGROUPS.DBF", "GROUP_ID C20, LOCATION C30, TIME_ZONE N5, MEMO C80, INCLOUD L",
        "USRGRP(GROUP_ID;LOCATION) TEMPUGDEL(LOCATION) LOC_GRP(LOCATION;GROUP_ID) INCLOUD(INCLOUD)" },
    { "USRGRPRDR.DBF", "READER_ID C20, NODE_ID N5, TIME_ZONE N5, GROUP_ID C20, LOCATION C30",
        "ACCGRP1LOC(GROUP_ID;LOCATION;READER_ID) TEMPUGRDEL(LOCATION) USRGRPNODE(READER_ID) "
        "USRGRPRDR(GROUP_ID) "
        "USRGRPRDRL(LOCATION;GROUP_ID;READER_ID) USRGRL(LOCATION)" },
    { "VideoCom.DBF",
        "LOCATION C30, READER_ID C20, SRVR_IP C30, SRVR_PORT C10, CAM_NUM I, CAM_DESCR C50, URL C200, "
        "SRVR_USER C50, SRVR_PASS C254, CAM_TYP L",
        "READER_ID(READER_ID) LOCATION(LOCATION)" },
    { "CARDUS2.DBF",
        "TAGNUM N10, PIN L, LASTNAME C20, FIRSTNAME C16, MI C2, DEPT C15, TITLE C15, TEL_EXT C5, EMPLOYE_NO "
        "N10, "
        "PARKING_ID C10, VEHICLE_1 C10, VEHICLE_2 C10, USER_1 C12, USER_2 C12, USER_3 C12, USER_4 C12, "
        "USER_5 C12, USER_6 C12, USER_7 C50, USERNUM N10, USRGRP_ID C20, LOCATION C30, U_PHOTO M, EMPLASCI "
        "C20, "
        "PHOTFNAME C50, BADGE_TPL C50, INCLOUD L",
        "USRLOCCHK(USERNUM;LOCATION) TRUSERLOC(USERNUM;LOCATION) USER(USERNUM) NAME(LASTNAME;FIRSTNAME;MI) "
        "ACCGRPID(USRGRP_ID) ACCGRP(USRGRP_ID;LASTNAME;FIRSTNAME;MI) ACCGRPLOC(USRGRP_ID;LOCATION;USERNUM) "
        "CRDULOC(LOCATION) CRDINOUT(USER_6) CRDUSER_1(USER_1) CRDUSER_2(USER_2) CRDUSER_7(USER_7) "
        "CRDVHC_1(VEHICLE_1) CRDVHC_2(VEHICLE_2) CRDPRK_ID(PARKING_ID) CRDEMPLAS(EMPLASCI) "
        "CRDTEL_EXT(TEL_EXT) "
        "CRDTITLE(TITLE) CRDDEPT(DEPT) Firstname(FIRSTNAME;LASTNAME;MI) INCLOUD(INCLOUD)" },
    { "TZONE.DBF",
        "SUN_AM N8, SUN_PM N8, MON_AM N8, MON_PM N8, TUES_AM N8, TUES_PM N8, WED_AM N8, WED_PM N8, THURS_AM "
        "N8, "
        "THURS_PM N8, FRI_AM N8, FRI_PM N8, SAT_AM N8, SAT_PM N8, HOL_AM N8, HOL_PM N8, STRT_UNR L, STRTDATE "
        "D, "
        "END_UNR L, ENDDATE D, APB_MODE N2, DZ_AUTO L, ST_OFFSET N2, ED_OFFSET N2, LOCATION C30, ZONE_NUM "
        "N2, "
        "ZONE_NAME C40",
        "TZONELOC(ZONE_NUM;LOCATION) zonenum(ZONE_NUM)" },
    { "HOLIDAYS.DBF", "NUMBER N3, DATE D, YEARLY L, DESCR C80, LOCATION C30",
        "HOLIDAY(LOCATION;NUMBER) TEMPHOLDEL(LOCATION)" },
    { "QVTRANS.DBF",
        "NODE_ID N3, READER_ID C20, LOCATION C30, HOUR N2, MINUTE N2, TRANSDATE D, TRANS_TYPE N2, USER_ID "
        "N6, "
        "LASTNAME C20, FIRSTNAME C20, TRANS_CAT N1, STR_TRANS C40, USRGRP_ID C20, SECOND N2, INCLOUD L",
        "TRANSDATE(TRANSDATE;HOUR;MINUTE) TRUSRNUM(USER_ID) QVTRANS(USER_ID) TRUSRNAME(LASTNAME;FIRSTNAME) "
        "TRUSRGRP(USRGRP_ID) TRLOC(LOCATION) TRRDR(READER_ID) TRCAT(TRANS_CAT) TRTIMEINDX(HOUR;MINUTE) "
        "INCLOUD(INCLOUD) TRRDRDATE(READER_ID;TRANSDATE;HOUR;MINUTE)" },
    { "ARC_LIST.DBF", "ARC_FILE C40, START_DATE D, LAST_DATE D", "ARC_FILE(ARC_FILE)" },
    { "DOWNLOAD.DBF", "NODE_ID N5, LOCATION C30, USERNUM N10, TIME_ZONE N5, COM_HANDEL N3, CONN_GROUP C30",
        "DOWNLOAD(NODE_ID;USERNUM) USERNUM(USERNUM) DWNLDNODE(NODE_ID)" },
    { "DWLDANSWER.DBF", "NODE_ID N5, LOCATION C30, USERNUM N10, TIME_ZONE N5",
        "DNLDANSWER(NODE_ID;USERNUM) ANSWERNODE(NODE_ID)" },
    { "cardSendStatus.adt", "Location C30, PartsComplete I, TotalParts I, inProgress L", "" },
    { "OPGRPPRIV.DBF", "OP_GRP C50, TRANS_PRIV N5, USER_PRIV N5, EXP_PRIV N5, ADMIN_PRIV N5, MISC_PRIV N5",
        "" },
    { "ACTV_LOG", "OPERATOR C30, DATE D, TIME C30, ACTION C120", "" },
    { "BadgeLayouts.adt",
        "LAYOUT_NAME C60, TOP_ADJ C8, LEFT_ADJ C8, SHOW_CARD L, SHOW_TITLE L, SHOW_DEPT L, SHOW_ENUM L, "
        "SHOW_LOGO L, LOGO_FILE C200, WALLP_FILE C200, SHOW_WALLP L, STATIC_TEXT C100, BCK_COLOR I, "
        "GRAD_TYPE I, "
        "BADGE_TYPE I, NAME_FMT I, TEXT_ALIGN I, USE_PUNCH_HOLE L, NAME_FONT C50, CARD_FONT C50, TITLE_FONT "
        "C50, "
        "DEPT_FONT C50, EMPLOY_FONT C50, STATIC_FONT C50, NAME_SIZE I, CARD_SIZE I, TITLE_SIZE I, DEPT_SIZE "
        "I, "
        "EMPLOY_SIZE I, STATIC_SIZE I, NAME_COLOR I, CARD_COLOR I, TITLE_COLOR I, DEPT_COLOR I, EMPLOY_COLOR "
        "I, "
        "STATIC_COLOR I, NAME_STYLE I, CARD_STYLE I, TITLE_STYLE I, DEPT_STYLE I, EMPLOY_STYLE I, "
        "STATIC_STYLE I, "
        "CARD_PREFIX C50, TITLE_PREFIX C50, EMPLOY_PREFIX C50, LOGO_TRANSP_COLOR I, USE_TRANSPARENT L, "
        "DEPT_PREFIX C50, BACK_TEXT M, USE_BARCODE L, USE_MAGSTRIPE L, BCODE_VALUE C50, BACK_TEXT_ALIGN I, "
        "BACK_FONT C50, BACK_COLOR I, BACK_STYLE I, BACK_SIZE I, BCODE_TYPE I, BCODE_USE_FIELD I, "
        "STATIC_BACK_TEXT C50, USE_MAGST_BTM L, USE_BACK_TEXT L",
        "" },
    { "TRANSSEEN.DBF", "LOCATION C30, CONN_GROUP C30, NODE_ID N5, LAST_RPT M, LAST_SEQ N5, LAST_EVENT C12",
        "SEENKEY(LOCATION;CONN_GROUP;NODE_ID)" },
};

// "NAME C30, FLAG L" -> "NAME Char 30,0; FLAG Logical 0,0", a form both sides are written in.
QStringList ExpectedFields(const QString& text)
{
    // The regex matches a name, one kind letter and an optional width. For example "COM_PORT N2"
    // becomes "COM_PORT Numeric 2,0" and "LOCAL L" becomes "LOCAL Logical 0,0". Decimals are
    // always written as 0.
    static const QRegularExpression entry(R"(^(\w+) ([CNILDM])(\d*)$)");
    QStringList out;
    for (const QString& part : text.split(", ")) {
        const auto match = entry.match(part);
        // A part that does not match records a failure and carries on with empty captures, which
        // then fall through to "Memo".
        EXPECT_TRUE(match.hasMatch()) << part.toStdString();
        const QString kind = match.captured(2);
        const QString type = kind == "C" ? "Char"
            : kind == "N"                ? "Numeric"
            : kind == "I"                ? "Integer"
            : kind == "L"                ? "Logical"
            : kind == "D"                ? "Date"
                                         : "Memo";
        out << QString("%1 %2 %3,0")
                   .arg(match.captured(1), type, match.captured(3).isEmpty() ? "0" : match.captured(3));
    }
    return out;
}

// The actual fields are written with their real width and decimals. So an I, L, D or M field only
// matches if the structure reports a width of 0 for it.
QStringList ActualFields(const ads::TAdsTableStructure& structure)
{
    QStringList out;
    for (const ads::TAdsFieldDef& field : structure.fields)
        out << QString("%1 %2 %3,%4")
                   .arg(field.name, ads::FieldTypeName(field.type))
                   .arg(field.width)
                   .arg(field.decimals);
    return out;
}

// Index names in upper case (they are compared case-blind) with their key fields.
QStringList ExpectedIndexes(const QString& text)
{
    QStringList out;
    // With SkipEmptyParts, an empty index text gives an empty list. The upper-casing makes
    // "zonenum(ZONE_NUM)" match however the stored name is cased.
    for (const QString& part : text.split(' ', Qt::SkipEmptyParts))
        out << part.toUpper();
    // Sorting both sides means the order in which indexes are stored does not matter.
    out.sort();
    return out;
}

QStringList ActualIndexes(const ads::TAdsTableStructure& structure)
{
    QStringList out;
    for (const ads::TAdsIndexInfo& index : structure.indexes)
        out << QString("%1(%2)").arg(index.name, index.keyFields.join(';')).toUpper();
    out.sort();
    return out;
}

using TalvexSchemaTest = DataModuleFixture;

// Opening each table in an empty folder is what creates it, so the opens must come before the
// structure checks.
TEST_F(TalvexSchemaTest, EveryTableOpenedInAnEmptyFolderHasItsLayout)
{
    // The data module's own components, then a scratch table for the tables it has none for.
    for (ads::TAdsTable* table : dm->Tables()) {
        // This table is left unopened here, and TransactionArchive names are not in kExpected.
        if (table == &dm->AdsTblTransArc)
            continue; // an archive is made by the archive commands, not by the dictionary
        ASSERT_NO_THROW(table->Open()) << table->TableName().toStdString();
    }
    // These tables are opened through scratch tables on TalvexConnection so that they exist before
    // their layouts are read.
    for (const char* name : { "TZONE.DBF", "HOLIDAYS.DBF", "ARC_LIST.DBF", "cardSendStatus.adt",
             "OPGRPPRIV.DBF", "VideoCom.DBF", "TRANSSEEN.DBF" }) {
        ads::TAdsTable scratch(dm->TalvexConnection, name);
        ASSERT_NO_THROW(scratch.Open()) << name;
    }

    QStringList expectedNames;
    for (const ExpectedTable& expected : kExpected) {
        SCOPED_TRACE(expected.file);
        // Names are resolved so that this list compares equal with the dictionary's list below,
        // whatever form each table name takes.
        expectedNames << ads::ResolveTableName(expected.file);
        // ASSERT stops the loop at a table that does not exist, rather than reading the structure
        // of a table that is not there.
        ASSERT_TRUE(ads::TableExists(dm->TalvexConnection, expected.file));
        const ads::TAdsTableStructure structure = ads::ReadStructure(dm->TalvexConnection, expected.file);
        EXPECT_EQ(ActualFields(structure), ExpectedFields(expected.fields));
        EXPECT_EQ(ActualIndexes(structure), ExpectedIndexes(expected.indexes));
    }

    // The dictionary defines these tables and no others.
    QStringList defined = dm->TalvexConnection.Dictionary().DefinedTables();
    // The dictionary's names are resolved the same way as the expected names before the sets are
    // compared.
    for (QString& name : defined)
        name = ads::ResolveTableName(name);
    defined.sort();
    expectedNames.sort();
    EXPECT_EQ(defined, expectedNames);
}

TEST_F(TalvexSchemaTest, DeliveringAgainKeepsRowsAndGivesANewDictionaryItsVersionOnce)
{
    ads::TAdsDictionary& dictionary = dm->AdsDictionary1.Dictionary();
    // The version reads as major times ten plus minor, so 62 means major 6 and minor 2.
    EXPECT_EQ(dictionary.VersionMajor() * 10 + dictionary.VersionMinor(), 62);

    dm->ApllLocations.Open();
    dm->ApllLocations.Append();
    dm->ApllLocations.FieldByName("LOCATION").SetString("Harbour Gate");
    dm->ApllLocations.Post();
    dm->ApllLocations.Close();
    // The version is set to 7.0 after the row is added, to see whether delivering the dictionary
    // again resets it.
    dictionary.SetVersion(7, 0);

    dm->DeliverDictionary();

    // A dictionary that already exists keeps the version set on it, and the location row added
    // before survives.
    EXPECT_EQ(dictionary.VersionMajor(), 7);
    dm->ApllLocations.Open();
    EXPECT_EQ(dm->ApllLocations.RecordCount(), 1);
}

TEST_F(TalvexSchemaTest, TheLayoutsServeTheLookupsMadeOnThem)
{
    // A location name of the full 30 characters is kept whole and found by the padded filter.
    const QString longName = "North Harbour Gate Building 12";
    // 30 characters fill LOCATION C30 exactly, so nothing is cut off and no padding is added.
    ASSERT_EQ(longName.size(), 30);
    ads::TAdsTable& locations = dm->ApllLocations;
    locations.Open();
    locations.Append();
    locations.FieldByName("LOCATION").SetString(longName);
    locations.Post();
    // The filter pads the lower-case parameter to 30 characters and upper-cases both sides, so it
    // matches the stored name.
    locations.SetFilter("(UPPER(LOCATION)=UPPER(Padr(?,30,' ')))", { longName.toLower() });
    locations.SetFiltered(true);
    EXPECT_EQ(locations.RecordCount(), 1);
    EXPECT_EQ(locations.FieldByName("LOCATION").AsString(), longName);

    // One card number in two locations: two rows, told apart by USRLOCCHK.
    ads::TAdsTable& holders = dm->ApllUsers;
    holders.Open();
    for (const char* location : { "Main Site", "North Gate" }) {
        holders.Append();
        // The same card number goes into two locations, giving two rows.
        holders.FieldByName("USERNUM").SetInteger(65535);
        holders.FieldByName("LOCATION").SetString(location);
        holders.FieldByName("LASTNAME").SetString(location);
        holders.Post();
    }
    holders.SetIndexName("USRLOCCHK");
    // The key USRLOCCHK(USERNUM;LOCATION) finds "North Gate" from the upper-case text, so the
    // lookup does not depend on case.
    ASSERT_TRUE(holders.FindKey({ 65535, "NORTH GATE" }));
    EXPECT_EQ(holders.FieldByName("LASTNAME").AsString(), "North Gate");

    // A table removed from the folder comes back, empty, when it is next opened.
    holders.Close();
    // The table is dropped while the component is closed. The next Open recreates it with no rows.
    ads::DropTable(dm->TalvexConnection, "CARDUS2.DBF");
    holders.Open();
    EXPECT_EQ(holders.RecordCount(), 0);
}

// A transaction table made by an older release lacks the reader-and-date index; the next opening of the
// table builds it and keeps its rows.
TEST_F(TalvexSchemaTest, AnOlderTransactionTableGetsTheReaderAndDateIndexWhenOpened)
{
    ads::TAdsTable& trans = dm->ApllTrans;
    trans.Open();
    trans.Append();
    trans.FieldByName("READER_ID").SetString("Front Door");
    trans.Post();
    trans.Close();
    // Removing only the index leaves the table as an older release would have left it; the assert
    // confirms the index is gone.
    ads::DropIndex(dm->TalvexConnection, "QVTRANS.DBF", "TRRDRDATE");
    ASSERT_EQ(ads::ReadStructure(dm->TalvexConnection, "QVTRANS.DBF").Index("TRRDRDATE"), nullptr);

    // Reopening the table is the step that is expected to rebuild TRRDRDATE.
    trans.Open();
    const ads::TAdsTableStructure structure = ads::ReadStructure(dm->TalvexConnection, "QVTRANS.DBF");
    const ads::TAdsIndexInfo* index = structure.Index("TRRDRDATE");
    ASSERT_NE(index, nullptr);
    // The rebuilt index must have the same fields in the same order as kExpected, and the row
    // written before the index was dropped must still be there.
    EXPECT_EQ(index->keyFields, (QStringList { "READER_ID", "TRANSDATE", "HOUR", "MINUTE" }));
    EXPECT_EQ(trans.RecordCount(), 1);
}

} // namespace
