#include "explorer/SiteReaders.h"

#include "data/LocationFilter.h"

#include "platform/ads/Table.h"

namespace {

// The index key of a name: trailing blanks dropped, ASCII letters in upper case (the indexes' NOCASE).
QString Folded(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    QString key = text.left(end);
    for (QChar& c : key) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return key;
}

QString Key(const QString& location, const QString& group)
{
    return Folded(location) + QChar(0x1F) + Folded(group);
}

QString Key(const QString& location, const QString& name, int node)
{
    return Key(location, name) + QChar(0x1F) + QString::number(node);
}

// Opens the table in the index's order, on the location's rows when one is given.
void OpenOn(ads::TAdsTable& table, const char* index, const QString& location)
{
    table.SetIndexName(index);
    if (!location.isEmpty()) {
        table.SetFilter(kLocationFilter, { location });
        table.SetFiltered(true);
    }
    table.Open();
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
    return location_.isEmpty() || Folded(location_) == Folded(location.trimmed());
}

void SiteReaders::ReadReaders(ads::TAdsConnection& connection)
{
    ads::TAdsTable table(connection, "READERS.DBF");
    OpenOn(table, "RDRLR", location_);
    ads::TAdsField& location = table.FieldByName("LOCATION");
    ads::TAdsField& group = table.FieldByName("GROUP_ID");
    ads::TAdsField& name = table.FieldByName("READER_ID");
    ads::TAdsField& node = table.FieldByName("NODE_ID");
    ads::TAdsField& image = table.FieldByName("RDR_IMG");
    ads::TAdsField& answering = table.FieldByName("COMM_OK");
    ads::TAdsField& loggedIn = table.FieldByName("PC_LOGIN");
    for (table.First(); !table.Eof(); table.Next()) {
        const int at = static_cast<int>(readers_.size());
        Reader reader { name.AsString(), static_cast<int>(node.AsInteger()), static_cast<int>(image.AsInteger()),
            answering.AsBool(), loggedIn.AsBool() };
        const QString where = location.AsString();
        byGroup_[Key(where, group.AsString())].push_back(at);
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
    ads::TAdsTable table(connection, tableName);
    OpenOn(table, index, location);
    ads::TAdsField& where = table.FieldByName("LOCATION");
    ads::TAdsField& group = table.FieldByName("GROUP_ID");
    ads::TAdsField& reader = table.FieldByName("READER_ID");
    ads::TAdsField& node = table.FieldByName("NODE_ID");
    for (table.First(); !table.Eof(); table.Next())
        into[Key(where.AsString(), group.AsString())].push_back({ reader.AsString(), static_cast<int>(node.AsInteger()) });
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
