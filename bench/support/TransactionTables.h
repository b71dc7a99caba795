#pragma once
// Transaction-shaped tables for the navigational table's benchmarks: QVTRANS of 10^6 rows, TRANS100K and
// TRANS10K, each with the indexes TransDate (TRANSDATE;HOUR;MINUTE), TRUSRNUM (USER_ID, unique values)
// and TRLOC, and the walks and seeks measured over them.
#include "platform/ads/Connection.h"
#include "platform/ads/Table.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <functional>

namespace bench {

extern const char* const kTransactionFields;
// The columns a row fills, in TransactionRowValues order.
extern const char* const kTransactionColumns;
// The bare walk's query: the two values a row that TableWalk reads, in the TransDate index's order.
extern const char* const kBareWalkSql;

// The table of that many rows.
QString TransactionTableOf(int rows);
// The values of row i, in kTransactionColumns order.
QStringList TransactionRowValues(int i);

// Creates the three tables; fill loads the rows of each after its creation.
void CreateTransactionTables(
    ads::TAdsConnection& connection, const std::function<void(const QString& table, int rows)>& fill);
// Loads rows through statements in one transaction.
void InsertTransactions(ads::TAdsConnection& connection, const QString& table, int rows);

// The bare sqlite3 walk of QVTRANS; returns the rows read.
qint64 BareSqliteWalk(ads::TAdsConnection& connection);
// The same walk through TAdsTable (First/Next/FieldByName); notes the peak resident memory every
// 100,000 rows when peakKb is given.
qint64 TableWalk(ads::TAdsTable& trans, long* peakKb = nullptr);

// Both walks in turn in every iteration, so the ratio is measured under the same load: reports
// bare_rows_per_s, table_rows_per_s and table_vs_bare. Returns whether both read as many rows.
bool WalkInTurn(benchmark::State& state, const std::function<qint64()>& bare, ads::TAdsTable& trans);

// Seeks random card numbers on TRUSRNUM of the table of state.range(0) rows; returns the seeks made.
qint64 SeekRandomKeys(benchmark::State& state, ads::TAdsConnection& connection);

} // namespace bench
