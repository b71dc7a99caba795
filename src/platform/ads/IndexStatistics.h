#pragma once
// Statistics of a table's indexes, which the engine reads to choose between them.
#include <QString>

namespace ads {

class TAdsConnection;

// Counts the table's rows per key of each of its indexes (every table's when tableName is empty), so
// that the engine picks the index that reads fewest rows. Run after a bulk load. Raises
// EAdsDatabaseError (TableNotFound for a table that does not exist).
void UpdateIndexStatistics(TAdsConnection& connection, const QString& tableName = {});

} // namespace ads
