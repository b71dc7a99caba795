/*
 * Builds the transaction filter dialog and turns its choices into a filter for whichever
 * transaction table is shown. Each pair of radio buttons sets which edit, combo box or button next
 * to it is enabled, and UpdateSwitches reruns on every toggle. The date edits start with the
 * earliest stored transaction date and today's date. Apply and OK run every field check, gather
 * the widget state with Choices, and hand the built expression and description to the
 * TransactionServices store to apply. The checking_ flag keeps a check from starting a second one
 * while its message box holds the focus.
 */
#include "eventlog/TransFilterForm.h"

#include "eventlog/SelectUser.h"

#include "data/DataModule.h"
#include "services/MainFormState.h"
#include "services/TransactionServices.h"
#include "texts/LangStrings.h"
#include "widgets/DateEntry.h"
#include "widgets/DialogLayout.h"
#include "widgets/Named.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Query.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>
#include <tuple>

namespace {

// "h:mm" or "hh:mm", as the time edits take it.
QTime ReadTime(const QString& text)
{
    // Appending ":00" lets the seconds-based patterns take an hours:minutes text, so "15:30"
    // becomes "15:30:00". If the two-digit-hour pattern does not take it, the one-digit-hour
    // pattern is tried. If neither does, an invalid QTime comes back.
    const QString t = text.trimmed() + ":00";
    QTime time = QTime::fromString(t, "hh:mm:ss");
    return time.isValid() ? time : QTime::fromString(t, "h:mm:ss");
}

// An edit switched off is disabled, read-only and painted as a button face.
void SwitchEdit(QWidget* edit, bool on)
{
    // Only a QLineEdit is made read-only. Any other widget is just disabled and recoloured.
    // Switching on restores the application's Base colour, not a colour saved earlier.
    edit->setEnabled(on);
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->setReadOnly(!on);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(on ? QPalette::Base : QPalette::Button));
    edit->setPalette(palette);
}

} // namespace

// The store and state are kept by reference, so both must outlive the dialog. BuildControls must
// run first because the fill steps and UpdateSwitches use its widgets. UpdateSwitches runs last so
// the edits start switched off, matching the first button of each pair.
TTransFilterForm::TTransFilterForm(TransactionServices& store, TMainFormState& state, QWidget* parent)
    : QDialog(parent)
    , store_(store)
    , state_(state)
{
    setObjectName("TransFilterForm");
    setWindowTitle(LoadLangString(3803));
    BuildControls();
    FillDates();
    FillReaderList();
    UpdateSwitches();
}

