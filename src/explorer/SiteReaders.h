#pragma once
// The readers and group memberships of one location, or of the whole site, read in one pass over each
// of READERS, GRP_RDR and USRGRPRDR and kept in memory, so the site tree's reader nodes are built
// without a query per group or a seek per member. Rows keep the order of the indexes the tree shows
// them in; names compare as the location filter compares them: by the case-blind rule, without trailing
// blanks.
#include "data/LocationFilter.h"
#include "platform/ads/Connection.h"

#include <QByteArray>

#include <QHash>
#include <QString>
#include <vector>

class IndexedRows;

class SiteReaders {
public:
    struct Reader {
        QString name;
        int node = 0;
        int image = 0; // RDR_IMG
        bool answering = false; // COMM_OK
        bool loggedIn = false; // PC_LOGIN
    };
    struct Member {
        QString reader;
        int node = 0;
    };

    // Reads the location's rows; with an empty location, the rows of every location.
    SiteReaders(ads::TAdsConnection& connection, const QString& location);

    // True when the rows read cover this location.
    bool Covers(const QString& location) const;

    // The readers of a connection group, by name.
    std::vector<const Reader*> ConnectionGroupReaders(const QString& location, const QString& group) const;
    // The members of a reader group or an access group, by reader name.
    const std::vector<Member>& ReaderGroupMembers(const QString& location, const QString& group) const;
    const std::vector<Member>& AccessGroupMembers(const QString& location, const QString& group) const;
    // The first reader (in record order) with this name and node at the location; none when missing.
    const Reader* Find(const QString& location, const QString& reader, int node) const;

private:
    // A name (a location, a group or a reader with its node) by its number in names_.
    struct Key {
        int name = 0;
        int node = 0;
        static size_t Hash(const Key& key, size_t seed);
        friend bool operator==(const Key& a, const Key& b) { return a.name == b.name && a.node == b.node; }
        friend size_t qHash(const Key& key, size_t seed) { return Hash(key, seed); }
    };
    using Members = QHash<Key, std::vector<Member>>; // group -> members
    // One location's rows.
    struct Place {
        QHash<Key, std::vector<int>> byGroup; // group -> readers_ positions
        QHash<Key, int> byNameAndNode; // name + node -> readers_ position
        Members readerGroups;
        Members accessGroups;
    };
    // The rows of a table come location by location: each run of one location looks its place up once.
    class PlaceCursor {
    public:
        PlaceCursor(QHash<Key, Place>& places, CaseBlindNames& names)
            : places_(places)
            , names_(names)
        {
        }
        // The place of the row's location; changed tells whether it differs from the last row's.
        Place& At(const IndexedRows& rows, int column, bool* changed = nullptr);

    private:
        QHash<Key, Place>& places_;
        CaseBlindNames& names_;
        QByteArray location_;
        Place* place_ = nullptr;
    };

    void ReadReaders(ads::TAdsConnection& connection);
    void ReadMembers(ads::TAdsConnection& connection, const char* table, const char* index, Members Place::*into);
    const Place* PlaceOf(const QString& location) const;
    const std::vector<Member>& MembersOf(Members Place::*members, const QString& location, const QString& group) const;

    QString location_;
    CaseBlindNames names_; // every location, group and reader name read
    std::vector<Reader> readers_;
    QHash<Key, Place> places_;
    // The place asked for last: the tree asks location by location.
    mutable QString askedLocation_;
    mutable const Place* askedPlace_ = nullptr;
};
