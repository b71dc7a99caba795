// The user properties dialog: its controls, showing a card holder, the card-number and name checks,
// saving and moving between card holders.
#include "cards/UserDetail.h"

#include "cards/TagUserForm.h"
#include "cards/UserFieldCaptions.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/CardHolderHostServices.h"
#include "services/CloudServices.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/NextFldButton.h"
#include "widgets/Named.h"

#include "platform/ads/AdsError.h"
#include "platform/vcl/MessageBoxes.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Text numbers handed to LoadLangString for the dialog's captions, hints and messages.
// kLimitedUseTypes gives the six items of the limited-use type box, in order.
constexpr int kCaption = 3805;
constexpr int kHeading = 3680;
constexpr int kUserInfo = 3681;
constexpr int kUserFields = 3683;
constexpr int kVehicleInfo = 3684;
constexpr int kFirst = 3201;
constexpr int kLast = 3202;
constexpr int kMI = 2702;
constexpr int kCardNum = 388;
constexpr int kAccessGroup = 390;
constexpr int kOk = 1650;
constexpr int kCancel = 1651;
constexpr int kNew = 3700;
constexpr int kNewHint = 3701;
constexpr int kNext = 3702;
constexpr int kNextHint = 3703;
constexpr int kPrevious = 4495;
constexpr int kPreviousHint = 2558;
constexpr int kClear = 1500;
constexpr int kPrint = 905;
constexpr int kLoad = 3704;
constexpr int kBadge = 4496;
constexpr int kBadgeHint = 4497;
constexpr int kBadgeTemplate = 4573;
constexpr int kLimitedUse = 419;
constexpr int kLimitedUseTypes[] = { 1675, 1676, 1677, 1678, 1679, 1680 };
constexpr int kInvalidCard = 555;
constexpr int kDuplicateCard = 556;
constexpr int kDuplicateCardEnd = 557;
constexpr int kDuplicateName = 560;
constexpr int kSendReminder = 185;
constexpr int kIn = 282;
constexpr int kOut = 283;

// The highest card number accepted; edtCardNumExit refuses anything above it.
constexpr qint64 kTopCard = 65535;

// A named line edit with a length limit and, when one is given, a tooltip.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength, const QString& hint = {})
{
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setMaxLength(maxLength);
    if (!hint.isEmpty())
        edit->setToolTip(hint);
    return edit;
}

// The buttons are not auto-default, so a focused button does not become the dialog's default and
// Enter does not press it.
QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint = {})
{
    auto* button = Named(new QPushButton(text, parent), name);
    button->setAutoDefault(false);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

// Trimmed, upper-case text for the case-insensitive comparisons of names and locations.
QString Upper(const QString& text)
{
    return text.trimmed().toUpper();
}

} // namespace

// CardCheck is a separate table object on CARDUS2.DBF for the duplicate searches. They move its
// own cursor, not the one of DM->AplCrdUsr, which holds the row under edit.
TfrmUserDetail::TfrmUserDetail(TTagUserForm& engine, CardHolderHostServices& host, QWidget* parent)
    : QDialog(parent)
    , CardCheck(DM->TalvexConnection, "CARDUS2.DBF")
    , engine_(engine)
    , host_(host)
{
    setObjectName("frmUserDetail");
    setWindowTitle(LoadLangString(kCaption));
    BuildControls();
}

// Leaving without KeepRecord set cancels any edit or insert still pending. OK, New and the moves
// set KeepRecord; refusals and Cancel clear it.
TfrmUserDetail::~TfrmUserDetail()
{
    if (!KeepRecord)
        CancelRow();
}

