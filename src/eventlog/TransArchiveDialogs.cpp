/*
 * Builds the three dialogs behind the archive commands. TfrmTransArc chooses an existing archive
 * or names a new one, and sets an optional date range. Its From date starts at the oldest
 * transaction's date and its Through date at today. Its accept closes it only once a new name
 * passes CheckNewArchiveName. TfrmArcDelete only chooses an archive; both dialogs keep
 * SelectedArchive in step with their combo box, starting at the last archive listed.
 * TfrmTransLargeDlg asks whether to archive now and carries a don't-ask box for its caller.
 */
#include "eventlog/TransArchiveDialogs.h"

#include "eventlog/TransArchives.h"
#include "texts/LangStrings.h"

#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Numbers of the language strings the dialogs show.
constexpr int TextOnlyLetters = 274;
constexpr int TextArchiveTransactions = 302;
constexpr int TextDelete = 933;
constexpr int TextArchive = 954;

// Lets through the characters an archive name may hold (and the editing keys); any other shows 274.
class ArchiveNameKeys : public QObject {
public:
    using QObject::QObject;
    // Only key presses are judged. Keys with no text (arrows, modifiers), Backspace and Delete
    // pass. A press whose text holds any character that ArchiveNameCharacter refuses is swallowed
    // after the message, so it never reaches the edit.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
            return false;
        for (QChar c : text)
            if (!eventlog::ArchiveNameCharacter(c)) {
                vcl::ShowMessage(LoadLangString(TextOnlyLetters), qobject_cast<QWidget*>(watched));
                if (auto* widget = qobject_cast<QWidget*>(watched))
                    widget->setFocus();
                return true;
            }
        return false;
    }
};

// Refills the list and selects its last entry. With no archives, selected becomes -1 and the box
// shows nothing.
void FillArchiveList(ads::TAdsConnection& connection, QComboBox* list, int& selected)
{
    list->clear();
    list->addItems(eventlog::ArchiveList(connection));
    selected = list->count() - 1;
    list->setCurrentIndex(selected);
}

// The date starts disabled and read-only; the matching Events On button enables it.
QDateEdit* DateEdit(const char* name, QWidget* parent)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setEnabled(false);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

TfrmTransArc::TfrmTransArc(ads::TAdsConnection& connection, QWidget* parent)
    : QDialog(parent)
    , connection_(connection)
{
    setObjectName("frmTransArc");
    setWindowTitle(LoadLangString(TextArchiveTransactions));
    auto* column = new QVBoxLayout(this);
    rbAppendExist = new QRadioButton("Append Existing File", this);
    rbAppendExist->setObjectName("rbAppendExist");
    cBoxArcFileName = new QComboBox(this);
    cBoxArcFileName->setObjectName("cBoxArcFileName");
    rbNewFile = new QRadioButton("New File", this);
    rbNewFile->setObjectName("rbNewFile");
    edtNewArc = new QLineEdit(this);
    edtNewArc->setObjectName("edtNewArc");
    // The edit caps the length at ArchiveNameWidth, and CheckNewArchiveName still checks it at OK.
    edtNewArc->setMaxLength(eventlog::ArchiveNameWidth);
    // The filter's parent is the edit, so the filter is deleted with it.
    edtNewArc->installEventFilter(new ArchiveNameKeys(edtNewArc));
    for (QWidget* w : std::initializer_list<QWidget*> { rbAppendExist, cBoxArcFileName, rbNewFile, edtNewArc })
        column->addWidget(w);

    auto* from = new QGroupBox("From Dates ", this);
    from->setObjectName("FromDatesGrpBox");
    auto* fromColumn = new QVBoxLayout(from);
    FromFirstButton = new QRadioButton("First Event", from);
    FromFirstButton->setObjectName("FromFirstButton");
    FromEventsOnButton = new QRadioButton("Events On", from);
    FromEventsOnButton->setObjectName("FromEventsOnButton");
    FromDateEdit = DateEdit("FromDateEdit", from);
    fromColumn->addWidget(FromFirstButton);
    fromColumn->addWidget(FromEventsOnButton);
    fromColumn->addWidget(FromDateEdit);
    auto* thru = new QGroupBox("Through Dates", this);
    thru->setObjectName("ThruDateGrpBox");
    auto* thruColumn = new QVBoxLayout(thru);
    ThruLastButton = new QRadioButton("Last Event", thru);
    ThruLastButton->setObjectName("ThruLastButton");
    ThruEventsOnButton = new QRadioButton("Events On", thru);
    ThruEventsOnButton->setObjectName("ThruEventsOnButton");
    ThruDateEdit = DateEdit("ThruDateEdit", thru);
    thruColumn->addWidget(ThruLastButton);
    thruColumn->addWidget(ThruEventsOnButton);
    thruColumn->addWidget(ThruDateEdit);
    column->addWidget(from);
    column->addWidget(thru);
    // The default range runs from the first event through the last.
    FromFirstButton->setChecked(true);
    ThruLastButton->setChecked(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmTransArc::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmTransArc::reject);
    column->addWidget(buttons);

    // Switching between a new and an existing archive enables the matching control and moves the
    // focus to it.
    connect(rbNewFile, &QRadioButton::toggled, this, [this] { EnableChoice(); });
    const auto dateSwitch = [](QRadioButton* on, QDateEdit* edit) {
        QObject::connect(on, &QRadioButton::toggled, edit, [edit](bool checked) {
            edit->setEnabled(checked);
            edit->setReadOnly(!checked);
        });
    };
    dateSwitch(FromEventsOnButton, FromDateEdit);
    dateSwitch(ThruEventsOnButton, ThruDateEdit);
    // The handler keeps SelectedArchive on the user's choice; FillArchiveList also sets it
    // directly when filling the list.
    connect(cBoxArcFileName, &QComboBox::currentIndexChanged, this, [this](int index) { SelectedArchive = index; });
    // FormShow runs once, here in the constructor, not on each show.
    FormShow();
}

