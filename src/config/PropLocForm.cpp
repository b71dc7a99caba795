/*
 * Shows and edits one LOCATIONS.DBF row in a modal, tabbed dialog: the address and connection
 * switches, the location's reader groups and access groups, the daylight-saving mode and dates,
 * and the lockdown defaults. FormShow must run before exec. It finds the row, fills the controls
 * and enables editing only for an operator with full explorer rights (ExpPriv 0). Access-group
 * time zones and the network password are stored the moment they change. Everything else is stored
 * when the dialog closes through done, which checks with CheckEntries, stores with StoreRow and,
 * for the connected location, sends the lockdown defaults to its panels. Connect and the daylight
 * send store the row first, without the lockdown defaults, so they act on what the operator sees.
 */
#include "config/PropLocForm.h"

#include "config/CardNumberText.h"

#include "services/ConfigServices.h"
#include "services/DialogOpeners.h"
#include "services/ExplorerServices.h"
#include "comm/HolidayEncodings.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"

#include "data/DataModule.h"
#include "data/DefaultRows.h"
#include "data/LocationFilter.h"
#include "texts/LangStrings.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/FieldValues.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <array>

namespace {

// Language string ids for LoadLangString; LocationText also prefixes the window title and the
// missing-row error.
constexpr int LocationText = 373;
constexpr int SilentReadersText = 4676; // "These readers did not answer: "
constexpr int NotStoredText = 4677; // "The location could not be stored: "
constexpr int DateFormatText = 4678; // "Enter the date as mm/dd/yyyy."
constexpr int CardRangeText = 4679; // card numbers 0-65535, start not above end
constexpr int DaylightSentText = 4599;
// Holidays numbered 23 to 32 fill the ten 3-byte entries of the daylight block at offsets 2 to 31.
// The begin and end dates follow at 32 and 35, and the remaining bytes of the 40 stay 0.
constexpr int FirstDaylightHoliday = 23;
constexpr int LastDaylightHoliday = 32;
constexpr int DaylightBlockSize = 40;
// An access group's time zone must lie between 0 and HighestZone.
constexpr int HighestZone = 16;
// The same format shows and reads dates, so a stored date reads back exactly as it was shown.
const char* const DateFormat = "MM/dd/yyyy";

// Shown each time the operator checks the lockdown box, for any location.
const char* const LockdownNotice
    = "TALVEX 6.0 and above has been upgraded to provide an improved speed\n\rand functionality with the addition "
      "of a programmable lockdown input\n\rand output.  In order to get the full benefit of these "
      "improvements,\n\rit is required that the QV-LPXE panels have at least version 3.25,\n\rand the Zelt.16 "
      "panels have version 1.12 firmware. If you have more\n\rthan 2 doors, a panel upgrade might be required, "
      "Please contact tech\n\rsupport if you have any questions.";

// A language string followed by an optional suffix such as ": ".
QString Text(int id, const char* suffix = "")
{
    return LoadLangString(id) + suffix;
}

// A line edit with an object name and a character limit, e.g. 5 for the zip code.
QLineEdit* NamedEdit(const char* name, int maxLength, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

// A two-column grid of group name and number, titled from two string ids; FillGroupGrids adds the
// rows.
QTableWidget* Grid(const char* name, int firstTitle, int secondTitle, QWidget* parent)
{
    auto* grid = new QTableWidget(0, 2, parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels({ LoadLangString(firstTitle), LoadLangString(secondTitle) });
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    return grid;
}

// Only the editable flag is cleared, so the cell can still be selected.
QTableWidgetItem* ReadOnlyCell(const QString& text)
{
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    return cell;
}

// A null field shows as empty text, which ReadDate reads back as no date.
QString DateText(const ads::TAdsField& field)
{
    return field.IsNull() ? QString() : field.AsDate().toString(DateFormat);
}

// An empty text is no date (valid, null); anything else must be a date in the dialog's format.
bool ReadDate(const QString& text, QDate& date)
{
    // Reset first, so a caller that reuses one QDate never keeps an earlier date after an empty or
    // unreadable text.
    date = QDate();
    if (text.trimmed().isEmpty())
        return true;
    // An impossible day or month gives an invalid date and so false.
    date = QDate::fromString(text.trimmed(), DateFormat);
    return date.isValid();
}

} // namespace

// Builds the five pages and the button row. Nothing is read here; FormShow fills the controls from
// the row.
TPropLocForm::TPropLocForm(MainShell* shell, ExplorerServices* explorer, QWidget* parent)
    : QDialog(parent)
    , shell_(shell)
    , explorer_(explorer)
{
    setObjectName("PropLocForm");
    auto* column = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    // Every page's tab shows whole: the dialog is at least as wide as the row of tabs, in any language.
    PageControl1->tabBar()->setUsesScrollButtons(false);
    PageControl1->tabBar()->setElideMode(Qt::ElideNone);
    column->addWidget(PageControl1);

    // Properties: the address and the connection switches.
    tsProperties = new QWidget;
    tsProperties->setObjectName("tsProperties");
    auto* propertiesColumn = new QVBoxLayout(tsProperties);
    auto* addressBox = new QGroupBox(Text(4073), tsProperties);
    auto* address = new QFormLayout(addressBox);
    edtAddress = NamedEdit("edtAddress", 30, addressBox);
    edtCity = NamedEdit("edtCity", 20, addressBox);
    edtZipCode = NamedEdit("edtZipCode", 5, addressBox);
    edtCountry = NamedEdit("edtCountry", 20, addressBox);
    edtPhone = NamedEdit("edtPhone", 30, addressBox);
    address->addRow(Text(1960, ": "), edtAddress);
    address->addRow(Text(1961, ": "), edtCity);
    address->addRow(Text(1962, ": "), edtZipCode);
    address->addRow(Text(1963, ": "), edtCountry);
    address->addRow(Text(155, ": "), edtPhone);
    propertiesColumn->addWidget(addressBox);
    chkAutoLogin = new QCheckBox(Text(152, ":"), tsProperties);
    chkAutoLogin->setObjectName("chkAutoLogin");
    chkTimeSync = new QCheckBox("Auto Time Sync", tsProperties);
    chkTimeSync->setObjectName("chkTimeSync");
    propertiesColumn->addWidget(chkAutoLogin);
    propertiesColumn->addWidget(chkTimeSync);
    auto* passwordRow = new QHBoxLayout;
    btnPassword = new QPushButton(Text(460), tsProperties);
    btnPassword->setObjectName("btnPassword");
    btnPassword->setToolTip(Text(1968));
    passwordRow->addWidget(new QLabel(Text(1967, ":"), tsProperties));
    passwordRow->addWidget(btnPassword);
    passwordRow->addStretch();
    propertiesColumn->addLayout(passwordRow);
    PageControl1->addTab(tsProperties, Text(1900));

    tsReaderGroups = new QWidget;
    tsReaderGroups->setObjectName("tsReaderGroups");
    grdReaderGroups = Grid("grdReaderGroups", 1971, 1972, tsReaderGroups);
    (new QVBoxLayout(tsReaderGroups))->addWidget(grdReaderGroups);
    PageControl1->addTab(tsReaderGroups, Text(1970));

    tsAccessGroups = new QWidget;
    tsAccessGroups->setObjectName("tsAccessGroups");
    grdAccessGroups = Grid("grdAccessGroups", 1981, 157, tsAccessGroups);
    (new QVBoxLayout(tsAccessGroups))->addWidget(grdAccessGroups);
    PageControl1->addTab(tsAccessGroups, Text(1980));

    // Settings: the daylight-saving mode and its manual dates.
    tsSettings = new QWidget;
    tsSettings->setObjectName("tsSettings");
    auto* settingsColumn = new QVBoxLayout(tsSettings);
    auto* daylightBox = new QGroupBox(Text(4585), tsSettings);
    auto* daylight = new QGridLayout(daylightBox);
    cmbDaylightMode = new QComboBox(daylightBox);
    cmbDaylightMode->setObjectName("cmbDaylightMode");
    cmbDaylightMode->addItems({ Text(549), Text(550), Text(551) });
    cmbDaylightMode->setToolTip(Text(4584));
    lblBeginDate = new QLabel(Text(2293), daylightBox);
    lblEndDate = new QLabel(Text(2294), daylightBox);
    edtBeginDate = NamedEdit("edtBeginDate", 10, daylightBox);
    edtEndDate = NamedEdit("edtEndDate", 10, daylightBox);
    btnDaylightSend = new QPushButton(Text(1802), daylightBox);
    btnDaylightSend->setObjectName("btnDaylightSend");
    btnDaylightSend->setToolTip(Text(3101));
    daylight->addWidget(cmbDaylightMode, 0, 0, 1, 2);
    daylight->addWidget(lblBeginDate, 1, 0);
    daylight->addWidget(edtBeginDate, 1, 1);
    daylight->addWidget(lblEndDate, 2, 0);
    daylight->addWidget(edtEndDate, 2, 1);
    daylight->addWidget(btnDaylightSend, 3, 1);
    settingsColumn->addWidget(daylightBox);
    PageControl1->addTab(tsSettings, Text(1750));

    // Lockdown: the feature switch and the defaults of a lockdown.
    tsLockdown = new QWidget;
    tsLockdown->setObjectName("tsLockdown");
    auto* lockdownColumn = new QVBoxLayout(tsLockdown);
    chkLockdownEnabled = new QCheckBox(Text(4772), tsLockdown);
    chkLockdownEnabled->setObjectName("chkLockdownEnabled");
    lockdownColumn->addWidget(chkLockdownEnabled);
    auto* defaultsBox = new QGroupBox(Text(4777), tsLockdown);
    auto* defaults = new QGridLayout(defaultsBox);
    defaults->addWidget(new QLabel(Text(4778), defaultsBox), 0, 0);
    // The group makes the three level buttons exclusive; each button's id equals the level shown
    // in its caption.
    auto* levels = new QButtonGroup(this);
    QRadioButton** buttons[] = { &btnLevel1, &btnLevel2, &btnLevel3 };
    for (int level = 1; level <= 3; ++level) {
        auto* button = new QRadioButton(LoadLangString(4782) + " " + QString::number(level), defaultsBox);
        button->setObjectName(QString("btnLevel%1").arg(level));
        // Tooltips come from consecutive string ids, one per level.
        button->setToolTip(LoadLangString(4779 + level - 1));
        levels->addButton(button, level);
        defaults->addWidget(button, level - 1, 1);
        *buttons[level - 1] = button;
    }
    // Level 1 stays selected until FormShow reads DEF_LD_MDE.
    btnLevel1->setChecked(true);
    defaults->addWidget(new QLabel(Text(4583), defaultsBox), 3, 0);
    cmbLockdownGroup = new QComboBox(defaultsBox);
    cmbLockdownGroup->setObjectName("cmbLockdownGroup");
    defaults->addWidget(cmbLockdownGroup, 3, 1);
    lockdownColumn->addWidget(defaultsBox);
    auto* overrideBox = new QGroupBox(Text(4783), tsLockdown);
    auto* overrideGrid = new QGridLayout(overrideBox);
    edtOverrideStart = NamedEdit("edtOverrideStart", 5, overrideBox);
    edtOverrideEnd = NamedEdit("edtOverrideEnd", 5, overrideBox);
    // Digits only here; CheckEntries checks the range and the order.
    for (QLineEdit* edit : { edtOverrideStart, edtOverrideEnd })
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d*"), edit));
    overrideGrid->addWidget(new QLabel(Text(1672), overrideBox), 0, 0);
    overrideGrid->addWidget(edtOverrideStart, 0, 1);
    overrideGrid->addWidget(new QLabel(Text(1673), overrideBox), 1, 0);
    overrideGrid->addWidget(edtOverrideEnd, 1, 1);
    lockdownColumn->addWidget(overrideBox);
    PageControl1->addTab(tsLockdown, Text(4768));

    auto* buttonRow = new QHBoxLayout;
    btnConnect = new QPushButton(Text(1990), this);
    btnConnect->setObjectName("btnConnect");
    btnClose = new QPushButton(Text(1896), this);
    btnClose->setObjectName("btnClose");
    buttonRow->addWidget(btnConnect);
    buttonRow->addStretch();
    buttonRow->addWidget(btnClose);
    column->addLayout(buttonRow);

    // Changing page refreshes the daylight controls and the send button.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { TabChange(); });
    connect(cmbDaylightMode, &QComboBox::activated, this, [this] { cmbDaylightModeChange(); });
    connect(edtOverrideStart, &QLineEdit::editingFinished, this, &TPropLocForm::edtOverrideStartExit);
    // Filtered so that a click selects the whole number; see eventFilter.
    edtOverrideEnd->installEventFilter(this);
    // Only the operator's clicks act; filling the box from the row does not.
    connect(chkLockdownEnabled, &QCheckBox::clicked, this, &TPropLocForm::chkLockdownEnabledClick);
    connect(btnConnect, &QPushButton::clicked, this, &TPropLocForm::btnConnectClick);
    connect(btnPassword, &QPushButton::clicked, this, &TPropLocForm::btnPasswordClick);
    connect(btnDaylightSend, &QPushButton::clicked, this, &TPropLocForm::btnDaylightSendClick);
    // Close accepts, which goes through done and so through CloseChecks.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Time zones are stored at once, row by row, and not at close.
    connect(grdAccessGroups, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // Only the zone column matters; FillGroupGrids fills cells with signals blocked so that no
        // store happens then.
        if (column != 1 || grdAccessGroups->signalsBlocked())
            return;
        QTableWidgetItem* zone = grdAccessGroups->item(row, 1);
        bool ok = false;
        const int number = zone->text().trimmed().toInt(&ok);
        ads::TAdsTable groups(DM->TalvexConnection, "USRGROUPS.DBF");
        groups.SetIndexName("USRGRP");
        groups.Open();
        // The row is keyed by the group name in column 0 and the trimmed location name.
        const bool found = groups.FindKey({ grdAccessGroups->item(row, 0)->text(), LocationName.trimmed() });
        const int stored = found ? static_cast<int>(groups.FieldByName("TIME_ZONE").AsInteger()) : 0;
        // Any refusal puts back the stored zone, or 0 when the group has no row. For example, 17
        // or "x" reverts, and a full-rights operator whose group was found is shown the range 0 -
        // 16.
        if (!FullRights() || !found || !ok || number < 0 || number > HighestZone) {
            // Blocked so that putting the old value back does not run this handler again.
            QSignalBlocker quiet(grdAccessGroups);
            zone->setText(QString::number(stored));
            if (FullRights() && found)
                vcl::MessageDlg(QString("0 - %1").arg(HighestZone), vcl::MsgKind::Error, vcl::mbOK, this);
            return;
        }
        // This is stored outside the close path, so nothing later undoes it.
        groups.Edit();
        groups.FieldByName("TIME_ZONE").SetInteger(number);
        groups.Post();
    });
}

TPropLocForm::~TPropLocForm() = default;

// Full explorer rights mean ExpPriv 0; with no shell nothing is editable.
bool TPropLocForm::FullRights() const
{
    return shell_ && shell_->RunState().ExpPriv == 0;
}

// True only while some location is connected and it is this one, compared by trimmed name.
bool TPropLocForm::EditedLocationConnected() const
{
    return ConnectedLocationNode && ConnectedLocationName() == LocationName.trimmed();
}

// Returns false when the location has no row, and the opener then shows nothing; otherwise it
// fills every page. The row is read through a local cursor, and each later store finds it again by
// name.
bool TPropLocForm::FormShow()
{
    setWindowTitle(Text(LocationText) + ": " + LocationName);
    PageControl1->setCurrentWidget(tsProperties);
    ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
    locations.SetIndexName("Locations");
    locations.Open();
    rowFound_ = locations.FindKey({ ads::RightTrimmed(LocationName) });
    if (!rowFound_)
        return false;

    // Without full rights the controls are read-only, and CloseChecks stores nothing.
    const bool full = FullRights();
    for (QWidget* control : std::initializer_list<QWidget*> { edtAddress, edtCity, edtZipCode, edtCountry, edtPhone,
             chkAutoLogin, chkTimeSync, btnPassword, edtBeginDate, edtEndDate, cmbDaylightMode, chkLockdownEnabled, btnLevel1,
             btnLevel2, btnLevel3, cmbLockdownGroup, edtOverrideStart, edtOverrideEnd })
        control->setEnabled(full);

    // Text fields are trimmed for display; StoreRow writes the edits back as they stand.
    const auto text = [&](const char* field) { return locations.FieldByName(field).AsString().trimmed(); };
    edtAddress->setText(text("ADDRESS"));
    edtCity->setText(text("CITY"));
    edtZipCode->setText(text("ZIP_CODE"));
    edtCountry->setText(text("COUNTRY"));
    edtPhone->setText(text("PHONE"));
    chkAutoLogin->setChecked(locations.FieldByName("AUTO_LOGIN").AsBool());
    chkTimeSync->setChecked(locations.FieldByName("TIME_SYNC").AsBool());
    const int mode = static_cast<int>(locations.FieldByName("DL_MODE").AsInteger());
    // The combo index equals the stored mode; a stored mode outside the combo's range shows as
    // automatic.
    cmbDaylightMode->setCurrentIndex(mode >= DaylightAuto && mode <= DaylightOff ? mode : DaylightAuto);
    edtBeginDate->setText(DateText(locations.FieldByName("DL_STRT")));
    edtEndDate->setText(DateText(locations.FieldByName("DL_END")));
    chkLockdownEnabled->setChecked(locations.FieldByName("LD_ENBL").AsBool());
    // Kept for CloseChecks, which uses it to highlight the lockdown button.
    lockdownActive_ = locations.FieldByName("LD_ACTIVE").AsBool();

    // A stored 1 or 2 selects level 2 or 3, and any other value selects level 1. This is the
    // reverse of StoreRow's mapping.
    const int level = static_cast<int>(locations.FieldByName("DEF_LD_MDE").AsInteger());
    (level == 1 ? btnLevel2 : level == 2 ? btnLevel3 : btnLevel1)->setChecked(true);
    // A null override number shows as empty, and StoreRow then leaves the stored number unchanged.
    for (auto [edit, field] : { std::pair { edtOverrideStart, "DEF_LD_ORS" }, std::pair { edtOverrideEnd, "DEF_LD_ORE" } })
        edit->setText(locations.FieldByName(field).IsNull() ? QString() : text(field));
    // The reader grid must be filled first, because FillLockdownGroups takes its names from it.
    FillGroupGrids();
    FillLockdownGroups(text("DEF_LD_GRP"));
    // Sets the date controls' visibility and the send button for the mode just loaded.
    TabChange();
    return true;
}

// Refills both grids from rows filtered to this location. Reader groups show their GRP_NODE
// read-only; access groups show their TIME_ZONE, editable only with full rights.
void TPropLocForm::FillGroupGrids()
{
    const QString location = LocationName.trimmed();
    const auto fill = [&](QTableWidget* grid, const char* table, const char* numberField, bool zoneEditable) {
        // Blocked so that filling does not reach the cellChanged handler and store every zone
        // again.
        QSignalBlocker quiet(grid);
        grid->setRowCount(0);
        ads::TAdsTable rows(DM->TalvexConnection, table);
        rows.SetFilter(kLocationFilter, { location });
        rows.SetFiltered(true);
        rows.Open();
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const int row = grid->rowCount();
            grid->insertRow(row);
            // Names are renamed through the site tree, which carries a rename everywhere.
            grid->setItem(row, 0, ReadOnlyCell(rows.FieldByName("GROUP_ID").AsString().trimmed()));
            // In the reader grid this column holds GRP_NODE, which groupNumberOf reads back.
            const QString number = QString::number(rows.FieldByName(numberField).AsInteger());
            grid->setItem(row, 1, zoneEditable ? new QTableWidgetItem(number) : ReadOnlyCell(number));
        }
    };
    fill(grdReaderGroups, "GROUPS.DBF", "GRP_NODE", false);
    fill(grdAccessGroups, "USRGROUPS.DBF", "TIME_ZONE", FullRights());
}