void TTransFilterForm::BuildControls()
{
    auto radio = [](int id, const char* name) { return Named(new QRadioButton(LoadLangString(id)), name); };
    // A maxLength of 0 keeps QLineEdit's default limit. The time and card edits pass 5.
    auto lineEdit = [](const char* name, int maxLength) {
        auto* e = Named(new QLineEdit, name);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };

    // The widgets are created without a parent. They become the dialog's children once they are
    // placed in a group's layout and the group in the dialog layout.
    TransCatGrpBox = Named(new QGroupBox(LoadLangString(2900)), "TransCatGrpBox");
    btnShowAll = radio(387, "btnShowAll");
    btnSelectCat = radio(2901, "btnSelectCat");
    chkBxValidUse = Named(new QCheckBox(LoadLangString(2902)), "chkBxValidUse");
    chkBxViolations = Named(new QCheckBox(LoadLangString(2903)), "chkBxViolations");
    chkBxSystem = Named(new QCheckBox(LoadLangString(2904)), "chkBxSystem");
    {
        auto* l = new QGridLayout(TransCatGrpBox);
        l->addWidget(btnShowAll, 0, 0);
        l->addWidget(btnSelectCat, 1, 0);
        l->addWidget(chkBxValidUse, 0, 1);
        l->addWidget(chkBxViolations, 1, 1);
        l->addWidget(chkBxSystem, 2, 1);
    }

    grpBoxSelRdr = Named(new QGroupBox(LoadLangString(2918)), "grpBoxSelRdr");
    rdrAllButton = radio(916, "rdrAllButton");
    rdrSingleButton = radio(2919, "rdrSingleButton");
    cmbBxRdrName = Named(new QComboBox, "cmbBxRdrName");
    // The combo box is editable and Choices reads currentText, so a typed reader name that is not
    // in the list is passed on too.
    cmbBxRdrName->setEditable(true);
    {
        auto* l = new QGridLayout(grpBoxSelRdr);
        l->addWidget(rdrAllButton, 0, 0);
        l->addWidget(rdrSingleButton, 1, 0);
        l->addWidget(cmbBxRdrName, 1, 1);
    }

    UserSelectGrpBox = Named(new QGroupBox(LoadLangString(2905)), "UserSelectGrpBox");
    AllUsersButton = radio(2906, "AllUsersButton");
    SingleUserButton = radio(2907, "SingleUserButton");
    Label1 = Named(new QLabel(LoadLangString(918) + ": "), "Label1");
    PnlName = Named(new QLabel, "PnlName");
    // PnlName shows the chosen user. Choices reports userShown from whether its text is empty.
    PnlName->setFrameShape(QFrame::Panel);
    PnlName->setFrameShadow(QFrame::Sunken);
    btnChangeUser = Named(new QPushButton(LoadLangString(2940)), "btnChangeUser");
    {
        auto* l = new QGridLayout(UserSelectGrpBox);
        l->addWidget(AllUsersButton, 0, 0);
        l->addWidget(SingleUserButton, 1, 0);
        l->addWidget(Label1, 2, 0);
        l->addWidget(PnlName, 2, 1);
        l->addWidget(btnChangeUser, 2, 2);
    }

    FromDatesGrpBox = Named(new QGroupBox(LoadLangString(2913)), "FromDatesGrpBox");
    FromFirstButton = radio(2914, "FromFirstButton");
    FromEventsOnButton = radio(2915, "FromEventsOnButton");
    FromDateEdit = lineEdit("FromDateEdit", 0);
    ThruDateGrpBox = Named(new QGroupBox(LoadLangString(2916)), "ThruDateGrpBox");
    ThruLastButton = radio(2917, "ThruLastButton");
    ThruEventsOnButton = radio(2915, "ThruEventsOnButton");
    ThruDateEdit = lineEdit("ThruDateEdit", 0);
    // Both date groups get the same layout and the same dash handling, so this loop runs over two
    // tuples of widget pointers.
    for (auto [box, first, on, date] : { std::tuple { FromDatesGrpBox, FromFirstButton, FromEventsOnButton, FromDateEdit },
             std::tuple { ThruDateGrpBox, ThruLastButton, ThruEventsOnButton, ThruDateEdit } }) {
        auto* l = new QGridLayout(box);
        l->addWidget(first, 0, 0);
        l->addWidget(on, 1, 0);
        l->addWidget(date, 1, 1);
        // A typed "-" is taken as "/".
        QLineEdit* edit = date;
        // The handler is connected to textEdited, which fires only on user edits and not on
        // setText. The replacement below therefore does not trigger the handler again.
        connect(edit, &QLineEdit::textEdited, this, [edit] {
            QLineEdit* date = edit;
            if (!date->text().contains('-'))
                return;
            // setText moves the cursor to the end. Each "-" is swapped for one "/", so the length
            // is unchanged and the saved position is still correct.
            const int cursor = date->cursorPosition();
            date->setText(date->text().replace('-', '/'));
            date->setCursorPosition(cursor);
        });
    }

    TimeGrpBox = Named(new QGroupBox(LoadLangString(2908)), "TimeGrpBox");
    btnAllTime = radio(2909, "btnAllTime");
    btnTimeRng = radio(2910, "btnTimeRng");
    FromTimeEdit = lineEdit("FromTimeEdit", 5);
    ThruTimeEdit = lineEdit("ThruTimeEdit", 5);
    {
        auto* l = new QGridLayout(TimeGrpBox);
        l->addWidget(btnAllTime, 0, 0);
        l->addWidget(btnTimeRng, 1, 0);
        l->addWidget(new QLabel(LoadLangString(2911)), 0, 1);
        l->addWidget(FromTimeEdit, 0, 2);
        l->addWidget(new QLabel(LoadLangString(2912)), 1, 1);
        l->addWidget(ThruTimeEdit, 1, 2);
    }

    grpBxCardNum = Named(new QGroupBox(LoadLangString(4089)), "grpBxCardNum");
    btnAllCards = radio(4090, "btnAllCards");
    btnSingleCard = radio(4091, "btnSingleCard");
    edtCardNumber = lineEdit("edtCardNumber", 5);
    edtCardNumber->setToolTip(LoadLangString(388));
    // The card edit holds at most five characters and starts at "1".
    edtCardNumber->setText("1");
    {
        auto* l = new QGridLayout(grpBxCardNum);
        l->addWidget(btnAllCards, 0, 0);
        l->addWidget(btnSingleCard, 1, 0);
        l->addWidget(edtCardNumber, 1, 1);
    }

    btnOk = Named(new QPushButton(LoadLangString(1650)), "btnOk");
    btnCacnel = Named(new QPushButton(LoadLangString(1651)), "btnCacnel");
    btnDefaults = Named(new QPushButton(LoadLangString(2941)), "btnDefaults");
    btnApply = Named(new QPushButton(LoadLangString(2942)), "btnApply");
    btnApply->setToolTip(LoadLangString(2943));
    // With auto-default off, none of these buttons takes the focus-default role, so pressing Enter
    // in an edit does not press one.
    for (QPushButton* b : { btnOk, btnCacnel, btnDefaults, btnApply })
        b->setAutoDefault(false);

    auto* body = new QGridLayout;
    body->addWidget(TransCatGrpBox, 0, 0);
    body->addWidget(grpBoxSelRdr, 0, 1);
    body->addWidget(UserSelectGrpBox, 1, 0, 1, 2);
    body->addWidget(FromDatesGrpBox, 2, 0);
    body->addWidget(ThruDateGrpBox, 2, 1);
    body->addWidget(TimeGrpBox, 3, 0);
    body->addWidget(grpBxCardNum, 3, 1);
    LayOutDialog(this, body, { btnDefaults, btnApply, btnOk, btnCacnel });
    // The size is fixed from the hint computed while every group, including the card group, is in
    // the layout.
    setFixedSize(sizeHint());

    // Each pair of radio buttons is a group of its own.
    const std::pair<QRadioButton*, QRadioButton*> pairs[] = { { btnShowAll, btnSelectCat },
        { rdrAllButton, rdrSingleButton }, { AllUsersButton, SingleUserButton }, { FromFirstButton, FromEventsOnButton },
        { ThruLastButton, ThruEventsOnButton }, { btnAllTime, btnTimeRng }, { btnAllCards, btnSingleCard } };
    // The first button of each pair starts checked. Only its toggled signal is connected: in an
    // exclusive group, checking either button toggles the first, so this one connection sees every
    // change.
    for (auto [first, second] : pairs) {
        auto* group = new QButtonGroup(this);
        group->addButton(first);
        group->addButton(second);
        first->setChecked(true);
        connect(first, &QRadioButton::toggled, this, [this] { UpdateSwitches(); });
    }
    // All three categories start checked. The clicked signal fires only on user clicks.
    for (QCheckBox* box : { chkBxValidUse, chkBxViolations, chkBxSystem }) {
        box->setChecked(true);
        connect(box, &QCheckBox::clicked, this, [this, box] { CategoryBoxClicked(box); });
    }
    // Each click on the select-category button checks all three boxes again.
    connect(btnSelectCat, &QRadioButton::clicked, this, [this] {
        for (QCheckBox* box : { chkBxValidUse, chkBxViolations, chkBxSystem })
            box->setChecked(true);
    });
    // Choosing a single reader selects the first name in the list, if the list has any.
    connect(rdrSingleButton, &QRadioButton::clicked, this, [this] {
        if (cmbBxRdrName->count() > 0)
            cmbBxRdrName->setCurrentIndex(0);
    });
    // Only the shown name is cleared, which makes userShown false. SelectedLastName,
    // SelectedFirstName and SelectedCardNumber keep their values.
    connect(AllUsersButton, &QRadioButton::clicked, PnlName, &QLabel::clear);

    for (QLineEdit* date : { FromDateEdit, ThruDateEdit })
        connect(date, &QLineEdit::editingFinished, this, [this, date] { CheckDate(date); });
    for (QLineEdit* time : { FromTimeEdit, ThruTimeEdit })
        connect(time, &QLineEdit::editingFinished, this, [this, time] { CheckTime(time); });
    connect(edtCardNumber, &QLineEdit::editingFinished, this, [this] { CheckCardNumber(); });

    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    // Cancel only rejects, so the widgets keep whatever was changed until the next opening.
    connect(btnCacnel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDefaults, &QPushButton::clicked, this, [this] { btnDefaultsClick(); });
    connect(btnChangeUser, &QPushButton::clicked, this, [this] { btnChangeUserClick(); });
}