void TfrmTransArc::FormShow()
{
    rbAppendExist->setChecked(true);
    EnableChoice();
    FillArchiveList(connection_, cBoxArcFileName, SelectedArchive);
    ThruDateEdit->setDate(QDate::currentDate());
    // Today is the fallback when the table is empty, when the first row's date is invalid, or when
    // reading throws.
    QDate first = QDate::currentDate();
    try {
        ads::TAdsTable live(connection_, "QVTRANS.DBF");
        live.Open();
        // On the TransDate index the first row holds the earliest date.
        live.SetIndexName("TransDate");
        live.First();
        if (!live.Eof() && live.FieldByName("TRANSDATE").AsDate().isValid())
            first = live.FieldByName("TRANSDATE").AsDate();
    } catch (const std::exception&) {
        // An unreadable first row leaves today's date.
    }
    FromDateEdit->setDate(first);
}

void TfrmTransArc::EnableChoice()
{
    const bool newFile = rbNewFile->isChecked();
    edtNewArc->setEnabled(newFile);
    cBoxArcFileName->setEnabled(!newFile);
    (newFile ? static_cast<QWidget*>(edtNewArc) : cBoxArcFileName)->setFocus();
}

// Returns true when the dialog may close: always for an existing archive. For a new one, only when
// CheckNewArchiveName returns Ok; otherwise it shows the reason and puts the focus back in the
// name box.
bool TfrmTransArc::OKBtnClick()
{
    if (!rbNewFile->isChecked())
        return true;
    const auto refuse = [this](const QString& text) {
        vcl::ShowMessage(text, this);
        edtNewArc->setFocus();
        return false;
    };
    switch (eventlog::CheckNewArchiveName(connection_, edtNewArc->text())) {
    case eventlog::ArchiveNameCheck::Ok:
        return true;
    case eventlog::ArchiveNameCheck::Empty:
        return refuse("Must enter file name for new archive.");
    case eventlog::ArchiveNameCheck::Listed:
        return refuse("Must enter a unique file name for new archive.");
    case eventlog::ArchiveNameCheck::BadCharacter:
        return refuse(LoadLangString(TextOnlyLetters));
    case eventlog::ArchiveNameCheck::TooLong:
        return refuse(QString("An archive name holds at most %1 characters.").arg(eventlog::ArchiveNameWidth));
    }
    // Reached only for a check result that none of the cases names.
    return false;
}

// The OK button is connected to this override, so a refused name keeps the dialog open.
void TfrmTransArc::accept()
{
    if (OKBtnClick())
        QDialog::accept();
}

TfrmArcDelete::TfrmArcDelete(ads::TAdsConnection& connection, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmArcDelete");
    setWindowTitle(LoadLangString(TextDelete));
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel(LoadLangString(TextArchive), this);
    label->setObjectName("Label1");
    cBoxArcFileName = new QComboBox(this);
    cBoxArcFileName->setObjectName("cBoxArcFileName");
    label->setBuddy(cBoxArcFileName);
    column->addWidget(label);
    column->addWidget(cBoxArcFileName);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    // Filled before the handler is connected, so SelectedArchive gets its first value straight
    // from FillArchiveList.
    FillArchiveList(connection, cBoxArcFileName, SelectedArchive);
    connect(cBoxArcFileName, &QComboBox::currentIndexChanged, this, [this](int index) { SelectedArchive = index; });
}

TfrmTransLargeDlg::TfrmTransLargeDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmTransLargeDlg");
    setWindowTitle("Transaction Database");
    auto* column = new QVBoxLayout(this);
    for (const char* line : { "The current transaction database is getting large and can result in",
             "reduced system performance.  It is recommended that transactions",
             "should be archived at this time.", "Would you like to archive now?" })
        column->addWidget(new QLabel(line, this));
    chkByDontAsk = new QCheckBox("Dont ask me again", this);
    chkByDontAsk->setObjectName("chkByDontAsk");
    column->addWidget(chkByDontAsk);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* yes = buttons->addButton("Yes", QDialogButtonBox::AcceptRole);
    yes->setObjectName("OKBtn");
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelBtn");
    // Yes ends the dialog with result 6 and Cancel with 2, not with Accepted or Rejected, so
    // callers compare against these values. The caller reads chkByDontAsk.
    connect(yes, &QPushButton::clicked, this, [this] { done(6); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
    column->addWidget(buttons);
}