// Offers the reader groups' names and selects the stored group when it is listed, otherwise the
// first. With no groups nothing is selected (index -1, empty text).
void TPropLocForm::FillLockdownGroups(const QString& storedGroup)
{
    cmbLockdownGroup->clear();
    for (int row = 0; row < grdReaderGroups->rowCount(); ++row)
        cmbLockdownGroup->addItem(grdReaderGroups->item(row, 0)->text());
    const int stored = cmbLockdownGroup->findText(storedGroup);
    cmbLockdownGroup->setCurrentIndex(stored >= 0 ? stored : (cmbLockdownGroup->count() > 0 ? 0 : -1));
}

// The GRP_NODE shown for that reader group, or -1 when the name is not in the grid, for example an
// empty combo text.
int TPropLocForm::groupNumberOf(const QString& group) const
{
    for (int row = 0; row < grdReaderGroups->rowCount(); ++row)
        if (grdReaderGroups->item(row, 0)->text() == group)
            return grdReaderGroups->item(row, 1)->text().toInt();
    return -1;
}

// Runs on a page change, a mode change, FormShow and Connect, so it must not depend on the page
// shown.
void TPropLocForm::TabChange()
{
    // Outside manual mode the dates are hidden but not cleared; they are still checked and stored.
    const bool manual = cmbDaylightMode->currentIndex() == DaylightManual;
    for (QWidget* control : std::initializer_list<QWidget*> { lblBeginDate, lblEndDate, edtBeginDate, edtEndDate })
        control->setVisible(manual);
    edtBeginDate->setEnabled(manual && FullRights());
    edtEndDate->setEnabled(manual && FullRights());
    // Sending needs this location's panels to be reachable, so it is allowed only for the
    // connected location.
    btnDaylightSend->setEnabled(EditedLocationConnected() && FullRights());
}

