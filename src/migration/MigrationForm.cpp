/*
 * Builds the four-page wizard frame TForm1, which TGentransForm extends, and the parts progress
 * bar. The tab bar is hidden, so pages change only through ShowPage, called from the button
 * handlers. Every click, and the source page becoming current, runs through Handle, which ends a
 * handler silently on EStopAction and passes other exceptions to the application's handler. The
 * step handlers can be overridden, so a derived form replaces only the steps it needs.
 * TakeSourceFolder and btnDestNextClick store the chosen folders in the path fields, which Finish
 * reads later.
 */
#include "migration/MigrationForm.h"

#include "migration/CopyMigration.h"
#include "migration/FolderList.h"

#include "platform/dbf/DbfTable.h"
#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/ControlLabels.h"
#include "platform/vcl/MessageBoxes.h"
#include "texts/LangStrings.h"
#include "texts/WizardStrings.h"
#include "widgets/Named.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The exception of a refused click: the application never reports it.
class EStopAction : public std::exception {
public:
    // Handle catches this type before any other, so this text is never shown.
    const char* what() const noexcept override { return "Stop the action"; }
};

QLabel* Picture(QWidget* page, const char* name)
{
    QLabel* picture = Named(new QLabel(page), name);
    picture->setFixedSize(33, 33);
    picture->setFrameShape(QFrame::Box);
    return picture;
}

QPlainTextEdit* Memo(QWidget* page, const char* name)
{
    QPlainTextEdit* memo = Named(new QPlainTextEdit(page), name);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    // Read-only text on the button background, so it reads as a label rather than an edit box.
    memo->setBackgroundRole(QPalette::Button);
    memo->viewport()->setBackgroundRole(QPalette::Button);
    return memo;
}

QPushButton* Button(QWidget* page, const char* name, const QString& caption)
{
    QPushButton* button = Named(new QPushButton(caption, page), name);
    button->setFixedSize(75, 25);
    return button;
}

// Close at the left, Back and Next (or Finish) at the right.
QHBoxLayout* ButtonRow(QPushButton* close, QPushButton* back, QPushButton* next)
{
    auto* row = new QHBoxLayout;
    row->addWidget(close);
    row->addStretch();
    // The start page passes no Back button.
    if (back)
        row->addWidget(back);
    row->addWidget(next);
    return row;
}

TVolumeCombo* Drives(QWidget* page, const char* name, const QString& hint)
{
    TVolumeCombo* drives = Named(new TVolumeCombo(page), name);
    drives->setToolTip(hint);
    return drives;
}

TFolderList* Folders(QWidget* page, const char* name, const QString& hint)
{
    TFolderList* folders = Named(new TFolderList(page), name);
    folders->setToolTip(hint);
    return folders;
}

// A folder page: picture and text, the drive list above its folder list, each beside its label, the
// buttons below.
void LayOutFolderPage(QWidget* page, QLabel* picture, QPlainTextEdit* memo, QLabel* driveLabel,
    TVolumeCombo* drives, QLabel* folderLabel, TFolderList* folders, QHBoxLayout* buttons)
{
    // Links the combo to the tree, so choosing a volume moves this page's tree.
    drives->SetDirList(folders);
    // Column 0 holds the picture and the labels and column 1 the memo and the controls; the
    // buttons span both columns on row 3.
    auto* grid = new QGridLayout(page);
    grid->addWidget(picture, 0, 0, Qt::AlignTop);
    grid->addWidget(memo, 0, 1);
    grid->addWidget(driveLabel, 1, 0);
    grid->addWidget(drives, 1, 1);
    grid->addWidget(folderLabel, 2, 0, Qt::AlignTop);
    grid->addWidget(folders, 2, 1);
    grid->addLayout(buttons, 3, 0, 1, 2);
}

QLabel* Caption(QWidget* page, const char* name, const QString& text)
{
    return Named(new QLabel(text, page), name);
}

void SetLines(QPlainTextEdit* memo, std::initializer_list<int> ids)
{
    QStringList lines;
    // One line per id: three ids give three lines joined by newlines.
    for (int id : ids)
        lines << TrimTrailingControls(LoadWizardString(id));
    memo->setPlainText(lines.join('\n'));
}

} // namespace