void TfrmUserDetail::BuildControls()
{
    lblHeading = Named(new QLabel(LoadLangString(kHeading), this), "lblHeading");

    grpUserInfo = Named(new QGroupBox(LoadLangString(kUserInfo), this), "grpUserInfo");
    lblFirstName = Named(new QLabel(LoadLangString(kFirst) + ":", grpUserInfo), "lblFirstName");
    edtFirstName = Edit(grpUserInfo, "edtFirstName", 16, "16 Characters maximum");
    lblMI = Named(new QLabel(LoadLangString(kMI) + ":", grpUserInfo), "lblMI");
    edtMI = Edit(grpUserInfo, "edtMI", 1);
    lblLastName = Named(new QLabel(LoadLangString(kLast) + ":", grpUserInfo), "lblLastName");
    edtLastName = Edit(grpUserInfo, "edtLastName", 20, "20 Characters maximum");
    lblCardNum = Named(new QLabel(LoadLangString(kCardNum) + ":", grpUserInfo), "lblCardNum");
    edtCardNum = Edit(grpUserInfo, "edtCardNum", 10, "10 digits maximum");
    lblAccessGroup = Named(new QLabel(LoadLangString(kAccessGroup) + ":", grpUserInfo), "lblAccessGroup");
    cmbAccessGroup = Named(new QComboBox(grpUserInfo), "cmbAccessGroup");
    lblPin = Named(new QLabel("PIN:", grpUserInfo), "lblPin");
    edtPin = Edit(grpUserInfo, "edtPin", 10, "Up to 9 numeric digits");
    // The PIN opens doors: it is never shown in the clear.
    edtPin->setEchoMode(QLineEdit::Password);
    auto* info = new QGridLayout(grpUserInfo);
    info->addWidget(lblFirstName, 0, 0);
    info->addWidget(edtFirstName, 0, 1);
    info->addWidget(lblMI, 0, 2);
    info->addWidget(edtMI, 0, 3);
    info->addWidget(lblLastName, 1, 0);
    info->addWidget(edtLastName, 1, 1, 1, 3);
    info->addWidget(lblCardNum, 2, 0);
    info->addWidget(edtCardNum, 2, 1);
    info->addWidget(lblAccessGroup, 3, 0);
    info->addWidget(cmbAccessGroup, 3, 1, 1, 3);
    info->addWidget(lblPin, 4, 0);
    info->addWidget(edtPin, 4, 1);

    grpUserFields = Named(new QGroupBox(LoadLangString(kUserFields), this), "grpUserFields");
    auto* fields = new QGridLayout(grpUserFields);
    // Each row points at the member pointers to fill, so one loop creates, names and lays out
    // every label and edit. caption is the number given to UserFieldCaption, and length is the
    // edit's limit.
    struct FieldRow {
        QLabel** label;
        QLineEdit** edit;
        const char* labelName;
        const char* editName;
        int caption;
        int length;
    };
    const FieldRow userRows[] = { { &lblTitle, &edtTitle, "lblTitle", "edtTitle", kFieldTitle, 15 },
        { &lblEmployee, &edtEmployee, "lblEmployee", "edtEmployee", kFieldEmployee, 10 },
        { &lblDept, &edtDept, "lblDept", "edtDept", kFieldDept, 15 },
        { &lblExt, &edtExt, "lblExt", "edtExt", kFieldExt, 5 },
        { &lblUser1, &edtUser1, "lblUser1", "edtUser1", kFieldUser1, 12 },
        { &lblUser2, &edtUser2, "lblUser2", "edtUser2", kFieldUser2, 12 },
        { &lblUser3, &edtUser3, "lblUser3", "edtUser3", kFieldUser3, 50 } };
    int row = 0;
    for (const FieldRow& r : userRows) {
        *r.label = Named(new QLabel(UserFieldCaption(host_, r.caption) + ":", grpUserFields), r.labelName);
        *r.edit = Edit(grpUserFields, r.editName, r.length);
        fields->addWidget(*r.label, row, 0);
        fields->addWidget(*r.edit, row++, 1);
    }
    grpVehicle = Named(new QGroupBox(LoadLangString(kVehicleInfo), this), "grpVehicle");
    auto* vehicles = new QGridLayout(grpVehicle);
    const FieldRow vehicleRows[]
        = { { &lblParking, &edtParking, "lblParking", "edtParking", kFieldParking, 10 },
              { &lblVehicle1, &edtVehicle1, "lblVehicle1", "edtVehicle1", kFieldVehicle1, 10 },
              { &lblVehicle2, &edtVehicle2, "lblVehicle2", "edtVehicle2", kFieldVehicle2, 10 } };
    row = 0;
    for (const FieldRow& r : vehicleRows) {
        *r.label = Named(new QLabel(UserFieldCaption(host_, r.caption) + ":", grpVehicle), r.labelName);
        *r.edit = Edit(grpVehicle, r.editName, r.length);
        vehicles->addWidget(*r.label, row, 0);
        vehicles->addWidget(*r.edit, row++, 1);
    }

    imgPhoto = Named(new QLabel(this), "imgPhoto");
    // The photo area has a fixed size and starts hidden.
    imgPhoto->setFixedSize(kPhotoWidth, kPhotoHeight);
    imgPhoto->setAlignment(Qt::AlignCenter);
    imgPhoto->setVisible(false);
    btnLoad = Button(this, "btnLoad", LoadLangString(kLoad));
    btnClear = Button(this, "btnClear", LoadLangString(kClear));
    lblBadgeTemplate = Named(new QLabel(LoadLangString(kBadgeTemplate), this), "lblBadgeTemplate");
    cmbBadgeTemplate = Named(new QComboBox(this), "cmbBadgeTemplate");
    // The box grows with the longest template name, which arrives after the dialog is built.
    cmbBadgeTemplate->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    btnBadge = Button(this, "btnBadge", LoadLangString(kBadge), LoadLangString(kBadgeHint));
    btnPrint = Button(this, "btnPrint", LoadLangString(kPrint));

    grpLimitedUse = Named(new QGroupBox(LoadLangString(kLimitedUse), this), "grpLimitedUse");
    cmbLimUseType = Named(new QComboBox(grpLimitedUse), "cmbLimUseType");
    for (int text : kLimitedUseTypes)
        cmbLimUseType->addItem(LoadLangString(text));
    // The last of the six types is selected when the dialog is built; the value starts at 0 and
    // the date box stays hidden.
    cmbLimUseType->setCurrentIndex(5);
    edtLimUseValue = Named(new QLineEdit("0", grpLimitedUse), "edtLimUseValue");
    dtLimUseDate = Named(new QDateEdit(grpLimitedUse), "dtLimUseDate");
    dtLimUseDate->setCalendarPopup(true);
    dtLimUseDate->setVisible(false);
    btnRefresh = Button(grpLimitedUse, "btnRefresh", "Refresh", "Refresh values from panel network");
    btnSend = Button(grpLimitedUse, "btnSend", "Send", "Send limited use value to panel network");
    auto* limited = new QGridLayout(grpLimitedUse);
    limited->addWidget(cmbLimUseType, 0, 0);
    limited->addWidget(edtLimUseValue, 0, 1);
    limited->addWidget(dtLimUseDate, 1, 0, 1, 2);
    limited->addWidget(btnRefresh, 2, 0);
    limited->addWidget(btnSend, 2, 1);
    // The limited-use group is shown only when a location is connected at the time the dialog is
    // built.
    grpLimitedUse->setVisible(ConnectedLocationNode != nullptr);

    btnOK = Button(this, "btnOK", LoadLangString(kOk));
    btnCancel = Button(this, "btnCancel", LoadLangString(kCancel));
    btnNew = Button(this, "btnNew", LoadLangString(kNew), LoadLangString(kNewHint));
    btnNext = Button(this, "btnNext", LoadLangString(kNext), LoadLangString(kNextHint));
    btnLast = Button(this, "btnLast", "<< " + LoadLangString(kPrevious), LoadLangString(kPreviousHint));
    // Zero-sized, so it takes no room, yet it sits first in the button row; its click moves the
    // focus to the next field.
    NextFldButton1 = Named(new TNextFldButton(this), "NextFldButton1");
    NextFldButton1->setFixedSize(0, 0);

    auto* photoColumn = new QVBoxLayout;
    photoColumn->addWidget(imgPhoto);
    photoColumn->addWidget(btnLoad);
    photoColumn->addWidget(btnClear);
    photoColumn->addWidget(lblBadgeTemplate);
    photoColumn->addWidget(cmbBadgeTemplate);
    photoColumn->addWidget(btnBadge);
    photoColumn->addWidget(btnPrint);
    photoColumn->addWidget(grpLimitedUse);
    photoColumn->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(lblHeading);
    left->addWidget(grpUserInfo);
    left->addWidget(grpUserFields);
    left->addWidget(grpVehicle);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(photoColumn);
    auto* buttons = new QHBoxLayout;
    for (QWidget* button : { static_cast<QWidget*>(NextFldButton1), static_cast<QWidget*>(btnLast),
             static_cast<QWidget*>(btnNext), static_cast<QWidget*>(btnNew) })
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);

    // Every edit writes its field as it changes.
    for (QLineEdit* edit : { edtFirstName, edtMI, edtLastName, edtCardNum, edtPin, edtTitle, edtEmployee,
             edtDept, edtExt, edtUser1, edtUser2, edtUser3, edtParking, edtVehicle1, edtVehicle2 })
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { StoreField(edit); });
    // namesModified_ tells NameCheck whether to search for duplicate names; loading_ keeps
    // LoadRow's own setText calls from counting as edits.
    for (QLineEdit* edit : { edtFirstName, edtMI, edtLastName })
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!loading_)
                namesModified_ = true;
        });
    // The card number marks the send reminder, and every change asks for limited-use values,
    // including changes made while loading.
    connect(edtCardNum, &QLineEdit::textChanged, this, [this] {
        if (!loading_)
            NumberOrGroupChanged = true;
        RequestLimitedUse(true);
    });
    connect(edtPin, &QLineEdit::textChanged, this, [this] {
        if (!loading_)
            PinChanged = true;
    });
    // A group choice is written only into a row being edited or inserted, and it marks the row as
    // edited for OK.
    connect(cmbAccessGroup, &QComboBox::currentTextChanged, this, [this](const QString& group) {
        if (loading_ || !EditingRow())
            return;
        DM->AplCrdUsr.FieldByName("USRGRP_ID").SetString(group);
        NumberOrGroupChanged = true;
        rowEdited_ = true;
    });
    // The field is written only when it differs, so filling the box with the card holder's own
    // template leaves the row unmodified.
    connect(cmbBadgeTemplate, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (loading_ || !EditingRow())
            return;
        ads::TAdsField& field = DM->AplCrdUsr.FieldByName("BADGE_TPL");
        if (field.AsString().trimmed() != name)
            field.SetString(name);
    });
    connect(cmbLimUseType, &QComboBox::currentIndexChanged, this, [this] { cmbLimUseTypeChange(); });
    connect(dtLimUseDate, &QDateEdit::dateChanged, this, [this] { dtLimUseDateChange(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnLast, &QPushButton::clicked, this, [this] { btnLastClick(); });
    connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(btnBadge, &QPushButton::clicked, this, [this] { btnBadgeClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(NextFldButton1, &QPushButton::clicked, this, [this] { focusNextPrevChild(true); });
    // The card number and PIN edits get the key filter; Cancel and OK get the focus tracking.
    for (QObject* watched : { static_cast<QObject*>(edtCardNum), static_cast<QObject*>(edtPin),
             static_cast<QObject*>(btnCancel), static_cast<QObject*>(btnOK) })
        watched->installEventFilter(this);
}

// In the card number and PIN edits, printable characters other than digits are swallowed: 'a' is
// dropped while '5' passes. Control characters and keys without text also pass. A digit or
// backspace in the card number sets NumberTyped, and only then does edtCardNumExit search for
// duplicates.
bool TfrmUserDetail::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == edtCardNum || watched == edtPin) && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty()) {
            const QChar c = text.front();
            const bool digitOrBackspace = c.isDigit() || c == '\b';
            if (!digitOrBackspace && c.isPrint())
                return true; // swallowed
            if (digitOrBackspace && watched == edtCardNum)
                NumberTyped = true;
        }
    } else if (watched == edtCardNum && event->type() == QEvent::FocusOut) {
        // The check runs once the focus has arrived where it goes, so that a move to Cancel skips it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!CancelFocused && focusWidget() != btnCancel)
                    edtCardNumExit();
            },
            Qt::QueuedConnection);
    } else if (watched == btnCancel && event->type() == QEvent::FocusIn) {
        // Focus on Cancel makes the queued card check do nothing. Focus on OK keeps the record and
        // turns the check back on.
        CancelFocused = true;
    } else if (watched == btnOK && event->type() == QEvent::FocusIn) {
        KeepRecord = true;
        CancelFocused = false;
    }
    return QDialog::eventFilter(watched, event);
}

