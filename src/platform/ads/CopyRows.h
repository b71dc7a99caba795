#pragma once
// Copies the rows a cursor shows into another table.
#include <QString>
#include <functional>

namespace ads {

class TAdsDataSet;

// Appends the rows in view of source (with its range, filter and deleted rows as it shows them, in
// its order) to the table target, field by field where the names match; values are fitted to the
// target's fields. progress gets the percentage done now and then and may return false to stop.
// The copy is one transaction: a stopped or failed copy adds nothing. The source keeps its current
// row. Returns the number of rows copied.
qint64 CopyRows(TAdsDataSet& source, const QString& target, const std::function<bool(int percent)>& progress = {});

} // namespace ads
