#pragma once
// The rows of a table in an index's order, as a cursor on that index shows them (deleted rows hidden
// unless shown, one location's rows only when a location is given), read by one statement: a whole
// table is read without a cursor's windows.
//
//     IndexedRows rows(connection, "READERS.DBF", "RDRLR", location, { "READER_ID", "NODE_ID" });
//     while (rows.Next())
//         use(rows.Text(0), rows.Int(1));
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"
#include "platform/ads/TableLocks.h"

#include <initializer_list>

class IndexedRows {
public:
    // Raises the data layer's error for a table, index or field that does not exist.
    IndexedRows(ads::TAdsConnection& connection, const char* table, const char* index, const QString& location,
        std::initializer_list<const char*> columns);

    bool Next() { return statement_.Step(); }
    QString Text(int column) const { return statement_.Text(column); }
    qint64 Int(int column) const { return statement_.Int(column); }
    bool Bool(int column) const { return statement_.Int(column) != 0; }
    // The column's text as the engine holds it (UTF-8), valid until the next row; null for a value that
    // is not text. Lets a reader tell a repeated value without converting it again.
    QByteArrayView Utf8(int column) const;

private:
    static ads::TAdsTableStructure Structure(ads::TAdsConnection& connection, const char* table);
    QString Column(const QString& name) const;
    QString Sql(const char* index, const QString& location, std::initializer_list<const char*> columns);

    ads::TAdsTableStructure structure_;
    ads::TableLockGuard lock_;
    QVariantList params_;
    ads::Statement statement_;
};
