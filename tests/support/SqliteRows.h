#pragma once
// The rows a plain SQL query gives on the SQLite database behind a connection, each value as text and
// NULL as "NULL". A query that does not compile is a failed check.
#include "platform/ads/Connection.h"
#include "platform/ads/SqliteBackend.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

inline QList<QStringList> SqliteRows(ads::TAdsConnection& db, const QString& sql)
{
    QList<QStringList> rows;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    EXPECT_EQ(sqlite3_prepare_v2(ads::SqliteHandle(db), text.constData(), -1, &stmt, nullptr), SQLITE_OK)
        << sql.toStdString() << sqlite3_errmsg(ads::SqliteHandle(db));
    EXPECT_NE(stmt, nullptr) << sql.toStdString();
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row << (value ? QString::fromUtf8(value) : QString("NULL"));
        }
        rows << row;
    }
    sqlite3_finalize(stmt);
    return rows;
}
