#include "explorer/SiteReaders.h"

#include "data/IndexedRows.h"
#include "data/LocationFilter.h"

namespace {

QString Key(const QString& location, const QString& group)
{
    QString key;
    key.reserve(location.size() + group.size() + 1);
    AppendFoldedName(key, location);
    key.append(QChar(0x1F));
    AppendFoldedName(key, group);
    return key;
}

QString Key(const QString& location, const QString& name, int node)
{
    QString key;
    key.reserve(location.size() + name.size() + 4);
    AppendFoldedName(key, location);
    key.append(QChar(0x1F));
    AppendFoldedName(key, name);
    // The node as two code units of its own: the key only needs to tell nodes apart.
    key.append(QChar(0x1F));
    key.append(QChar(static_cast<char16_t>(static_cast<quint32>(node) >> 16)));
    key.append(QChar(static_cast<char16_t>(node & 0xFFFF)));
    return key;
}

} // namespace

SiteReaders::SiteReaders(ads::TAdsConnection& connection, const QString& location)
    : location_(location.trimmed())
{
    ReadReaders(connection);
    ReadMembers(connection, location_, "GRP_RDR.DBF", "GRPRDRGLOC", readerGroups_);
    ReadMembers(connection, location_, "USRGRPRDR.DBF", "USRGRPRDRL", accessGroups_);
}

bool SiteReaders::Covers(const QString& location) const
{
    return location_.isEmpty() || FoldedName(location_) == FoldedName(location.trimmed());
}

void SiteReaders::ReadReaders(ads::TAdsConnection& connection)
{
    enum { Location, Group, Name, Node, Image, Answering, LoggedIn };
    IndexedRows rows(connection, "READERS.DBF", "RDRLR", location_,
        { "LOCATION", "GROUP_ID", "READER_ID", "NODE_ID", "RDR_IMG", "COMM_OK", "PC_LOGIN" });
    while (rows.Next()) {
        const int at = static_cast<int>(readers_.size());
        Reader reader { rows.Text(Name), static_cast<int>(rows.Int(Node)), static_cast<int>(rows.Int(Image)),
            rows.Bool(Answering), rows.Bool(LoggedIn) };
        const QString where = rows.Text(Location);
        byGroup_[Key(where, rows.Text(Group))].push_back(at);
        // Rows of one name at one location follow each other in record order: the first one stays.
        const QString nameAndNode = Key(where, reader.name, reader.node);
        if (!byNameAndNode_.contains(nameAndNode))
            byNameAndNode_.insert(nameAndNode, at);
        readers_.push_back(std::move(reader));
    }
}

void SiteReaders::ReadMembers(ads::TAdsConnection& connection, const QString& location, const char* tableName,
    const char* index, Members& into)
{
    enum { Location, Group, Reader, Node };
    IndexedRows rows(connection, tableName, index, location, { "LOCATION", "GROUP_ID", "READER_ID", "NODE_ID" });
    while (rows.Next())
        into[Key(rows.Text(Location), rows.Text(Group))].push_back({ rows.Text(Reader), static_cast<int>(rows.Int(Node)) });
}

std::vector<const SiteReaders::Reader*> SiteReaders::ConnectionGroupReaders(
    const QString& location, const QString& group) const
{
    std::vector<const Reader*> readers;
    for (int at : byGroup_.value(Key(location, group)))
        readers.push_back(&readers_[at]);
    return readers;
}

const std::vector<SiteReaders::Member>& SiteReaders::MembersOf(
    const Members& members, const QString& location, const QString& group)
{
    static const std::vector<Member> none;
    const auto it = members.constFind(Key(location, group));
    return it == members.constEnd() ? none : *it;
}

const std::vector<SiteReaders::Member>& SiteReaders::ReaderGroupMembers(const QString& location, const QString& group) const
{
    return MembersOf(readerGroups_, location, group);
}

const std::vector<SiteReaders::Member>& SiteReaders::AccessGroupMembers(const QString& location, const QString& group) const
{
    return MembersOf(accessGroups_, location, group);
}

const SiteReaders::Reader* SiteReaders::Find(const QString& location, const QString& reader, int node) const
{
    const auto it = byNameAndNode_.constFind(Key(location, reader, node));
    return it == byNameAndNode_.constEnd() ? nullptr : &readers_[*it];
}
