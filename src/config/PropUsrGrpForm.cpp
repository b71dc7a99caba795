/*
 * Shows and edits one access group of one location: the group's row in USRGROUPS.DBF (default time
 * zone and memo) and the group's reader rows in USRGRPRDR.DBF, filtered to that group and
 * location. FormShow must run before exec: it finds the group row, filters the reader rows and,
 * with full rights, leaves the group row in edit mode. That row is posted by SaveGroupRow on
 * print, on close or, failing both, in the destructor. Deleting or editing reader rows flags a
 * full send for the location through the explorer, and deletions also update the site tree using
 * the name, node and image captured just before the row goes. The registered opener builds the
 * links from DM and Neighbours and runs the dialog modally.
 */
#include "config/PropUsrGrpForm.h"

#include "data/DataModule.h"
#include "services/CardHolderServices.h"
#include "services/ConfigServices.h"
#include "services/DialogOpeners.h"
#include "services/ExplorerServices.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/ReportServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/DBGrid.h"
#include "widgets/Navigator.h"

#include "platform/ads/Connection.h"
#include "platform/vcl/MessageBoxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Ids of the language strings passed to LoadLangString for captions, hints and messages.
constexpr int kFormCaption = 504;
constexpr int kGroupNameCaption = 505;
constexpr int kDefaultZoneCaption = 506;
constexpr int kZoneTooHigh = 507;
constexpr int kPropertiesSheet = 1900;
constexpr int kReadersSheet = 1910;
constexpr int kDescription = 3032;
constexpr int kReadersBox = 3034;
constexpr int kSendHint = 3035;
constexpr int kAddAll = 4058;
constexpr int kAddAllHint = 4059;
constexpr int kSend = 1802;
constexpr int kClose = 2503;
constexpr int kPrint = 905;
constexpr int kDeviceId = 1760;
constexpr int kLocation = 373;
constexpr int kTimeZone = 157;
constexpr int kAddReminder = 185;
constexpr int kDeleteReminder = 4046;
constexpr int kZoneNamePrefix = 4909;
constexpr int kEditZoneHint = 4910;
constexpr int kDeleteRecord = 4911;

// The group's rows of a location; the group name is compared as GROUP_ID (20 characters) holds it.
constexpr char kGroupReadersFilter[]
    = "(UPPER(GROUP_ID)=UPPER(Padr(?,20,' '))) AND (UPPER(LOCATION)=UPPER(Padr(?,30,' ')))";

// Creates a named button; the tooltip is set only when a hint is given, so an empty hint leaves
// none.
QPushButton* Button(const char* name, const QString& caption, QWidget* parent, const QString& hint = {})
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

