/*
 * Keeps the list of transaction archives in ARC_LIST.DBF, creates and removes the archive tables
 * it names with their indexes, and moves live QVTRANS rows into one of them. AddArchive creates
 * the table only when it is missing and then appends the list row, in one transaction.
 * MoveToArchive locks both tables, fixes the highest live record number, copies the matching rows
 * and deletes the same rows inside one transaction. It commits only when the number copied equals
 * the number deleted. RemoveArchive deletes the list row and drops the table in one transaction.
 */
#include "eventlog/TransArchives.h"

#include "data/TableRestructure.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"
#include "platform/ads/Table.h"
#include "platform/ads/TableLocks.h"
#include "platform/ads/TableNames.h"

namespace eventlog {

namespace {

constexpr const char* ListTable = "ARC_LIST.DBF";

// The archive indexes: the orders the Transactions page and the reports use.
const QList<ads::TAdsIndexDef>& ArchiveIndexes()
{
    // Built once, on the first call; every later call returns the same list.
    static const QList<ads::TAdsIndexDef> indexes {
        { "TRANSDATE", "DTOS(TRANSDATE)+STR(HOUR,2,0)+STR(MINUTE,2,0)" },
        { "TRUSRNUM", "STR(USER_ID,6,0)" },
        { "TRUSRNAME", "LASTNAME+FIRSTNAME" },
        { "TRUSRGRP", "USRGRP_ID" },
        { "TRLOC", "LOCATION" },
        { "TRRDR", "READER_ID" },
        { "TRCAT", "STR(TRANS_CAT,1,0)" },
        { "TRTIMEINDX", "STR(HOUR,2,0)+STR(MINUTE,2,0)" },
        // A filter on one reader reads only its rows, in date order.
        { "TRRDRDATE", "READER_ID+DTOS(TRANSDATE)+STR(HOUR,2,0)+STR(MINUTE,2,0)" },
    };
    return indexes;
}

// Binds the parameters to the placeholders in order, starting at 1, and returns the first column
// of the first row. It returns 0 when there is no row or the value is NULL, so MAX over an empty
// table gives 0.
qint64 SingleNumber(ads::TAdsConnection& connection, const QString& sql, const QVariantList& params = {})
{
    ads::Statement statement(connection, sql);
    for (int i = 0; i < params.size(); ++i)
        statement.Bind(i + 1, params[i]);
    return statement.Step() && !statement.IsNull(0) ? statement.Int(0) : 0;
}

} // namespace

QString ArchiveTable(const QString& name)
{
    return ads::UserTableName(ads::TAdsUserTable::TransactionArchive, name);
}

// Blank ARC_FILE entries are skipped, so the list can be shorter than the table.
QStringList ArchiveList(ads::TAdsConnection& connection)
{
    QStringList names;
    ads::TAdsTable list(connection, ListTable);
    list.Open();
    for (list.First(); !list.Eof(); list.Next()) {
        const QString name = list.FieldByName("ARC_FILE").AsString().trimmed();
        if (!name.isEmpty())
            names << name;
    }
    list.Close();
    return names;
}

bool ArchiveListed(ads::TAdsConnection& connection, const QString& name)
{
    ads::TAdsTable list(connection, ListTable);
    list.Open();
    // The lookup goes through the arc_file index with the trimmed name as its key.
    list.SetIndexName("arc_file");
    return list.FindKey({ name.trimmed() });
}

bool ArchiveTableExists(ads::TAdsConnection& connection, const QString& name)
{
    return !name.trimmed().isEmpty() && ads::TableExists(connection, ArchiveTable(name));
}

bool ArchiveNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ';
}

// The checks run in a fixed order and the first failure is returned, so only a name that passes
// every local check reaches the database lookup. For example, "Q1-A" returns BadCharacter without
// a lookup. The length and character checks use the untrimmed text, so 38 characters plus 3
// trailing blanks (41) is TooLong.
ArchiveNameCheck CheckNewArchiveName(ads::TAdsConnection& connection, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return ArchiveNameCheck::Empty;
    if (name.size() > ArchiveNameWidth)
        return ArchiveNameCheck::TooLong;
    for (QChar c : name)
        if (!ArchiveNameCharacter(c))
            return ArchiveNameCheck::BadCharacter;
    return ArchiveListed(connection, trimmed.toUpper()) ? ArchiveNameCheck::Listed : ArchiveNameCheck::Ok;
}

void CreateArchiveIndexes(ads::TAdsConnection& connection, const QString& name)
{
    const QString table = ArchiveTable(name);
    for (const ads::TAdsIndexDef& index : ArchiveIndexes())
        ads::CreateIndex(connection, table, index);
}

// Indexes are compared by name only: an existing index with a listed name is kept as it is,
// whatever its expression.
void AddMissingArchiveIndexes(ads::TAdsConnection& connection, const QString& name)
{
    const QString table = ArchiveTable(name);
    const ads::TAdsTableStructure structure = ads::ReadStructure(connection, table);
    for (const ads::TAdsIndexDef& index : ArchiveIndexes())
        if (!structure.Index(index.name))
            ads::CreateIndex(connection, table, index);
}

