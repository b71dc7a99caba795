#include "data/DownloadLists.h"

#include "data/IndexedRows.h"
#include "data/LocationFilter.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/FieldValues.h"
#include "platform/ads/Restructure.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"
#include "platform/ads/Table.h"

#include <QHash>
#include <algorithm>
#include <utility>
#include <vector>

namespace download {

namespace {

// One reader an access group opens: where the rows of its cards go.
struct ReaderTarget {
    int Node = 0;
    int TimeZone = 0;
    qint64 Handle = 0;
    QString ConnGroup;
};

// The readers of access groups of one location, looked up once per group.
class GroupReaders {
public:
    GroupReaders(ads::TAdsConnection& connection, const QString& location)
        : groups_(connection, "USRGRPRDR.DBF")
        , readers_(connection, "READERS.DBF")
    {
        groups_.SetIndexName("usrGrpRdr");
        groups_.SetFilter(kLocationFilter, { location });
        groups_.SetFiltered(true);
        groups_.Open();
        readers_.SetIndexName("rdrlr");
        readers_.Open();
    }

    // The group rows whose GROUP_ID equals group exactly, in index order, whose reader exists.
    const QList<ReaderTarget>& Of(const QString& group)
    {
        const auto known = cache_.constFind(group);
        if (known != cache_.constEnd())
            return *known;
        QList<ReaderTarget> targets;
        // The index is blind to case: the key region holds the group in every letter case.
        if (groups_.FindKey({ group })) {
            for (; !groups_.Eof(); groups_.Next()) {
                const QString id = groups_.FieldByName("GROUP_ID").AsString();
                if (id.compare(group, Qt::CaseInsensitive) != 0)
                    break;
                if (id != group)
                    continue;
                if (!readers_.FindKey({ groups_.FieldByName("LOCATION").AsString(),
                        groups_.FieldByName("READER_ID").AsString() }))
                    continue;
                targets << ReaderTarget { int(groups_.FieldByName("NODE_ID").AsInteger()),
                    int(groups_.FieldByName("TIME_ZONE").AsInteger()),
                    readers_.FieldByName("COM_HANDEL").AsInteger(),
                    readers_.FieldByName("GROUP_ID").AsString() };
            }
        }
        return *cache_.insert(group, targets);
    }

private:
    ads::TAdsTable groups_;
    ads::TAdsTable readers_;
    QHash<QString, QList<ReaderTarget>> cache_;
};

struct Holder {
    qint64 Card = 0;
    QString Group;
};

// The location's card holders in access-group order, read by one statement.
std::vector<Holder> LocationHolders(ads::TAdsConnection& connection, const QString& location)
{
    IndexedRows holders(connection, "CARDUS2.DBF", "accGrpID", location, { "USERNUM", "USRGRP_ID" });
    std::vector<Holder> out;
    while (holders.Next())
        out.push_back({ holders.Int(0), holders.Text(1) });
    return out;
}

// Adds the columns an older layout lacks; returns whether it added any.
bool AddMissingColumns(ads::TAdsConnection& connection, const QString& table)
{
    const ads::TAdsTableStructure structure = ads::ReadStructure(connection, table);
    QStringList missing;
    if (!structure.Field("COM_HANDEL"))
        missing << "COM_HANDEL,Numeric,3,0";
    if (!structure.Field(kConnGroupField))
        missing << QString("%1,Char,%2").arg(kConnGroupField).arg(kConnGroupWidth);
    if (missing.isEmpty())
        return false;
    ads::RestructureTable(connection, table, missing.join(';'));
    return true;
}

bool HasRowKey(const ads::TAdsTableStructure& structure, const QString& index)
{
    const ads::TAdsIndexInfo* info = structure.Index(index);
    if (!info)
        return false;
    const QStringList want = QString(kRowKey).split(';');
    if (info->keyFields.size() != want.size())
        return false;
    for (int i = 0; i < want.size(); ++i) {
        if (info->keyFields[i].compare(want[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// Keeps a batch's download rows in memory and writes them at its end by a few multi-row inserts:
// prepared once, each binding many rows. Each group's reader values are made to fit their fields
// once, each card once.
class DownloadWriter {
public:
    explicit DownloadWriter(ads::TAdsConnection& connection)
        : connection_(connection)
        , structure_(ads::ReadStructure(connection, kDownloadTable))
    {
        for (const char* name : { "NODE_ID", "USERNUM", "TIME_ZONE", "COM_HANDEL", kConnGroupField })
            fields_.push_back(*structure_.Field(name));
    }

    // Keeps one row for each of the group's readers; true when there was any.
    bool Append(const QString& group, const QList<ReaderTarget>& targets, qint64 card)
    {
        if (targets.isEmpty())
            return false;
        const auto [first, end] = StoredTargets(group, targets);
        const qint64 number = ads::NormalizeFieldValue(fields_[1], card).toLongLong();
        for (int target = first; target < end; ++target)
            rows_.push_back({ target, number });
        return true;
    }

    // Writes the rows kept since the last call, in the order they came.
    void Flush()
    {
        size_t next = 0;
        for (int chunk = kRowsPerInsert; chunk >= 1; chunk /= 2) {
            if (rows_.size() - next < size_t(chunk))
                continue;
            ads::Statement insert(connection_, InsertSql(chunk));
            for (; rows_.size() - next >= size_t(chunk); next += size_t(chunk)) {
                int position = 1;
                for (size_t i = next; i < next + size_t(chunk); ++i) {
                    const ReaderTarget& target = stored_[size_t(rows_[i].Target)];
                    insert.BindInt(position++, target.Node);
                    insert.BindInt(position++, rows_[i].Card);
                    insert.BindInt(position++, target.TimeZone);
                    insert.BindInt(position++, target.Handle);
                    insert.BindText(position++, target.ConnGroup);
                }
                insert.Execute(false);
            }
        }
        rows_.clear();
    }

private:
    static constexpr int kRowsPerInsert = 64;

    struct Row {
        int Target = 0; // in stored_
        qint64 Card = 0;
    };

    // The range in stored_ of the group's readers.
    std::pair<int, int> StoredTargets(const QString& group, const QList<ReaderTarget>& targets)
    {
        const auto known = groupTargets_.constFind(group);
        if (known != groupTargets_.constEnd())
            return *known;
        const int first = int(stored_.size());
        for (const ReaderTarget& target : targets)
            stored_.push_back({ ads::NormalizeFieldValue(fields_[0], target.Node).toInt(),
                ads::NormalizeFieldValue(fields_[2], target.TimeZone).toInt(),
                ads::NormalizeFieldValue(fields_[3], target.Handle).toLongLong(),
                ads::NormalizeFieldValue(fields_[4], target.ConnGroup).toString() });
        return *groupTargets_.insert(group, { first, int(stored_.size()) });
    }

    // The insert of the given number of rows, made once for each number.
    const QString& InsertSql(int rows)
    {
        QString& sql = insertSql_[rows];
        if (sql.isEmpty()) {
            QStringList values;
            for (int i = 0; i < rows; ++i)
                values << "(?, ?, ?, ?, ?)";
            sql = QString("INSERT INTO %1(NODE_ID, USERNUM, TIME_ZONE, COM_HANDEL, %2) VALUES %3")
                      .arg(ads::QuoteIdentifier(structure_.sqlName), kConnGroupField, values.join(", "));
        }
        return sql;
    }

    ads::TAdsConnection& connection_;
    ads::TAdsTableStructure structure_;
    std::vector<ads::TAdsFieldDef> fields_;
    QHash<QString, std::pair<int, int>> groupTargets_;
    std::vector<ReaderTarget> stored_; // the groups' readers with their values as stored
    std::vector<Row> rows_;
    QHash<int, QString> insertSql_;
};

// The download list's indexes, set aside for a bulk write: each row then goes to the table alone, and
// each index is made again at the end by one sort, also after an abort or a failure. Nobody reads the
// list by an index meanwhile: it has just been emptied, and the build holds it open, so that no other
// workstation can empty it to send.
class IndexesSetAside {
public:
    explicit IndexesSetAside(ads::TAdsConnection& connection)
        : connection_(connection)
    {
        const ads::TAdsTableStructure structure = ads::ReadStructure(connection, kDownloadTable);
        ads::TAdsTransaction transaction(connection);
        for (const ads::TAdsIndexInfo& index : structure.indexes) {
            // Only indexes of plain fields can be made again from what the structure tells.
            const bool plain = std::all_of(index.keyFields.begin(), index.keyFields.end(),
                [&](const QString& field) { return structure.Field(field) != nullptr; });
            if (!plain)
                continue;
            connection.Execute(QString("DROP INDEX %1").arg(ads::QuoteIdentifier(index.sqlName)));
            const bool known
                = std::any_of(dropped_.begin(), dropped_.end(), [&](const ads::TAdsIndexDef& def) {
                      return def.name.compare(index.name, Qt::CaseInsensitive) == 0;
                  });
            if (!known)
                dropped_ << ads::TAdsIndexDef { index.name, index.keyFields.join(';'), index.unique };
        }
        transaction.Commit();
    }
    IndexesSetAside(const IndexesSetAside&) = delete;
    IndexesSetAside& operator=(const IndexesSetAside&) = delete;

    ~IndexesSetAside()
    {
        try {
            Restore();
        } catch (...) {
            // Only after a failure of the build itself, which is the error reported; the next build's
            // emptying makes the list's defined indexes again.
        }
    }

    // Makes the indexes again; another connection may have made some meanwhile.
    void Restore()
    {
        if (dropped_.isEmpty())
            return;
        ads::TAdsTransaction transaction(connection_);
        for (const ads::TAdsIndexDef& index : std::exchange(dropped_, {}))
            ads::CreateIndex(connection_, kDownloadTable, index);
        transaction.Commit();
    }

private:
    ads::TAdsConnection& connection_;
    QList<ads::TAdsIndexDef> dropped_;
};

void SetRow(ads::TAdsTable& table, const ReaderTarget& target, int card)
{
    table.FieldByName("NODE_ID").SetInteger(target.Node);
    table.FieldByName("USERNUM").SetInteger(card);
    table.FieldByName("TIME_ZONE").SetInteger(target.TimeZone);
    table.FieldByName("COM_HANDEL").SetInteger(target.Handle);
    table.FieldByName(kConnGroupField).SetString(target.ConnGroup);
}

} // namespace

QString CreateLocationTable(ads::TAdsConnection& connection, ads::TAdsUserTable kind, const QString& location)
{
    const bool answer = kind == ads::TAdsUserTable::AnswerTable;
    const QString table = ads::UserTableName(kind, location);
    ads::CreateTable(connection, table,
        QString("NODE_ID,Numeric,3,0;LOCATION,Char,30;USERNUM,Numeric,10,0;TIME_ZONE,Numeric,2,0;"
                "COM_HANDEL,Numeric,3,0;%1,Char,%2")
            .arg(kConnGroupField)
            .arg(kConnGroupWidth));
    ads::CreateIndex(connection, table, { answer ? kAnswerIndex : kArchiveIndex, kRowKey, false });
    return table;
}

QString AnswerTableName(const QString& location)
{
    return ads::UserTableName(ads::TAdsUserTable::AnswerTable, location);
}

QString ArchiveTableName(const QString& location)
{
    return ads::UserTableName(ads::TAdsUserTable::SendArchive, location);
}

TableState PrepareLocationTable(
    ads::TAdsConnection& connection, ads::TAdsUserTable kind, const QString& location)
{
    const bool answer = kind == ads::TAdsUserTable::AnswerTable;
    const QString table = answer ? AnswerTableName(location) : ArchiveTableName(location);
    if (!ads::TableExists(connection, table)) {
        CreateLocationTable(connection, kind, location);
        return TableState::Created;
    }
    const bool upgraded = AddMissingColumns(connection, table);
    const QString index = answer ? kAnswerIndex : kArchiveIndex;
    if (!HasRowKey(ads::ReadStructure(connection, table), index))
        ads::CreateIndex(connection, table, { index, kRowKey, false });
    return upgraded ? TableState::Upgraded : TableState::Ready;
}

bool EmptyDownloadList(ads::TAdsConnection& connection)
{
    try {
        ads::EnsureTable(connection, kDownloadTable);
        AddMissingColumns(connection, kDownloadTable);
        ads::EmptyTable(connection, kDownloadTable);
    } catch (const ads::EAdsDatabaseError& error) {
        if (error.Kind() == ads::AdsErrorKind::TableLocked)
            return false;
        throw;
    }
    return true;
}

BuildResult AppendDownloadRows(
    ads::TAdsConnection& connection, const QString& location, const BuildHooks& hooks)
{
    BuildResult result;
    const std::vector<Holder> holders = LocationHolders(connection, location);
    result.TotalParts = int(holders.size());
    if (hooks.Started)
        hooks.Started(result.TotalParts);

    // Held open shared for the build, so that no other workstation empties the list meanwhile.
    ads::TAdsTable list(connection, kDownloadTable);
    list.Open();
    GroupReaders groups(connection, location);
    DownloadWriter writer(connection);
    IndexesSetAside indexes(connection);
    const int batch = std::max(1, hooks.BatchSize);

    const auto commitBatch = [&] {
        writer.Flush();
        if (hooks.Committing)
            hooks.Committing(result.PartsComplete);
        connection.NoteWrite();
        connection.Commit();
    };
    connection.BeginTransaction();
    try {
        int inBatch = 0;
        bool aborted = false;
        for (const Holder& holder : holders) {
            if (hooks.Aborted && hooks.Aborted()) {
                aborted = true;
                break;
            }
            if (result.PartsComplete < result.TotalParts)
                ++result.PartsComplete;
            if (hooks.Progress)
                hooks.Progress(result.PartsComplete, result.TotalParts);
            if (holder.Card != 0 && writer.Append(holder.Group, groups.Of(holder.Group), holder.Card))
                result.NothingToSend = false;
            if (++inBatch >= batch) {
                inBatch = 0;
                commitBatch();
                connection.BeginTransaction();
            }
        }
        result.Complete = !aborted;
        commitBatch();
    } catch (...) {
        connection.Rollback();
        connection.NoteWrite();
        throw;
    }
    indexes.Restore();
    connection.NoteWrite();
    return result;
}

void UpdateAnswerRows(ads::TAdsConnection& connection, const QString& location, const QString& group,
    quint16 firstCard, quint16 lastCard)
{
    if (firstCard > lastCard)
        return;
    GroupReaders groups(connection, location);
    const QList<ReaderTarget> targets = groups.Of(group);
    if (targets.isEmpty())
        return;

    ads::TAdsTransaction transaction(connection);
    ads::TAdsTable archive(connection, ArchiveTableName(location));
    archive.SetIndexName(kArchiveIndex);
    archive.Open();
    ads::TAdsTable answer(connection, AnswerTableName(location));
    answer.SetIndexName(kAnswerIndex);
    answer.Open();
    for (int card = firstCard; card <= lastCard; ++card) {
        for (const ReaderTarget& target : targets) {
            const QVariantList key { target.Node, card, target.ConnGroup };
            if (archive.FindKey(key)) {
                if (target.TimeZone != 0) {
                    archive.Edit();
                    SetRow(archive, target, card);
                    archive.Post();
                } else {
                    archive.Delete();
                }
            } else if (target.TimeZone != 0) {
                archive.Append();
                SetRow(archive, target, card);
                archive.Post();
            }
            if (answer.FindKey(key))
                answer.Edit();
            else
                answer.Append();
            SetRow(answer, target, card);
            answer.Post();
        }
    }
    archive.Close();
    answer.Close();
    transaction.Commit();
}

} // namespace download