// Creates a named label with the given text.
QLabel* Label(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

// Both tables are opened on *links.Connection, so links.Connection must not be null; the
// registered opener always passes DM's connection.
TfrmPropUsrGrp::TfrmPropUsrGrp(PropUsrGrpLinks links, QWidget* parent)
    : QDialog(parent)
    , apllUsrGrp(*links.Connection, "USRGROUPS.DBF")
    , apllUsrGrpRdr(*links.Connection, "USRGRPRDR.DBF")
    , links_(links)
{
    setObjectName("frmPropUsrGrp");
    setWindowTitle("Access group properties");
    BuildLayout();
    // A reader row about to go: its name, node and tree image are kept for the tree afterwards.
    apllUsrGrpRdr.BeforeDelete = [this](ads::TAdsDataSet& rows) {
        DeletedReaderName = rows.FieldByName("READER_ID").AsString().trimmed();
        DeletedReaderNode = static_cast<int>(rows.FieldByName("NODE_ID").AsInteger());
        DeletedReaderImage = 0;
        // The image stays 0 unless the explorer finds the reader by name, location and node and DM
        // exists; the +10 offset is the same one btnAddAllClick uses for an answering reader.
        if (links_.Explorer && links_.Explorer->FindReaderByNode(DeletedReaderName, LocationName, DeletedReaderNode)
            && DM)
            DeletedReaderImage = static_cast<int>(DM->ApllReaders.FieldByName("RDR_IMG").AsInteger()) + 10;
    };
    // A removed reader row changes what the readers must hold, so the location is flagged for a
    // full send.
    apllUsrGrpRdr.AfterDelete = [this](ads::TAdsDataSet&) {
        if (links_.Explorer)
            links_.Explorer->MarkFullSendNeeded(LocationName);
    };
    // A changed reader row, such as a new time zone, flags the same full send as a deletion.
    apllUsrGrpRdr.AfterEdit = [this](ads::TAdsDataSet&) {
        if (links_.Explorer)
            links_.Explorer->MarkFullSendNeeded(LocationName);
    };
}

// When closeEvent has not run, the group row is still saved here; SaveGroupRow itself does nothing
// unless the row is in edit mode with full rights. The handlers capture this, so they are cleared
// before the members are destroyed.
TfrmPropUsrGrp::~TfrmPropUsrGrp()
{
    if (!saved_)
        SaveGroupRow();
    apllUsrGrpRdr.BeforeDelete = nullptr;
    apllUsrGrpRdr.AfterDelete = nullptr;
    apllUsrGrpRdr.AfterEdit = nullptr;
}

void TfrmPropUsrGrp::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    layout->addWidget(PageControl1);
    propSheet = new QWidget(PageControl1);
    propSheet->setObjectName("propSheet");
    readersSheet = new QWidget(PageControl1);
    readersSheet->setObjectName("readersSheet");
    PageControl1->addTab(propSheet, LoadLangString(kPropertiesSheet));
    PageControl1->addTab(readersSheet, LoadLangString(kReadersSheet));

    auto* properties = new QGridLayout(propSheet);
    pnlGroupName = Label("pnlGroupName", {}, propSheet);
    properties->addWidget(pnlGroupName, 0, 0, 1, 3);
    pnlGroupId = Label("pnlGroupId", {}, propSheet);
    properties->addWidget(pnlGroupId, 1, 0);
    DBEdtTZone = new QLineEdit(propSheet);
    DBEdtTZone->setObjectName("DBEdtTZone");
    // At most two digits from 0 to 99 can be typed; the upper limit LastZone is checked separately
    // in DBEdtTZoneExit.
    DBEdtTZone->setMaxLength(2);
    DBEdtTZone->setValidator(new QIntValidator(0, 99, DBEdtTZone));
    properties->addWidget(DBEdtTZone, 1, 1);
    lblZoneName = Label("lblZoneName", LoadLangString(kZoneNamePrefix), propSheet);
    properties->addWidget(lblZoneName, 1, 2);
    lblDescription = Label("lblDescription", LoadLangString(kDescription), propSheet);
    properties->addWidget(lblDescription, 2, 0, 1, 3);
    DBMemo1 = new QPlainTextEdit(propSheet);
    DBMemo1->setObjectName("DBMemo1");
    properties->addWidget(DBMemo1, 3, 0, 1, 3);

    auto* readers = new QVBoxLayout(readersSheet);
    GroupBox2 = new QGroupBox(LoadLangString(kReadersBox), readersSheet);
    GroupBox2->setObjectName("GroupBox2");
    auto* box = new QVBoxLayout(GroupBox2);
    DBGrid1 = new TDBGrid("DBGrid1", GroupBox2);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->SetColumns({ { "READER_ID", LoadLangString(kDeviceId) }, { "LOCATION", LoadLangString(kLocation) },
        { "TIME_ZONE", LoadLangString(kTimeZone) } });
    // The grid shows and navigates the filtered reader rows, so its current row is the dataset's
    // current record.
    DBGrid1->SetDataSet(&apllUsrGrpRdr);
    box->addWidget(DBGrid1);
    auto* row = new QHBoxLayout;
    DBNavigator1 = new TNavigator("DBNavigator1", GroupBox2);
    row->addWidget(DBNavigator1);
    RzBitBtn1 = Button("RzBitBtn1", LoadLangString(kEditZoneHint), GroupBox2, LoadLangString(kEditZoneHint));
    row->addWidget(RzBitBtn1);
    btnAddAll = Button("btnAddAll", LoadLangString(kAddAll), GroupBox2, LoadLangString(kAddAllHint));
    row->addWidget(btnAddAll);
    box->addLayout(row);
    readers->addWidget(GroupBox2);

    auto* bottom = new QHBoxLayout;
    Button2 = Button("Button2", LoadLangString(kPrint), this);
    btnSend2Rdrs = Button("btnSend2Rdrs", LoadLangString(kSend), this, LoadLangString(kSendHint));
    CloseBtn = Button("CloseBtn", LoadLangString(kClose), this);
    bottom->addWidget(Button2);
    bottom->addStretch();
    bottom->addWidget(btnSend2Rdrs);
    bottom->addWidget(CloseBtn);
    layout->addLayout(bottom);
    // The dialog keeps the size its contents need and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    connect(DBEdtTZone, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires on Enter while the field keeps focus, and while the dialog is
        // hidden; the zone check runs only once focus has really left a visible dialog.
        if (DBEdtTZone->hasFocus() || !isVisible())
            return;
        DBEdtTZoneExit();
    });
    connect(DBNavigator1, &TNavigator::Clicked, this, [this](TNavigator::Button button) { NavigatorClicked(button); });
    // The grid's key presses go through eventFilter so Enter can edit the row.
    DBGrid1->installEventFilter(this);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1DblClick(); });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(btnAddAll, &QPushButton::clicked, this, [this] { btnAddAllClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(btnSend2Rdrs, &QPushButton::clicked, this, [this] { btnSend2RdrsClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
}

bool TfrmPropUsrGrp::FullRights() const
{
    // A null run state counts as no rights, so every editing path is then disabled.
    return links_.State && links_.State->ExpPriv == PrivFull;
}

void TfrmPropUsrGrp::FormShow()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString connected = ConnectedLocationName();
    const QString selected = SelectedLocationNode ? SelectedLocationNode->text(0).trimmed() : QString();
    // Sending is allowed only when a location is connected and it equals the selected tree node's
    // text, ignoring case; with nothing connected the button is disabled.
    btnSend2Rdrs->setEnabled(!connected.isEmpty() && connected.compare(selected, Qt::CaseInsensitive) == 0);
    // Signals are blocked so that PageControl1Change and its zone check do not run while the first
    // page is set.
    PageControl1->blockSignals(true);
    PageControl1->setCurrentWidget(propSheet);
    PageControl1->blockSignals(false);
    // shownPage_ tells PageControl1Change which page is being left.
    shownPage_ = propSheet;
    setWindowTitle(LoadLangString(kFormCaption) + ": " + GroupName);
    pnlGroupName->setText(LoadLangString(kGroupNameCaption) + ": " + GroupName);
    pnlGroupId->setText(LoadLangString(kDefaultZoneCaption) + ": ");

    apllUsrGrp.SetIndexName("USRGRP");
    apllUsrGrp.Open();
    // GROUP_ID and LOCATION compare case-blind.
    const bool found = apllUsrGrp.FindKey({ GroupName.trimmed(), LocationName.trimmed() });
    // With no row the zone and memo fields keep whatever text they hold and no zone name is looked
    // up.
    if (found) {
        DBEdtTZone->setText(QString::number(apllUsrGrp.FieldByName("TIME_ZONE").AsInteger()));
        DBMemo1->setPlainText(apllUsrGrp.FieldByName("MEMO").AsString().trimmed());
        LookUpZoneName(static_cast<int>(apllUsrGrp.FieldByName("TIME_ZONE").AsInteger()));
    }

    // The filter matches the padded, case-blind keys, so a name with trailing blanks or different
    // case still matches its rows.
    apllUsrGrpRdr.SetIndexName("USRGRPRDRL");
    apllUsrGrpRdr.Open();
    apllUsrGrpRdr.SetFilter(kGroupReadersFilter, { GroupName.trimmed(), LocationName.trimmed() });
    apllUsrGrpRdr.SetFiltered(true);
    apllUsrGrpRdr.First();
    DBGrid1->Reload();
    QApplication::restoreOverrideCursor();

    // With no group row there is nothing to save later.
    saved_ = !found;
    // Only full rights put the row in edit and show the navigator's delete button; otherwise every
    // edit control is read-only or hidden.
    if (FullRights()) {
        if (found)
            EditGroupRow();
        DBNavigator1->SetVisibleButtons({ TNavigator::nbFirst, TNavigator::nbPrior, TNavigator::nbNext,
            TNavigator::nbLast, TNavigator::nbDelete });
    } else {
        RzBitBtn1->setVisible(false);
        btnSend2Rdrs->setEnabled(false);
        btnAddAll->setEnabled(false);
        DBEdtTZone->setReadOnly(true);
        DBMemo1->setReadOnly(true);
        DBNavigator1->SetVisibleButtons({ TNavigator::nbFirst, TNavigator::nbPrior, TNavigator::nbNext, TNavigator::nbLast });
    }
}

void TfrmPropUsrGrp::EditGroupRow()
{
    // The record stays locked against other workstations; no server transaction is held meanwhile.
    if (apllUsrGrp.Active() && apllUsrGrp.State() == ads::TAdsDataSetState::Browse)
        apllUsrGrp.Edit();
}

void TfrmPropUsrGrp::SaveGroupRow()
{
    if (!FullRights() || !apllUsrGrp.Active() || apllUsrGrp.State() != ads::TAdsDataSetState::Edit)
        return;
    // The stored zone is clamped: with LastZone 20 and 35 typed, 20 is posted.
    apllUsrGrp.FieldByName("TIME_ZONE").SetInteger(std::min(ZoneEntered(), LastZone));
    apllUsrGrp.FieldByName("MEMO").SetString(DBMemo1->toPlainText());
    apllUsrGrp.Post();
}

int TfrmPropUsrGrp::ZoneEntered() const
{
    // toInt yields 0 for empty or non-numeric text, so an empty field means zone 0.
    return DBEdtTZone->text().trimmed().toInt();
}

void TfrmPropUsrGrp::LookUpZoneName(int zone)
{
    // Without a connection the label and ZoneName stay as they are.
    if (!links_.Connection)
        return;
    ads::TAdsTable zones(*links_.Connection, "TZONE.DBF");
    zones.SetIndexName("TZONELOC");
    zones.Open();
    // TZONELOC is searched by zone and location; on a miss the label and ZoneName keep their
    // earlier values.
    if (zones.FindKey({ zone, LocationName.trimmed() })) {
        ZoneName = zones.FieldByName("ZONE_NAME").AsString().trimmed();
        lblZoneName->setText(LoadLangString(kZoneNamePrefix) + ZoneName);
    }
}

bool TfrmPropUsrGrp::DBEdtTZoneExit()
{
    const int zone = ZoneEntered();
    // Only the upper limit is checked; the validator already keeps the value at 0 or above.
    if (zone > LastZone) {
        vcl::MessageDlg(LoadLangString(kZoneTooHigh), vcl::MsgKind::Warning, vcl::mbOK, this);
        DBEdtTZone->setFocus();
        return false;
    }
    // The zone name is looked up only for accepted zones, and the result is true even when no zone
    // row exists.
    LookUpZoneName(zone);
    return true;
}

void TfrmPropUsrGrp::PageControl1Change()
{
    // Leaving the properties page with a zone above LastZone snaps back to it; blocking signals
    // keeps setCurrentWidget from calling this again.
    if (shownPage_ == propSheet && !DBEdtTZoneExit()) {
        PageControl1->blockSignals(true);
        PageControl1->setCurrentWidget(propSheet);
        PageControl1->blockSignals(false);
        DBEdtTZone->setFocus();
        return;
    }
    // shownPage_ moves only after a change is accepted.
    shownPage_ = PageControl1->currentWidget();
}

void TfrmPropUsrGrp::btnSend2RdrsClick()
{
    // A zone above LastZone blocks the send; the warning has already been shown by DBEdtTZoneExit.
    if (!FullRights() || !DBEdtTZoneExit())
        return;
    // The main window's Send Users (Full): all card data of the selected location.
    if (links_.CardHolders)
        links_.CardHolders->SendUsersToAllReaders();
}

void TfrmPropUsrGrp::Reminder(int textId)
{
    // Adds the reminder text as a warning in the main window; nothing happens without a shell.
    if (links_.Shell)
        links_.Shell->AddWarning(LoadLangString(textId), true);
}

void TfrmPropUsrGrp::RefreshList()
{
    // Refills the list view for the site tree's current item so it shows the changed reader rows.
    if (links_.Explorer && links_.Shell && links_.Shell->SiteTree())
        links_.Explorer->FillListView(links_.Shell->SiteTree()->currentItem());
}

void TfrmPropUsrGrp::btnAddAllClick()
{
    if (!FullRights() || !links_.Connection)
        return;
    // Every appended row gets the clamped group zone, as SaveGroupRow stores it.
    const int zone = std::min(ZoneEntered(), LastZone);
    const QString group = GroupName.trimmed();
    const QString location = LocationName.trimmed();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Without the group's tree node, rows are still added but no tree nodes are created.
    QTreeWidgetItem* groupNode
        = links_.Explorer ? links_.Explorer->FindLocationChildNode(group, AccessGroupNodeKind, location) : nullptr;
    ads::TAdsTable readers(*links_.Connection, "READERS.DBF");
    readers.Open();
    // The location's readers, its name compared case-blind as every other lookup compares it.
    readers.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' '))", { location });
    readers.SetFiltered(true);
    bool added = false;
    for (readers.First(); !readers.Eof(); readers.Next()) {
        const QString reader = readers.FieldByName("READER_ID").AsString().trimmed();
        // Readers already in the group are skipped, so a second Add All adds no duplicates.
        if (links_.Explorer && links_.Explorer->FindAccessGroupReaderRecord(reader, group, location))
            continue;
        const int node = static_cast<int>(readers.FieldByName("NODE_ID").AsInteger());
        apllUsrGrpRdr.Append();
        apllUsrGrpRdr.FieldByName("GROUP_ID").SetString(group);
        apllUsrGrpRdr.FieldByName("LOCATION").SetString(location);
        apllUsrGrpRdr.FieldByName("READER_ID").SetString(reader);
        apllUsrGrpRdr.FieldByName("NODE_ID").SetInteger(node);
        apllUsrGrpRdr.FieldByName("TIME_ZONE").SetInteger(zone);
        // Each row is posted on its own, so the rows posted before a failure stay stored.
        apllUsrGrpRdr.Post();
        added = true;
        if (links_.Explorer)
            links_.Explorer->MarkFullSendNeeded(location);
        if (groupNode && links_.Explorer) {
            const int image = static_cast<int>(readers.FieldByName("RDR_IMG").AsInteger());
            const bool answering = readers.FieldByName("COMM_OK").AsBool();
            const bool loggedIn = readers.FieldByName("PC_LOGIN").AsBool();
            // An answering reader shows RDR_IMG + 10 and a silent one + 11: RDR_IMG 3 gives 13 or
            // 14. The state image then tells logged in, not logged in or not answering.
            links_.Explorer->AddGroupReaderNode(groupNode, reader, answering ? image + 10 : image + 11,
                answering ? (loggedIn ? LoggedInStateImage : NoStateImage) : NotAnsweringStateImage, node);
        }
    }
    readers.Close();
    DBGrid1->Reload();
    RefreshList();
    QApplication::restoreOverrideCursor();
    // The reminder is shown only when at least one row was added.
    if (added)
        Reminder(kAddReminder);
}