// FormShow runs on the first show only.
void TfrmUserDetail::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

bool TfrmUserDetail::EditingRow() const
{
    const ads::TAdsDataSetState state = DM->AplCrdUsr.State();
    return state == ads::TAdsDataSetState::Edit || state == ads::TAdsDataSetState::Insert;
}

// Does nothing without the data module or while the card-holder table is closed.
void TfrmUserDetail::CancelRow()
{
    if (DM && DM->AplCrdUsr.Active())
        DM->AplCrdUsr.Cancel();
}

// On a record lock, shows the message, returns false and has the event queue close the dialog as
// Cancel once the current handler is over. Any other database error goes up to the caller.
bool TfrmUserDetail::EditRow()
{
    try {
        DM->AplCrdUsr.Edit();
        return true;
    } catch (const ads::EAdsDatabaseError& error) {
        if (error.Kind() != ads::AdsErrorKind::RecordLocked)
            throw;
        vcl::MessageDlg(error.Message(), vcl::MsgKind::Error, vcl::mbOK, this);
        // Closed once the dialog's own opening or click is over.
        QMetaObject::invokeMethod(this, [this] { btnCancelClick(); }, Qt::QueuedConnection);
        return false;
    }
}

// loading_ stays set for the whole fill so that the textChanged handlers neither write back to the
// row nor mark changes. Null numbers show as empty edits, and a group missing from the box selects
// no item.
void TfrmUserDetail::LoadRow()
{
    ads::TAdsTable& users = DM->AplCrdUsr;
    loading_ = true;
    const std::pair<QLineEdit*, const char*> edits[] = { { edtFirstName, "FIRSTNAME" }, { edtMI, "MI" },
        { edtLastName, "LASTNAME" }, { edtTitle, "TITLE" }, { edtEmployee, "EMPLASCI" }, { edtDept, "DEPT" },
        { edtExt, "TEL_EXT" }, { edtUser1, "USER_1" }, { edtUser2, "USER_2" }, { edtUser3, "USER_7" },
        { edtParking, "PARKING_ID" }, { edtVehicle1, "VEHICLE_1" }, { edtVehicle2, "VEHICLE_2" } };
    for (const auto& [edit, field] : edits)
        edit->setText(users.FieldByName(field).AsString().trimmed());
    for (const auto& [edit, field] :
        { std::pair { edtCardNum, "USERNUM" }, std::pair { edtPin, "TAGNUM" } }) {
        const ads::TAdsField& value = users.FieldByName(field);
        edit->setText(value.IsNull() ? QString() : QString::number(value.AsInteger()));
    }
    const QString group = users.FieldByName("USRGRP_ID").AsString().trimmed();
    cmbAccessGroup->setCurrentIndex(cmbAccessGroup->findText(group, Qt::MatchFixedString));
    loading_ = false;
}

