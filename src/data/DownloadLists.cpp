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
#include <array>
#include <optional>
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

// Appends download rows through one prepared statement held for a batch; each group's reader values
// are made to fit their fields once, each card once. The walk's cursors are told once per batch that
// the table changed.
class DownloadWriter {
public:
    explicit DownloadWriter(ads::TAdsConnection& connection)
        : connection_(connection)
        , structure_(ads::ReadStructure(connection, kDownloadTable))
        , sql_(QString("INSERT INTO %1(NODE_ID, USERNUM, TIME_ZONE, COM_HANDEL, %2) VALUES (?, ?, ?, ?, ?)")
                  .arg(ads::QuoteIdentifier(structure_.sqlName), kConnGroupField))
    {
        for (const char* name : { "NODE_ID", "USERNUM", "TIME_ZONE", "COM_HANDEL", kConnGroupField })
            fields_.push_back(*structure_.Field(name));
    }

    // One row for each of the group's readers; true when there was any.
    bool Append(const QString& group, const QList<ReaderTarget>& targets, qint64 card)
    {
        if (targets.isEmpty())
            return false;
        if (!insert_)
            insert_.emplace(connection_, sql_);
        const QVariant number = ads::NormalizeFieldValue(fields_[1], card);
        for (const std::array<QVariant, 4>& values : TargetValues(group, targets)) {
            insert_->Bind(1, values[0]);
            insert_->Bind(2, number);
            for (int i = 1; i < 4; ++i)
                insert_->Bind(i + 2, values[size_t(i)]);
            insert_->Execute(false);
        }
        return true;
    }

    // Gives the statement back at the end of a batch.
    void EndBatch() { insert_.reset(); }

private:
    // NODE_ID, TIME_ZONE, COM_HANDEL and the connection group of each reader, as stored.
    const std::vector<std::array<QVariant, 4>>& TargetValues(const QString& group, const QList<ReaderTarget>& targets)
    {
        const auto known = targetValues_.constFind(group);
        if (known != targetValues_.constEnd())
            return *known;
        std::vector<std::array<QVariant, 4>> values;
        for (const ReaderTarget& target : targets)
            values.push_back({ ads::NormalizeFieldValue(fields_[0], target.Node),
                ads::NormalizeFieldValue(fields_[2], target.TimeZone), ads::NormalizeFieldValue(fields_[3], target.Handle),
                ads::NormalizeFieldValue(fields_[4], target.ConnGroup) });
        return *targetValues_.insert(group, std::move(values));
    }

    ads::TAdsConnection& connection_;
    ads::TAdsTableStructure structure_;
    QString sql_;
    std::vector<ads::TAdsFieldDef> fields_;
    std::optional<ads::Statement> insert_;
    QHash<QString, std::vector<std::array<QVariant, 4>>> targetValues_;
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
    const int batch = std::max(1, hooks.BatchSize);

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
                writer.EndBatch();
                connection.NoteWrite();
                connection.Commit();
                connection.BeginTransaction();
            }
        }
        result.Complete = !aborted;
        writer.EndBatch();
        connection.NoteWrite();
        connection.Commit();
    } catch (...) {
        writer.EndBatch();
        connection.Rollback();
        connection.NoteWrite();
        throw;
    }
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
