// The site model: locations, connection and reader groups, readers, reader configuration backups,
// access groups and cameras.
#include "data/SchemaFields.h"
#include "data/TalvexSchema.h"

using namespace schema;

namespace {

// One row per location. LOCATION is 30 characters wide, and so is every LOCATION column of these
// site tables. PASSWORD holds the location's stored password, which PanelPasswordRecords writes in
// scrambled form.
ads::TAdsTableDef Locations()
{
    return { "LOCATIONS.DBF",
        { Char("LOCATION", 30), Char("ADDRESS", 30), Char("CITY", 20), Char("ZIP_CODE", 5),
            Char("COUNTRY", 20), Char("PHONE", 30), Char("MODEM_PHON", 30), Numeric("COM_PORT", 2),
            Numeric("BAUDRATE", 6), Logical("LOCAL"), Logical("GATEWAY"), Logical("AUTO_LOGIN"),
            Char("PASSWORD", 20), Numeric("CON_TYPE", 2), Char("TCP_ADDR", 30), Char("TCP_PORT", 10),
            Logical("CONNECTED"), Char("CONNECT_BY", 30), Logical("TIME_SYNC"), Numeric("TIMESTAMP1", 10),
            Char("SENDCOK", 10), Date("DL_STRT"), Date("DL_END"), Integer("DL_MODE"), Char("DEF_LD_GRP", 30),
            Integer("DEF_LD_ORS"), Integer("DEF_LD_ORE"), Integer("DEF_LD_MDE"), Logical("LD_ACTIVE"),
            Logical("LD_USE_PW"), Char("LD_PASS", 50), Logical("LD_ENBL"), Numeric("SIGNATURE1", 10),
            Logical("INCLOUD"),
            // The lease of a connected location: the workstation that holds it beside CONNECT_BY, and
            // when that workstation last confirmed it (seconds since 1970, UTC).
            Char("CONNECT_WS", 60), Numeric("CONNECT_HB", 12) },
        { Index("Locations", "LOCATION"), Index("INCLOUD", "INCLOUD") } };
}

// Groups of a location. GROUP_ID is 30 wide here, as in GRP_RDR, READERS and NEWRDRS, while the
// access groups of USRGROUPS and USRGRPRDR use 20.
ads::TAdsTableDef Groups()
{
    return { "GROUPS.DBF",
        { Char("GROUP_ID", 30), Char("LOCATION", 30), SmallWhole("GRP_NODE"), Char("MEMO", 80),
            Logical("CONNECTED"), Integer("CON_TYPE"), Integer("COM_HANDEL"), Numeric("COM_PORT", 10),
            Integer("BAUD_RATE"), Char("TCP_ADDR", 30), Char("TCP_PORT", 10), Char("MODEM_PH", 30),
            Numeric("TIMESTAMP", 10), Char("GW_SN", 20), Logical("GATEWAY"), Char("GW_NAME", 30),
            Integer("GW_TYPE"), Logical("SEND_OK"), Char("STATUS_MSG", 100) },
        { Index("Groups", "GROUP_ID;LOCATION"),
            // A location's groups by number: its connection groups (GRP_NODE 0) come first.
            Index("GrpNode", "LOCATION;GRP_NODE"), Index("LOC_GRP", "LOCATION;GROUP_ID"),
            Index("TEMPGRPDEL", "LOCATION") } };
}

// A reader's membership in a group at a location. The indexes order these rows by reader, by
// location and group, and by location alone.
ads::TAdsTableDef GroupReaders()
{
    return { "GRP_RDR.DBF",
        { Char("READER_ID", 20), SmallWhole("NODE_ID"), Char("GROUP_ID", 30), Char("LOCATION", 30) },
        { Index("GRPRDRLOC", "READER_ID;GROUP_ID;LOCATION"),
            Index("GRPRDRGLOC", "LOCATION;GROUP_ID;READER_ID"), Index("GRPRDR", "READER_ID;LOCATION"),
            Index("TGRPRDRDEL", "LOCATION") } };
}

// Registered readers. RDR_NUM and RDR_TYPE are Integer fields here. When a stored table holds
// either of them in two bytes or fewer, TSchemaUpgrade::Readers changes that column to this
// integer form.
ads::TAdsTableDef Readers()
{
    // RDRLR orders the rows by LOCATION and then READER_ID, which is the order IndexedRows' own
    // example reads them in.
    return { "READERS.DBF",
        { SmallWhole("NODE_ID"), Char("READER_ID", 20), Char("LOCATION", 30), Char("GROUP_ID", 30),
            Integer("COM_HANDEL"), Integer("RDR_TYPE"), Logical("PC_LOGIN"), Logical("COMM_OK"),
            Char("SERIAL_NUM", 10), Number("SW_REV"), Integer("RDR_NUM"), SmallWhole("RDR_IMG"),
            Char("PANEL_SN", 10), Char("CUR_MODE", 100), Char("PHYS_STATE", 100), Logical("INCLOUD") },
        { Index("NODESS", "NODE_ID"), Index("RDRLR", "LOCATION;READER_ID"), Index("RDRDBLOC", "LOCATION"),
            Index("READERS", "READER_ID"), Index("TEMPRDRDEL", "LOCATION"),
            Index("RDRTRNDLOC", "NODE_ID;LOCATION"), Index("PASSRDR", "SERIAL_NUM;LOCATION"),
            Index("RDRNODE", "NODE_ID"),
            // Found by reader name within a location's filter.
            Index("RDRLOCNODE", "READER_ID;LOCATION;NODE_ID"),
            Index("LOC_GR_RD", "LOCATION;GROUP_ID;READER_ID"), Index("SERIAL_NUM", "SERIAL_NUM"),
            Index("INCLOUD", "INCLOUD") } };
}

// The discovery list, which TSchemaUpgrade::EmptyNewReaders creates when missing and empties at
// each start. Its columns follow READERS, but RDR_TYPE and RDR_NUM stay SmallWhole (Numeric 5),
// and NODE_ID is its only index.
ads::TAdsTableDef NewReaders()
{
    return { "NEWRDRS.DBF",
        { SmallWhole("NODE_ID"), Char("READER_ID", 20), Char("LOCATION", 30), SmallWhole("RDR_TYPE"),
            Logical("PC_LOGIN"), Logical("COMM_OK"), Char("SERIAL_NUM", 10), Number("SW_REV"),
            SmallWhole("RDR_NUM"), SmallWhole("RDR_IMG"), Char("GROUP_ID", 30), Integer("COM_HANDEL"),
            // The width of READERS.PANEL_SN, whose value it carries.
            Char("PANEL_SN", 10) },
        { Index("RDRNODE", "NODE_ID") } };
}

// Fields named by a prefix and a number, e.g. TZ2_DATA .. TZ15_DATA.
template <typename Make> void AddNumbered(QList<ads::TAdsFieldDef>& fields, int first, int last, Make make)
{
    // Appends make(n) for each n from first to last inclusive, in ascending order. The range 2..15
    // gives 14 fields, and a first greater than last adds nothing.
    for (int n = first; n <= last; ++n)
        fields << make(n);
}

// The lowest signed 32-bit value, -2147483648, is ten digits and a sign, which makes eleven
// characters. TSchemaUpgrade::ReaderConfigurations widens a stored TZ2_DATES narrower than 11.
constexpr int ZoneDatesWidth = 11;

// Every field is appended to one list in sequence. The order of the statements below is therefore
// the order of the fields in the definition, and moving a line moves its column.
ads::TAdsTableDef ReaderConfigurations()
{
    QList<ads::TAdsFieldDef> f { SmallWhole("NODE_ID"), Logical("NEED_CFG"), Logical("RESTORE"),
        Char("READER_ID", 20), Char("LOCATION", 30), Integer("RDR_TYPE"), SmallWhole("TAPB_TIME"),
        SmallWhole("RMT_IN_OUT"), SmallWhole("RELAY_TIME"), SmallWhole("BAUDRATE"), Number("LIM_RNG_S"),
        Number("LIM_RNG_E"), SmallWhole("RAPB_FOR_T"), Logical("MENU_DSBLD") };
    // These are TZ2_DATA through TZ15_DATA, 14 memos in all; no TZ1_DATA is defined.
    AddNumbered(f, 2, 15, [](int n) { return Memo(QString("TZ%1_DATA").arg(n)); });
    f << Memo("DZ_DATA");
    // Every signed 32-bit date value fits, the sign included.
    AddNumbered(f, 2, 15, [](int n) { return Numeric(QString("TZ%1_DATES").arg(n), ZoneDatesWidth); });
    // NET_PASSWD is Number (Numeric 10). A panel record written there is the 0x10000 mark plus a
    // 16-bit value, so it is at most 0x1FFFF, which is 131071, or six digits.
    f << Memo("HOLIDAYS1") << Memo("HOLIDAYS2") << Memo("HOLIDAYS3") << SmallWhole("DYLGHTMODE")
      << Number("NET_PASSWD") << Char("RDR_PASSWD", 16) << Number("INPUT_CFG") << Char("INPUT1_TXT", 27)
      << Char("INPUT2_TXT", 27) << Char("INPUT3_TXT", 27) << Logical("DZ_MODE") << Logical("RAPB_MSTR")
      << Number("TAPB_ENABL") << Number("TAPB_TYPE") << Number("RAPB_ENABL") << Number("RAPB_TYPE");
    // There are 16 fields: FAC_CODE1 to FAC_CODE9, then FAC_COD10 to FAC_COD16, so every name
    // keeps nine characters.
    AddNumbered(f, 1, 16,
        [](int n) { return Number(n < 10 ? QString("FAC_CODE%1").arg(n) : QString("FAC_COD%1").arg(n)); });
    // The first output's fields use SmallWhole and Number, while the second output's OUTPT2_ and
    // OUTRT2_/OUTRY2_ fields below take explicit Numeric widths.
    f << SmallWhole("FAC_NUM") << SmallWhole("OUTPUT_SEL") << SmallWhole("OUTPUT_MOD")
      << SmallWhole("OUTRST_MOD") << SmallWhole("OUTRLY_ACT") << Number("OUTPUT_ELP")
      << SmallWhole("OUTPUT_TZ") << Number("OUTPUT_TEX") << Number("OUTPUT_CST") << Number("OUTPUT_CEN")
      << Number("OUTPUT_ERR") << SmallWhole("WGN_SIZE") << SmallWhole("WGN_POS") << Memo("TRN_LOG")
      << Char("INPUT4_TXT", 27) << Numeric("OUTPT2_SEL", 3) << Numeric("OUTPT2_MOD", 2)
      << Numeric("OUTPT2_ELP", 7) << Numeric("OUTPT2_TZ", 3) << Numeric("OUTRT2_MOD", 2)
      << Numeric("OUTRY2_ACT", 2) << Numeric("OUTPT2_TEX", 7) << Numeric("OUTPT2_CST", 7)
      << Numeric("OUTPT2_CEN", 7) << Numeric("OUTPT2_ERR", 7) << Integer("SEC_RLY") << Integer("INP_POL")
      << Logical("BATT_MON");
    // NODELOCCFG finds a reader's configuration by node and location, NODECFG by node alone, and
    // TEMPRDRCD gathers a location's rows.
    return { "RDRCFG.DBF", f,
        { Index("NODELOCCFG", "NODE_ID;LOCATION"), Index("NODECFG", "NODE_ID"),
            Index("TEMPRDRCD", "LOCATION"), Index("READER", "READER_ID") } };
}

// Access groups. GROUP_ID is 20 wide, the same width as USRGRP_ID in CARDUS2 and QVTRANS and
// GROUP_ID in USRGRPRDR.
ads::TAdsTableDef AccessGroups()
{
    return { "USRGROUPS.DBF",
        { Char("GROUP_ID", 20), Char("LOCATION", 30), SmallWhole("TIME_ZONE"), Char("MEMO", 80),
            Logical("INCLOUD") },
        { Index("USRGRP", "GROUP_ID;LOCATION"), Index("TEMPUGDEL", "LOCATION"),
            Index("LOC_GRP", "LOCATION;GROUP_ID"), Index("INCLOUD", "INCLOUD") } };
}

// Which readers an access group may use, with a time zone for each reader. The indexes reach these
// rows from the group, the reader or the location.
ads::TAdsTableDef AccessGroupReaders()
{
    return { "USRGRPRDR.DBF",
        { Char("READER_ID", 20), SmallWhole("NODE_ID"), SmallWhole("TIME_ZONE"), Char("GROUP_ID", 20),
            Char("LOCATION", 30) },
        { Index("ACCGRP1LOC", "GROUP_ID;LOCATION;READER_ID"), Index("TEMPUGRDEL", "LOCATION"),
            Index("USRGRPNODE", "READER_ID"), Index("USRGRPRDR", "GROUP_ID"),
            Index("USRGRPRDRL", "LOCATION;GROUP_ID;READER_ID"), Index("USRGRL", "LOCATION") } };
}

ads::TAdsTableDef Cameras()
{
    // SRVR_PASS takes its width from CameraPasswordWidth. TSchemaUpgrade::Cameras compares a
    // stored table against the same constant before widening the column.
    return { "VideoCom.DBF",
        { Char("LOCATION", 30), Char("READER_ID", 20), Char("SRVR_IP", 30), Char("SRVR_PORT", 10),
            Integer("CAM_NUM"), Char("CAM_DESCR", 50), Char("URL", 200), Char("SRVR_USER", 50),
            Char("SRVR_PASS", CameraPasswordWidth), Logical("CAM_TYP") },
        { Index("READER_ID", "READER_ID"), Index("LOCATION", "LOCATION") } };
}

} // namespace

// Each call builds new definitions, listed in this order.
QList<ads::TAdsTableDef> SiteTableDefinitions()
{
    return { Locations(), Groups(), GroupReaders(), Readers(), NewReaders(), ReaderConfigurations(),
        AccessGroups(), AccessGroupReaders(), Cameras() };
}
