/*
 * Builds SiteReaders from one indexed scan of each table and then answers the tree's questions
 * from memory. The constructor reads READERS into readers_ and each location's Place, then the two
 * membership tables into each Place's readerGroups and accessGroups. Location, group and reader
 * names become numbers in names_, and each Key holds such a number. While a scan stays on one
 * location, PlaceCursor reuses the last row's Place. PlaceOf remembers the last location asked
 * for, so each run of work on one location needs a single hash lookup.
 */
#include "explorer/SiteReaders.h"

#include "data/IndexedRows.h"

size_t SiteReaders::Key::Hash(const Key& key, size_t seed)
{
    // Name and node both feed the hash, as both feed operator==. A location or group Key leaves
    // node at 0.
    return qHashMulti(seed, key.name, key.node);
}

SiteReaders::Place& SiteReaders::PlaceCursor::At(const IndexedRows& rows, int column, bool* changed)
{
    // Compares the location column's raw bytes with the last row's. A null view never counts as
    // the same location, so it always forces a fresh lookup.
    const QByteArrayView location = rows.Utf8(column);
    const bool same = place_ && !location.isNull() && location == QByteArrayView(location_);
    if (!same) {
        // Byte equality is stricter than the case-blind rule. A row with "MAIN" after "Main" looks
        // the place up again, but names_.Id gives the same number and so the same Place.
        place_ = &places_[Key { names_.Id(rows.Text(column)) }];
        location_ = location.toByteArray();
    }
    if (changed)
        *changed = !same;
    return *place_;
}

SiteReaders::SiteReaders(ads::TAdsConnection& connection, const QString& location)
    : location_(location.trimmed())
{
    // Readers are read first; the member scans then add to the Places already made, or create
    // Places for locations that have no readers.
    ReadReaders(connection);
    ReadMembers(connection, "GRP_RDR.DBF", "GRPRDRGLOC", &Place::readerGroups);
    ReadMembers(connection, "USRGRPRDR.DBF", "USRGRPRDRL", &Place::accessGroups);
}

bool SiteReaders::Covers(const QString& location) const
{
    // An empty location_ means every location was read, so any location is covered.
    if (location_.isEmpty())
        return true;
    // A local CaseBlindNames compares the two names without adding either to names_. Example: "
    // Main " against "MAIN" gives equal ids, so the result is true.
    CaseBlindNames two;
    return two.Id(location_) == two.Id(location.trimmed());
}

void SiteReaders::ReadReaders(ads::TAdsConnection& connection)
{
    enum { Location, Group, Name, Node, Image, Answering, LoggedIn };
    // The enum gives positions in the column list that follows; the two must stay in the same
    // order.
    IndexedRows rows(connection, "READERS.DBF", "RDRLR", location_,
        { "LOCATION", "GROUP_ID", "READER_ID", "NODE_ID", "RDR_IMG", "COMM_OK", "PC_LOGIN" });
    PlaceCursor places(places_, names_);
    while (rows.Next()) {
        // The position this reader will take in readers_, stored in the maps before the push_back.
        const int at = static_cast<int>(readers_.size());
        Reader reader { rows.Text(Name), static_cast<int>(rows.Int(Node)), static_cast<int>(rows.Int(Image)),
            rows.Bool(Answering), rows.Bool(LoggedIn) };
        Place& place = places.At(rows, Location);
        // Every row is listed under its group, duplicates included; only byNameAndNode keeps just
        // the first.
        place.byGroup[Key { names_.Id(rows.Text(Group)) }].push_back(at);
        // Rows of one name at one location follow each other in record order: the first one stays.
        const Key nameAndNode { names_.Id(reader.name), reader.node };
        if (!place.byNameAndNode.contains(nameAndNode))
            place.byNameAndNode.insert(nameAndNode, at);
        readers_.push_back(std::move(reader));
    }
}

