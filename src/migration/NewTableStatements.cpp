/*
 * Holds the five fixed CREATE TABLE texts and one function per text that runs it on the
 * destination connection through a fresh query. The functions share no state and may be called in
 * any order, each raising whatever the query raises.
 */
#include "migration/NewTableStatements.h"

#include "platform/ads/Query.h"

// Only this statement writes the .DBF suffix inside the quoted name; the other four give the bare
// name.
const char* const kCreateTransTable
    = "Create Table \"QVTRANS.DBF\" ( NODE_ID Numeric( 3 ,0 ), READER_ID Char( 20 ), LOCATION Char( 30 ), "
      "HOUR Numeric( 2 ,0 ), MINUTE Numeric( 2 ,0 ), TRANSDATE Date, TRANS_TYPE Numeric( 2 ,0 ), "
      "USER_ID Numeric( 6 ,0 ), LASTNAME Char( 20 ), FIRSTNAME Char( 20 ), TRANS_CAT Numeric( 1 ,0 ), "
      "STR_TRANS Char( 40 ), USRGRP_ID Char( 20 ));";

// Each prefix from SUN to SAT, and HOL, gets an _AM and a _PM column, Numeric(8,0), that is whole
// numbers of up to eight digits.
const char* const kCreateTZoneTable
    = "Create Table \"TZONE\" ( SUN_AM Numeric( 8 ,0 ), SUN_PM Numeric( 8 ,0 ), MON_AM Numeric( 8 ,0 ), "
      "MON_PM Numeric( 8 ,0 ), TUES_AM Numeric( 8 ,0 ), TUES_PM Numeric( 8 ,0 ), WED_AM Numeric( 8 ,0 ), "
      "WED_PM Numeric( 8 ,0 ), THURS_AM Numeric( 8 ,0 ), THURS_PM Numeric( 8 ,0 ), FRI_AM Numeric( 8 ,0 ), "
      "FRI_PM Numeric( 8 ,0 ), SAT_AM Numeric( 8 ,0 ), SAT_PM Numeric( 8 ,0 ), HOL_AM Numeric( 8 ,0 ), "
      "HOL_PM Numeric( 8 ,0 ), STRT_UNR Logical, STRTDATE Date, END_UNR Logical, ENDDATE Date, "
      "APB_MODE Numeric( 2 ,0 ), DZ_AUTO Logical, ST_OFFSET Numeric( 2 ,0 ), ED_OFFSET Numeric( 2 ,0 ), "
      "LOCATION Char( 30 ), ZONE_NUM Numeric( 2 ,0 ), ZONE_NAME Char( 40 ));";

// LOCAL, GATEWAY, AUTO_LOGIN, CONNECTED and TIME_SYNC are the Logical columns; COM_PORT and
// BAUDRATE are Numeric while TCP_PORT is text.
const char* const kCreateLocationsTable
    = "Create Table \"Locations\" ( LOCATION Char( 30 ), ADDRESS Char( 30 ), CITY Char( 20 ), "
      "ZIP_CODE Char( 5 ), COUNTRY Char( 20 ), PHONE Char( 30 ), MODEM_PHON Char( 30 ), "
      "COM_PORT Numeric( 2 ,0 ), BAUDRATE Numeric( 6 ,0 ), LOCAL Logical, GATEWAY Logical, "
      "AUTO_LOGIN Logical, PASSWORD Char( 20 ), CON_TYPE Numeric( 2 ,0 ), TCP_ADDR Char( 30 ), "
      "TCP_PORT Char( 10 ), CONNECTED Logical, CONNECT_BY Char( 30 ), TIME_SYNC Logical);";

const char* const kCreateHolidaysTable = "Create Table \"Holidays\" ( NUMBER Numeric( 3 ,0 ), DATE Date, "
                                         "YEARLY Logical, DESCR Char( 80 ), LOCATION Char( 30 ) );";

// U_PHOTO is the only Memo column among the five tables.
const char* const kCreateCardUsTable
    = "Create Table \"CardUs2\" ( TAGNUM Numeric( 10 ,0 ), PIN Logical, LASTNAME Char( 20 ), "
      "FIRSTNAME Char( 16 ), MI Char( 2 ), DEPT Char( 15 ), TITLE Char( 15 ), TEL_EXT Char( 5 ), "
      "EMPLOYE_NO Numeric( 10 ,0 ), PARKING_ID Char( 10 ), VEHICLE_1 Char( 10 ), VEHICLE_2 Char( 10 ), "
      "USER_1 Char( 12 ), USER_2 Char( 12 ), USER_3 Char( 12 ), USER_4 Char( 12 ), USER_5 Char( 12 ), "
      "USER_6 Char( 12 ), USER_7 Char( 50 ), USERNUM Numeric( 10 ,0 ), USRGRP_ID Char( 20 ), "
      "LOCATION Char( 30 ), U_PHOTO Memo, EMPLASCI Char( 20 ));";

namespace {

// The query lives only for this call, so nothing stays open between creations; its error, if any,
// propagates to the caller.
void Run(ads::TAdsConnection& destConnection, const char* statement)
{
    ads::TAdsQuery query(destConnection);
    // fromLatin1 is enough because every statement text is plain ASCII.
    query.SetSQL(QString::fromLatin1(statement));
    query.ExecSQL();
}

} // namespace

// The five wrappers differ only in the text they pass.
void CreateTransTable(ads::TAdsConnection& destConnection)
{
    Run(destConnection, kCreateTransTable);
}
void CreateTZoneTable(ads::TAdsConnection& destConnection)
{
    Run(destConnection, kCreateTZoneTable);
}
void CreateLocationsTable(ads::TAdsConnection& destConnection)
{
    Run(destConnection, kCreateLocationsTable);
}
void CreateHolidaysTable(ads::TAdsConnection& destConnection)
{
    Run(destConnection, kCreateHolidaysTable);
}
void CreateCardUsTable(ads::TAdsConnection& destConnection)
{
    Run(destConnection, kCreateCardUsTable);
}