void TfrmPropUsrGrp::NavigatorClicked(int button)
{
    // Deleting needs full rights, a current row and the operator's confirmation; the other buttons
    // only move through the rows.
    if (button == TNavigator::nbDelete) {
        if (!FullRights() || apllUsrGrpRdr.IsEmpty())
            return;
        if (vcl::MessageDlg(LoadLangString(kDeleteRecord), vcl::MsgKind::Confirmation, vcl::mbOKCancel, this)
            != vcl::mrOk)
            return;
    }
    // A delete here runs BeforeDelete, which fills DeletedReaderName for RzDBNavigator1Click.
    DBGrid1->Navigate(static_cast<TNavigator::Button>(button));
    DBGrid1->Reload();
    RzDBNavigator1Click(button);
}

void TfrmPropUsrGrp::RzDBNavigator1Click(int button)
{
    // An empty name means no row was deleted, so the tree is left alone.
    if (button != TNavigator::nbDelete || DeletedReaderName.isEmpty())
        return;
    if (links_.Explorer)
        links_.Explorer->DeleteReaderNode(LocationName.trimmed(), GroupName.trimmed(), DeletedReaderName, DeletedReaderImage);
    // The name is cleared so that a later click cannot remove the same node again.
    DeletedReaderName.clear();
    Reminder(kDeleteReminder);
    RefreshList();
}

