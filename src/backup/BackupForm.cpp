/*
 * Runs the backup, restore and import dialog: the constructor builds the folder row and the
 * buttons, ShowModal fills the folder from the stored backup path, and the OK click checks the
 * folder and then runs TakeBackup, or CheckBackup followed by RestoreBackup, from systembackup.
 * Each step's text goes through Status into StatusLines and the global job dialog, and Failed
 * marks HadErrors and adds the closing line and the reason. Only a run that returns true accepts
 * the dialog; a refusal or an exception is shown in a message and the dialog stays open.
 */
#include "backup/BackupForm.h"

#include "backup/SystemBackup.h"

#include "texts/LangStrings.h"
#include "widgets/BusyCursor.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {

// Text ids passed to LoadLangString for the dialog's caption, status lines, questions and
// messages.
constexpr int BackupCaptionText = 3801;
constexpr int BackupJobText = 514;
constexpr int RestoreJobText = 530;
constexpr int DestinationText = 516;
constexpr int BackingUpTransactionsText = 518;
constexpr int BackupCompleteText = 529;
constexpr int BackupFailedText = 211;
constexpr int StartingRestoreText = 531;
constexpr int RestoreSourceText = 532;
constexpr int CheckingFilesText = 533;
constexpr int RestoringTransactionsText = 536;
constexpr int RestoreCompleteText = 547;
constexpr int RestoreFailedText = 233;
constexpr int ImportCompleteText = 4614;
constexpr int ImportFailedText = 4615;
constexpr int BackupTransactionsQuestion = 4110;
constexpr int RestoreTransactionsQuestion = 4111;
constexpr int SystemFolderText = 548;
constexpr int NoSuchFolderText = 4920;
constexpr int NoBackupText = 4921;
constexpr int DamagedBackupText = 4922;
constexpr int ForeignBackupText = 4923;
constexpr int NewerBackupText = 4924;
constexpr int RestoreNotDoneText = 4925;
constexpr int BackupNotWrittenText = 4926;

// Maps a check's refusal to the text id of its message. None gives 0, but RunRestore calls this
// only after finding a refusal.
int RefusalText(systembackup::Refusal refusal)
{
    switch (refusal) {
    case systembackup::Refusal::NoFile:
        return NoBackupText;
    case systembackup::Refusal::Damaged:
        return DamagedBackupText;
    case systembackup::Refusal::NotOurs:
        return ForeignBackupText;
    case systembackup::Refusal::Newer:
        return NewerBackupText;
    case systembackup::Refusal::None:
        break;
    }
    return 0;
}

} // namespace

TfrmBackup::TfrmBackup(ads::TAdsConnection& connection, const QString& databaseFolder, QWidget* parent)
    : QDialog(parent)
    , connection_(connection)
    , databaseFolder_(databaseFolder)
{
    setObjectName("frmBackup");
    setWindowTitle(LoadLangString(BackupCaptionText));
    DirectoryListBox1 = new QLineEdit(this);
    DirectoryListBox1->setObjectName("DirectoryListBox1");
    DirectoryListBox1->setMinimumWidth(360);
    btnBrowse = new QToolButton(this);
    btnBrowse->setObjectName("btnBrowse");
    btnBrowse->setText("...");
    BitBtn1 = new QPushButton(LoadLangString(1650), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(LoadLangString(1651), this);
    BitBtn2->setObjectName("BitBtn2");

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(DirectoryListBox1, 1);
    folderRow->addWidget(btnBrowse);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(folderRow);
    layout->addLayout(buttons);

    // The picker starts at the folder typed in the edit. Cancelling returns an empty string, which
    // leaves the edit as it was.
    connect(btnBrowse, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, windowTitle(), DirectoryListBox1->text());
        if (!folder.isEmpty())
            DirectoryListBox1->setText(QDir::toNativeSeparators(folder));
    });
    // The lambda drops the click's result, because accept() inside the click already closes the
    // dialog.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBackup::FormShow()
{
    // The stored path is shown only when it is non-empty and still exists. A stored folder that
    // has since been deleted falls back to the home folder.
    StartFolder = QDir::homePath();
    const QString stored = vcl::Registry::ReadString("Config", "Backup path");
    DirectoryListBox1->setText(!stored.isEmpty() && QDir(stored).exists() ? stored : StartFolder);
}

int TfrmBackup::ShowModal()
{
    FormShow();
    // FormShow runs first in both cases, so the edit is filled even when a test drives the dialog
    // through ExecDialog instead of a modal loop.
    return ExecDialog ? ExecDialog(*this) : exec();
}

void TfrmBackup::Status(const QString& text)
{
    // Each line goes to the run's log first, oldest first, and then to the job dialog.
    StatusLines << text;
    ShowJobStatus(frmTagUpdateWait, text);
}

void TfrmBackup::Failed(int closingId, const QString& why)
{
    // HadErrors stays true until the next click resets it. The log gets the closing text first and
    // the reason after it.
    HadErrors = true;
    Status(LoadLangString(closingId));
    Status(why);
}