void TPropLocForm::cmbDaylightModeChange()
{
    TabChange();
}

// For example, start 100 with an empty end makes the end 100; an end already typed is kept.
void TPropLocForm::edtOverrideStartExit()
{
    if (edtOverrideEnd->text().isEmpty())
        edtOverrideEnd->setText(edtOverrideStart->text());
}

// Only edtOverrideEnd is watched, and every event is still passed on.
bool TPropLocForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtOverrideEnd && event->type() == QEvent::MouseButtonRelease)
        edtOverrideEnd->selectAll();
    return QDialog::eventFilter(watched, event);
}

void TPropLocForm::chkLockdownEnabledClick()
{
    // With no shell there is no toolbar to change.
    if (!shell_)
        return;
    // The lockdown button is the connected location's: another location's box does not change it.
    if (!chkLockdownEnabled->isChecked()) {
        if (!EditedLocationConnected())
            return;
        shell_->SetToolBarItemShown("btnLockdown", false);
        // The spacer stays while the door status function still uses it.
        if (!shell_->DoorStatusFunctionEnabled())
            shell_->SetToolBarItemShown("RzSpacer20", false);
        return;
    }
    // Shown on every check, whichever location this is; the toolbar changes only for the connected
    // location.
    vcl::MessageDlg(LockdownNotice, vcl::MsgKind::Information, vcl::mbOK, this);
    if (EditedLocationConnected()) {
        shell_->SetToolBarItemShown("btnLockdown", true);
        shell_->SetToolBarItemShown("RzSpacer20", true);
    }
}