void SiteReaders::ReadMembers(ads::TAdsConnection& connection, const char* tableName, const char* index, Members Place::*into)
{
    enum { Location, Group, Reader, Node };
    IndexedRows rows(connection, tableName, index, location_, { "LOCATION", "GROUP_ID", "READER_ID", "NODE_ID" });
    PlaceCursor places(places_, names_);
    // Rows come group by group within a location: each run of one group looks its list up once.
    QByteArray group;
    std::vector<Member>* members = nullptr;
    while (rows.Next()) {
        bool newPlace = false;
        Members& groups = places.At(rows, Location, &newPlace).*into;
        const QByteArrayView rowGroup = rows.Utf8(Group);
        // A new place always starts a new run, even if the group bytes repeat, because the cached
        // pointer points into the previous place's hash. Example: rows (A, G1), (A, G1), (B, G1)
        // look up a group list on the first and third rows only.
        if (newPlace || !members || rowGroup.isNull() || rowGroup != QByteArrayView(group)) {
            members = &groups[Key { names_.Id(rows.Text(Group)) }];
            group = rowGroup.toByteArray();
        }
        members->push_back({ rows.Text(Reader), static_cast<int>(rows.Int(Node)) });
    }
}

const SiteReaders::Place* SiteReaders::PlaceOf(const QString& location) const
{
    // The cache hits only on an exact QString match, so "main" after "Main" goes through
    // names_.Find again. A miss returns null and leaves the cached place as it was.
    if (!askedPlace_ || location != askedLocation_) {
        // Find, unlike Id, adds nothing. A negative result means the name never appeared in the
        // rows read.
        const int name = names_.Find(location);
        const auto it = name < 0 ? places_.constEnd() : places_.constFind(Key { name });
        if (it == places_.constEnd())
            return nullptr;
        askedPlace_ = &*it;
        askedLocation_ = location;
    }
    return askedPlace_;
}

std::vector<const SiteReaders::Reader*> SiteReaders::ConnectionGroupReaders(
    const QString& location, const QString& group) const
{
    std::vector<const Reader*> readers;
    const Place* place = PlaceOf(location);
    if (!place)
        return readers;
    const int name = names_.Find(group);
    const auto it = name < 0 ? place->byGroup.constEnd() : place->byGroup.constFind(Key { name });
    if (it == place->byGroup.constEnd())
        return readers;
    // Pointers into readers_, which stay valid while this object lives.
    readers.reserve(it->size());
    for (int at : *it)
        readers.push_back(&readers_[at]);
    return readers;
}

const std::vector<SiteReaders::Member>& SiteReaders::MembersOf(
    Members Place::*members, const QString& location, const QString& group) const
{
    // A shared empty vector, so a miss can still return a reference.
    static const std::vector<Member> none;
    const Place* place = PlaceOf(location);
    if (!place)
        return none;
    const int name = names_.Find(group);
    const auto it = name < 0 ? (place->*members).constEnd() : (place->*members).constFind(Key { name });
    return it == (place->*members).constEnd() ? none : *it;
}

const std::vector<SiteReaders::Member>& SiteReaders::ReaderGroupMembers(const QString& location, const QString& group) const
{
    return MembersOf(&Place::readerGroups, location, group);
}

const std::vector<SiteReaders::Member>& SiteReaders::AccessGroupMembers(const QString& location, const QString& group) const
{
    return MembersOf(&Place::accessGroups, location, group);
}

const SiteReaders::Reader* SiteReaders::Find(const QString& location, const QString& reader, int node) const
{
    const Place* place = PlaceOf(location);
    if (!place)
        return nullptr;
    const int name = names_.Find(reader);
    const auto it = name < 0 ? place->byNameAndNode.constEnd() : place->byNameAndNode.constFind(Key { name, node });
    // The node is part of the key: the same name on another node is not found.
    return it == place->byNameAndNode.constEnd() ? nullptr : &readers_[*it];
}
