/*
 * Runs the conversion wizard: it reads the language offset, moves between pages and, on Finish,
 * loads the old tables into a work database, then converts or copies them into the destination
 * inside one transaction. TOldLayoutUpgrade and TServliftConversions report status and progress
 * through callbacks, and all of these end in Pump, so the window repaints without a repaint on
 * every row. failures_ and notes_ collect what each stage reports. EndWork writes them to the
 * finish page and enables the buttons again only after a failure. A failure inside the transaction
 * also deletes the database files that the connection created in a folder that had no database.
 */
#include "migration/ServliftForm.h"

#include "migration/CopyMigration.h"
#include "migration/FolderList.h"
#include "migration/OldLayoutUpgrade.h"
#include "migration/ServliftConversions.h"

#include "data/SchemaUpgrade.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/IndexStatistics.h"
#include "platform/ads/Schema.h"
#include "platform/ads/TableNames.h"
#include "platform/dbf/DbfTable.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "texts/LangStrings.h"
#include "texts/WizardStrings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Pump calls ProcessMessages at most once in this many milliseconds, except on the first call
// after pumped_ is invalidated.
constexpr int kPumpIntervalMs = 50;
// The progress bar counts these parts once the tables are loaded or copied, because the memo files
// carry no work of their own.
constexpr int kMemoFileParts = 2; // CARDUS2.fpt and RdrCfg.fpt come with their tables
// Loaded and copied only when the source is a 3.xx installation.
constexpr const char* kCamerasTable = "VIDEOCOM";

// Wizard strings come through TrimTrailingControls before they reach a label or the finish memo.
QString Text(int id)
{
    return TrimTrailingControls(LoadWizardString(id));
}

// The tables a confirmed replacement drops first.
const QStringList& ReplacedTableNames()
{
    // Base names only: ".DBF" is appended when each table is dropped.
    static const QStringList names = { "CARDUS2", "GROUPS", "GRP_RDR", "HOLIDAYS", "LOCATIONS", "RDRCFG",
        "READERS", "QVTRANS", "TZONE", "USRGROUPS", "USRGRPRDR" };
    return names;
}

} // namespace

TServliftForm::TServliftForm(QWidget* parent)
    : TForm1(parent)
{
    setFixedSize(427, 241);
    ApplyLanguageTexts();
}

void TServliftForm::ReadLanguage()
{
    // A language inside 0 to LanguageCount - 1 picks its block of strings; for example, language 2
    // gives 2 * LanguageBlockSize, and a negative or too large value gives offset 0.
    const int language = vcl::Registry::ReadInteger("3.02", "Language", 0);
    LanguageOffset = language >= 0 && language < LanguageCount ? language * LanguageBlockSize : 0;
}

const QStringList& TServliftForm::TableNames()
{
    return TOldLayoutUpgrade::TableNames();
}

void TServliftForm::FormShow()
{
    // Each showing starts the count afresh.
    FailCount = 0;
    DirListDest->SetDirectory(vcl::DatabaseFolder());
    ShowPage(TSStart);
}

void TServliftForm::btnSrcNextClick()
{
    // The source folder is taken before the destination page appears.
    TakeSourceFolder();
    ShowPage(TSSelDest);
}

void TServliftForm::Pump()
{
    // An invalid timer means nothing has been pumped yet, so that call always repaints.
    if (pumped_.isValid() && pumped_.elapsed() < kPumpIntervalMs)
        return;
    ProcessMessages();
    pumped_.restart();
}

void TServliftForm::Status(const QString& text)
{
    lblStatus->setText(text);
    Pump();
}