// Checks the dates and the override numbers. At the first refusal it moves to that page, focuses
// and selects the edit, and returns false. The row itself is not touched.
bool TPropLocForm::CheckEntries()
{
    const auto refuse = [this](QLineEdit* edit, int textId) {
        vcl::MessageDlg(LoadLangString(textId), vcl::MsgKind::Error, vcl::mbOK, this);
        edit->setFocus();
        edit->selectAll();
        return false;
    };
    QDate date;
    for (QLineEdit* edit : { edtBeginDate, edtEndDate })
        if (!ReadDate(edit->text(), date)) {
            PageControl1->setCurrentWidget(tsSettings);
            return refuse(edit, DateFormatText);
        }
    // Any other state than NotNumber or OutOfRange passes. Only two valid numbers are compared, so
    // start 200 with end 100 is refused at the start edit.
    const CardText start = ReadCardText(edtOverrideStart->text());
    const CardText end = ReadCardText(edtOverrideEnd->text());
    for (auto [edit, read] : { std::pair { edtOverrideStart, start }, std::pair { edtOverrideEnd, end } })
        if (read.State == CardTextState::NotNumber || read.State == CardTextState::OutOfRange) {
            PageControl1->setCurrentWidget(tsLockdown);
            return refuse(edit, CardRangeText);
        }
    if (start.State == CardTextState::Valid && end.State == CardTextState::Valid && start.Number > end.Number) {
        PageControl1->setCurrentWidget(tsLockdown);
        return refuse(edtOverrideStart, CardRangeText);
    }
    return true;
}