void TTransFilterForm::FillDates()
{
    // The thru date is today. The from date is the TRANSDATE of the first row in TransDate index
    // order. It stays today when the table is empty, the field is null, or the database throws.
    const QDate today = vcl::Now().date();
    ThruDateEdit->setText(QLocale().toString(today, EditDateFormat()));
    QDate first = today;
    try {
        ads::TAdsTable trans(DM->TalvexConnection, "QVTRANS.DBF");
        trans.SetIndexName("TransDate");
        trans.Open();
        trans.First();
        if (!trans.Eof() && !trans.FieldByName("TRANSDATE").IsNull())
            first = trans.FieldByName("TRANSDATE").AsDate();
    } catch (const ads::EAdsDatabaseError&) {
    }
    FromDateEdit->setText(QLocale().toString(first, EditDateFormat()));
}

// Each reader name once, from every location; the shared reader table keeps its location filter.
void TTransFilterForm::FillReaderList()
{
    // The list is cleared first, so after a database error it stays empty.
    cmbBxRdrName->clear();
    try {
        ads::TAdsQuery query(DM->TalvexConnection, "SELECT DISTINCT READER_ID FROM [READERS.DBF] ORDER BY READER_ID");
        query.Open();
        QStringList names;
        for (query.First(); !query.Eof(); query.Next()) {
            // Names are deduplicated after trimming, because two IDs that differ only in padding
            // come back as separate DISTINCT rows.
            const QString name = query.Fields(0).AsString().trimmed();
            if (!names.contains(name))
                names << name;
        }
        cmbBxRdrName->addItems(names);
    } catch (const ads::EAdsDatabaseError&) {
    }
}