void TServliftForm::btnFinishClick()
{
    lblStatus->show();
    lblStatus->setText(Text(4539));
    TempPath = TOldLayoutUpgrade::WorkFolder();
    const QString source = edtSourcePath->text();
    const QString destination = edtDestPath->text();
    // A 3.xx source is recognised only by a TALVEXDATA.ADD file in the source folder.
    const bool version3 = !dbf::TDbfTable::FindFile(source, "TALVEXDATA.ADD").isEmpty();
    btnFinish->setEnabled(false);
    btnFinishBack->setEnabled(false);
    ProgressBar1->SetPartsComplete(0);
    // A 3.xx run has one part more, for the cameras table.
    ProgressBar1->SetTotalParts(version3 ? 14 : 13);
    ProgressBar1->show();
    failures_.clear();
    notes_.clear();
    FailCount = 0;
    // Invalidated so that the Pump below repaints at once, whatever the last run left in the
    // timer.
    pumped_.invalidate();
    Pump();

    // The old tables into the work database.
    TOldLayoutUpgrade pass(TempPath);
    pass.MessageParent = this;
    pass.OnBusy = [this] { Pump(); };
    pass.OnStatus = [this](const QString& text) { Status(text); };
    pass.OnTableLoaded = [this] {
        ProgressBar1->IncPartsByOne();
        Pump();
    };
    const bool loaded = pass.LoadOldTables(source, version3 ? QStringList { kCamerasTable } : QStringList {});
    // Both a refused load and any recorded failure end the run here, before the destination folder
    // is created or connected.
    if (!loaded || !pass.Failures().isEmpty()) {
        // A damaged source table: nothing is written.
        failures_ = pass.Failures();
        QStringList reasons;
        for (const TMigrationFailure& failure : failures_)
            reasons << (failure.reason.startsWith(failure.name) ? failure.reason
                                                                : failure.name + ": " + failure.reason);
        EndWork(4501);
        vcl::MessageDlg(reasons.join('\n'), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    for (int i = 0; i < kMemoFileParts; ++i)
        ProgressBar1->IncPartsByOne();
    // Only older layouts are upgraded. Upgrade failures are kept but do not stop the run.
    if (!version3) {
        pass.UpgradeOldTables();
        failures_ = pass.Failures();
    }

    // The files a connection to a folder without a database creates, removed again after a failure.
    QStringList created;
    // Only the files missing before the connection are listed for removal.
    for (const QString& name : { QString(ads::kDatabaseFileName), ads::kDatabaseFileName + QString("-wal"),
             ads::kDatabaseFileName + QString("-shm"), QString("TALVEXDATA.lck") })
        if (!QFileInfo::exists(QDir(destination).filePath(name)))
            created << QDir(destination).filePath(name);
    // If the folder already holds a database, no file is removed after a failure.
    if (QFileInfo::exists(QDir(destination).filePath(ads::kDatabaseFileName)))
        created.clear();
    QDir().mkpath(destination);
    ads::TAdsConnection destConnection;
    destConnection.SetConnectPath(destination);
    TServliftConversions conversions(pass.Connection(), destConnection);
    conversions.SetPasswordsFromUpgrade(pass.DefaultPasswordsGiven());
    conversions.OnStatus = [this](const QString& text) { Status(text); };
    conversions.OnProgressStart = [this](qint64 total) {
        ProgressBar1->SetPartsComplete(0);
        // Clamped because the progress bar counts in int.
        ProgressBar1->SetTotalParts(int(std::min<qint64>(total, INT_MAX)));
        ProgressBar1->show();
        Pump();
    };
    conversions.OnPart = [this] {
        ProgressBar1->IncPartsByOne();
        Pump();
    };
    conversions.OnProgressEnd = [this] { ProgressBar1->hide(); };
    conversions.OnBusy = [this] { Pump(); };
    conversions.OnAskContinue = [this](const QString& question) {
        // Only a Yes answer lets the conversion go on.
        return vcl::MessageDlg(question, vcl::MsgKind::Error, vcl::mbYesNo, this) == vcl::mrYes;
    };
    conversions.OnMessage
        = [this](const QString& text) { vcl::MessageDlg(text, vcl::MsgKind::Information, vcl::mbOK, this); };
    try {
        destConnection.Connect();
        ads::TAdsTransaction transaction(destConnection);
        // The drops happen inside the transaction, so a later failure brings the replaced tables
        // back.
        if (replaceDestination_)
            for (const QString& table : ReplacedTableNames())
                ads::DropTableIfExists(destConnection, table + ".DBF");
        if (version3) {
            Status("Copying 3.xx files to the version 4.xx destination.");
            ProgressBar1->SetPartsComplete(0);
            ProgressBar1->SetTotalParts(14);
            for (const QString& table : TableNames() + QStringList { kCamerasTable }) {
                conversions.CopyTable(0, table);
                ProgressBar1->IncPartsByOne();
                Pump();
            }
            for (int i = 0; i < kMemoFileParts; ++i)
                ProgressBar1->IncPartsByOne();
        } else {
            conversions.MigrateCardUs();
            conversions.MigrateTZone();
            conversions.MigrateHolidays();
            conversions.MigrateLocations();
            conversions.MigrateTrans();
            conversions.CopyTable(4510, "Readers");
            conversions.CopyTable(4511, "RdrCfg");
            conversions.CopyTable(4512, "Groups");
            conversions.CopyTable(4513, "grp_rdr");
            conversions.CopyTable(4514, "usrGroups");
            conversions.CopyTable(4515, "usrGrpRdr");
        }
        // Statistics are updated before the commit, so they belong to the same transaction.
        ads::UpdateIndexStatistics(destConnection);
        // The program's start brings the tables to the current layout.
        destConnection.Dictionary().SetProperty(kSchemaVersionProperty, "0");
        transaction.Commit();
    } catch (const std::exception& error) {
        // The transaction is rolled back: the destination is as it was.
        destConnection.Disconnect();
        // Removed only after Disconnect, so that the connection no longer holds the files.
        for (const QString& file : created)
            QFile::remove(file);
        // The conversion's own failures come first, then one line for the destination with the
        // exception text.
        failures_ << conversions.Failures()
                  << TMigrationFailure { destination, QString::fromUtf8(error.what()) };
        notes_ = conversions.Notes();
        EndWork(4501);
        vcl::MessageDlg(QString::fromUtf8(error.what()), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    destConnection.Disconnect();
    failures_ << conversions.Failures();
    notes_ = conversions.Notes();
    // A confirmed replacement is done; another run counts what this one wrote.
    replaceDestination_ = false;
    // Text 4502 is shown only when no stage recorded a failure.
    EndWork(failures_.isEmpty() ? 4502 : 4501);
}

// The finish memo holds the final text, then one line per failure, then the notes.
void TServliftForm::EndWork(int finalTextId)
{
    const QString finalText = Text(finalTextId);
    ProgressBar1->hide();
    Image2->hide();
    Image5->show();
    QStringList lines { finalText };
    for (const TMigrationFailure& failure : failures_)
        lines << Text(4507) + failure.name + Text(4508) + " (" + failure.reason + ")";
    lines << notes_;
    memoFinish->setPlainText(lines.join('\n'));
    lblStatus->setText(finalText);
    // After a run with failures the operator may go back, or run again.
    const bool failed = finalTextId != 4502;
    btnFinish->setEnabled(failed);
    btnFinishBack->setEnabled(failed);
    FailCount = 0;
    // Called directly rather than through Pump, so the final state is painted whatever the
    // throttle says.
    ProcessMessages();
}