// Writes every edit to the LOCATIONS row through its own cursor. With withLockdownDefaults, which
// only the close path passes, it also writes the level, the override numbers, the group and
// SIGNATURE1. Any database error, including a missing row, cancels the edit, is shown, and gives
// false.
bool TPropLocForm::StoreRow(bool withLockdownDefaults)
{
    ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
    locations.SetIndexName("Locations");
    try {
        locations.Open();
        if (!locations.FindKey({ ads::RightTrimmed(LocationName) }))
            throw ads::EAdsDatabaseError(ads::AdsErrorKind::Engine, LoadLangString(LocationText) + ": " + LocationName);
        locations.Edit();
        locations.FieldByName("ADDRESS").SetString(edtAddress->text());
        locations.FieldByName("CITY").SetString(edtCity->text());
        locations.FieldByName("ZIP_CODE").SetString(edtZipCode->text());
        locations.FieldByName("COUNTRY").SetString(edtCountry->text());
        locations.FieldByName("PHONE").SetString(edtPhone->text());
        locations.FieldByName("AUTO_LOGIN").SetBool(chkAutoLogin->isChecked());
        locations.FieldByName("TIME_SYNC").SetBool(chkTimeSync->isChecked());
        // The combo index is stored as the mode, just as FormShow reads it.
        locations.FieldByName("DL_MODE").SetInteger(cmbDaylightMode->currentIndex());
        QDate date;
        // ReadDate resets date first, so an empty begin stores null and its value never carries
        // over into the end.
        ReadDate(edtBeginDate->text(), date);
        locations.FieldByName("DL_STRT").SetValue(date.isValid() ? QVariant(date) : QVariant());
        ReadDate(edtEndDate->text(), date);
        locations.FieldByName("DL_END").SetValue(date.isValid() ? QVariant(date) : QVariant());
        locations.FieldByName("LD_ENBL").SetBool(chkLockdownEnabled->isChecked());
        if (withLockdownDefaults) {
            // Level buttons 1, 2 and 3 store 0, 1 and 2.
            locations.FieldByName("DEF_LD_MDE").SetInteger(btnLevel2->isChecked() ? 1 : btnLevel3->isChecked() ? 2 : 0);
            // An empty override edit leaves its stored number as it is.
            for (auto [edit, field] :
                { std::pair { edtOverrideStart, "DEF_LD_ORS" }, std::pair { edtOverrideEnd, "DEF_LD_ORE" } }) {
                const CardText read = ReadCardText(edit->text());
                if (read.State == CardTextState::Valid)
                    locations.FieldByName(field).SetInteger(read.Number);
            }
            locations.FieldByName("DEF_LD_GRP").SetString(cmbLockdownGroup->currentText());
            // An empty signature (none, or the 0 of a new row) becomes the moment of this first store.
            if (locations.FieldByName("SIGNATURE1").IsNull() || locations.FieldByName("SIGNATURE1").AsInteger() == 0)
                locations.FieldByName("SIGNATURE1").SetInteger(PackedFileDate(vcl::Now()));
        }
        locations.Post();
        return true;
    } catch (const ads::EAdsDatabaseError& error) {
        if (locations.Active())
            locations.Cancel();
        vcl::MessageDlg(LoadLangString(NotStoredText) + error.Message(), vcl::MsgKind::Error, vcl::mbOK, this);
        return false;
    }
}