// An existing table is reused as it stands, and the list row is appended either way. This function
// does not check whether the name is already listed; CheckNewArchiveName does that.
void AddArchive(ads::TAdsConnection& connection, const QString& name, const QDateTime& created)
{
    ads::TAdsTransaction transaction(connection);
    if (!ArchiveTableExists(connection, name)) {
        restructure::CreateArchiveTable(connection, name);
        CreateArchiveIndexes(connection, name);
    }
    ads::TAdsTable list(connection, ListTable);
    list.Open();
    list.Append();
    list.FieldByName("ARC_FILE").SetString(name.trimmed());
    list.FieldByName("START_DATE").SetDate(created.date());
    list.Post();
    list.Close();
    transaction.Commit();
}

qint64 MoveToArchive(ads::TAdsConnection& connection, const QString& name, const ArchiveRange& range,
    const std::function<void(ArchiveStep)>& beforeStep)
{
    const QString live = ads::ResolveTableName("QVTRANS.DBF");
    const QString archive = ArchiveTable(name);
    if (!ads::TableExists(connection, archive))
        throw ads::EAdsDatabaseError(ads::AdsErrorKind::TableNotFound, QString("Archive %1 does not exist").arg(name));
    const ads::TAdsTableStructure target = ads::ReadStructure(connection, archive);
    const ads::TAdsTableStructure source = ads::ReadStructure(connection, live);
    // Only the columns present in both tables are copied, so a column found in just one of them is
    // left out of the INSERT.
    QStringList columns;
    for (const ads::TAdsFieldDef& field : target.fields)
        if (source.Field(field.name))
            columns << ads::QuoteIdentifier(field.name);

    // The rows to move: not marked deleted, at most the last record number when the move began, in the
    // range. Undated rows are older than any date.
    QStringList where { QString("%1 = 0").arg(ads::kDeletedColumn), QString("%1 <= ?").arg(ads::kRecNoColumn) };
    QVariantList params;
    // A NULL TRANSDATE fails "TRANSDATE >= ?", so undated rows move only when the range has no
    // start date.
    if (range.from)
        where << "\"TRANSDATE\" >= ?";
    if (range.thru)
        where << (range.from ? QString("\"TRANSDATE\" <= ?")
                             : QString("(\"TRANSDATE\" <= ? OR \"TRANSDATE\" IS NULL)"));
    const QString condition = where.join(" AND ");

    // Shared locks on both tables are taken before the transaction starts and are held until the
    // function returns.
    ads::TableLockGuard targetLock(connection.Locks(), archive, ads::TAdsLockMode::Shared);
    ads::TableLockGuard sourceLock(connection.Locks(), live, ads::TAdsLockMode::Shared);
    qint64 moved = 0;
    try {
        ads::TAdsTransaction transaction(connection);
        // The ceiling is read inside the transaction. Rows appended after this point get higher
        // record numbers, fall outside the condition and stay live.
        const qint64 ceiling = SingleNumber(connection,
            QString("SELECT MAX(%1) FROM %2").arg(ads::kRecNoColumn, ads::QuoteIdentifier(live)));
        // Parameters are added in the same order as the placeholders in where: first the ceiling,
        // then from, then thru.
        params << ceiling;
        if (range.from)
            params << range.from->toString("yyyy-MM-dd");
        if (range.thru)
            params << range.thru->toString("yyyy-MM-dd");

        if (beforeStep)
            beforeStep(ArchiveStep::Copy);
        const QString list = columns.join(", ");
        // Ordering by record number copies the rows in their live order.
        moved = connection.Execute(QString("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE %4 ORDER BY %5")
                                       .arg(ads::QuoteIdentifier(archive), list, ads::QuoteIdentifier(live), condition,
                                           ads::kRecNoColumn),
            params);
        if (beforeStep)
            beforeStep(ArchiveStep::Delete);
        // The DELETE uses the same condition and the same parameters as the copy, so it removes
        // exactly the copied rows when nothing else changed them.
        const qint64 deleted = connection.Execute(
            QString("DELETE FROM %1 WHERE %2").arg(ads::QuoteIdentifier(live), condition), params);
        // Another workstation changed rows of the range between the two statements: move nothing.
        if (deleted != moved)
            throw ads::EAdsDatabaseError(ads::AdsErrorKind::BadState,
                QString("The transactions changed while they were archived (%1 copied, %2 deleted)")
                    .arg(moved)
                    .arg(deleted));
        if (beforeStep)
            beforeStep(ArchiveStep::Commit);
        transaction.Commit();
    } catch (...) {
        connection.NoteWrite();
        throw;
    }
    connection.NoteWrite();
    return moved;
}

void RemoveArchive(ads::TAdsConnection& connection, const QString& name)
{
    const QString wanted = name.trimmed();
    ads::TAdsTransaction transaction(connection);
    ads::TAdsTable list(connection, ListTable);
    list.Open();
    // Only the first matching row is deleted; any later rows with the same name stay in the list.
    for (list.First(); !list.Eof(); list.Next()) {
        if (list.FieldByName("ARC_FILE").AsString().trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            list.Delete();
            break;
        }
    }
    list.Close();
    ads::DropTableIfExists(connection, ArchiveTable(wanted));
    transaction.Commit();
}

} // namespace eventlog
