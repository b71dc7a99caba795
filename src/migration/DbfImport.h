#pragma once
// Old tables into the database: a table of the old engine becomes a table of the data layer with the
// same columns (names, kinds and widths) and the rows that are not deleted, values unchanged.
#include "platform/ads/FieldDefs.h"

#include <QString>
#include <functional>

namespace ads {
class TAdsConnection;
}
namespace dbf {
class TDbfTable;
}

// Whether the imported rows keep their physical row numbers in the old file (deleted rows counted) as
// their record numbers, or are numbered 1, 2, 3 ...
enum class TImportRecordNumbers { Renumber, KeepPhysical };

// The column of today's table that holds an old table's column of that kind (C N F L D M I B Y T).
ads::TAdsFieldDef FieldOfDbfKind(const QString& name, char kind, int width, int decimals = 0);

// The data layer's columns for the old table's: C n -> Char n, N and F w,d -> Numeric w,d,
// L -> Logical, D -> Date, M -> Memo (bytes kept as they are), I -> Integer, B with d decimals ->
// Numeric 21,d, Y (currency) -> Numeric 21,4, T (date-time) -> Date.
QList<ads::TAdsFieldDef> ImportedFields(const dbf::TDbfTable& source);

// Creates target with the old table's columns and appends its rows, in one transaction (of its own
// or nested in the caller's): a failure adds nothing. Raises dbf::EDbfError for a value
// the old table does not hold readably, ads::EAdsDatabaseError when the database refuses.
qint64 ImportDbfTable(dbf::TDbfTable& source, ads::TAdsConnection& connection, const QString& target,
    const std::function<void()>& everyFewRows = {},
    TImportRecordNumbers numbers = TImportRecordNumbers::Renumber);

// Replaces target (a file-style or SQL name) by the old table, in a transaction of its own or of the
// caller's: a failure leaves target as it was and raises.
qint64 ReplaceWithDbfTable(dbf::TDbfTable& source, ads::TAdsConnection& connection, const QString& target,
    const std::function<void()>& everyFewRows = {});
