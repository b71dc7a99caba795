// Card holders, time zones and holidays, transactions, the card-download tables, operator privileges,
// the activity log and the badge templates.
#include "data/SchemaFields.h"
#include "data/TalvexSchema.h"

using namespace schema;

namespace {

ads::TAdsTableDef CardHolders()
{
    return { "CARDUS2.DBF",
        { Numeric("TAGNUM", 10), Logical("PIN"), Char("LASTNAME", 20), Char("FIRSTNAME", 16), Char("MI", 2),
            Char("DEPT", 15), Char("TITLE", 15), Char("TEL_EXT", 5), Numeric("EMPLOYE_NO", 10),
            Char("PARKING_ID", 10), Char("VEHICLE_1", 10), Char("VEHICLE_2", 10), Char("USER_1", 12),
            Char("USER_2", 12), Char("USER_3", 12), Char("USER_4", 12), Char("USER_5", 12),
            Char("USER_6", 12), Char("USER_7", 50), Numeric("USERNUM", 10), Char("USRGRP_ID", 20),
            Char("LOCATION", 30), Memo("U_PHOTO"), Char("EMPLASCI", 20), Char("PHOTFNAME", 50),
            Char("BADGE_TPL", 50), Logical("INCLOUD") },
        { Index("USRLOCCHK", "USERNUM;LOCATION"), Index("TRUSERLOC", "USERNUM;LOCATION"),
            Index("USER", "USERNUM"), Index("NAME", "LASTNAME;FIRSTNAME;MI"), Index("ACCGRPID", "USRGRP_ID"),
            Index("ACCGRP", "USRGRP_ID;LASTNAME;FIRSTNAME;MI"),
            Index("ACCGRPLOC", "USRGRP_ID;LOCATION;USERNUM"), Index("CRDULOC", "LOCATION"),
            Index("CRDINOUT", "USER_6"), Index("CRDUSER_1", "USER_1"), Index("CRDUSER_2", "USER_2"),
            Index("CRDUSER_7", "USER_7"), Index("CRDVHC_1", "VEHICLE_1"), Index("CRDVHC_2", "VEHICLE_2"),
            Index("CRDPRK_ID", "PARKING_ID"), Index("CRDEMPLAS", "EMPLASCI"), Index("CRDTEL_EXT", "TEL_EXT"),
            Index("CRDTITLE", "TITLE"), Index("CRDDEPT", "DEPT"),
            // The list sorted by first name.
            Index("Firstname", "FIRSTNAME;LASTNAME;MI"), Index("INCLOUD", "INCLOUD") } };
}

ads::TAdsTableDef TimeZones()
{
    QList<ads::TAdsFieldDef> f;
    for (const char* day : { "SUN", "MON", "TUES", "WED", "THURS", "FRI", "SAT", "HOL" })
        f << Numeric(QString("%1_AM").arg(day), 8) << Numeric(QString("%1_PM").arg(day), 8);
    f << Logical("STRT_UNR") << Date("STRTDATE") << Logical("END_UNR") << Date("ENDDATE")
      << Numeric("APB_MODE", 2) << Logical("DZ_AUTO") << Numeric("ST_OFFSET", 2) << Numeric("ED_OFFSET", 2)
      << Char("LOCATION", 30) << Numeric("ZONE_NUM", 2) << Char("ZONE_NAME", 40);
    return { "TZONE.DBF", f, { Index("TZONELOC", "ZONE_NUM;LOCATION"), Index("zonenum", "ZONE_NUM") } };
}

ads::TAdsTableDef Holidays()
{
    return { "HOLIDAYS.DBF",
        { Numeric("NUMBER", 3), Date("DATE"), Logical("YEARLY"), Char("DESCR", 80), Char("LOCATION", 30) },
        { Index("HOLIDAY", "LOCATION;NUMBER"), Index("TEMPHOLDEL", "LOCATION") } };
}

ads::TAdsTableDef Transactions()
{
    return { "QVTRANS.DBF",
        { Numeric("NODE_ID", 3), Char("READER_ID", 20), Char("LOCATION", 30), Numeric("HOUR", 2),
            Numeric("MINUTE", 2), Date("TRANSDATE"), Numeric("TRANS_TYPE", 2), Numeric("USER_ID", 6),
            Char("LASTNAME", 20), Char("FIRSTNAME", 20), Numeric("TRANS_CAT", 1), Char("STR_TRANS", 40),
            Char("USRGRP_ID", 20), Numeric("SECOND", 2), Logical("INCLOUD") },
        { Index("TRANSDATE", "TRANSDATE;HOUR;MINUTE"), Index("TRUSRNUM", "USER_ID"),
            Index("QVTRANS", "USER_ID"), Index("TRUSRNAME", "LASTNAME;FIRSTNAME"),
            Index("TRUSRGRP", "USRGRP_ID"), Index("TRLOC", "LOCATION"), Index("TRRDR", "READER_ID"),
            Index("TRCAT", "TRANS_CAT"), Index("TRTIMEINDX", "HOUR;MINUTE"), Index("INCLOUD", "INCLOUD"),
            // One reader's events in date order: a filter on a reader reads only its rows in the dates
            // asked for, already in the Transactions page's order, so its first and last rows need no sort.
            Index("TRRDRDATE", "READER_ID;TRANSDATE;HOUR;MINUTE") } };
}

// What each reader (location, connection group, node) last delivered and had stored: its last
// stored report, byte for byte, and its last live event's sequence byte and record. Written in the
// same database transaction as the rows, so a resend after a lost Ack is known for what it is.
ads::TAdsTableDef ReaderEventMemory()
{
    return { "TRANSSEEN.DBF",
        { Char("LOCATION", 30), Char("CONN_GROUP", 30), SmallWhole("NODE_ID"), Memo("LAST_RPT"),
            SmallWhole("LAST_SEQ"), Char("LAST_EVENT", 12) },
        { Index("SEENKEY", "LOCATION;CONN_GROUP;NODE_ID") } };
}

ads::TAdsTableDef ArchiveList()
{
    return { "ARC_LIST.DBF", { Char("ARC_FILE", 40), Date("START_DATE"), Date("LAST_DATE") },
        { Index("ARC_FILE", "ARC_FILE") } };
}

ads::TAdsTableDef Download()
{
    return { "DOWNLOAD.DBF",
        { SmallWhole("NODE_ID"), Char("LOCATION", 30), Number("USERNUM"), SmallWhole("TIME_ZONE"),
            Numeric("COM_HANDEL", 3),
            // The reader's connection group: with NODE_ID the reader's identity across reconnects.
            Char("CONN_GROUP", 30) },
        { Index("DOWNLOAD", "NODE_ID;USERNUM"), Index("USERNUM", "USERNUM"),
            Index("DWNLDNODE", "NODE_ID") } };
}

// The answer table of older versions; the upgrade deletes it.
ads::TAdsTableDef OldAnswerTable()
{
    return { "DWLDANSWER.DBF",
        { SmallWhole("NODE_ID"), Char("LOCATION", 30), Number("USERNUM"), SmallWhole("TIME_ZONE") },
        { Index("DNLDANSWER", "NODE_ID;USERNUM"), Index("ANSWERNODE", "NODE_ID") } };
}

ads::TAdsTableDef CardSendStatus()
{
    // Location holds a location name, hence the width of LOCATION.
    return { "cardSendStatus.adt",
        { Char("Location", 30), Integer("PartsComplete"), Integer("TotalParts"), Logical("inProgress") },
        {} };
}

ads::TAdsTableDef OperatorGroupPrivileges()
{
    // OP_GRP holds a dictionary group name; 50 characters leave room beyond "Administrators".
    return { "OPGRPPRIV.DBF",
        { Char("OP_GRP", 50), SmallWhole("TRANS_PRIV"), SmallWhole("USER_PRIV"), SmallWhole("EXP_PRIV"),
            SmallWhole("ADMIN_PRIV"), SmallWhole("MISC_PRIV") },
        {} };
}

ads::TAdsTableDef ActivityLog()
{
    return { "ACTV_LOG", { Char("OPERATOR", 30), Date("DATE"), Char("TIME", 30), Char("ACTION", 120) }, {} };
}

ads::TAdsTableDef BadgeLayouts()
{
    QList<ads::TAdsFieldDef> f { Char("LAYOUT_NAME", 60), Char("TOP_ADJ", 8), Char("LEFT_ADJ", 8),
        Logical("SHOW_CARD"), Logical("SHOW_TITLE"), Logical("SHOW_DEPT"), Logical("SHOW_ENUM"),
        Logical("SHOW_LOGO"), Char("LOGO_FILE", 200), Char("WALLP_FILE", 200), Logical("SHOW_WALLP"),
        Char("STATIC_TEXT", 100), Integer("BCK_COLOR"), Integer("GRAD_TYPE"), Integer("BADGE_TYPE"),
        Integer("NAME_FMT"), Integer("TEXT_ALIGN"), Logical("USE_PUNCH_HOLE") };
    const QStringList parts { "NAME", "CARD", "TITLE", "DEPT", "EMPLOY", "STATIC" };
    for (const QString& part : parts)
        f << Char(part + "_FONT", 50);
    for (const QString& part : parts)
        f << Integer(part + "_SIZE");
    for (const QString& part : parts)
        f << Integer(part + "_COLOR");
    for (const QString& part : parts)
        f << Integer(part + "_STYLE");
    f << Char("CARD_PREFIX", 50) << Char("TITLE_PREFIX", 50) << Char("EMPLOY_PREFIX", 50)
      << Integer("LOGO_TRANSP_COLOR") << Logical("USE_TRANSPARENT") << Char("DEPT_PREFIX", 50)
      << Memo("BACK_TEXT") << Logical("USE_BARCODE") << Logical("USE_MAGSTRIPE") << Char("BCODE_VALUE", 50)
      << Integer("BACK_TEXT_ALIGN") << Char("BACK_FONT", 50) << Integer("BACK_COLOR") << Integer("BACK_STYLE")
      << Integer("BACK_SIZE") << Integer("BCODE_TYPE") << Integer("BCODE_USE_FIELD")
      << Char("STATIC_BACK_TEXT", 50) << Logical("USE_MAGST_BTM") << Logical("USE_BACK_TEXT");
    // Read in physical order: no index.
    return { "BadgeLayouts.adt", f, {} };
}

} // namespace

QList<ads::TAdsTableDef> CardTableDefinitions()
{
    return { CardHolders(), TimeZones(), Holidays(), Transactions(), ArchiveList(), Download(),
        OldAnswerTable(), CardSendStatus(), OperatorGroupPrivileges(), ActivityLog(), BadgeLayouts(),
        ReaderEventMemory() };
}