void TTransFilterForm::CategoryBoxClicked(QCheckBox* box)
{
    // clicked fires after the state has changed. If the user unchecks the last checked box, it is
    // checked again, so at least one category always stays on.
    if (!chkBxValidUse->isChecked() && !chkBxViolations->isChecked() && !chkBxSystem->isChecked())
        box->setChecked(true);
}

void TTransFilterForm::UpdateSwitches()
{
    // Each control is enabled only while the second button of its pair is checked.
    for (QCheckBox* box : { chkBxValidUse, chkBxViolations, chkBxSystem })
        box->setEnabled(btnSelectCat->isChecked());
    cmbBxRdrName->setEnabled(rdrSingleButton->isChecked());
    btnChangeUser->setEnabled(SingleUserButton->isChecked());
    SwitchEdit(FromDateEdit, FromEventsOnButton->isChecked());
    SwitchEdit(ThruDateEdit, ThruEventsOnButton->isChecked());
    SwitchEdit(FromTimeEdit, btnTimeRng->isChecked());
    SwitchEdit(ThruTimeEdit, btnTimeRng->isChecked());
    SwitchEdit(edtCardNumber, btnSingleCard->isChecked());
}

void TTransFilterForm::btnDefaultsClick()
{
    // Checking the first button of each pair unchecks the second through the exclusive group. The
    // check boxes, edit texts and the Selected fields are not reset.
    for (QRadioButton* first :
        { FromFirstButton, ThruLastButton, AllUsersButton, btnAllTime, btnAllCards, rdrAllButton, btnShowAll })
        first->setChecked(true);
    PnlName->clear();
    UpdateSwitches();
}

