#pragma once
// TfrmBackup: the folder choice of the system backup, restore and import, and their run. The caller
// sets the mode, shows the dialog and reads the result: the dialog closes with OK only after a run that
// worked; a refusal or a failure is shown and the dialog stays open.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QLineEdit;
class QPushButton;
class QToolButton;
namespace ads {
class TAdsConnection;
}

class TfrmBackup : public QDialog {
    Q_OBJECT
public:
    TfrmBackup(ads::TAdsConnection& connection, const QString& databaseFolder, QWidget* parent = nullptr);

    bool BackupMode = true;
    bool ImportMode = false;
    // Set by a run that did not work.
    bool HadErrors = false;
    QString StartFolder;

    QLineEdit* DirectoryListBox1;   // the chosen folder
    QToolButton* btnBrowse;
    QPushButton* BitBtn1;   // OK: the run
    QPushButton* BitBtn2;   // Cancel

    // Locations whose readers were logged in according to the restored tables (all now logged out).
    QStringList LoggedInLocations;
    // The status lines of the run, oldest first (they also go to the job dialog).
    QStringList StatusLines;
    // Called on the built result just before a restore swaps it in (tests make it fail).
    std::function<void()> BeforeSwap;

    void FormShow();
    // The run; true when it worked and the dialog closed with OK.
    bool BitBtn1Click();
    // Shows the dialog modally and returns its result; tests set ExecDialog to act in its place.
    int ShowModal();
    std::function<int(TfrmBackup&)> ExecDialog;

private:
    void Status(const QString& text);
    bool RunBackup(const QString& folder);
    bool RunRestore(const QString& folder);
    void Failed(int closingId, const QString& why);

    ads::TAdsConnection& connection_;
    QString databaseFolder_;
};