// Maps the edit's object name to its field and ignores unknown names. The card number and PIN are
// stored as integers, or as a null field when the text is no integer: "" clears the field and
// "0123" stores 123. Every write sets rowEdited_, which OK checks for new rows.
void TfrmUserDetail::StoreField(QLineEdit* edit)
{
    if (loading_ || !EditingRow())
        return;
    static const QHash<QString, const char*> fields { { "edtFirstName", "FIRSTNAME" }, { "edtMI", "MI" },
        { "edtLastName", "LASTNAME" }, { "edtCardNum", "USERNUM" }, { "edtPin", "TAGNUM" },
        { "edtTitle", "TITLE" }, { "edtEmployee", "EMPLASCI" }, { "edtDept", "DEPT" },
        { "edtExt", "TEL_EXT" }, { "edtUser1", "USER_1" }, { "edtUser2", "USER_2" }, { "edtUser3", "USER_7" },
        { "edtParking", "PARKING_ID" }, { "edtVehicle1", "VEHICLE_1" }, { "edtVehicle2", "VEHICLE_2" } };
    const char* name = fields.value(edit->objectName());
    if (!name)
        return;
    rowEdited_ = true;
    ads::TAdsField& field = DM->AplCrdUsr.FieldByName(name);
    if (edit == edtCardNum || edit == edtPin) {
        bool ok = false;
        const qint64 value = edit->text().toLongLong(&ok);
        if (ok)
            field.SetInteger(value);
        else
            field.Clear();
    } else {
        field.SetString(edit->text());
    }
}