// With full rights the edits are checked and stored before connecting, and a failure stops the
// connect. The location's tree node becomes the selected node, so the explorer's connect action
// acts on this location.
void TPropLocForm::btnConnectClick()
{
    if (FullRights() && (!CheckEntries() || !StoreRow(false)))
        return;
    if (explorer_) {
        if (QTreeWidgetItem* node = explorer_->FindLocationNode(LocationName.trimmed()))
            SelectedLocationNode = node;
        if (QAction* connectAction = explorer_->ExplorerAction("actConnect"))
            connectAction->trigger();
        // Only when the connect made this the connected location.
        if (FullRights() && EditedLocationConnected())
            explorer_->SetAutoTimeSync(chkTimeSync->isChecked());
    }
    // The send button depends on the new connection state.
    TabChange();
}

// Fills the 40-byte block. For example, holiday 27 goes to bytes 14 to 16 (2 + 3 × 4). Holidays
// outside 23 to 32 are skipped, and unused entries stay 0.
void TPropLocForm::BuildDaylightBlock(
    const QString& location, int mode, const QDate& start, const QDate& end, unsigned char* block)
{
    std::fill(block, block + DaylightBlockSize, 0);
    // Byte 0 stays 0, and byte 1 carries the combo index as the mode.
    block[1] = static_cast<unsigned char>(mode);
    ads::TAdsTable holidays(DM->TalvexConnection, "HOLIDAYS.DBF");
    holidays.SetIndexName("HOLIDAY");
    holidays.SetFilter(kLocationFilter, { location });
    holidays.SetFiltered(true);
    holidays.Open();
    for (holidays.First(); !holidays.Eof(); holidays.Next()) {
        const int number = static_cast<int>(holidays.FieldByName("NUMBER").AsInteger());
        if (number < FirstDaylightHoliday || number > LastDaylightHoliday)
            continue;
        PutHolidayEntry(block + 2 + 3 * (number - FirstDaylightHoliday), holidays.FieldByName("DATE").AsDate(),
            holidays.FieldByName("YEARLY").AsBool());
    }
    // No date goes out as 0, 0, 0, never as a made-up date.
    if (start.isValid())
        PutMonthDayYear(block + 32, start);
    if (end.isValid())
        PutMonthDayYear(block + 35, end);
}

