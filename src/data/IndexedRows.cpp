/*
 * Reads chosen columns of a table, optionally limited to one location, in the order of a named
 * index, through a single SQL statement. A shared lock on the table is held for the reader's
 * lifetime. The constructor reads the table's structure and builds the query from it. Building the
 * query also fills params_, which the constructor then binds. Utf8 returns a column's text bytes.
 */
#include "data/IndexedRows.h"

#include "data/LocationFilter.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Backend.h"
#include "platform/ads/Connection.h"
#include "platform/ads/FilterCompiler.h"
#include "platform/ads/TableNames.h"

IndexedRows::IndexedRows(ads::TAdsConnection& connection, const char* table, const char* index,
    const QString& location, std::initializer_list<const char*> columns)
    : structure_(Structure(connection, table))
    , lock_(connection.Locks(), structure_.sqlName, ads::TAdsLockMode::Shared)
    , statement_(connection, Sql(index, location, columns))
{
    // params_ was filled by Sql while statement_ was being built; its values bind to the 1-based
    // placeholders.
    for (int i = 0; i < params_.size(); ++i)
        statement_.Bind(i + 1, params_[i]);
}

QByteArrayView IndexedRows::Utf8(int column) const
{
    qint64 integer = 0;
    double real = 0;
    const char* data = nullptr;
    int length = 0;
    // A column whose value is not of text kind gives an empty view.
    if (statement_.Handle().ColumnValue(column, integer, real, data, length) != ads::kValueText)
        return {};
    // A null data pointer is replaced by an empty literal.
    return QByteArrayView(data ? data : "", length);
}

ads::TAdsTableStructure IndexedRows::Structure(ads::TAdsConnection& connection, const char* table)
{
    ads::EnsureTable(connection, table);
    return ads::ReadStructure(connection, table);
}

QString IndexedRows::Column(const QString& name) const
{
    const ads::TAdsFieldDef* field = structure_.Field(name);
    if (!field)
        throw ads::EAdsDatabaseError(
            ads::AdsErrorKind::FieldNotFound, QString("Table %1 has no field %2").arg(structure_.sqlName, name));
    // Quotes the name as the structure spells it, not as the caller wrote it.
    return ads::QuoteIdentifier(field->name);
}

QString IndexedRows::Sql(const char* index, const QString& location, std::initializer_list<const char*> columns)
{
    const ads::TAdsIndexInfo* info = structure_.Index(index);
    if (!info)
        throw ads::EAdsDatabaseError(
            ads::AdsErrorKind::IndexNotFound, QString("Table %1 has no index %2").arg(structure_.sqlName, index));
    QStringList select, where, order;
    for (const char* column : columns)
        select << Column(column);
    // Deleted rows are left out unless the connection is set to show them.
    if (!ads::TAdsConnection::ShowDeleted())
        where << QString("%1 = 0").arg(ads::kDeletedColumn);
    if (!location.isEmpty()) {
        // The cursor's own location filter, compiled as a cursor compiles it.
        const ads::TAdsCompiledFilter filter = ads::CompileFilter(
            kLocationFilter, { location }, [this](const QString& name) { return structure_.Field(name); }, false);
        where << "(" + filter.sql + ")";
        params_ = filter.params;
    }
    for (const QString& key : info->keyFields)
        order << Column(key);
    // The record number comes last so that rows with equal keys still come back in a fixed order.
    order << ads::kRecNoColumn;
    return QString("SELECT %1 FROM %2%3 ORDER BY %4")
        .arg(select.join(", "), ads::QuoteIdentifier(structure_.sqlName),
            where.isEmpty() ? QString() : " WHERE " + where.join(" AND "), order.join(", "));
}
