#pragma once
// A column of a table component's current row as the cloud gets it: text as the component gives it,
// numbers in decimal.
#include "cloud/CloudProtocol.h"

#include "platform/ads/DataSet.h"

#include <QString>

namespace cloud {

inline QString Text(ads::TAdsDataSet& row, const char* field) { return row.FieldByName(field).AsString(); }
inline QString Number(ads::TAdsDataSet& row, const char* field)
{
    return QString::number(row.FieldByName(field).AsInteger());
}

// The fields of a transaction's POST, from the current row of a transactions table.
Fields TransactionFields(ads::TAdsDataSet& transactions);

} // namespace cloud
