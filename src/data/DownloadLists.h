#pragma once
// The card send's download tables and the two rules that fill them, written once for the program and
// for the procedure library that runs them inside the database:
//
//   the download list "Download.dbf"  one row per card holder of a location and reader that the
//                                     holder's access group opens, with the group's time zone there;
//   a location's send archive         what its readers hold since the last full send;
//   a location's answer table         what the next changes send must set (time zone 0: clear).
//
// All three share one row layout: NODE_ID, LOCATION (left empty), USERNUM, TIME_ZONE, COM_HANDEL and
// CONN_GROUP. A row names its reader by the reader's connection group and bus node, which stay the
// same across reconnects and while the location is offline; COM_HANDEL is the reader's port handle at
// the time the row was written, for the sender's and the operator's information only. The location
// tables are found by name only through ads::UserTableName and carry their key index (node, card,
// connection group) from their creation.
//
// Nothing here empties the answer table: only the end of a successful full send does.
#include "platform/ads/TableNames.h"

#include <QString>
#include <functional>

namespace ads {
class TAdsConnection;
}

namespace download {

inline constexpr const char* kDownloadTable = "Download.dbf";
inline constexpr const char* kProgressTable = "cardSendStatus.adt";
// Index names: the download list by node and card; the two location tables by their row key.
inline constexpr const char* kDownloadIndex = "download";
inline constexpr const char* kArchiveIndex = "DOWNLOAD";
inline constexpr const char* kAnswerIndex = "dnldArch";
inline constexpr const char* kRowKey = "NODE_ID;USERNUM;CONN_GROUP";
// The reader identity column; width of GROUPS.GROUP_ID.
inline constexpr const char* kConnGroupField = "CONN_GROUP";
inline constexpr int kConnGroupWidth = 30;

// The SQL names of a location's answer table and send archive.
QString AnswerTableName(const QString& location);
QString ArchiveTableName(const QString& location);

// Creates a location's answer table or send archive, with its key index, and returns its SQL name.
// Raises when it exists.
QString CreateLocationTable(
    ads::TAdsConnection& connection, ads::TAdsUserTable kind, const QString& location);

enum class TableState {
    Ready, // present with the current layout
    Created, // created empty, with its key index
    Upgraded, // a table of an older version: columns added, but its rows name no reader identity
};
// Makes sure the location's answer table or send archive exists with the current layout and its key
// index. Raises the data layer's error (TableLocked while another connection holds an old table that
// must be changed).
TableState PrepareLocationTable(
    ads::TAdsConnection& connection, ads::TAdsUserTable kind, const QString& location);

// Empties the download list, bringing an older layout up to date on the way. False when another
// connection or process has it open (another workstation is sending); other failures raise.
bool EmptyDownloadList(ads::TAdsConnection& connection);

struct BuildHooks {
    // Asked before each card holder; true stops the build there.
    std::function<bool()> Aborted;
    // Told the number of card holders before the first one.
    std::function<void(int total)> Started;
    // Told after each card holder has been counted, before its rows are written.
    std::function<void(int done, int total)> Progress;
    // Told before each commit with the number of card holders counted so far: what it writes through
    // the connection commits with the batch's rows.
    std::function<void(int done)> Committing;
    // Card holders written per transaction; progress written through the connection shows to other
    // connections at each commit.
    int BatchSize = 500;
};

struct BuildResult {
    bool Complete = false; // every card holder was visited
    bool NothingToSend = true; // no row was appended
    int PartsComplete = 0;
    int TotalParts = 0;
};

// Appends the download rows of the location (card holders whose LOCATION matches it blind to case and
// trailing blanks) to the download list: card holders in access-group order; card 0 gets no row; for
// each holder the access-group reader rows of the location whose GROUP_ID equals the holder's group
// exactly, in their index order, each with a reader of that name in the location (case-blind), one row
// with the group row's node and time zone (0 included) and the reader's connection group and handle.
// Rows appended before an abort or a failure stay.
BuildResult AppendDownloadRows(
    ads::TAdsConnection& connection, const QString& location, const BuildHooks& hooks);

// Brings the location's send archive and answer table up to date for the cards first..last as members
// of group: for every reader row of the group (as for the download list) and every card, the archive
// row of (node, card, connection group) takes the group's time zone, or goes when that is 0; the answer
// row takes it, 0 included. Both tables must be prepared. One transaction; nothing for first > last.
void UpdateAnswerRows(ads::TAdsConnection& connection, const QString& location, const QString& group,
    quint16 firstCard, quint16 lastCard);

} // namespace download
