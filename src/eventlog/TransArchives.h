#pragma once
// Transaction archives: the list ARC_LIST.DBF, the archive tables it names (the layout of QVTRANS.DBF
// less the cloud flag, SQL names from ads::UserTableName) and the move of live transactions into one.
//
// A move copies and deletes in one database transaction exactly the rows it copied: the live rows in
// the date range as they stood when it began (undated rows count as older than any date). Rows that
// other workstations store meanwhile stay in the live table; a failure at any step changes nothing.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ads {
class TAdsConnection;
}

namespace eventlog {

// ARC_FILE holds this many characters.
constexpr int ArchiveNameWidth = 40;

// The archive names of ARC_LIST in table order, without trailing blanks.
QStringList ArchiveList(ads::TAdsConnection& connection);
// Whether ARC_LIST lists the name (letter case and surrounding blanks do not count).
bool ArchiveListed(ads::TAdsConnection& connection, const QString& name);
// Whether the archive's table exists ("the archive file exists").
bool ArchiveTableExists(ads::TAdsConnection& connection, const QString& name);
// The SQL name of the archive's table.
QString ArchiveTable(const QString& name);

// A character a new archive name may hold: A-Z, a-z, 0-9 and the blank.
bool ArchiveNameCharacter(QChar c);
enum class ArchiveNameCheck { Ok, Empty, TooLong, BadCharacter, Listed };
// The checks of a new name at OK (typed or pasted).
ArchiveNameCheck CheckNewArchiveName(ads::TAdsConnection& connection, const QString& name);

// Builds the archive's indexes (replacing those of the same names).
void CreateArchiveIndexes(ads::TAdsConnection& connection, const QString& name);
// Builds those of the archive's indexes it lacks (all of them for a table without any, only the newer
// ones for an archive made by an older release).
void AddMissingArchiveIndexes(ads::TAdsConnection& connection, const QString& name);
// A new archive: its table when it does not exist yet (with its indexes) and its ARC_LIST row, in one
// transaction.
void AddArchive(ads::TAdsConnection& connection, const QString& name, const QDateTime& created);

// The date range of a move; a side without a date is open.
struct ArchiveRange {
    std::optional<QDate> from;
    std::optional<QDate> thru;
};
// The steps of a move, for a caller that shows progress (and for tests that make a step fail).
enum class ArchiveStep { Copy, Delete, Commit };

// Moves the live rows of the range into the archive and returns how many moved. Raises
// ads::EAdsDatabaseError when a step fails (or beforeStep raises); both tables are then unchanged.
qint64 MoveToArchive(ads::TAdsConnection& connection, const QString& name, const ArchiveRange& range,
    const std::function<void(ArchiveStep)>& beforeStep = {});

// Removes the archive: the first ARC_LIST row whose trimmed name equals name (case-blind) and the
// archive's table with its indexes. Raises TableLocked while the table is open anywhere.
void RemoveArchive(ads::TAdsConnection& connection, const QString& name);

} // namespace eventlog
