#pragma once
// The structure changes that bring tables of older installations up to the current layout, and the
// tables that are created by statement: transaction archives and a location's answer and send-archive
// tables.
//
// Each member of the column-set family changes one fixed table with one fixed list. The data layer
// changes a table in place inside a transaction and keeps every row, so no table is renamed for it
// and no connection has to be closed; the table must not be open anywhere while it changes.
// Every operation raises the data layer's exception on failure.
#include "platform/ads/FieldDefs.h"
#include "platform/ads/TableNames.h"

#include <QString>

namespace ads {
class TAdsConnection;
}

namespace restructure {

// Locations.
void AddLocationSendAndDaylightColumns(ads::TAdsConnection& connection); // no TIMESTAMP1
void AddLocationDaylightColumns(ads::TAdsConnection& connection); // TIMESTAMP1 but no DL_MODE
void AddLocationLockdownColumns(ads::TAdsConnection& connection); // no DEF_LD_GRP
void AddLocationSignatureAndCloudColumns(ads::TAdsConnection& connection); // neither SIGNATURE1 nor INCLOUD
void AddLocationSignatureColumn(ads::TAdsConnection& connection);
void AddLocationCloudColumn(ads::TAdsConnection& connection);
void AddLocationLeaseColumns(ads::TAdsConnection& connection); // no CONNECT_HB
// Access groups.
void AddAccessGroupCloudColumn(ads::TAdsConnection& connection);
// Card holders.
void AddCardHolderPhotoFileColumn(ads::TAdsConnection& connection);
void AddCardHolderBadgeColumn(ads::TAdsConnection& connection);
void AddCardHolderCloudColumn(ads::TAdsConnection& connection);
// Groups: the connection-group columns, then every location's old "All Readers" group becomes its
// connection group, with the link settings of the location.
void AddConnectionGroupColumns(ads::TAdsConnection& connection);
// Readers. The first also puts every reader into its location's "All Readers" group.
void AddReaderGroupColumns(ads::TAdsConnection& connection);
void AddReaderPanelColumn(ads::TAdsConnection& connection);
void ChangeReaderNumberToInteger(ads::TAdsConnection& connection);
void ChangeReaderTypeToInteger(ads::TAdsConnection& connection);
void AddReaderStateColumns(ads::TAdsConnection& connection);
void AddReaderCloudColumn(ads::TAdsConnection& connection);
// Reader configuration backups.
void AddReaderConfigSecondOutputColumns(ads::TAdsConnection& connection);
void AddReaderConfigBatteryColumns(ads::TAdsConnection& connection);
void ChangeReaderConfigTypeToInteger(ads::TAdsConnection& connection);
// TZ2_DATES .. TZ15_DATES to 11 digits, so that every signed 32-bit value fits.
void WidenReaderConfigZoneDates(ads::TAdsConnection& connection);
// Transactions.
void AddTransactionSecondColumn(ads::TAdsConnection& connection);
void AddTransactionCloudColumn(ads::TAdsConnection& connection);
// Cameras.
void AddCameraUrlColumn(ads::TAdsConnection& connection);
void AddCameraServerLoginColumns(ads::TAdsConnection& connection);
void AddCameraTypeColumn(ads::TAdsConnection& connection);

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
