/*
 * Lists the card holders of CARDUS2 that have both names, all of them or only those of one
 * location, in last-name order, and lets the operator pick one. Every scroll of the table copies
 * the current row into the four public results and shows the name under the find box. A scroll
 * comes from opening the table, typing in the find box or clicking a row. The table opens on first
 * show and closes in done, so every way of ending the dialog releases it.
 */
#include "eventlog/SelectUser.h"

#include "data/DataModule.h"
#include "texts/LangStrings.h"
#include "widgets/DataSetGrid.h"
#include "widgets/DataSetGridModel.h"
#include "widgets/DialogLayout.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Card holders with a blank last or first name are never listed.
constexpr char kNamedHolders[]
    = "UPPER(LASTNAME)<>UPPER(Padr(' ',20,' ')) AND UPPER(FIRSTNAME)<>UPPER(Padr(' ',16,' '))";

// Example: ("SMITH", "ANN") gives "SMITH, ANN"; an empty first name gives just "SMITH", with no
// comma.
QString UserName(const QString& lastName, const QString& firstName)
{
    return firstName.isEmpty() ? lastName : lastName + ", " + firstName;
}

} // namespace

TfrmSelectUser::TfrmSelectUser(QWidget* parent)
    : QDialog(parent)
    , ApllUsers(DM->TalvexConnection, "CARDUS2.DBF")
{
    setObjectName("frmSelectUser");
    setWindowTitle(LoadLangString(3809));
    // USERNAME is not stored in CARDUS2; OnCalcFields fills it from the trimmed last and first
    // names.
    ApllUsers.AddCalculatedField("USERNAME", ads::TAdsFieldType::Char, 20);
    ApllUsers.OnCalcFields = [](ads::TAdsDataSet& users) {
        users.FieldByName("USERNAME")
            .SetString(UserName(users.FieldByName("LASTNAME").AsString().trimmed(),
                users.FieldByName("FIRSTNAME").AsString().trimmed()));
    };
    ApllUsers.AfterScroll = [this](ads::TAdsDataSet&) { ApllUsersAfterScroll(); };

    GroupBox1 = new QGroupBox(LoadLangString(3000));
    GroupBox1->setObjectName("GroupBox1");
    Label4 = new QLabel(LoadLangString(3001));
    Label4->setObjectName("Label4");
    EdFindValue = new QLineEdit;
    EdFindValue->setObjectName("EdFindValue");
    EdFindValue->setToolTip("Enter username to find user");
    // Key releases reach eventFilter, which runs the seek after each key.
    EdFindValue->installEventFilter(this);
    // Upper-case input.
    connect(EdFindValue, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Text that is already upper case is left alone. Otherwise the cursor is put back where it
        // was, because setText moves it to the end.
        if (text == text.toUpper())
            return;
        const int cursor = EdFindValue->cursorPosition();
        EdFindValue->setText(text.toUpper());
        EdFindValue->setCursorPosition(cursor);
    });
    Label1 = new QLabel(LoadLangString(3002));
    Label1->setObjectName("Label1");
    auto* top = new QGridLayout(GroupBox1);
    top->addWidget(Label4, 0, 0);
    top->addWidget(EdFindValue, 0, 1);
    top->addWidget(Label1, 1, 0, 1, 2);

    // The USERNAME column's text is built by the lambda from LASTNAME and FIRSTNAME, the two
    // fields named after it, in the same form as the calculated field.
    GridModel = new TDataSetGridModel(ApllUsers,
        { { "USERNUM", LoadLangString(388), 60 },
            { "USERNAME", LoadLangString(3003), 200, Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter,
                [](const TDataSetGridModel::Row& row) { return UserName(row.Text("LASTNAME"), row.Text("FIRSTNAME")); },
                { "LASTNAME", "FIRSTNAME" } },
            { "LOCATION", LoadLangString(373), 160 } },
        this);
    DBGrid1 = new TDataSetGrid("DBGrid1");
    DBGrid1->SetGridModel(GridModel);
    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& index) { DBGrid1CellClick(index.row()); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { DBGrid1CellClick(index.row()); });

    btnOk = new QPushButton(LoadLangString(1650));
    btnOk->setObjectName("btnOk");
    btnCancel = new QPushButton(LoadLangString(1651));
    btnCancel->setObjectName("btnCancel");
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* body = new QVBoxLayout;
    body->addWidget(GroupBox1);
    body->addWidget(DBGrid1);
    LayOutDialog(this, body, { btnOk, btnCancel });
    resize(480, 420);
}

