#pragma once
// The old-layout upgrade pass over a work database.
//
// The work folder ("temp" in the program's configuration folder) holds a database of its own. Its
// tables are loaded from an old installation's DBF files as they are (LoadOldTables); the pass then
// tells each table's layout by the columns it has and rebuilds a table of an earlier release in the
// common old layout (OldLayouts.h), which the conversions and copies read:
//
//     TOldLayoutUpgrade pass;                 // ~/.config/Talvex/temp
//     pass.LoadOldTables(sourceFolder);       // the folder is emptied first and kept after
//     pass.UpgradeOldTables();
//     for (const TMigrationFailure& f : pass.Failures()) ...
//
// A rebuild creates "<table>1", fills it from the old rows, and swaps: the old table becomes
// "<table>Old" (an earlier one is dropped) and the new one takes the table's name. The whole rebuild is
// one transaction: a table that cannot be created, filled or swapped stays as it was, and the failure
// is listed. A missing table is listed too, and a global time-zone or holiday table that finds no
// location to go to (its rows stay in "<table>Old"). Every failure adds one line to Failures().
#include "migration/MigrationFailure.h"

#include "platform/ads/FieldDefs.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class TNewTableRows;
namespace ads {
class TAdsConnection;
class TAdsTable;
} // namespace ads

class TOldLayoutUpgrade {
public:
    // ~/.config/Talvex/temp.
    static QString WorkFolder();
    // The tables loaded into the work database and examined by the pass, in this order.
    static const QStringList& TableNames();

    explicit TOldLayoutUpgrade(const QString& workFolder = WorkFolder());
    ~TOldLayoutUpgrade();

    // Empties the work folder and loads the tables of sourceFolder into its database, columns and rows
    // as they are (memo columns with their memo files, rows with their physical row numbers). A table
    // that cannot be read is listed and not loaded; a missing one is left to the pass. Returns false,
    // touching nothing, when the source folder lies in the work folder. extraTables are loaded after
    // TableNames() in the same way (a missing one is left to the caller).
    bool LoadOldTables(const QString& sourceFolder, const QStringList& extraTables = {});

    // The pass over the tables of the work database.
    void UpgradeOldTables();

    const QList<TMigrationFailure>& Failures() const { return failures_; }
    // Whether the pass gave the locations the default password (their table had no password column).
    bool DefaultPasswordsGiven() const { return defaultPasswordsGiven_; }
    int FailCount() const { return int(failures_.size()); }
    ads::TAdsConnection& Connection();
    QString Folder() const { return folder_; }

    // The status text of a table being upgraded (texts 4037, 4041, 4028, 4031 and 4033).
    std::function<void(const QString&)> OnStatus;
    // Called now and then during long work, to keep the window alive.
    std::function<void()> OnBusy;
    // Called after each table LoadOldTables tried to load.
    std::function<void()> OnTableLoaded;
    // The window over the message boxes of a table that cannot be created.
    QWidget* MessageParent = nullptr;

private:
    struct TRebuild {
        QString table; // "TZONE"
        QString created; // "TZONE1"
        QString kept; // "TZONEOld"
        QList<ads::TAdsFieldDef> layout;
        // Fills the new table from the old one.
        std::function<void(ads::TAdsTable& old, TNewTableRows& rows)> fill;
        // Tables set aside with it: (name, kept name), renamed when present.
        QList<QPair<QString, QString>> alsoSetAside;
        // The reader configuration's creation messages are fixed English texts.
        bool englishCreateTexts = false;
    };

    void UpgradeTZone();
    void UpgradeHolidays(bool hasNumber);
    bool UpgradeLocations(bool hasPassword);
    void UpgradeCardUs();
    void UpgradeReaders(bool hasRdrNum);
    void UpgradeRdrCfg(bool hasOutputs, bool hasWiegand, bool hasFacilityCodes, bool hasOutputReset);
    void ClearReaderLogins();
    // Copies the named columns of the current old row into the new row, each by the new column's kind:
    // numbers as whole numbers, logicals, text, dates, memo bytes.
    static void CopyColumns(ads::TAdsTable& old, TNewTableRows& rows, const QList<ads::TAdsFieldDef>& layout,
        const QStringList& names);

    // The rebuild procedure shared by the upgrades; false when it failed (and was listed).
    bool Rebuild(const TRebuild& rebuild);
    void CreateNewTable(const TRebuild& rebuild);
    QStringList LocationNames();
    QString TablePath(const QString& table) const;
    void ShowStatus(int textId);
    void Busy(qint64 rows) const;
    void Fail(const QString& name, const QString& reason);

    QString folder_;
    std::unique_ptr<ads::TAdsConnection> connection_;
    QList<TMigrationFailure> failures_;
    bool defaultPasswordsGiven_ = false;
};
