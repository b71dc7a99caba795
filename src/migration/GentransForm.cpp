/*
 * Specializes the wizard frame for the copy migration with fixed English page texts, the start
 * folders of the two folder pages and the Finish handler. btnFinishClick builds a TCopyMigration
 * from the two path fields and wires its callbacks to the status label and the progress bar. It
 * checks the source, then runs the copy. EndWork then shows the final text and every failure on
 * the Finish page.
 */
#include "migration/GentransForm.h"

#include "migration/FolderList.h"

#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "texts/LangStrings.h"
#include "texts/WizardStrings.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QString Text(int id)
{
    // Wizard strings are used with their trailing control characters removed.
    return TrimTrailingControls(LoadWizardString(id));
}

} // namespace

TGentransForm::TGentransForm(QWidget* parent)
    : TForm1(parent)
{
    setWindowTitle("TALVEX Migration Tool");
    memoStart->setPlainText(QStringList {
        "START: Welcome to the TALVEX database migration utility.  ",
        "",
        "This untility will migrate your TALVEX database versions 3.00 and up",
        "to your latest installed version.  If you have a pre-version 3 TALVEX to ",
        "update then use the \"Servlift\" utility to migrate your files.",
        "",
        "You start by selecting the location of your existing version TALVEX ",
        "databases, then select a location for the database files to be placed. ",
        "Once this has been done you are ready to copy over your databases.  ",
        "",
        "Just click the 'Next' button to start.",
    }.join('\n'));
    memoSrc->setPlainText(QStringList {
        "SOURCE: First select the folder where your current TALVEX ",
        "database files are installed.  Once you have located the ",
        "folder, click the 'Next' button.",
    }.join('\n'));
    memoDest->setPlainText(QStringList {
        "DESTINATION: Now select the folder where the new TALVEX ",
        "version databases will reside.  Once you have selected the",
        "destination folder, click the 'Next' button.",
    }.join('\n'));
    memoFinish->setPlainText(QStringList {
        "FINISH: You are now ready to perform the database ",
        "migration.  Verify the information shown below is correct, ",
        "then click the 'Finish' button to complete the process.",
    }.join('\n'));
}

void TGentransForm::TSSelSourceShow()
{
    // The source page opens on the parent of the program folder.
    DirListSource->SetDirectory(QDir(vcl::ProgramFolder()).absoluteFilePath(".."));
}

void TGentransForm::btnSrcNextClick()
{
    // TakeSourceFolder raises to stop the click when the folder lacks a card-holder table, so the
    // destination page is shown only for a usable source.
    TakeSourceFolder();
    DirListDest->SetDirectory(vcl::DatabaseFolder());
    ShowPage(TSSelDest);
}

void TGentransForm::btnFinishClick()
{
    lblStatus->show();
    lblStatus->setText(Text(4539));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ProgressBar1->SetPartsComplete(0);
    ProgressBar1->SetTotalParts(TCopyMigration::kParts);
    ProgressBar1->show();
    // The buttons are disabled before the first ProcessMessages, so clicks handled during the long
    // run cannot start it again or go back.
    btnFinish->setEnabled(false);
    btnFinishBack->setEnabled(false);
    ProcessMessages();

    failures_.clear();
    TCopyMigration migration(edtSourcePath->text(), edtDestPath->text());
    migration.SetReplaceDestination(replaceDestination_);
    // Each callback pumps the event queue, so the label and the bar repaint while the copy blocks
    // this handler.
    migration.OnStatus = [this](const QString& text) {
        lblStatus->setText(text);
        ProcessMessages();
    };
    migration.OnPart = [this] {
        ProgressBar1->IncPartsByOne();
        ProcessMessages();
    };
    migration.OnBusy = [] { ProcessMessages(); };
    try {
        // The check comes first: a damaged source raises here, before Run writes anything.
        migration.CheckSource(ProcessMessages);
        // The check advances no parts; the bar starts again at zero for Run's kParts steps.
        ProgressBar1->SetPartsComplete(0);
        failures_ = migration.Run();
    } catch (const std::exception& error) {
        // A damaged source table or a refused destination: nothing was written.
        failures_ = { TMigrationFailure { edtSourcePath->text(), QString::fromUtf8(error.what()) } };
        // The wait cursor is restored before the blocking message box.
        QApplication::restoreOverrideCursor();
        EndWork(Text(4501));
        vcl::MessageDlg(QString::fromUtf8(error.what()), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    QApplication::restoreOverrideCursor();
    EndWork(Text(failures_.isEmpty() ? 4502 : 4501));
}

void TGentransForm::EndWork(const QString& finalText)
{
    // Image5 takes Image2's place in the same grid cell.
    Image2->hide();
    Image5->show();
    QStringList lines { finalText };
    for (const TMigrationFailure& failure : failures_)
        lines << Text(4507) + failure.name + Text(4508) + " (" + failure.reason + ")";
    memoFinish->setPlainText(lines.join('\n'));
    FailCount = int(failures_.size());
    ProcessMessages();
    lblStatus->setText(finalText);
    // After a run with failures the operator may go back and run again.
    btnFinish->setEnabled(!failures_.isEmpty());
    btnFinishBack->setEnabled(!failures_.isEmpty());
}
