#pragma once
// The structure changes that bring tables of older installations up to the current layout, and the
// tables that are created by statement: transaction archives and a location's answer and send-archive
// tables.
//
// Each column set names one fixed table with one fixed list of columns. The data layer changes a table
// in place inside a transaction and keeps every row, so no table is renamed for it and no connection
// has to be closed; the table must not be open anywhere while it changes. Every operation raises the
// data layer's exception on failure.
#include "platform/ads/FieldDefs.h"
#include "platform/ads/TableNames.h"

#include <QString>

namespace ads {
class TAdsConnection;
}

namespace restructure {

// Columns of one table in the data layer's field list syntax ("NAME,Type[,width[,decimals]];...").
struct ColumnSet {
    const char* table;
    const char* fields;
};

// Adds the columns to their table.
void AddColumns(ads::TAdsConnection& connection, const ColumnSet& columns);
// Changes the columns of their table to the definitions given ("OLD,NEW,Type" renames as well).
void ChangeColumns(ads::TAdsConnection& connection, const ColumnSet& columns);

// The sets to add, and those to change (named Integer...), by table.
// Locations.
inline constexpr ColumnSet LocationSendAndDaylightColumns { "Locations.dbf",
    "TIMESTAMP1,Numeric,10,0;SENDCOK,Char,10;DL_STRT,Date;DL_END,Date;DL_MODE,Integer" }; // no TIMESTAMP1
inline constexpr ColumnSet LocationDaylightColumns { "Locations.dbf",
    "DL_STRT,Date;DL_END,Date;DL_MODE,Integer" }; // TIMESTAMP1 but no DL_MODE
inline constexpr ColumnSet LocationLockdownColumns { "Locations.dbf",
    "DEF_LD_GRP,Char,30;DEF_LD_ORS,Integer;DEF_LD_ORE,Integer;DEF_LD_MDE,Integer;LD_ACTIVE,Logical;"
    "LD_USE_PW,Logical;LD_PASS,Char,50;LD_ENBL,Logical" }; // no DEF_LD_GRP
inline constexpr ColumnSet LocationSignatureAndCloudColumns { "Locations.dbf",
    "SIGNATURE1,Numeric,10,0;INCLOUD,Logical" }; // neither SIGNATURE1 nor INCLOUD
inline constexpr ColumnSet LocationSignatureColumn { "Locations.dbf", "SIGNATURE1,Numeric,10,0" };
inline constexpr ColumnSet LocationCloudColumn { "Locations.dbf", "INCLOUD,Logical" };
inline constexpr ColumnSet LocationLeaseColumns { "Locations.dbf",
    "CONNECT_WS,Char,60;CONNECT_HB,Numeric,12,0" }; // no CONNECT_HB
// Access groups.
inline constexpr ColumnSet AccessGroupCloudColumn { "USRGROUPS.dbf", "INCLOUD,Logical" };
// Card holders.
inline constexpr ColumnSet CardHolderPhotoFileColumn { "CardUs2.dbf", "PHOTFNAME,Char,50" };
inline constexpr ColumnSet CardHolderBadgeColumn { "CardUs2.dbf", "BADGE_TPL,Char,50" };
inline constexpr ColumnSet CardHolderCloudColumn { "CardUs2.dbf", "INCLOUD,Logical" };
// Groups: the connection-group columns, then every location's old "All Readers" group becomes its
// connection group, with the link settings of the location.
void AddConnectionGroupColumns(ads::TAdsConnection& connection);
// Readers. The first also puts every reader into its location's "All Readers" group.
void AddReaderGroupColumns(ads::TAdsConnection& connection);
inline constexpr ColumnSet ReaderPanelColumn { "readers.dbf", "PANEL_SN,Char,10" };
inline constexpr ColumnSet IntegerReaderNumber { "readers.dbf", "RDR_NUM,Integer" };
inline constexpr ColumnSet IntegerReaderType { "readers.dbf", "RDR_TYPE,Integer" };
inline constexpr ColumnSet ReaderStateColumns { "readers.dbf", "CUR_MODE,Char,100;PHYS_STATE,Char,100" };
inline constexpr ColumnSet ReaderCloudColumn { "readers.dbf", "INCLOUD,Logical" };
// Reader configuration backups.
inline constexpr ColumnSet ReaderConfigSecondOutputColumns { "RdrCfg.dbf",
    "INPUT4_TXT,Char,27;OUTPT2_SEL,Numeric,3,0;OUTPT2_MOD,Numeric,2,0;OUTPT2_ELP,Numeric,7,0;"
    "OUTPT2_TZ,Numeric,3,0;OUTRT2_MOD,Numeric,2,0;OUTRY2_ACT,Numeric,2,0;OUTPT2_TEX,Numeric,7,0;"
    "OUTPT2_CST,Numeric,7,0;OUTPT2_CEN,Numeric,7,0;OUTPT2_ERR,Numeric,7,0" };
inline constexpr ColumnSet ReaderConfigBatteryColumns { "RdrCfg.dbf",
    "SEC_RLY,Integer;INP_POL,Integer;BATT_MON,Logical" };
inline constexpr ColumnSet IntegerReaderConfigType { "RdrCfg.dbf", "RDR_TYPE,RDR_TYPE,Integer" };
// TZ2_DATES .. TZ15_DATES to 11 digits, so that every signed 32-bit value fits.
void WidenReaderConfigZoneDates(ads::TAdsConnection& connection);
// Transactions.
inline constexpr ColumnSet TransactionSecondColumn { "qvtrans.dbf", "SECOND,Numeric,2,0" };
inline constexpr ColumnSet TransactionCloudColumn { "qvtrans.dbf", "INCLOUD,Logical" };
// Cameras.
inline constexpr ColumnSet CameraUrlColumn { "VideoCom.dbf", "URL,Char,200" };
inline constexpr ColumnSet CameraServerLoginColumns { "VideoCom.dbf", "SRVR_USER,Char,50;SRVR_PASS,Char,254" };
// The recorder password is kept enciphered, which needs more room than the 50 characters of clear text.
inline constexpr ColumnSet WideCameraPassword { "VideoCom.dbf", "SRVR_PASS,Char,254" };
inline constexpr ColumnSet CameraTypeColumn { "VideoCom.dbf", "CAM_TYP,Logical" };

// Older layouts keep some columns narrower than today's (a reader configuration's BAUDRATE of one
// digit): changes every column of table to its definition in layout where that definition holds every
// value the stored column can hold, so that no value of today's program is refused later. Columns of
// another kind, or wider than today's, are left as they are. Returns the number of columns changed.
int FitColumnsToLayout(ads::TAdsConnection& connection, const ads::TAdsTableDef& layout);

// Adds "COM_HANDEL,Numeric,3,0" to a download or answer table (file-style or SQL name).
void AddComHandelColumn(ads::TAdsConnection& connection, const QString& tableName);

// Creates the transaction archive named name (its SQL name comes from ads::UserTableName) and returns
// that SQL name. Raises when it exists already.
QString CreateArchiveTable(ads::TAdsConnection& connection, const QString& name);
// Creates a location's answer or send-archive table and returns its SQL name. Raises when it exists.
QString CreateSendUsersTable(
    ads::TAdsConnection& connection, ads::TAdsUserTable kind, const QString& location);

} // namespace restructure