// The values as loaded: MoveBy compares the names against them, a refused duplicate card number is
// restored from LoadedCardNumber, and the cloud update receives it. ownRecNo_ is -1 for a row
// being inserted; the duplicate searches skip the row whose RecNo equals it.
void TfrmUserDetail::RememberLoaded()
{
    ads::TAdsTable& users = DM->AplCrdUsr;
    LoadedCardNumber = users.FieldByName("USERNUM").AsInteger();
    LoadedFirstName = users.FieldByName("FIRSTNAME").AsString().trimmed();
    LoadedLastName = users.FieldByName("LASTNAME").AsString().trimmed();
    LoadedMI = users.FieldByName("MI").AsString().trimmed();
    ownRecNo_ = users.State() == ads::TAdsDataSetState::Insert ? -1 : users.RecNo();
}

// Resets the per-card-holder flags after each load; namesModified_ is reset separately by
// ClearNameModified.
void TfrmUserDetail::ClearFlags()
{
    rowEdited_ = false;
    CancelFocused = false;
    NumberTyped = false;
    NumberOrGroupChanged = false;
    PinChanged = false;
    PhotoLoaded = false;
}

void TfrmUserDetail::ClearNameModified()
{
    namesModified_ = false;
}

bool TfrmUserDetail::NamesModified() const
{
    return namesModified_;
}

void TfrmUserDetail::SetCaption()
{
    ads::TAdsTable& users = DM->AplCrdUsr;
    const QString inOut = users.FieldByName("USER_6").AsString().trimmed();
    QString caption = LoadLangString(kCaption);
    // The name and in/out state join the caption only when USER_6 holds exactly one of the two
    // in/out texts, giving "caption: first last is" followed by that text.
    if (!inOut.isEmpty() && (inOut == LoadLangString(kIn) || inOut == LoadLangString(kOut)))
        caption += ": " + users.FieldByName("FIRSTNAME").AsString().trimmed() + " "
            + users.FieldByName("LASTNAME").AsString().trimmed() + " is " + inOut;
    setWindowTitle(caption);
}

