#pragma once
// The readers and group memberships of one location, or of the whole site, read in one pass over each
// of READERS, GRP_RDR and USRGRPRDR and kept in memory, so the site tree's reader nodes are built
// without a query per group or a seek per member. Rows keep the order of the indexes the tree shows
// them in; names compare as the indexes compare them: case-blind (ASCII) and without trailing blanks.
#include "platform/ads/Connection.h"

#include <QHash>
#include <QString>
#include <vector>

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
    using Members = QHash<QString, std::vector<Member>>;
    void ReadReaders(ads::TAdsConnection& connection);
    static void ReadMembers(ads::TAdsConnection& connection, const QString& location, const char* table,
        const char* index, Members& into);
    static const std::vector<Member>& MembersOf(const Members& members, const QString& location, const QString& group);

    QString location_;
    std::vector<Reader> readers_;
    QHash<QString, std::vector<int>> byGroup_; // location + group -> readers_ positions
    QHash<QString, int> byNameAndNode_; // location + name + node -> readers_ position
    Members readerGroups_;
    Members accessGroups_;
};
