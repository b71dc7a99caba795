#pragma once
// System backup, restore and import of the program's database. A backup is one online copy of the
// database in the chosen folder (a copy of a Local database's file, an archive of a Remote one), beside
// a copy of the site key file when there is one; both readable by their owner only. Restore and import read such a copy back after checking it,
// keep what must stay as it is in the live database, clear the connection state and swap the result in
// at once; a refused or failed run changes nothing.
#include <QString>
#include <QStringList>
#include <functional>

namespace ads {
class TAdsConnection;
}

namespace systembackup {

inline constexpr const char* kSiteKeyFile = "siteKey.ini";

// The backup file of the connection's database in a folder.
QString BackupFileIn(const ads::TAdsConnection& connection, const QString& folder);

// The tables that travel together with the transactions: the transaction table, the archive list and
// the archives.
bool IsTransactionTable(const QString& sqlTable);
// The operators, their groups and rights.
bool IsOperatorTable(const QString& sqlTable);
bool IsActivityLogTable(const QString& sqlTable);
// What an import leaves as it is: the download tables and the card-send archives.
bool IsImportKeptTable(const QString& sqlTable);

// The folder an operator chose, as the program uses it: trailing separators removed, the root stays
// "/". Empty when the choice is not an existing folder.
QString ChosenFolder(const QString& folder);
// The chosen folder is the database folder itself (also through a symbolic link).
bool IsDatabaseFolder(const QString& chosen, const QString& databaseFolder);

// Writes the backup into folder. Without transactions the transaction table, the archive list and the
// archives are left out. Raises the data layer's exception or std::runtime_error on a file failure.
void TakeBackup(ads::TAdsConnection& connection, const QString& databaseFolder, const QString& folder,
    bool withTransactions);

// Why a backup file cannot be read back.
enum class Refusal {
    None,
    NoFile, // no backup file in the folder
    Damaged, // not an intact database (truncated, changed bytes, some other file)
    NotOurs, // a database, but not one of this program
    Newer, // written by a newer version of the program
};
struct BackupCheck {
    Refusal refusal = Refusal::None;
    // The backup holds the transactions.
    bool hasTransactions = false;
};
BackupCheck CheckBackup(const ads::TAdsConnection& connection, const QString& folder);

struct RestoreRequest {
    QString folder;
    QString databaseFolder;
    bool import = false;
    // Take the transactions, archives and archive list from the backup (when it holds them).
    bool withTransactions = true;
    // Runs on the built result just before it is swapped in; an exception from it stops the run.
    std::function<void()> beforeSwap;
};
struct RestoreOutcome {
    // Locations that had a logged-in reader in the backup, each once, in table order.
    QStringList loggedInLocations;
};
// Reads the backup back after CheckBackup found nothing to refuse. Raises on a failure; the live
// database is then as it was.
RestoreOutcome RestoreBackup(ads::TAdsConnection& connection, const RestoreRequest& request);

} // namespace systembackup