TPartsProgressBar::TPartsProgressBar(QWidget* parent)
    : QWidget(parent)
    , bar_(new QProgressBar(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar_);
    // The bar shows percent; SetPartsComplete converts parts into it.
    bar_->setRange(0, 100);
    bar_->setValue(0);
}

void TPartsProgressBar::SetTotalParts(int total)
{
    // At least one part, so the division in SetPartsComplete never divides by zero. The done count
    // is clamped again to the new total.
    total_ = std::max(total, 1);
    SetPartsComplete(done_);
}

void TPartsProgressBar::SetPartsComplete(int done)
{
    done_ = std::clamp(done, 0, total_);
    // The percent is rounded down: 5 of 21 parts gives 500 / 21 = 23.
    bar_->setValue(done_ * 100 / total_);
}

TForm1::TForm1(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("Form1");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(427, 247);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    // With the tab bar hidden, only the buttons change pages.
    PageControl1->tabBar()->hide();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(PageControl1);

    // Pages are created without a parent; addTab below gives them to the tab widget.
    TSStart = Named(new QWidget, "TSStart");
    Image1 = Picture(TSStart, "Image1");
    memoStart = Memo(TSStart, "memoStart");
    btnStartClose = Button(TSStart, "btnStartClose", "Close");
    btnStartNext = Button(TSStart, "btnStartNext", "Next >>");
    auto* start = new QGridLayout(TSStart);
    start->addWidget(Image1, 0, 0, Qt::AlignTop);
    start->addWidget(memoStart, 0, 1);
    start->addLayout(ButtonRow(btnStartClose, nullptr, btnStartNext), 1, 0, 1, 2);

    TSSelSource = Named(new QWidget, "TSSelSource");
    Image4 = Picture(TSSelSource, "Image4");
    memoSrc = Memo(TSSelSource, "memoSrc");
    DriveComboBox1 = Drives(TSSelSource, "DriveComboBox1", "Select source drive");
    DirListSource = Folders(TSSelSource, "DirListSource", "Open backup source folder");
    btnSrcClose = Button(TSSelSource, "btnSrcClose", "Close");
    btnSrcBack = Button(TSSelSource, "btnSrcBack", "<< Back");
    btnSrcNext = Button(TSSelSource, "btnSrcNext", "Next >>");
    lblSrcDrive = Caption(TSSelSource, "lblSrcDrive", "Drive");
    lblSrcFolder = Caption(TSSelSource, "lblSrcFolder", "Folder");
    LayOutFolderPage(TSSelSource, Image4, memoSrc, lblSrcDrive, DriveComboBox1, lblSrcFolder, DirListSource,
        ButtonRow(btnSrcClose, btnSrcBack, btnSrcNext));

    TSSelDest = Named(new QWidget, "TSSelDest");
    Image3 = Picture(TSSelDest, "Image3");
    memoDest = Memo(TSSelDest, "memoDest");
    DriveComboBox3 = Drives(TSSelDest, "DriveComboBox3", "Select destination drive");
    DirListDest = Folders(TSSelDest, "DirListDest", "Open destination location folder");
    btnDestClose = Button(TSSelDest, "btnDestClose", "Close");
    btnDestBack = Button(TSSelDest, "btnDestBack", "<< Back");
    btnDestNext = Button(TSSelDest, "btnDestNext", "Next >>");
    lblDestDrive = Caption(TSSelDest, "lblDestDrive", "Drive");
    lblDestFolder = Caption(TSSelDest, "lblDestFolder", "Folder");
    LayOutFolderPage(TSSelDest, Image3, memoDest, lblDestDrive, DriveComboBox3, lblDestFolder, DirListDest,
        ButtonRow(btnDestClose, btnDestBack, btnDestNext));

    TSFinish = Named(new QWidget, "TSFinish");
    Image2 = Picture(TSFinish, "Image2");
    Image5 = Picture(TSFinish, "Image5");
    // Image5 shares Image2's cell and stays hidden until a run ends.
    Image5->hide();
    memoFinish = Memo(TSFinish, "memoFinish");
    lblSrcPath = Named(new QLabel("Source path: ", TSFinish), "lblSrcPath");
    edtSourcePath = Named(new QLineEdit("edtSourcePath", TSFinish), "edtSourcePath");
    lblDestPath = Named(new QLabel("Destination path:", TSFinish), "lblDestPath");
    edtDestPath = Named(new QLineEdit("edtDestPath", TSFinish), "edtDestPath");
    // The path fields are display-only and are filled from the folder choices.
    for (QLineEdit* edit : { edtSourcePath, edtDestPath }) {
        edit->setEnabled(false);
        edit->setBackgroundRole(QPalette::Button);
    }
    lblStatus = Named(new QLabel("Status: ", TSFinish), "lblStatus");
    // The status label and the progress bar stay hidden until a derived form shows them.
    lblStatus->hide();
    ProgressBar1 = Named(new TPartsProgressBar(TSFinish), "ProgressBar1");
    ProgressBar1->hide();
    btnClose = Button(TSFinish, "btnClose", "Close");
    btnFinishBack = Button(TSFinish, "btnFinishBack", "<< Back");
    btnFinish = Button(TSFinish, "btnFinish", "Finish");
    auto* finish = new QGridLayout(TSFinish);
    finish->addWidget(Image2, 0, 0, Qt::AlignTop);
    finish->addWidget(Image5, 0, 0, Qt::AlignTop);
    finish->addWidget(memoFinish, 0, 1, 1, 2);
    finish->addWidget(lblSrcPath, 1, 1);
    finish->addWidget(edtSourcePath, 1, 2);
    finish->addWidget(lblDestPath, 2, 1);
    finish->addWidget(edtDestPath, 2, 2);
    finish->addWidget(lblStatus, 3, 1, 1, 2);
    finish->addWidget(ProgressBar1, 4, 1, 1, 2);
    finish->addLayout(ButtonRow(btnClose, btnFinishBack, btnFinish), 5, 0, 1, 3);

    // Called only once every label and its control exist.
    NameControlsByLabels();

    // This order is the page order. The tab titles are the object names, which never show while
    // the bar is hidden.
    for (QWidget* page : { TSStart, TSSelSource, TSSelDest, TSFinish })
        PageControl1->addTab(page, page->objectName());
    // The source page's handler runs each time that page becomes current, through Handle like a
    // click.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (ActivePage() == TSSelSource)
            Handle([this] { TSSelSourceShow(); });
    });

    // All four Close buttons close the dialog.
    for (QPushButton* button : { btnStartClose, btnSrcClose, btnDestClose, btnClose })
        connect(button, &QPushButton::clicked, this, [this] { Handle([this] { close(); }); });
    // Each click goes through Handle, so neither StopAction nor any other std::exception leaves
    // the slot.
    connect(btnStartNext, &QPushButton::clicked, this, [this] { Handle([this] { btnStartNextClick(); }); });
    connect(btnSrcBack, &QPushButton::clicked, this, [this] { Handle([this] { btnSrcBackClick(); }); });
    connect(btnDestBack, &QPushButton::clicked, this, [this] { Handle([this] { btnDestBackClick(); }); });
    connect(btnFinishBack, &QPushButton::clicked, this, [this] { Handle([this] { btnFinishBackClick(); }); });
    connect(btnSrcNext, &QPushButton::clicked, this, [this] { Handle([this] { btnSrcNextClick(); }); });
    connect(btnDestNext, &QPushButton::clicked, this, [this] { Handle([this] { btnDestNextClick(); }); });
    connect(btnFinish, &QPushButton::clicked, this, [this] { Handle([this] { btnFinishClick(); }); });
}

