// System backup and restore of a database holding 10^6 transactions:
//   Backup/VsCopy   one backup with the transactions, and in the same iteration a plain copy of the
//                   database file; "backup_vs_copy" is the backup's time over the copy's
//   Restore/VsCopy  one restore of that backup with its transactions (checks, the result built beside
//                   the live database, the swap), and a plain copy of the backup file;
//                   "restore_vs_copy" is the restore's time over the copy's
#include "backup/SystemBackup.h"
#include "data/DataModule.h"

#include "platform/ads/Dictionary.h"
#include "platform/ads/SqliteBackend.h"
#include "platform/ads/Table.h"
#include "support/BenchmarkMain.h"
#include "support/ProgramDatabase.h"
#include "support/SqliteExec.h"
#include "support/Stopwatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <sqlite3.h>
#include <stdexcept>

namespace {

// Each row's NODE_ID cycles through 1..200 and its USER_ID through 0..49999; for i = 250 those are
// 51 and 250.
constexpr int kTransactions = 1000000;

// The constructor opens and closes QVTRANS so the program creates it, then inserts all rows
// through SQLite in one transaction.
struct Database : bench::ProgramDatabase {
    QTemporaryDir backups;

    Database()
    {
        ads::TAdsTable trans(dm->TalvexConnection, "QVTRANS.DBF");
        trans.Open();
        trans.Close();
        Exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(ads::SqliteHandle(dm->TalvexConnection),
            "INSERT INTO QVTRANS (NODE_ID, READER_ID, LOCATION, HOUR, MINUTE, TRANSDATE, TRANS_TYPE, USER_ID, LASTNAME, "
            "STR_TRANS) VALUES (?, 'Front Door', 'Head Office', 12, 30, '2026-12-14', 1, ?, 'Holder', 'Access Granted')",
            -1, &insert, nullptr);
        for (int i = 0; i < kTransactions; ++i) {
            sqlite3_bind_int(insert, 1, 1 + i % 200);
            sqlite3_bind_int(insert, 2, i % 50000);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Exec("COMMIT");
        // A TRUNCATE checkpoint writes the write-ahead log into the database file, so the plain
        // copy of that file carries all the rows.
        Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }

    void Exec(const char* sql) { bench::ExecSqlite(dm->TalvexConnection, sql); }
};

Database& Shared()
{
    // The static is built on first call and shared by both benchmarks, so the million rows are
    // inserted once.
    static Database database;
    return database;
}

using bench::SecondsOf;

void CopyFile(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite an existing file, so the old copy is removed first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("copy failed");
}

void Backup_VsCopy(benchmark::State& state)
{
    Database& db = Shared();
    const QString live = db.dm->TalvexConnection.DatabaseFile();
    double backup = 0;
    double copy = 0;
    for (auto _ : state) {
        const double once
            = SecondsOf([&] { systembackup::TakeBackup(db.dm->TalvexConnection, db.folder.path(), db.backups.path(), true); });
        backup += once;
        copy += SecondsOf([&] { CopyFile(live, QDir(db.backups.path()).filePath("plain.copy")); });
        // With manual time, only the backup's time is the iteration time; the copy only feeds the
        // ratio.
        state.SetIterationTime(once);
    }
    state.counters["backup_vs_copy"] = backup / copy;
}

void Restore_VsCopy(benchmark::State& state)
{
    Database& db = Shared();
    // One backup taken before the loop gives every restore, and the plain copy, the same backup
    // file to read.
    systembackup::TakeBackup(db.dm->TalvexConnection, db.folder.path(), db.backups.path(), true);
    const QString backupFile = systembackup::BackupFileIn(db.dm->TalvexConnection, db.backups.path());
    double restore = 0;
    double copy = 0;
    for (auto _ : state) {
        systembackup::RestoreRequest request { db.backups.path(), db.folder.path(), false, true, {} };
        const double once = SecondsOf([&] { systembackup::RestoreBackup(db.dm->TalvexConnection, request); });
        restore += once;
        copy += SecondsOf([&] { CopyFile(backupFile, QDir(db.backups.path()).filePath("plain.copy")); });
        state.SetIterationTime(once);
    }
    state.counters["restore_vs_copy"] = restore / copy;
}

} // namespace

// Both runs use manual time, so the reported time excludes the copies.
BENCHMARK(Backup_VsCopy)->Name("Backup/VsCopy")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Restore_VsCopy)->Name("Restore/VsCopy")->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QCoreApplication>(argc, argv);
}