// Lists the groups of the dialog's Location, sorted without regard to case. loading_ keeps the
// rebuild from writing USRGRP_ID.
void TfrmUserDetail::FillAccessGroups()
{
    loading_ = true;
    cmbAccessGroup->clear();
    QStringList groups;
    ads::TAdsTable table(DM->TalvexConnection, "USRGROUPS.DBF");
    table.SetFilter(kLocationFilter, { Location.trimmed() });
    table.SetFiltered(true);
    table.Open();
    for (table.First(); !table.Eof(); table.Next())
        groups << table.FieldByName("GROUP_ID").AsString().trimmed();
    groups.sort(Qt::CaseInsensitive);
    cmbAccessGroup->addItems(groups);
    // A group the location does not offer (a voided card holder's) shows no item rather than one the
    // card holder does not have.
    const QString current = DM->AplCrdUsr.FieldByName("USRGRP_ID").AsString().trimmed();
    cmbAccessGroup->setCurrentIndex(cmbAccessGroup->findText(current, Qt::MatchFixedString));
    loading_ = false;
}

// Prepares the row the table stands on. PIN controls show only when the host sends PINs, and the
// groups are refilled. An existing row gets its neighbour buttons and edit state; a new row gets
// the engine's group filter as its group while filtering by group is on.
void TfrmUserDetail::FormShow()
{
    ads::TAdsTable& users = DM->AplCrdUsr;
    AddedCardNumber = 0;
    PhotoLoaded = false;
    const bool pins = host_.PinSendOn();
    lblPin->setVisible(pins);
    edtPin->setVisible(pins);
    FillAccessGroups();
    const bool inserting = users.State() == ads::TAdsDataSetState::Insert;
    if (!inserting) {
        // Whether there is a card holder after and before this one.
        const bool atEnd = users.MoveBy(1) == 0;
        if (!atEnd)
            users.MoveBy(-1);
        const bool atStart = users.MoveBy(-1) == 0;
        if (!atStart)
            users.MoveBy(1);
        btnNext->setEnabled(!atEnd);
        btnLast->setEnabled(!atStart);
        // A locked row has already queued the close, so nothing more is loaded.
        if (!EditRow())
            return;
    }
    if (inserting && engine_.FilterByGroup && !engine_.GroupFilter.isEmpty())
        users.FieldByName("USRGRP_ID").SetString(engine_.GroupFilter);
    LoadRow();
    if (inserting)
        SetPhoto({});
    else
        ShowPhoto();
    ClearFlags();
    ClearNameModified();
    RememberLoaded();
    FillBadgeTemplates(users.FieldByName("BADGE_TPL").AsString().trimmed());
    SetCaption();
    edtFirstName->setFocus();
}

// Shows the error, puts the focus back in the field and clears KeepRecord. It returns false so
// callers can return its result directly.
bool TfrmUserDetail::Refuse(QWidget* edit, const QString& text)
{
    vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, this);
    edit->setFocus();
    KeepRecord = false;
    return false;
}

// Returns true when the focus has gone to Cancel. Otherwise refuses a number that is no integer or
// is 0, then one below 0 or above 65535 ("70000" is refused). The table is searched only after
// digits were typed since the last load or duplicate refusal.
bool TfrmUserDetail::edtCardNumExit()
{
    if (CancelFocused)
        return true;
    bool ok = false;
    const qint64 card = edtCardNum->text().trimmed().toLongLong(&ok);
    if (!ok || card == 0)
        return Refuse(edtCardNum, LoadLangString(kInvalidCard));
    if (card < 0 || card > kTopCard)
        return Refuse(edtCardNum, "Card number must be < 65535");
    if (!NumberTyped)
        return true;
    if (!CardCheck.Active())
        CardCheck.Open();
    // UsrLocChk is searched by card number and upper-case location. The loop walks the rows that
    // match both and stops at the first one that is not the card holder's own.
    CardCheck.SetIndexName("UsrLocChk");
    // The card holder's own row is no duplicate of itself.
    bool duplicate = false;
    if (CardCheck.FindKey({ card, Location.trimmed().toUpper() })) {
        for (; !CardCheck.Eof() && CardCheck.FieldByName("USERNUM").AsInteger() == card
             && Upper(CardCheck.FieldByName("LOCATION").AsString()) == Upper(Location);
             CardCheck.Next()) {
            if (CardCheck.RecNo() != ownRecNo_) {
                duplicate = true;
                break;
            }
        }
    }
    if (!duplicate)
        return true;
    // A duplicate puts the loaded number back in the edit. Because loading_ blocks StoreField, it
    // also writes that number into the field by hand. The message names the number that was typed.
    const QString typed = edtCardNum->text();
    NumberTyped = false;
    loading_ = true;
    edtCardNum->setText(LoadedCardNumber ? QString::number(LoadedCardNumber) : QString());
    loading_ = false;
    if (EditingRow()) {
        if (LoadedCardNumber)
            DM->AplCrdUsr.FieldByName("USERNUM").SetInteger(LoadedCardNumber);
        else
            DM->AplCrdUsr.FieldByName("USERNUM").Clear();
    }
    return Refuse(edtCardNum, LoadLangString(kDuplicateCard) + typed + LoadLangString(kDuplicateCardEnd));
}

