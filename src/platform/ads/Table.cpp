/*
 * Opens one table of the connection by a file-style name, locks it for the connection and reads
 * its structure; the chosen index becomes a list of field positions, keyFields_, that SetOrder and
 * KeyCondition build on. FindKey, FindNearest and SetRange turn key values into row-value
 * comparisons passed to the data set's seek and range calls. Name and open mode change only while
 * closed; the index can change either way.
 */
#include "platform/ads/Table.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/FieldValues.h"
#include "platform/ads/TableNames.h"

namespace ads {

namespace {

    bool IsNaturalOrder(const QString& indexName)
    {
        // Empty, or ADS_DEFAULT in any case, means record-number order with no key fields.
        return indexName.isEmpty() || indexName.compare("ADS_DEFAULT", Qt::CaseInsensitive) == 0;
    }

} // namespace

TAdsTable::TAdsTable(TAdsConnection& connection, const QString& tableName)
    : TAdsDataSet(connection)
    , tableName_(tableName)
{
}

TAdsTable::~TAdsTable()
{
    // Errors from closing are swallowed because a destructor must not throw.
    try {
        Close();
    } catch (...) {
    }
}

void TAdsTable::CheckClosed(const char* what) const
{
    if (Active())
        throw EAdsDatabaseError(AdsErrorKind::BadState, QString("Close the table before changing its %1").arg(what));
}

void TAdsTable::SetTableName(const QString& tableName)
{
    CheckClosed("name");
    tableName_ = tableName;
}

void TAdsTable::SetExclusive(bool exclusive)
{
    CheckClosed("open mode");
    exclusive_ = exclusive;
}

bool TAdsTable::Exists() { return TableExists(Connection(), tableName_); }

void TAdsTable::DoOpen(QString& sqlTable, QList<TAdsFieldDef>& fields)
{
    TAdsConnection& connection = Connection();
    const QString name = ResolveTableName(tableName_);
    // A free connection opens only tables that exist; any other connection goes through
    // EnsureTable first.
    if (connection.IsFreeConnection()) {
        if (!TableExists(connection, name))
            throw EAdsDatabaseError(AdsErrorKind::TableNotFound, QString("Table %1 does not exist").arg(tableName_));
    } else {
        EnsureTable(connection, name);
    }
    // The lock is taken before the structure is read; locked_ is already set, so DoClose releases
    // it when reading or ApplyIndex fails.
    lockMode_ = exclusive_ ? TAdsLockMode::Exclusive : TAdsLockMode::Shared;
    connection.Locks().Acquire(name, lockMode_);
    locked_ = true;
    try {
        structure_ = ReadStructure(connection, name);
        ApplyIndex();
    } catch (...) {
        DoClose();
        throw;
    }
    sqlTable = structure_.sqlName;
    fields = structure_.fields;
    SetOrder(keyFields_);
}

void TAdsTable::DoClose()
{
    if (locked_) {
        locked_ = false;
        // structure_ has no SQL name when ReadStructure failed during DoOpen, so the resolved name
        // is used then.
        Connection().Locks().Release(structure_.sqlName.isEmpty() ? ResolveTableName(tableName_) : structure_.sqlName,
            lockMode_);
    }
    SetRangeCondition({}, {});
}

void TAdsTable::ApplyIndex()
{
    keyFields_.clear();
    if (IsNaturalOrder(indexName_))
        return;
    const TAdsIndexInfo* index = structure_.Index(indexName_);
    if (!index)
        throw EAdsDatabaseError(AdsErrorKind::IndexNotFound,
            QString("Table %1 has no index %2").arg(structure_.sqlName, indexName_));
    // Positions follow the index's key order; a key name no field matches is skipped, so
    // keyFields_ can be shorter than the index's key list.
    for (const QString& key : index->keyFields) {
        for (int i = 0; i < structure_.fields.size(); ++i) {
            if (structure_.fields[i].name.compare(key, Qt::CaseInsensitive) == 0)
                keyFields_.push_back(i);
        }
    }
}

void TAdsTable::SetIndexName(const QString& indexName)
{
    // A closed table only stores the name; it is checked by ApplyIndex at open.
    if (!Active()) {
        indexName_ = indexName;
        return;
    }
    CheckBrowseMode();
    const QString previous = indexName_;
    indexName_ = indexName;
    // A bad name puts back the previous index, which applied before, and rethrows.
    try {
        ApplyIndex();
    } catch (...) {
        indexName_ = previous;
        ApplyIndex();
        throw;
    }
    SetOrder(keyFields_);
    SetRangeCondition({}, {});
    // The current row is kept by record number; with none, or when GotoRecord fails, the first row
    // becomes current.
    const qint64 recNo = RecNo();
    if (recNo == 0 || !GotoRecord(recNo))
        First();
}

QStringList TAdsTable::IndexNames()
{
    // A closed table's indexes are read from the database by the name as given.
    const TAdsTableStructure structure = Active() ? structure_ : ReadStructure(Connection(), tableName_);
    QStringList names;
    for (const TAdsIndexInfo& index : structure.indexes)
        names << index.name;
    return names;
}

QStringList TAdsTable::IndexFields() const
{
    QStringList names;
    for (int key : keyFields_)
        names << structure_.fields[key].name;
    return names;
}

std::pair<QString, QVariantList> TAdsTable::KeyCondition(const QVariantList& keys, const char* op) const
{
    if (keyFields_.empty())
        throw EAdsDatabaseError(AdsErrorKind::IndexNotFound, QString("Table %1 has no current index").arg(structure_.sqlName));
    // Between one value and the index's key count: a two-field index takes 1 or 2.
    if (keys.isEmpty() || keys.size() > static_cast<int>(keyFields_.size()))
        throw EAdsDatabaseError(AdsErrorKind::BadValue,
            QString("Index %1 takes 1 to %2 key values").arg(indexName_).arg(keyFields_.size()));
    QStringList columns, marks;
    QVariantList values;
    for (int i = 0; i < keys.size(); ++i) {
        const TAdsFieldDef& field = structure_.fields[keyFields_[i]];
        columns << QuoteIdentifier(field.name);
        marks << "?";
        values << NormalizeFieldValue(field, keys[i]);
    }
    // Key fields NAME, NO with keys {"Smith", 5} and op ">=" give (NAME, NO) >= (?, ?), names
    // quoted by QuoteIdentifier; SQL compares such rows field by field in order.
    return { QString("(%1) %2 (%3)").arg(columns.join(", "), op, marks.join(", ")), values };
}

bool TAdsTable::FindKey(const QVariantList& keys)
{
    CheckActive();
    const auto [condition, values] = KeyCondition(keys, "=");
    return SeekFirst(condition, values);
}

bool TAdsTable::FindNearest(const QVariantList& keys)
{
    CheckActive();
    const auto [condition, values] = KeyCondition(keys, ">=");
    // On a miss the last row becomes current and false comes back.
    if (SeekFirst(condition, values))
        return true;
    Last();
    return false;
}

void TAdsTable::SetRange(const QVariantList& start, const QVariantList& end)
{
    CheckBrowseMode();
    // Each end needs at least one value; the conditions join with AND and their values follow in
    // the order of their marks.
    const auto [from, fromValues] = KeyCondition(start, ">=");
    const auto [to, toValues] = KeyCondition(end, "<=");
    SetRangeCondition(from + " AND " + to, fromValues + toValues);
    First();
}

void TAdsTable::CancelRange()
{
    CheckBrowseMode();
    SetRangeCondition({}, {});
    First();
}

void TAdsTable::Pack()
{
    CheckBrowseMode();
    PackTable(Connection(), structure_.sqlName);
    Refresh();
}

void TAdsTable::EmptyTable()
{
    if (!Active()) {
        // A closed table is emptied by the name as given.
        ads::EmptyTable(Connection(), tableName_);
        return;
    }
    CheckBrowseMode();
    ads::EmptyTable(Connection(), structure_.sqlName);
    First();
}

} // namespace ads