TForm1::~TForm1() = default;

void TForm1::ApplyLanguageTexts()
{
    // Replaces the English captions with wizard strings. Back gets "<<" before its text and Next
    // gets ">>" after it.
    setWindowTitle(TrimTrailingControls(LoadWizardString(4521)));
    for (QPushButton* close : { btnStartClose, btnSrcClose, btnDestClose, btnClose })
        close->setText(TrimTrailingControls(LoadWizardString(2503)));
    for (QPushButton* back : { btnFinishBack, btnDestBack, btnSrcBack })
        back->setText("<<" + TrimTrailingControls(LoadWizardString(4516)));
    for (QPushButton* next : { btnDestNext, btnSrcNext, btnStartNext })
        next->setText(TrimTrailingControls(LoadWizardString(4525)) + ">>");
    btnFinish->setText(TrimTrailingControls(LoadWizardString(4517)));
    lblDestPath->setText(TrimTrailingControls(LoadWizardString(4518)));
    lblSrcPath->setText(TrimTrailingControls(LoadWizardString(4519)));
    lblStatus->setText(TrimTrailingControls(LoadWizardString(4520)));
    SetLines(memoFinish, { 4522, 4523, 4524 });
    SetLines(memoDest, { 4526, 4527, 4528 });
    SetLines(memoSrc, { 4529, 4530, 4531 });
    SetLines(memoStart, { 4532, 4533, 4534, 4535, 4536, 4537, 4538 });
    for (QLabel* drive : { lblSrcDrive, lblDestDrive })
        drive->setText(TrimTrailingControls(LoadWizardString(4552)));
    for (QLabel* folder : { lblSrcFolder, lblDestFolder })
        folder->setText(TrimTrailingControls(LoadWizardString(4553)));
    // The label texts changed, so the controls are named by their labels again.
    NameControlsByLabels();
}