// The card number is checked first. Names are searched only when they were edited since the load
// and the last name is not empty; the search covers rows of the same location, matching last name,
// first name and middle initial upper-case.
bool TfrmUserDetail::NameCheck()
{
    if (!edtCardNumExit())
        return false;
    const QString last = Upper(edtLastName->text());
    if (!NamesModified() || last.isEmpty())
        return true;
    const QString first = Upper(edtFirstName->text());
    const QString middle = Upper(edtMI->text());
    if (!CardCheck.Active())
        CardCheck.Open();
    CardCheck.SetFilter(kLocationFilter, { Location.trimmed() });
    CardCheck.SetFiltered(true);
    CardCheck.SetIndexName("Name");
    bool found = CardCheck.FindKey({ last, first, middle });
    while (found && !CardCheck.Eof() && Upper(CardCheck.FieldByName("LASTNAME").AsString()) == last
        && Upper(CardCheck.FieldByName("FIRSTNAME").AsString()) == first
        && Upper(CardCheck.FieldByName("MI").AsString()) == middle) {
        if (CardCheck.RecNo() == ownRecNo_) {
            CardCheck.Next();
            continue;
        }
        // The first other card holder with the same name brings a question: Yes accepts the
        // duplicate, No puts the focus on the first name and refuses. The filter is removed on
        // both ways out, because the card search uses the same table.
        if (vcl::MessageDlg(LoadLangString(kDuplicateName), vcl::MsgKind::Warning, vcl::mbYesNo, this)
            == vcl::mrYes)
            break;
        edtFirstName->setFocus();
        KeepRecord = false;
        CardCheck.SetFiltered(false);
        return false;
    }
    CardCheck.SetFiltered(false);
    return true;
}

// Posts only a row in edit or insert state; a failing post shows the error and refuses. The record
// number of the posted row goes to the engine as LastUserRecord.
bool TfrmUserDetail::PostRow()
{
    ads::TAdsTable& users = DM->AplCrdUsr;
    try {
        if (EditingRow())
            users.Post();
    } catch (const std::exception& error) {
        vcl::MessageDlg(QString::fromUtf8(error.what()), vcl::MsgKind::Error, vcl::mbOK, this);
        KeepRecord = false;
        return false;
    }
    engine_.LastUserRecord = users.RecNo();
    return true;
}

// After a successful post, mirrors the row to the cloud when the host has cloud access and the
// service exists. A new row is added; an existing one is updated with the card number loaded
// before the edits. A photo is uploaded only when one was loaded since the last save.
bool TfrmUserDetail::Save(bool asNew)
{
    if (!PostRow())
        return false;
    ads::TAdsTable& users = DM->AplCrdUsr;
    CloudServices* cloud = Neighbours.Cloud;
    if (host_.CloudAccessOn() && cloud) {
        if (asNew) {
            // The mirror marks the row INCLOUD once the cloud took it.
            cloud->CloudAddUser(users);
        } else {
            cloud->CloudUpdateUser(users, int(LoadedCardNumber));
        }
        if (PhotoLoaded)
            cloud->CloudUploadUserPhoto(users);
    }
    PhotoLoaded = false;
    return true;
}

// Flags the engine's card holders as changed and adds the reminder to send them.
void TfrmUserDetail::QueueReminder()
{
    engine_.UsersChanged = true;
    host_.AddWarning(LoadLangString(kSendReminder), true);
}