// Stores the row first, so the database holds what is sent. Then it sends the block to each
// reachable reader of the location and waits for each answer.
void TPropLocForm::btnDaylightSendClick()
{
    if (!FullRights() || !EditedLocationConnected() || !explorer_)
        return;
    if (!CheckEntries() || !StoreRow(false))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int mode = cmbDaylightMode->currentIndex();
    // The program's own mode changes at once, before any panel answers.
    shell_->RunState().DaylightSavingMode = mode;
    QDate start;
    QDate end;
    ReadDate(edtBeginDate->text(), start);
    ReadDate(edtEndDate->text(), end);
    std::array<unsigned char, DaylightBlockSize> block {};
    BuildDaylightBlock(LocationName.trimmed(), mode, start, end, block.data());
    QStringList silent;
    for (const SiteReader& reader : explorer_->ReadersOfLocation(LocationName.trimmed())) {
        // Port 0 means no link reaches the reader, so it is neither sent to nor reported.
        if (reader.Port == 0)
            continue;
        if (!explorer_->SendHolidayMemAndWait(reader.Port, reader.Node, block.data()))
            silent << reader.Name.trimmed();
    }
    QApplication::restoreOverrideCursor();
    if (silent.isEmpty())
        vcl::ShowMessage(LoadLangString(DaylightSentText), this);
    else
        vcl::MessageDlg(LoadLangString(SilentReadersText) + silent.join(", "), vcl::MsgKind::Warning, vcl::mbOK, this);
}