bool TfrmBackup::BitBtn1Click()
{
    // Empty for a blank entry or a path that is not an existing folder. A refusal here comes
    // before the reset, so StatusLines and HadErrors keep the previous run's values.
    const QString folder = systembackup::ChosenFolder(DirectoryListBox1->text());
    if (folder.isEmpty()) {
        vcl::ShowMessage(LoadLangString(NoSuchFolderText), this);
        return false;
    }
    // The live database folder itself is refused, also when it is reached through a symbolic link.
    if (systembackup::IsDatabaseFolder(folder, databaseFolder_)) {
        vcl::ShowMessage(LoadLangString(SystemFolderText), this);
        return false;
    }
    // Reset for each run, so HadErrors and StatusLines describe this run only.
    HadErrors = false;
    StatusLines.clear();
    if (frmTagUpdateWait)
        frmTagUpdateWait->SetJob(LoadLangString(BackupMode ? BackupJobText : RestoreJobText), nullptr, {});
    // BackupMode picks the run; ImportMode matters only inside RunRestore.
    const bool worked = BackupMode ? RunBackup(folder) : RunRestore(folder);
    if (worked)
        accept();
    return worked;
}

bool TfrmBackup::RunBackup(const QString& folder)
{
    // The folder is stored before the copy, so it is remembered even when the backup fails. A
    // restore stores it only after success, and an import never stores it.
    vcl::Registry::WriteString("Config", "Backup path", folder);
    Status(LoadLangString(DestinationText) + folder);
    // The question is asked on every backup; No leaves the transaction tables out of the copy.
    const bool withTransactions = vcl::MessageDlg(LoadLangString(BackupTransactionsQuestion),
                                      vcl::MsgKind::Confirmation, vcl::mbYesNo, this)
        == vcl::mrYes;
    if (withTransactions)
        Status(LoadLangString(BackingUpTransactionsText));
    try {
        // The busy cursor lives only for the copy, so it is gone before any error message appears.
        TBusyCursor busy;
        systembackup::TakeBackup(connection_, databaseFolder_, folder, withTransactions);
    } catch (const std::exception& error) {
        // The reason is the fixed text followed by the exception's message, decoded from the local
        // 8-bit encoding.
        const QString why = LoadLangString(BackupNotWrittenText) + QString::fromLocal8Bit(error.what());
        Failed(BackupFailedText, why);
        FinishJobDialog(frmTagUpdateWait);
        vcl::MessageDlg(LoadLangString(BackupFailedText) + "\n" + why, vcl::MsgKind::Error, vcl::mbOK, this);
        return false;
    }
    Status(LoadLangString(BackupCompleteText));
    FinishJobDialog(frmTagUpdateWait);
    return true;
}

bool TfrmBackup::RunRestore(const QString& folder)
{
    Status(LoadLangString(StartingRestoreText));
    Status(LoadLangString(RestoreSourceText) + folder);
    Status(LoadLangString(CheckingFilesText));
    // A missing, damaged, foreign or newer file is refused here, before any question is asked or
    // anything changes.
    const systembackup::BackupCheck check = systembackup::CheckBackup(connection_, folder);
    if (check.refusal != systembackup::Refusal::None) {
        const QString why = LoadLangString(RefusalText(check.refusal));
        Failed(ImportMode ? ImportFailedText : RestoreFailedText, why);
        vcl::MessageDlg(why, vcl::MsgKind::Error, vcl::mbOK, this);
        return false;
    }
    bool withTransactions = false;
    // The question is asked only when the backup holds the transaction table. Otherwise
    // withTransactions stays false and the live transactions are kept.
    if (check.hasTransactions) {
        withTransactions = vcl::MessageDlg(LoadLangString(RestoreTransactionsQuestion), vcl::MsgKind::Confirmation,
                               vcl::mbYesNo, this)
            == vcl::mrYes;
    }
    if (withTransactions)
        Status(LoadLangString(RestoringTransactionsText));
    systembackup::RestoreRequest request;
    request.folder = folder;
    request.databaseFolder = databaseFolder_;
    request.import = ImportMode;
    request.withTransactions = withTransactions;
    // The hook is passed through so that a test can make the run fail just before the swap.
    request.beforeSwap = BeforeSwap;
    try {
        TBusyCursor busy;
        // LoggedInLocations is replaced only when the restore returns. After an exception it keeps
        // its earlier value.
        LoggedInLocations = systembackup::RestoreBackup(connection_, request).loggedInLocations;
    } catch (const std::exception& error) {
        const QString why = LoadLangString(RestoreNotDoneText) + QString::fromLocal8Bit(error.what());
        Failed(ImportMode ? ImportFailedText : RestoreFailedText, why);
        vcl::MessageDlg(why, vcl::MsgKind::Error, vcl::mbOK, this);
        return false;
    }
    if (!ImportMode)
        vcl::Registry::WriteString("Config", "Backup path", folder);
    Status(LoadLangString(ImportMode ? ImportCompleteText : RestoreCompleteText));
    return true;
}