// Checks the current row and saves it, as a new row when it was being inserted, then inserts
// another. The reminder reads the saved row's flags before ClearFlags resets them.
void TfrmUserDetail::btnNewClick()
{
    KeepRecord = true;
    ChangesMade = true;
    if (!NameCheck())
        return;
    const bool inserting = DM->AplCrdUsr.State() == ads::TAdsDataSetState::Insert;
    if (!Save(inserting))
        return;
    engine_.AddingUser = true;
    ads::TAdsTable& users = DM->AplCrdUsr;
    users.Insert();
    if (NumberOrGroupChanged || PinChanged)
        QueueReminder();
    ClearFlags();
    LoadRow();
    ClearNameModified();
    RememberLoaded();
    SetPhoto({});
    setWindowTitle(LoadLangString(kCaption));
    FillBadgeTemplates({});
    btnLast->setEnabled(true);
    edtFirstName->setFocus();
}

// Saves the current card holder, then moves one row in the given direction, +1 or -1. The card
// number is always checked; names are checked only when they differ from the loaded ones or the
// number is out of range.
void TfrmUserDetail::MoveBy(int direction)
{
    KeepRecord = true;
    ChangesMade = true;
    ads::TAdsTable& users = DM->AplCrdUsr;
    const qint64 card = edtCardNum->text().trimmed().toLongLong();
    const bool namesDiffer = Upper(edtFirstName->text()) != Upper(LoadedFirstName)
        || Upper(edtLastName->text()) != Upper(LoadedLastName) || Upper(edtMI->text()) != Upper(LoadedMI);
    if (!edtCardNumExit())
        return;
    if ((namesDiffer || card == 0 || card > kTopCard) && !NameCheck())
        return;
    const bool inserting = users.State() == ads::TAdsDataSetState::Insert;
    if (!Save(inserting))
        return;
    QPushButton* ahead = direction > 0 ? btnNext : btnLast;
    QPushButton* behind = direction > 0 ? btnLast : btnNext;
    // Looks two rows ahead and steps back one unless the end was hit: going forward from row 3 of
    // 5, it lands on row 4 and Next stays on. When the end is hit, that direction's button is
    // disabled; the opposite one is enabled, since the row just left lies behind.
    users.MoveBy(2 * direction);
    if (direction > 0 ? users.Eof() : users.Bof())
        ahead->setEnabled(false);
    else
        users.MoveBy(-direction);
    behind->setEnabled(true);
    engine_.AddingUser = false;
    // A locked row stops here with the close already queued.
    if (!EditRow())
        return;
    if (NumberOrGroupChanged || PinChanged)
        QueueReminder();
    ClearFlags();
    LoadRow();
    RememberLoaded();
    ShowPhoto();
    ClearNameModified();
    FillBadgeTemplates(users.FieldByName("BADGE_TPL").AsString().trimmed());
    SetCaption();
    edtFirstName->setFocus();
}

void TfrmUserDetail::btnNextClick()
{
    MoveBy(1);
}

void TfrmUserDetail::btnLastClick()
{
    MoveBy(-1);
}

void TfrmUserDetail::btnOKClick()
{
    ads::TAdsTable& users = DM->AplCrdUsr;
    const bool inserting = users.State() == ads::TAdsDataSetState::Insert;
    // A new row counts as changed when a field was touched or a photo was loaded; an existing row
    // uses the table's Modified state. An unchanged row is cancelled, and either way the dialog is
    // accepted.
    if (inserting ? rowEdited_ || PhotoLoaded : users.Modified()) {
        // A refusal keeps the dialog open with the operator's edits.
        if (!NameCheck())
            return;
        KeepRecord = true;
        ChangesMade = true;
        // A row that is no longer in edit state is put back into it before saving; a lock ends the
        // click.
        if (!EditingRow() && !EditRow())
            return;
        if (!Save(inserting))
            return;
        // AddedCardNumber keeps the new card holder's number for the opener; FormShow sets it to
        // 0.
        if (inserting)
            AddedCardNumber = users.FieldByName("USERNUM").AsInteger();
        if (NumberOrGroupChanged || PinChanged)
            QueueReminder();
    } else {
        KeepRecord = false;
        users.Cancel();
    }
    done(QDialog::Accepted);
}

// Cancels the pending edit or insert and rejects the dialog.
void TfrmUserDetail::btnCancelClick()
{
    KeepRecord = false;
    CancelRow();
    done(QDialog::Rejected);
}

// QDialog::reject is not called, so Esc leaves the dialog open while Next is disabled.
void TfrmUserDetail::reject()
{
    // Esc: "Next >>" and "<< Previous" are the dialog's cancel buttons, the first of them answers.
    if (btnNext->isEnabled())
        btnNextClick();
}

// Closing the window counts as Cancel: the row is cancelled and the dialog rejected.
void TfrmUserDetail::closeEvent(QCloseEvent* event)
{
    event->accept();
    btnCancelClick();
}
