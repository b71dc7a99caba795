#pragma once
// The conversion of an old installation's tables, already in the common old layout in the work
// database, into the destination database: five tables row by row into the tables of
// NewTableStatements.h, and plain copies of the tables that keep their layout.
//
//     TServliftConversions conversions(pass.Connection(), destConnection);
//     conversions.MigrateCardUs(); ... conversions.MigrateTrans();
//     conversions.CopyTable(4510, "Readers");
//
// A new table that exists already in the destination is left alone and counted. A row that cannot be
// converted ends the conversion with ERowFailed (naming table and row), except in the holidays and
// transactions, which ask whether to go on (OnAskContinue); a row skipped or left there is counted.
// The caller holds the destination in one transaction and rolls it back on ERowFailed.
#include "migration/MigrationFailure.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace ads {
class TAdsConnection;
class TAdsTable;
} // namespace ads

// A row whose failure ends the run.
class ERowFailed : public std::runtime_error {
public:
    explicit ERowFailed(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

class TServliftConversions {
public:
    TServliftConversions(ads::TAdsConnection& work, ads::TAdsConnection& destConnection);

    // Whether the work database's location passwords were written by the old-layout upgrade (the
    // default password under the table key) rather than by an old program.
    void SetPasswordsFromUpgrade(bool fromUpgrade) { passwordsFromUpgrade_ = fromUpgrade; }

    void MigrateCardUs();
    void MigrateTZone();
    void MigrateHolidays();
    void MigrateLocations();
    void MigrateTrans();
    // Replaces the destination's table by the work database's; a missing table is shown (texts 4507
    // and 511) and counted.
    void CopyTable(int statusId, const QString& table);

    // What could not be brought across, one entry per table or row.
    const QList<TMigrationFailure>& Failures() const { return failures_; }
    int FailCount() const { return int(failures_.size()); }
    void AddFailure(const QString& name, const QString& reason);
    // Lines for the operator that are no failure (locations given the default password).
    const QStringList& Notes() const { return notes_; }

    std::function<void(const QString&)> OnStatus;
    // The progress of a table: its row count, then one part per row.
    std::function<void(qint64 total)> OnProgressStart;
    std::function<void()> OnPart;
    std::function<void()> OnProgressEnd;
    // Called for every row of a plain copy, to keep the window alive.
    std::function<void()> OnBusy;
    // A row of the holidays or transactions failed: true goes on with the next row.
    std::function<bool(const QString& question)> OnAskContinue;
    // A message box of a conversion (a failed copy, a broken walk).
    std::function<void(const QString& text)> OnMessage;

    // The old table's key of location passwords.
    static constexpr const char* kLocationTableKey = "Marbled";

private:
    // Common steps 1 to 6 of a conversion; false (counted) when the new table exists already.
    bool Begin(int statusId, const QString& table, void (*create)(ads::TAdsConnection&));
    // Creates the new table and runs copyRow for each old row; a row that fails ends the conversion.
    void MigrateRows(int statusId, const QString& table, void (*create)(ads::TAdsConnection&),
        const std::function<void(ads::TAdsTable& old, ads::TAdsTable& dest)>& copyRow);
    void Status(int textId);
    void Part() const;
    // A row guard's failure: asks, counts, and tells whether to go on.
    bool AskToContinue(const QString& question, const QString& table, const ads::TAdsTable& old,
        qint64 rowsLeft, const std::exception& error);
    [[noreturn]] static void RowFailed(
        const QString& table, const ads::TAdsTable& old, const std::exception& error);

    ads::TAdsConnection& work_;
    ads::TAdsConnection& dest_;
    bool passwordsFromUpgrade_ = false;
    QList<TMigrationFailure> failures_;
    QStringList notes_;
};