void TfrmPropUsrGrp::RzBitBtn1Click()
{
    if (!FullRights() || !links_.CardHolders || apllUsrGrpRdr.IsEmpty())
        return;
    // The chooser starts at the current row's zone; an empty result means the operator cancelled
    // and the row is left unchanged.
    const std::optional<int> zone
        = links_.CardHolders->ChooseAccessZone(static_cast<int>(apllUsrGrpRdr.FieldByName("TIME_ZONE").AsInteger()));
    if (!zone)
        return;
    apllUsrGrpRdr.Edit();
    apllUsrGrpRdr.FieldByName("TIME_ZONE").SetInteger(*zone);
    apllUsrGrpRdr.Post();
    DBGrid1->Reload();
    // AfterEdit has already flagged this location; flagging it again here has no further effect on
    // the outcome.
    if (links_.Explorer)
        links_.Explorer->MarkFullSendNeeded(LocationName.trimmed());
    Reminder(kAddReminder);
}

void TfrmPropUsrGrp::DBGrid1DblClick()
{
    // Only full rights let a double click, or Enter, put the current reader row in edit.
    if (FullRights())
        DBGrid1->Navigate(TNavigator::nbEdit);
}

void TfrmPropUsrGrp::Button2Click()
{
    if (FullRights()) {
        // With full rights the edits are saved first, and a zone above LastZone stops the print.
        // The row is then put back into edit, as FormShow left it.
        if (!DBEdtTZoneExit())
            return;
        SaveGroupRow();
    }
    if (links_.Reports)
        links_.Reports->PrintAccessGroupReport(LocationName.trimmed(), GroupName.trimmed());
    if (FullRights())
        EditGroupRow();
}

