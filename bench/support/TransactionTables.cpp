/*
 * Creates three transaction tables with the same columns and indexes, loads rows whose values come
 * from the row number alone, and measures walks and seeks over them. BareSqliteWalk and TableWalk
 * read the same two columns in the same order, so WalkInTurn can compare their rates and check
 * that they read the same number of rows. SeekRandomKeys relies on USER_ID holding each row number
 * from 0 to rows-1 exactly once.
 */
#include "TransactionTables.h"

#include "ResidentMemory.h"
#include "Stopwatch.h"

#include "platform/ads/Dictionary.h"
#include "platform/ads/Schema.h"
#include "platform/ads/SqliteBackend.h"
#include "platform/ads/Statement.h"

#include <QDate>
#include <QRandomGenerator>
#include <algorithm>
#include <sqlite3.h>

namespace bench {

const char* const kTransactionFields
    = "NODE_ID,Numeric,3,0;READER_ID,Char,20;LOCATION,Char,30;HOUR,Numeric,2,0;MINUTE,Numeric,2,0;SECOND,"
      "Numeric,2,0;"
      "TRANSDATE,Date;TRANS_TYPE,Numeric,2,0;USER_ID,Numeric,6,0;LASTNAME,Char,20;FIRSTNAME,Char,20;"
      "TRANS_CAT,Numeric,1,0;STR_TRANS,Char,40;USRGRP_ID,Char,20;INCLOUD,Logical";
const char* const kTransactionColumns
    = "NODE_ID, READER_ID, LOCATION, HOUR, MINUTE, SECOND, TRANSDATE, TRANS_TYPE, "
      "USER_ID, LASTNAME, FIRSTNAME, TRANS_CAT, STR_TRANS, USRGRP_ID, INCLOUD";
const char* const kBareWalkSql
    = "SELECT USER_ID, LOCATION FROM QVTRANS WHERE __deleted = 0 ORDER BY TRANSDATE, HOUR, MINUTE, __recno";

QString TransactionTableOf(int rows)
{
    // Any count other than 1000000 or 100000 names TRANS10K.
    return rows == 1000000 ? "QVTRANS" : (rows == 100000 ? "TRANS100K" : "TRANS10K");
}

QStringList TransactionRowValues(int i)
{
    // Rows run 60 to an hour and 1440 to a day, so each day covers all 24 hours. For example, i =
    // 1500 gives NODE_ID 101, hour 1, minute and second 0, date 2020-01-02, TRANS_TYPE 20 and
    // TRANS_CAT 0.
    return { QString::number(i % 200 + 1), QString("Reader %1").arg(i % 200),
        QString("Location %1").arg(i % 7), QString::number((i / 60) % 24), QString::number(i % 60),
        QString::number(i % 60), QDate(2020, 1, 1).addDays(i / 1440).toString("yyyy-MM-dd"),
        QString::number(i % 40),
        QString::number(i), // card numbers, unique
        "Lastname", "Firstname", QString::number(i % 4), "Access granted", "Master Users", "0" };
}

void CreateTransactionTables(
    ads::TAdsConnection& connection, const std::function<void(const QString& table, int rows)>& fill)
{
    // Each table is created with its indexes before fill loads its rows, largest table first.
    for (const int rows : { 1000000, 100000, 10000 }) {
        const QString table = TransactionTableOf(rows);
        ads::CreateTable(connection, table, ads::ParseFieldList(kTransactionFields),
            { { "TRANSDATE", "TRANSDATE;HOUR;MINUTE" }, { "TRUSRNUM", "USER_ID" }, { "TRLOC", "LOCATION" } });
        fill(table, rows);
    }
}

void InsertTransactions(ads::TAdsConnection& connection, const QString& table, int rows)
{
    // All rows are inserted under one transaction and committed together once the loop ends.
    ads::TAdsTransaction transaction(connection);
    ads::Statement insert(connection,
        QString("INSERT INTO %1(%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(table, kTransactionColumns));
    for (int i = 0; i < rows; ++i) {
        const QStringList values = TransactionRowValues(i);
        // Statement parameters are numbered from 1.
        for (int v = 0; v < values.size(); ++v)
            insert.BindText(v + 1, values[v]);
        insert.Execute();
    }
    transaction.Commit();
}

qint64 BareSqliteWalk(ads::TAdsConnection& connection)
{
    sqlite3* db = ads::SqliteHandle(connection);
    sqlite3_stmt* stmt = nullptr;
    // A length of -1 makes SQLite read the query up to its terminating NUL.
    sqlite3_prepare_v2(db, kBareWalkSql, -1, &stmt, nullptr);
    qint64 sum = 0;
    qint64 rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        sum += sqlite3_column_int64(stmt, 0);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        // Counts the location's length as QString characters, so the sum matches TableWalk's
        // location.AsString().size().
        sum += QString::fromUtf8(text, sqlite3_column_bytes(stmt, 1)).size();
        ++rows;
    }
    sqlite3_finalize(stmt);
    // Keeps the sum in use, so the reads cannot be optimised away.
    benchmark::DoNotOptimize(sum);
    return rows;
}

qint64 TableWalk(ads::TAdsTable& trans, long* peakKb)
{
    qint64 sum = 0;
    qint64 rows = 0;
    ads::TAdsField& user = trans.FieldByName("USER_ID");
    ads::TAdsField& location = trans.FieldByName("LOCATION");
    for (trans.First(); !trans.Eof(); trans.Next()) {
        sum += user.AsInteger();
        sum += location.AsString().size();
        // With peakKb, rows is counted in this condition and memory is sampled on every 100000th
        // row (a 250000-row walk samples twice); without it, the else branch counts the rows.
        if (peakKb && ++rows % 100000 == 0)
            *peakKb = std::max(*peakKb, ResidentKb());
        else if (!peakKb)
            ++rows;
    }
    benchmark::DoNotOptimize(sum);
    return rows;
}

bool WalkInTurn(benchmark::State& state, const std::function<qint64()>& bare, ads::TAdsTable& trans)
{
    double bareSeconds = 0, tableSeconds = 0;
    qint64 bareRows = 0, tableRows = 0;
    for (auto _ : state) {
        // Both walks run within the same iteration, so a change in load affects them alike.
        bareSeconds += SecondsOf([&] { bareRows += bare(); });
        tableSeconds += SecondsOf([&] { tableRows += TableWalk(trans); });
    }
    state.counters["bare_rows_per_s"] = bareRows / bareSeconds;
    state.counters["table_rows_per_s"] = tableRows / tableSeconds;
    // A value above 1 means the table walk read rows faster than bare SQLite.
    state.counters["table_vs_bare"] = (tableRows / tableSeconds) / (bareRows / bareSeconds);
    return bareRows == tableRows;
}

qint64 SeekRandomKeys(benchmark::State& state, ads::TAdsConnection& connection)
{
    const int rows = static_cast<int>(state.range(0));
    ads::TAdsTable trans(connection, TransactionTableOf(rows));
    trans.SetIndexName("TRUSRNUM");
    trans.Open();
    // The fixed seed makes every run seek the same keys.
    QRandomGenerator random(42);
    qint64 found = 0;
    for (auto _ : state)
        found += trans.FindKey({ random.bounded(rows) }) ? 1 : 0;
    // Every key in 0..rows-1 exists, so each iteration should have found its key.
    if (found != static_cast<qint64>(state.iterations()))
        state.SkipWithError("a key was not found");
    return found;
}

} // namespace bench