void TForm1::NameControlsByLabels()
{
    vcl::NameByLabel(lblSrcDrive, DriveComboBox1);
    vcl::NameByLabel(lblSrcFolder, DirListSource);
    vcl::NameByLabel(lblDestDrive, DriveComboBox3);
    vcl::NameByLabel(lblDestFolder, DirListDest);
    vcl::NameByLabel(lblSrcPath, edtSourcePath);
    vcl::NameByLabel(lblDestPath, edtDestPath);
}

QString TForm1::FolderChoice(const QString& folder)
{
    // One trailing slash is cut unless the folder is a single character: "/data/" gives "/data"
    // and "/" stays "/".
    if (folder.size() > 1 && folder.endsWith('/'))
        return folder.chopped(1);
    return folder;
}

void TForm1::ShowPage(QWidget* page)
{
    PageControl1->setCurrentWidget(page);
}

QWidget* TForm1::ActivePage() const
{
    return PageControl1->currentWidget();
}

void TForm1::StopAction()
{
    // Handle catches this silently, so the rest of the handler, including any ShowPage, is
    // skipped.
    throw EStopAction();
}

void TForm1::Handle(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const EStopAction&) {
    } catch (const std::exception& error) {
        // Any other std::exception goes to the application's handler; exceptions of types not
        // derived from std::exception are not caught here.
        vcl::Application::HandleException(this, error);
    }
}

void TForm1::ProcessMessages()
{
    QApplication::processEvents();
}

void TForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs on the first show only; later shows leave the current page as it is.
    if (!shown_) {
        shown_ = true;
        Handle([this] { FormShow(); });
    }
}

void TForm1::FormShow()
{
    FailCount = 0;
    ShowPage(TSStart);
}

void TForm1::btnStartNextClick() { ShowPage(TSSelSource); }
void TForm1::btnSrcBackClick() { ShowPage(TSStart); }
void TForm1::btnDestBackClick() { ShowPage(TSSelSource); }

void TForm1::TakeSourceFolder()
{
    // edtSourcePath is filled before the check, so it shows the choice even when the choice is
    // refused.
    SourcePath = FolderChoice(DirListSource->Directory());
    edtSourcePath->setText(SourcePath);
    // A source without cardus2.dbf gets a message, and StopAction keeps the wizard on the source
    // page.
    if (dbf::TDbfTable::FindFile(SourcePath, "cardus2.dbf").isEmpty()) {
        vcl::MessageDlg(LoadWizardString(4500), vcl::MsgKind::Error, vcl::mbOK, this);
        StopAction();
    }
}

void TForm1::btnDestNextClick()
{
    DestPath = FolderChoice(DirListDest->Directory());
    edtDestPath->setText(DestPath);
    // Reset on every click, so an earlier Yes does not carry over to another folder.
    replaceDestination_ = false;
    // A temporary TCopyMigration serves only to test the destination.
    if (TCopyMigration(SourcePath, DestPath).DestinationHasTables()) {
        // Any answer other than Yes stops the click, and the page stays.
        if (vcl::MessageDlg(LoadWizardString(4540), vcl::MsgKind::Warning, vcl::mbYesNo, this) != vcl::mrYes)
            StopAction();
        // The tables are dropped inside the migration's transaction: nothing is lost before Finish.
        replaceDestination_ = true;
    }
    ShowPage(TSFinish);
}

void TForm1::btnFinishBackClick()
{
    // Clears the status text of an earlier run.
    lblStatus->setText({});
    ShowPage(TSSelDest);
}