void TTransFilterForm::showEvent(QShowEvent* event)
{
    // Whether the card group is shown is decided anew at each show, from the current TransPriv.
    grpBxCardNum->setVisible(state_.TransPriv <= PrivPartial);
    QDialog::showEvent(event);
}

void TTransFilterForm::keyPressEvent(QKeyEvent* event)
{
    // Esc is the Defaults button; the dialog stays open.
    if (event->key() == Qt::Key_Escape) {
        btnDefaultsClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TTransFilterForm::CheckDate(QLineEdit* edit)
{
    // A disabled edit passes because its date is not used. Any check also passes while another
    // check's message is up.
    if (!edit->isEnabled() || checking_ || ReadEditDate(edit->text()).isValid())
        return true;
    // checking_ is raised around the modal message and setFocus. Moving the focus ends editing in
    // the edits, and their editingFinished would otherwise start another check and a second
    // message.
    checking_ = true;
    vcl::MessageDlg(LoadLangString(489), vcl::MsgKind::Warning, vcl::mbOK, this);
    edit->setFocus();
    checking_ = false;
    return false;
}

bool TTransFilterForm::CheckTime(QLineEdit* edit)
{
    if (!edit->isEnabled() || checking_)
        return true;
    const QTime time = ReadTime(edit->text());
    if (time.isValid()) {
        // Written as "hh:mm", so that the texts compare in time order.
        edit->setText(time.toString("hh:mm"));
        return true;
    }
    checking_ = true;
    vcl::MessageDlg(LoadLangString(503), vcl::MsgKind::Warning, vcl::mbOK, this);
    edit->setFocus();
    checking_ = false;
    return false;
}

bool TTransFilterForm::CheckCardNumber()
{
    if (!edtCardNumber->isEnabled() || checking_)
        return true;
    bool isNumber = false;
    // Text that does not parse, including empty text, gets the warning. A parsed number above
    // 65535, such as "70000", gets the error message. Only those two cases are refused.
    const int number = edtCardNumber->text().trimmed().toInt(&isNumber);
    if (isNumber && number <= 65535)
        return true;
    checking_ = true;
    if (!isNumber)
        vcl::MessageDlg(LoadLangString(3630), vcl::MsgKind::Warning, vcl::mbOK, this);
    else
        vcl::MessageDlg(LoadLangString(438), vcl::MsgKind::Error, vcl::mbOK, this);
    edtCardNumber->setFocus();
    checking_ = false;
    return false;
}

bool TTransFilterForm::CheckFields()
{
    // The && chain stops at the first refused field, so only one message is shown and the focus
    // goes to that field.
    return CheckDate(FromDateEdit) && CheckDate(ThruDateEdit) && CheckTime(FromTimeEdit) && CheckTime(ThruTimeEdit)
        && CheckCardNumber();
}

eventlog::TransactionFilterChoices TTransFilterForm::Choices() const
{
    eventlog::TransactionFilterChoices c;
    c.byCategory = btnSelectCat->isChecked();
    c.validUse = chkBxValidUse->isChecked();
    c.violations = chkBxViolations->isChecked();
    c.system = chkBxSystem->isChecked();
    c.singleReader = rdrSingleButton->isChecked();
    c.readerName = cmbBxRdrName->currentText();
    c.singleCard = btnSingleCard->isChecked();
    // toInt gives 0 for text that does not parse. from and thru stay at their defaults when the
    // first or last button is chosen. The time texts are copied whether or not a time range is
    // chosen.
    c.cardNumber = edtCardNumber->text().trimmed().toInt();
    c.singleUser = SingleUserButton->isChecked();
    c.userShown = !PnlName->text().isEmpty();
    c.lastName = SelectedLastName;
    c.firstName = SelectedFirstName;
    if (FromEventsOnButton->isChecked())
        c.from = ReadEditDate(FromDateEdit->text());
    if (ThruEventsOnButton->isChecked())
        c.thru = ReadEditDate(ThruDateEdit->text());
    c.timeRange = btnTimeRng->isChecked();
    c.fromTime = FromTimeEdit->text();
    c.thruTime = ThruTimeEdit->text();
    return c;
}

void TTransFilterForm::BuildTransactionFilter()
{
    // The archive flag selects which table is filtered and has its controls disabled. The controls
    // are enabled again after the store has taken the filter.
    const bool archive = store_.ArchiveShown();
    ads::TAdsTable& table = archive ? DM->AdsTblTransArc : DM->ApllTrans;
    table.DisableControls();
    store_.OpenTransactionTables();
    const eventlog::TransactionFilterChoices choices = Choices();
    const eventlog::TransactionFilterText filter = eventlog::BuildTransactionFilterText(choices);
    // An unfiltered result clears the table's filter and switches it off. Otherwise only
    // case-insensitivity is set here, and the expression itself goes through SetTransactionFilter.
    if (filter.unfiltered) {
        table.SetFilter({});
        table.SetFiltered(false);
    } else {
        table.SetFilterCaseInsensitive(true);
    }
    // A single-card choice above 0 becomes SelectedCardNumber, so the select-user dialog opens on
    // it next time.
    if (choices.singleCard && choices.cardNumber > 0)
        SelectedCardNumber = choices.cardNumber;
    // An expression that is too long still goes to the store after the warning.
    if (filter.tooLong)
        vcl::MessageDlg(LoadLangString(4228), vcl::MsgKind::Warning, vcl::mbOK, this);
    store_.SetTransactionFilter(archive, filter.expression, filter.description);
    table.EnableControls();
    // After filtering, the cursor goes to the last row if the table is open.
    if (table.Active())
        table.Last();
}

bool TTransFilterForm::btnApplyClick()
{
    if (!CheckFields())
        return false;
    // The wait cursor is set only after the checks pass, so a refused field returns without an
    // override cursor left to restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BuildTransactionFilter();
    store_.ApplyTransactionFilter();
    store_.UpdateTransactionCaption();
    QApplication::restoreOverrideCursor();
    return true;
}

void TTransFilterForm::btnOkClick()
{
    // The dialog closes only when Apply succeeded. A refused field keeps it open.
    if (btnApplyClick())
        accept();
}

void TTransFilterForm::btnChangeUserClick()
{
    // The dialog starts from the current selection. A trimmed scope location that is empty means
    // no location scope.
    TfrmSelectUser dialog(this);
    dialog.EdFindValue->setText(QString());
    dialog.UserLastName = SelectedLastName;
    dialog.UserFirstName = SelectedFirstName;
    dialog.UserCardNumber = SelectedCardNumber;
    const QString scope = store_.ScopeLocation().trimmed();
    dialog.ScopeToLocation = !scope.isEmpty();
    dialog.ScopeLocation = scope;
    // When ExecSelectUser is set, it runs in place of exec. Any result other than Accepted leaves
    // the selection as it was.
    if ((ExecSelectUser ? ExecSelectUser(dialog) : dialog.exec()) != QDialog::Accepted)
        return;
    SelectedLastName = dialog.UserLastName;
    SelectedFirstName = dialog.UserFirstName;
    SelectedCardNumber = dialog.UserCardNumber;
    // The shown text is the card number, then " - " and the last name when there is one, then ", "
    // and the first name only when a last name exists. For card 12 with only a last name, that
    // gives "12 - " followed by the last name.
    QString shown = QString::number(SelectedCardNumber);
    if (!SelectedLastName.isEmpty()) {
        shown += " - " + SelectedLastName;
        if (!SelectedFirstName.isEmpty())
            shown += ", " + SelectedFirstName;
    }
    PnlName->setText(shown);
}