// False keeps the dialog open. Without the row or without full rights it closes and stores
// nothing.
bool TPropLocForm::CloseChecks()
{
    if (!rowFound_ || !FullRights())
        return true;
    if (!CheckEntries() || !StoreRow(true))
        return false;
    // The explorer's flag is the connected location's: another location's box does not change it.
    if (explorer_ && EditedLocationConnected())
        explorer_->SetAutoTimeSync(chkTimeSync->isChecked());
    const QString group = cmbLockdownGroup->currentText();
    // With lockdown disabled and a group chosen, the button's highlight follows the LD_ACTIVE
    // value read at FormShow.
    if (shell_ && !chkLockdownEnabled->isChecked() && !group.isEmpty())
        shell_->SetLockdownButtonHighlighted(lockdownActive_);
    // The defaults go only to the panels of the location they belong to.
    const int groupNumber = groupNumberOf(group);
    if (!explorer_ || !EditedLocationConnected() || groupNumber < 0)
        return true;
    // Read back after storing, so the record carries stored values: kept override numbers for
    // empty edits and the SIGNATURE1 just set.
    ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
    locations.SetIndexName("Locations");
    locations.Open();
    if (!locations.FindKey({ ads::RightTrimmed(LocationName) }))
        return true;
    // Levels go out as 1 to 3 (stored 0 to 2, plus 1), addressed by the group's node number.
    explorer_->SendLockdownDefaultsRecord(static_cast<int>(locations.FieldByName("DEF_LD_MDE").AsInteger()) + 1,
        static_cast<quint16>(locations.FieldByName("DEF_LD_ORS").AsInteger()),
        static_cast<quint16>(locations.FieldByName("DEF_LD_ORE").AsInteger()), groupNumber,
        static_cast<qint32>(locations.FieldByName("SIGNATURE1").AsInteger()));
    return true;
}

// Close, Escape and the window's close box all end here, and a failed check keeps the dialog open.
void TPropLocForm::done(int result)
{
    if (!CloseChecks())
        return;
    QDialog::done(result);
}

void TPropLocForm::btnPasswordClick()
{
    // Needs full rights, the row and the configuration service.
    if (!FullRights() || !rowFound_ || !Neighbours.Config)
        return;
    const bool connected = EditedLocationConnected();
    // When the location is not connected the operator must confirm, and the new password is then
    // stored without going to the panels.
    if (!connected && vcl::MessageDlg(Text(459), vcl::MsgKind::Warning, vcl::mbYesNo, this) != vcl::mrYes)
        return;
    ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
    locations.SetIndexName("Locations");
    locations.Open();
    if (!locations.FindKey({ ads::RightTrimmed(LocationName) }))
        return;
    // The password itself is shown nowhere: the send needs it only to set changed panels back.
    NetworkPasswordRequest request;
    request.Caption = LocationName.trimmed() + ": " + Text(460);
    request.Location = LocationName.trimmed();
    request.SendToPanels = connected;
    request.CurrentPassword = LocationPasswordOf(locations.FieldByName("PASSWORD").AsString());
    Neighbours.Config->ChangeNetworkPassword(request);
    // The plain current password is overwritten as soon as the change dialog returns.
    request.CurrentPassword.fill(QChar(0));
    // Nothing is stored when no new password was accepted.
    if (!request.Accepted)
        return;
    // Stored at once, whatever becomes of the other edits.
    try {
        locations.Edit();
        locations.FieldByName("PASSWORD").SetString(ScrambledLocationPassword(*request.Accepted));
        locations.Post();
    } catch (const ads::EAdsDatabaseError& error) {
        if (locations.Active())
            locations.Cancel();
        vcl::MessageDlg(Text(NotStoredText) + error.Message(), vcl::MsgKind::Error, vcl::mbOK, this);
    }
}

void RegisterLocationProperties(DialogOpeners& dialogs)
{
    // Each request builds a fresh dialog on the stack, parented to the shell's dialog parent when
    // there is a shell. The opener returns false when the location has no row.
    dialogs.Register<LocationPropertiesRequest>([](LocationPropertiesRequest& request) {
        TPropLocForm form(Neighbours.Shell, Neighbours.Explorer, Neighbours.Shell ? Neighbours.Shell->DialogParent() : nullptr);
        form.LocationName = request.Location;
        if (!form.FormShow())
            return false;
        form.exec();
        return true;
    });
}