void TfrmPropUsrGrp::CloseBtnClick()
{
    close();
}

void TfrmPropUsrGrp::closeEvent(QCloseEvent* event)
{
    // A zone above LastZone is only an error while the group row is in edit with full rights;
    // otherwise the close goes ahead.
    if (FullRights() && apllUsrGrp.State() == ads::TAdsDataSetState::Edit && ZoneEntered() > LastZone) {
        // The zone is checked before it is saved: the dialog stays open.
        DBEdtTZoneExit();
        event->ignore();
        return;
    }
    // A pending edit of a reader row is posted before the dialog closes.
    if (apllUsrGrpRdr.Active() && apllUsrGrpRdr.State() != ads::TAdsDataSetState::Browse)
        apllUsrGrpRdr.Post();
    SaveGroupRow();
    // saved_ keeps the destructor from saving the group row a second time.
    saved_ = true;
    apllUsrGrp.Close();
    QDialog::closeEvent(event);
}

bool TfrmPropUsrGrp::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the grid edits the row as a double click does.
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        // Consuming Enter keeps the key from reaching the grid or the dialog's default button.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DBGrid1DblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RegisterAccessGroupProperties(DialogOpeners& dialogs)
{
    // The opener returns false without DM. The dialog lives on the stack, so its destructor saves
    // and clears the handlers right after exec returns.
    dialogs.Register<AccessGroupPropertiesRequest>([](AccessGroupPropertiesRequest& request) {
        if (!DM)
            return false;
        PropUsrGrpLinks links;
        links.Connection = &DM->TalvexConnection;
        links.State = Neighbours.RunState;
        links.Shell = Neighbours.Shell;
        links.Explorer = Neighbours.Explorer;
        links.CardHolders = Neighbours.CardHolders;
        links.Reports = Neighbours.Reports;
        TfrmPropUsrGrp form(links, Neighbours.Shell ? Neighbours.Shell->DialogParent() : nullptr);
        form.GroupName = request.Group;
        form.LocationName = request.Location;
        form.FormShow();
        form.exec();
        return true;
    });
}