// AfterScroll is cleared first, so closing the table during teardown cannot call back into the
// dialog. The grid lets go of the model before the model is deleted.
TfrmSelectUser::~TfrmSelectUser()
{
    ApllUsers.AfterScroll = nullptr;
    DBGrid1->SetGridModel(nullptr);
    delete GridModel;
}

// Opens the table only when it is closed, so showing the dialog again keeps the current row and
// filter.
void TfrmSelectUser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!ApllUsers.Active())
        FormShow();
}

void TfrmSelectUser::FormShow()
{
    // The location is bound as a parameter and padded to 30 characters to match the stored
    // LOCATION field.
    if (ScopeToLocation) {
        ApllUsers.SetIndexName("CrdULoc");
        ApllUsers.SetFilter(QString("UPPER(LOCATION)=UPPER(Padr(?,30,' ')) AND ( %1 )").arg(kNamedHolders),
            { ScopeLocation.trimmed() });
    } else {
        ApllUsers.SetIndexName("Name");
        ApllUsers.SetFilter(kNamedHolders);
    }
    ApllUsers.SetFiltered(true);
    ApllUsers.SetIndexName("Name");
    ApllUsers.Open();
    ApllUsers.First();
    ApllUsersAfterScroll(); // an empty list leaves the results as they were given
    EdFindValue->setFocus();
}

// The table closes after the base done returns, whichever button or key ended the dialog.
void TfrmSelectUser::done(int result)
{
    QDialog::done(result);
    FormClose();
}

void TfrmSelectUser::FormClose()
{
    ApllUsers.Close();
}

void TfrmSelectUser::TakeCurrentRow()
{
    // With no open table or no rows, the results keep their previous values. This is how results
    // set by the caller survive an empty list.
    if (!ApllUsers.Active() || ApllUsers.IsEmpty())
        return;
    UserLastName = ApllUsers.FieldByName("LASTNAME").AsString().trimmed();
    UserFirstName = ApllUsers.FieldByName("FIRSTNAME").AsString().trimmed();
    UserCardNumber = static_cast<int>(ApllUsers.FieldByName("USERNUM").AsInteger());
    UserAccessGroup = ApllUsers.FieldByName("USRGRP_ID").AsString().trimmed();
}

void TfrmSelectUser::ShowSelected()
{
    Label1->setText(LoadLangString(3002) + ": " + UserLastName + ", " + UserFirstName);
}

void TfrmSelectUser::ApllUsersAfterScroll()
{
    TakeCurrentRow();
    ShowSelected();
}

bool TfrmSelectUser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EdFindValue && event->type() == QEvent::KeyRelease)
        EdFindValueKeyUp();
    return QDialog::eventFilter(watched, event);
}

void TfrmSelectUser::EdFindValueKeyUp()
{
    if (!ApllUsers.Active())
        return;
    const QString text = EdFindValue->text();
    // A case-insensitive prefix match on LASTNAME: typing "SM" lands on the first SMITH. Text that
    // begins no last name moves to the last row.
    if (!ApllUsers.Locate("LASTNAME", { text }, { .caseInsensitive = true, .partialKey = true }))
        ApllUsers.Last();
    ApllUsersAfterScroll();
}

void TfrmSelectUser::DBGrid1CellClick(int row)
{
    DBGrid1->GoToRow(row);
    TakeCurrentRow();
    ShowSelected();
    // setText emits neither textEdited nor a key release, so writing the name here starts neither
    // the upper-casing nor a new seek.
    EdFindValue->setText(UserLastName + ", " + UserFirstName);
}

void TfrmSelectUser::btnOkClick()
{
    // Taken again so the results are those of the row that is current when OK is pressed.
    TakeCurrentRow();
    accept();
}
