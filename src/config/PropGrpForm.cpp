/*
 * A dialog that shows one reader group's stored row and its members, lets the operator edit the
 * group's connection settings, work its doors and start or test its link, and writes the changes
 * back to the group table. RegisterGroupProperties builds a fresh form for each request, fills in
 * the group and location names, and calls FormShow. FormShow chooses which pages and controls
 * appear from GroupNumber (0 marks a connection group) and from whether this location is the
 * connected one. The connection page follows an Edit, then Apply or Cancel cycle that is held in
 * SavedLinkSettings. The Stored* helpers read the row again on each call, and done saves the memo
 * before the dialog closes.
 */
#include "config/PropGrpForm.h"
#include "config/PropGrpFormParts.h"

#include "services/ConfigServices.h"
#include "services/DialogOpeners.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "widgets/CheckList.h"
#include "widgets/TerminalForm.h"

#include "comm/NetMessage.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "texts/LangStrings.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/FieldValues.h"
#include "platform/ads/Table.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace propgrp;

namespace {

// Serial lines COM1 to COM9 are probed when the connect list is built.
constexpr int HighestComPort = 9;
constexpr int DefaultBaudIndex = 6; // "38400"
// CON_TYPE values as this file uses them: 0 for a serial line with DBChckBxLocal checked,
// ModemConType when it is unchecked, and TcpConType for the TCP item.
constexpr int TcpConType = 2;
constexpr int ModemConType = 1;
const char* const BaudRates[] = { "300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200" };
// Both filters match the upper-cased fields against values padded to 30 characters. They differ
// only in the order of their placeholders, and FillMembers passes its two values in the matching
// order.
const char* const MemberFilter
    = "(UPPER(GROUP_ID)=UPPER(Padr(?,30,' '))) AND (UPPER(LOCATION)=UPPER(Padr(?,30,' ')))";
const char* const ConnGroupMemberFilter
    = "(UPPER(LOCATION)=UPPER(Padr(?,30,' '))) AND (UPPER(GROUP_ID)=UPPER(Padr(?,30,' ')))";


} // namespace

TPropGrpForm::TPropGrpForm(MainShell* shell, ExplorerServices* explorer, ExplorerReplyServices* replies,
    DialogOpeners* dialogs, QWidget* parent)
    : QDialog(parent)
    , shell_(shell)
    , explorer_(explorer)
    , replies_(replies)
    , dialogs_(dialogs)
{
    setObjectName("PropGrpForm");
    auto* column = new QVBoxLayout(this);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    column->addWidget(PageControl1);

    GroupProperties = Named(new QWidget, "GroupProperties");
    auto* properties = new QVBoxLayout(GroupProperties);
    pnlGroupName = Named(new QLabel(GroupProperties), "pnlGroupName");
    pnlGroupId = Named(new QLabel(GroupProperties), "pnlGroupId");
    DBMemo1 = Named(new QPlainTextEdit(GroupProperties), "DBMemo1");
    pnlConnectionStatus = Named(new QLabel(GroupProperties), "pnlConnectionStatus");
    btnWireless = Named(new QPushButton(Text(4680), GroupProperties), "btnWireless");
    gBoxDoorControls = Named(new QGroupBox(Text(1904), GroupProperties), "gBoxDoorControls");
    auto* doorRow = new QHBoxLayout(gBoxDoorControls);
    // Creates a door button with a caption and a tooltip and adds it to the door row in creation
    // order.
    const auto doorButton = [&](const char* name, int caption, int hint) {
        auto* button = Named(new QPushButton(Text(caption), gBoxDoorControls), name);
        button->setToolTip(Text(hint));
        doorRow->addWidget(button);
        return button;
    };
    OpenDoorBtn = doorButton("OpenDoorBtn", 1720, 1721);
    UnlockDoorBtn = doorButton("UnlockDoorBtn", 1722, 1723);
    LockDoorBtn = doorButton("LockDoorBtn", 1724, 1905);
    NormalDoorBtn = doorButton("NormalDoorBtn", 1726, 1727);
    properties->addWidget(pnlGroupName);
    properties->addWidget(pnlGroupId);
    properties->addWidget(new QLabel(Text(1903, ": "), GroupProperties));
    properties->addWidget(DBMemo1);
    properties->addWidget(pnlConnectionStatus);
    properties->addWidget(gBoxDoorControls);
    properties->addWidget(btnWireless);
    PageControl1->addTab(GroupProperties, Text(1900));

    tsConnection = Named(new QWidget, "tsConnection");
    auto* connectionColumn = new QVBoxLayout(tsConnection);
    auto* linkBox = new QGroupBox(Text(4075), tsConnection);
    auto* link = new QFormLayout(linkBox);
    CBConnectWith = Named(new QComboBox(linkBox), "CBConnectWith");
    RzComboBox1 = Named(new QComboBox(linkBox), "RzComboBox1");
    for (const char* rate : BaudRates)
        RzComboBox1->addItem(rate);
    edtModemPhone = Named(new QLineEdit(linkBox), "edtModemPhone");
    edtModemPhone->setMaxLength(30);
    edtTcp = Named(new QLineEdit(linkBox), "edtTcp");
    edtTcp->setMaxLength(30);
    edtLANPort = Named(new QLineEdit(linkBox), "edtLANPort");
    edtLANPort->setMaxLength(10);
    lblTcpip = Named(new QLabel("(LAN-TCP/IP)", linkBox), "lblTcpip");
    DBChckBxLocal = Named(new QCheckBox(Text(1965), linkBox), "DBChckBxLocal");
    DBChkBxGateway = Named(new QCheckBox(Text(1966), linkBox), "DBChkBxGateway");
    chkBxConEnabled = Named(new QCheckBox(Text(4681), linkBox), "chkBxConEnabled");
    link->addRow(Text(4108, ":"), CBConnectWith);
    link->addRow(QString(), lblTcpip);
    link->addRow(Text(151, ":"), RzComboBox1);
    link->addRow(QString(), edtModemPhone);
    link->addRow(Text(4078, ":"), edtTcp);
    link->addRow(Text(4079, ":"), edtLANPort);
    link->addRow(QString(), DBChckBxLocal);
    link->addRow(QString(), DBChkBxGateway);
    link->addRow(QString(), chkBxConEnabled);
    connectionColumn->addWidget(linkBox);
    auto* linkButtons = new QHBoxLayout;
    btnEditCom = Named(new QPushButton(Text(4419), tsConnection), "btnEditCom");
    btnApplyCom = Named(new QPushButton(Text(2226), tsConnection), "btnApplyCom");
    btnCancelCom = Named(new QPushButton(Text(1651), tsConnection), "btnCancelCom");
    btnConnect = Named(new QPushButton(Text(1990), tsConnection), "btnConnect");
    btnTestConn = Named(new QPushButton(Text(4682), tsConnection), "btnTestConn");
    btnConnectWizzard = Named(new QPushButton(Text(4860), tsConnection), "btnConnectWizzard");
    btnConnectWizzard->setEnabled(false);
    RzCheckList1 = Named(new TRzCheckList(tsConnection), "RzCheckList1");
    RzCheckList1->hide();
    for (QPushButton* button : { btnEditCom, btnApplyCom, btnCancelCom, btnConnect, btnTestConn, btnConnectWizzard })
        linkButtons->addWidget(button);
    connectionColumn->addLayout(linkButtons);
    PageControl1->addTab(tsConnection, Text(4109));

    MembersSheet = Named(new QWidget, "MembersSheet");
    auto* membersBox = new QGroupBox(Text(1911), MembersSheet);
    grdMembers = Named(new QTableWidget(0, 2, membersBox), "grdMembers");
    grdMembers->setHorizontalHeaderLabels({ Text(1760), Text(373) });
    grdMembers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMembers->horizontalHeader()->setStretchLastSection(true);
    grdMembers->verticalHeader()->hide();
    (new QVBoxLayout(membersBox))->addWidget(grdMembers);
    (new QVBoxLayout(MembersSheet))->addWidget(membersBox);
    PageControl1->addTab(MembersSheet, Text(1910));
    BuildCommandPages();

    CloseBtn = Named(new QPushButton(Text(1896), this), "CloseBtn");
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(CloseBtn);
    column->addLayout(closeRow);

    connect(btnEditCom, &QPushButton::clicked, this, &TPropGrpForm::btnEditComClick);
    connect(btnApplyCom, &QPushButton::clicked, this, &TPropGrpForm::btnApplyComClick);
    connect(btnCancelCom, &QPushButton::clicked, this, &TPropGrpForm::btnCancelComClick);
    connect(CBConnectWith, &QComboBox::activated, this, &TPropGrpForm::CBConnectWithChange);
    connect(DBChckBxLocal, &QCheckBox::clicked, this, &TPropGrpForm::DBChckBxLocalClick);
    connect(btnConnect, &QPushButton::clicked, this, &TPropGrpForm::btnConnectClick);
    connect(btnTestConn, &QPushButton::clicked, this, &TPropGrpForm::btnTestConnClick);
    connect(btnWireless, &QPushButton::clicked, this, &TPropGrpForm::btnWirelessClick);
    connect(btnConnectWizzard, &QPushButton::clicked, this, &TPropGrpForm::btnConnectWizzardClick);
    connect(OpenDoorBtn, &QPushButton::clicked, this, &TPropGrpForm::OpenDoorBtnClick);
    connect(UnlockDoorBtn, &QPushButton::clicked, this, &TPropGrpForm::UnlockDoorBtnClick);
    connect(LockDoorBtn, &QPushButton::clicked, this, &TPropGrpForm::LockDoorBtnClick);
    connect(NormalDoorBtn, &QPushButton::clicked, this, &TPropGrpForm::NormalDoorBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Lets eventFilter catch focus entering the baud box so it can give the gateway warning.
    RzComboBox1->installEventFilter(this);
    // A refused page change puts the page that was showing back.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == lastPage_)
            return;
        if (!PageControl1Changing()) {
            // The blocker stops the restoring setCurrentIndex from running this handler a second
            // time.
            QSignalBlocker quiet(PageControl1);
            PageControl1->setCurrentIndex(lastPage_);
            return;
        }
        lastPage_ = page;
    });
}

// The four edits belong to the command pages. Disconnecting them from this form drops every
// connection they have to it, not only the focus ones.
TPropGrpForm::~TPropGrpForm()
{
    // An edit that loses the focus while the dialog goes away must not call back into it.
    for (QLineEdit* edit : { ProgLimUseValueEdit, ProgLimUseStartEdit, TapbTimeEdit, DialyRAPBHourEdit })
        edit->disconnect(this);
}

// An ExpPriv of 0 means full rights. With no shell there are no rights.
bool TPropGrpForm::FullRights() const
{
    return shell_ && shell_->RunState().ExpPriv == 0;
}

bool TPropGrpForm::SameLocation() const
{
    // Both names are trimmed before they are compared. With no connected location node the result
    // is false.
    return ConnectedLocationNode && ConnectedLocationNode->text(0).trimmed() == LocationName.trimmed();
}

bool TPropGrpForm::IsComPortPresent(int port)
{
    // Exclusive: a line another program holds (exclusive open or its lock) is not offered.
    const QByteArray path = vcl::SerialDevicePath(port).toLocal8Bit();
    // O_NOCTTY keeps the line from becoming the controlling terminal, and O_NONBLOCK keeps open
    // from waiting on the line's state.
    const int handle = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return false;
    // The port counts as present only if exclusive mode can be taken. Exclusive mode is released
    // again before the close, so the probe leaves the line as it found it.
    const bool exclusive = ::ioctl(handle, TIOCEXCL) == 0;
    if (exclusive)
        ::ioctl(handle, TIOCNXCL);
    ::close(handle);
    return exclusive;
}

// Text that is not found falls back to item 0. For example, a stored COM5 that is no longer listed
// selects the first port, or the TCP item when no port was found.
int TPropGrpForm::FindConnectItem(const QString& text) const
{
    const int index = CBConnectWith->findText(text, Qt::MatchExactly);
    return index >= 0 ? index : 0;
}

// These four helpers each open the row afresh, so they see values written since the form opened. A
// missing row gives 0 or false.
int TPropGrpForm::StoredConType() const
{
    GroupRow row(GroupName, LocationName);
    return row.Found() ? static_cast<int>(row.Field("CON_TYPE").AsInteger()) : 0;
}

bool TPropGrpForm::StoredConnected() const
{
    GroupRow row(GroupName, LocationName);
    return row.Found() && row.Field("CONNECTED").AsBool();
}

int TPropGrpForm::StoredPortHandle() const
{
    GroupRow row(GroupName, LocationName);
    return row.Found() ? static_cast<int>(row.Field("COM_HANDEL").AsInteger()) : 0;
}

bool TPropGrpForm::StoredSendOk() const
{
    GroupRow row(GroupName, LocationName);
    return row.Found() && row.Field("SEND_OK").AsBool();
}

void TPropGrpForm::FormShow()
{
    ReadersChanged = false;
    // NoneButton is checked and its click handler is run, so that option's state is applied
    // without waiting for a user click.
    RzDateTimeEdit1->setDate(QDate::currentDate());
    NoneButton->setChecked(true);
    NoneButtonClick();
    pnlGroupName->setText(Text(443, ": ") + GroupName);
    pnlGroupId->setText(Text(444, ": ") + QString::number(GroupNumber));
    // The members page and the command pages start hidden, and the branches below show them where
    // they apply.
    PageControl1->setTabVisible(PageControl1->indexOf(MembersSheet), false);
    ShowCommandPages(false);
    // The send buttons need full rights.
    for (QPushButton* send : { SendProgCardsBtn, ProgLimUseBtn, ConfigSendBtn, btnSendDZD, btnSendTransTypes })
        send->setEnabled(FullRights());
    gBoxDoorControls->hide();
    // View-only operators see the door box but cannot work the doors.
    gBoxDoorControls->setEnabled(shell_ && shell_->RunState().ExpPriv <= 1);
    btnTestConn->hide();
    btnTestConn->setEnabled(false);
    GroupRow row(GroupName, LocationName);
    rowFound_ = row.Found();
    // Without a stored row the connection page and status are hidden, an error is shown, and every
    // later step, the memo included, is skipped.
    if (!rowFound_) {
        PageControl1->setTabVisible(PageControl1->indexOf(tsConnection), false);
        pnlConnectionStatus->hide();
        vcl::MessageDlg(Text(4463), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    DBMemo1->setPlainText(row.Field("MEMO").AsString().trimmed());
    DBMemo1->setReadOnly(!FullRights());
    const int connectionPage = PageControl1->indexOf(tsConnection);
    // Three cases follow. A member group shows doors, commands and members only when it is at the
    // connected location. A connection group at the connected location shows its status, members
    // and link page, and enables doors and commands only while it is connected. A connection group
    // anywhere else shows its link page and a test button.
    const bool connectionGroup = GroupNumber == 0;
    if (!connectionGroup) {
        pnlConnectionStatus->hide();
        PageControl1->setTabVisible(connectionPage, false);
        if (SameLocation()) {
            btnWireless->hide();
            gBoxDoorControls->show();
            ShowCommandPages(true);
            PageControl1->setTabVisible(PageControl1->indexOf(MembersSheet), true);
            FillMembers(false);
        }
    } else if (SameLocation()) {
        btnWireless->show();
        PageControl1->setTabVisible(connectionPage, true);
        PageControl1->setTabEnabled(connectionPage, true);
        pnlConnectionStatus->show();
        PageControl1->setTabVisible(PageControl1->indexOf(MembersSheet), true);
        FillMembers(true);
        const bool connected = row.Field("CONNECTED").AsBool();
        pnlConnectionStatus->setText(Text(connected ? 4464 : 4465));
        btnTestConn->setVisible(!connected);
        gBoxDoorControls->setVisible(connected);
        ShowCommandPages(connected);
    } else {
        pnlConnectionStatus->hide();
        PageControl1->setTabVisible(connectionPage, true);
        // Another location is connected: its settings are out of reach until it is disconnected.
        PageControl1->setTabEnabled(connectionPage, !ConnectedLocationNode);
        btnTestConn->show();
    }
    // The link controls are filled only when the connection page is visible, since filling them
    // probes every serial port.
    if (PageControl1->isTabVisible(connectionPage))
        FillLinkControls();
    // Seeds the page guard in the constructor, so the first change is compared with the page that
    // is showing now.
    lastPage_ = PageControl1->currentIndex();
}

void TPropGrpForm::FillMembers(bool connectionGroup)
{
    grdMembers->setRowCount(0);
    // A connection group lists its readers straight from READERS.DBF. Any other group lists its
    // entries in GRP_RDR.DBF.
    ads::TAdsTable members(DM->TalvexConnection, connectionGroup ? "READERS.DBF" : "GRP_RDR.DBF");
    if (connectionGroup)
        members.SetFilter(ConnGroupMemberFilter, { LocationName.trimmed(), GroupName.trimmed() });
    else
        members.SetFilter(MemberFilter, { GroupName.trimmed(), LocationName.trimmed() });
    members.SetFiltered(true);
    members.Open();
    for (members.First(); !members.Eof(); members.Next()) {
        const int line = grdMembers->rowCount();
        grdMembers->insertRow(line);
        grdMembers->setItem(line, 0, new QTableWidgetItem(members.FieldByName("READER_ID").AsString().trimmed()));
        grdMembers->setItem(line, 1, new QTableWidgetItem(members.FieldByName("LOCATION").AsString().trimmed()));
    }
}

// Loads the link fields from the row and rebuilds the connect list as the found ports followed by
// one TCP item. For example, with COM1 and COM3 present the items are COM1, COM3 and TCP, PortList
// holds 1 and 3, and TcpItemIndex is 2. PortList maps an item index back to its port number, and
// Apply and Test both rely on that.
void TPropGrpForm::FillLinkControls()
{
    GroupRow row(GroupName, LocationName);
    const int baud = RzComboBox1->findText(QString::number(row.Field("BAUD_RATE").AsInteger()));
    // A stored baud rate that is not in BaudRates shows as 38400.
    RzComboBox1->setCurrentIndex(baud >= 0 ? baud : DefaultBaudIndex);
    edtTcp->setText(row.Field("TCP_ADDR").AsString().trimmed());
    edtLANPort->setText(row.Field("TCP_PORT").AsString().trimmed());
    edtModemPhone->setText(row.Field("MODEM_PH").AsString().trimmed());
    DBChkBxGateway->setChecked(row.Field("GATEWAY").AsBool());
    chkBxConEnabled->setChecked(row.Field("SEND_OK").AsBool());

    const int conType = static_cast<int>(row.Field("CON_TYPE").AsInteger());
    const int comPort = static_cast<int>(row.Field("COM_PORT").AsInteger());
    const bool connected = row.Field("CONNECTED").AsBool();
    CBConnectWith->clear();
    // Every slot is reset first, so no entry left over from an earlier fill remains past the ports
    // found this time.
    PortList.fill(0);
    int listed = 0;
    for (int port = 1; port <= HighestComPort; ++port) {
        // The group's own open line cannot be probed, yet it is there.
        if (IsComPortPresent(port) || (connected && conType < TcpConType && comPort == port)) {
            CBConnectWith->addItem("COM" + QString::number(port));
            PortList[listed++] = port;
        }
    }
    CBConnectWith->addItem(Text(4077));
    TcpItemIndex = CBConnectWith->count() - 1;

    // DBChckBxLocal is checked for any type except modem, but it is shown only for the two serial
    // types.
    DBChckBxLocal->setChecked(conType != ModemConType);
    DBChckBxLocal->setVisible(conType == 0 || conType == ModemConType);
    if (conType == 0 || conType == ModemConType) {
        CBConnectWith->setCurrentIndex(FindConnectItem("COM" + QString::number(comPort)));
        lblTcpip->setVisible(CBConnectWith->currentIndex() == TcpItemIndex);
    } else {
        CBConnectWith->setCurrentIndex(TcpItemIndex);
        lblTcpip->show();
    }
    // The controls always end up read-only. btnEditComClick is the only way to enable them.
    SetLinkControlsEnabled(false);
}

void TPropGrpForm::SetLinkControlsEnabled(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*> { CBConnectWith, RzComboBox1, edtModemPhone, edtTcp,
             edtLANPort, DBChckBxLocal, DBChkBxGateway, chkBxConEnabled, btnConnectWizzard })
        control->setEnabled(enabled);
}

// Nothing happens without full rights or a stored row. The current values are saved so Cancel can
// restore them, and Connect stays disabled while editing.
void TPropGrpForm::btnEditComClick()
{
    if (!FullRights() || !rowFound_)
        return;
    SavedLinkSettings = { CBConnectWith->currentIndex(), RzComboBox1->currentIndex(), edtModemPhone->text(),
        edtTcp->text(), edtLANPort->text(), DBChkBxGateway->isChecked(), DBChckBxLocal->isChecked(),
        chkBxConEnabled->isChecked() };
    SetLinkControlsEnabled(true);
    // Runs after every control has been enabled, so the per-type rules can switch the unused
    // fields off again.
    CBConnectWithChange();
    btnConnect->setEnabled(false);
}

// Puts back the values taken when Edit was clicked. If Edit never ran, the values
// SavedLinkSettings was built with are applied.
void TPropGrpForm::btnCancelComClick()
{
    CBConnectWith->setCurrentIndex(SavedLinkSettings.ConnectWith);
    RzComboBox1->setCurrentIndex(SavedLinkSettings.Baud);
    edtModemPhone->setText(SavedLinkSettings.Phone);
    edtTcp->setText(SavedLinkSettings.Host);
    edtLANPort->setText(SavedLinkSettings.HostPort);
    DBChkBxGateway->setChecked(SavedLinkSettings.Gateway);
    DBChckBxLocal->setChecked(SavedLinkSettings.Local);
    chkBxConEnabled->setChecked(SavedLinkSettings.Enabled);
    SetLinkControlsEnabled(false);
    btnTestConn->setEnabled(false);
    btnConnect->setEnabled(true);
}

void TPropGrpForm::btnApplyComClick()
{
    // Edit mode ends before the rights check, so even a refused Apply leaves the controls
    // read-only.
    SetLinkControlsEnabled(false);
    btnTestConn->setEnabled(false);
    btnConnect->setEnabled(true);
    if (!FullRights() || !rowFound_)
        return;
    GroupRow row(GroupName, LocationName);
    row.Update(this, [&](GroupRow& group) {
        group.Field("BAUD_RATE").SetInteger(RzComboBox1->currentText().toInt());
        group.Field("TCP_ADDR").SetString(edtTcp->text());
        group.Field("TCP_PORT").SetString(edtLANPort->text());
        group.Field("MODEM_PH").SetString(edtModemPhone->text());
        group.Field("GATEWAY").SetBool(DBChkBxGateway->isChecked());
        group.Field("SEND_OK").SetBool(chkBxConEnabled->isChecked());
        const int selected = CBConnectWith->currentIndex();
        // A port item stores its port number through PortList and becomes serial or modem
        // depending on DBChckBxLocal. The TCP item, or no selection at all, stores TcpConType and
        // leaves COM_PORT unchanged.
        if (selected >= 0 && selected < TcpItemIndex) {
            group.Field("COM_PORT").SetInteger(PortList[selected]);
            group.Field("CON_TYPE").SetInteger(DBChckBxLocal->isChecked() ? 0 : ModemConType);
        } else {
            group.Field("CON_TYPE").SetInteger(TcpConType);
        }
    });
}

// Sets which fields are usable for the chosen item. The TCP item unlocks the address and port and
// hides the local box. A serial item locks them and unlocks the gateway box.
void TPropGrpForm::CBConnectWithChange()
{
    const bool tcp = CBConnectWith->currentIndex() == TcpItemIndex;
    lblTcpip->setVisible(tcp);
    edtModemPhone->setEnabled(false);
    SetWritable(edtModemPhone, false);
    if (tcp) {
        DBChckBxLocal->setEnabled(false);
        DBChckBxLocal->hide();
        edtTcp->setEnabled(true);
        edtLANPort->setEnabled(true);
        SetWritable(edtTcp, true);
        SetWritable(edtLANPort, true);
        DBChkBxGateway->setEnabled(false);
        btnTestConn->setEnabled(false);
        return;
    }
    SetWritable(edtTcp, false);
    SetWritable(edtLANPort, false);
    DBChkBxGateway->setEnabled(true);
    DBChckBxLocal->show();
    DBChckBxLocal->setEnabled(true);
    // The phone field is unlocked from the type stored in the row, not from the local box. The
    // test button is enabled only for a non-modem serial line with the gateway box checked.
    if (StoredConType() == ModemConType) {
        edtModemPhone->setEnabled(true);
        SetWritable(edtModemPhone, true);
        btnTestConn->setEnabled(false);
    } else if (DBChkBxGateway->isChecked()) {
        btnTestConn->setEnabled(true);
    }
}

// The phone can be typed only when the line is not local.
void TPropGrpForm::DBChckBxLocalClick()
{
    const bool local = DBChckBxLocal->isChecked();
    SetWritable(edtModemPhone, !local);
    edtModemPhone->setEnabled(!local);
}

void TPropGrpForm::RzComboBox1Enter()
{
    // The warning appears each time the baud box gains focus while the gateway box is unchecked.
    // It does not stop the change.
    if (!DBChkBxGateway->isChecked())
        vcl::MessageDlg(Text(4183), vcl::MsgKind::Warning, vcl::mbOK, this);
}

bool TPropGrpForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == RzComboBox1 && event->type() == QEvent::FocusIn)
        RzComboBox1Enter();
    return QDialog::eventFilter(watched, event);
}

// A different connected location is disconnected first. An already connected group is reconnected
// only after a yes, and its readers are logged out and its connection closed before the new
// connect. A disabled connection stops after that teardown.
void TPropGrpForm::btnConnectClick()
{
    if (!replies_ || !explorer_ || !rowFound_)
        return;
    if (ConnectedLocationNode && !SameLocation())
        explorer_->DisconnectLocation(false);
    if (StoredConnected()) {
        if (!vcl::AskYesNo(QString("Group '%1' is already connected, reconnect now?").arg(GroupName.trimmed()), this))
            return;
        replies_->LogoutReaders(LocationName.trimmed(), false, false, GroupName.trimmed());
        replies_->CloseConnectionGroup(LocationName.trimmed());
    }
    if (!StoredSendOk()) {
        vcl::ShowMessage("Connection is disabled.", this);
        return;
    }
    if (QTreeWidgetItem* node = explorer_->FindLocationNode(LocationName.trimmed()))
        SelectedLocationNode = node;
    replies_->ConnectLocation(GroupName.trimmed(), true);
    // The row is read again after the connect attempt. The test button goes away only if the row
    // now says the group is connected.
    if (StoredConnected())
        btnTestConn->hide();
}

// Only a serial item can be tested. The terminal's port is closed, set to the chosen line and
// baud, and opened. If it cannot be opened, the wait cursor is dropped and a message is shown.
void TPropGrpForm::btnTestConnClick()
{
    const int selected = CBConnectWith->currentIndex();
    if (!Terminal || selected < 0 || selected >= TcpItemIndex)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    apd::TApdWinsockPort& port = Terminal->ApdComPort1;
    port.SetOpen(false);
    port.SetDeviceLayer(apd::DeviceLayer::Win32Serial);
    port.SetComNumber(PortList[selected]);
    port.SetBaud(RzComboBox1->currentText().toInt());
    if (!port.SetOpen(true)) {
        QApplication::restoreOverrideCursor();
        vcl::ShowMessage("Unable to open specified com port", this);
        return;
    }
    QApplication::restoreOverrideCursor();
    // The terminal dialog runs modally on the open port. The byte sequence below is sent only
    // after the operator closes it.
    Terminal->exec();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::uint8_t escapes[] = { 0x1B, 0x1B, 0x1B };
    port.PutBlock(escapes, sizeof escapes);
    vcl::Delay(1000);
    // Waits up to two seconds for WELCOME. The result is not used, and the port is closed either
    // way.
    port.WaitForStrings({ "WELCOME" }, apd::SecondsToTicks(2), true, true);
    port.SetOpen(false);
    QApplication::restoreOverrideCursor();
    raise();
    activateWindow();
}

void TPropGrpForm::btnWirelessClick()
{
    WirelessSetupRequest request { StoredPortHandle(), GroupNumber, GroupName };
    if (dialogs_)
        dialogs_->Open(request);
}

// A member group is addressed by its group number on every channel. A connection group is
// addressed on its own stored port with node 0, and it reports failure when no port handle is
// stored.
bool TPropGrpForm::GroupAddress(int& port, int& node) const
{
    if (GroupNumber != 0) {
        port = comm::AllChannels;
        node = GroupNumber;
        return true;
    }
    // A connection group's own link, to every reader on it; a group with no open link is reached by none
    // (channel 0 would reach every link).
    port = StoredPortHandle();
    node = 0;
    return port != 0;
}

// Nothing is sent above ExpPriv 1 or when the group cannot be reached. The four door buttons send
// modes 3, 1, 2 and 0 in the order Open, Unlock, Lock, Normal.
void TPropGrpForm::SendDoorMode(int mode)
{
    int port = 0;
    int node = 0;
    if (!shell_ || shell_->RunState().ExpPriv > 1 || !ReachGroup(port, node))
        return;
    Engine->TxSetDoorMode(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(node),
        static_cast<std::uint8_t>(mode), 0);
}

void TPropGrpForm::OpenDoorBtnClick()
{
    SendDoorMode(3);
}

void TPropGrpForm::UnlockDoorBtnClick()
{
    SendDoorMode(1);
}

void TPropGrpForm::LockDoorBtnClick()
{
    SendDoorMode(2);
}

void TPropGrpForm::NormalDoorBtnClick()
{
    SendDoorMode(0);
}

// Any page change is refused, not only a change to the connection page, while a connection group's
// link page is visible but disabled. FormShow disables it when another location is connected.
bool TPropGrpForm::PageControl1Changing()
{
    if (GroupNumber == 0 && PageControl1->isTabVisible(PageControl1->indexOf(tsConnection))
        && !PageControl1->isTabEnabled(PageControl1->indexOf(tsConnection))) {
        vcl::ShowMessage("Must disconnect other location to edit connection properties.", this);
        return false;
    }
    return true;
}

// The memo is saved only when it differs from the stored text after trimming. If the save fails,
// the edit is cancelled, the error is shown, and the dialog stays open.
void TPropGrpForm::done(int result)
{
    // The description is stored with full rights only.
    if (rowFound_ && FullRights()) {
        GroupRow row(GroupName, LocationName);
        if (row.Found() && row.Field("MEMO").AsString().trimmed() != DBMemo1->toPlainText()) {
            try {
                row.Table().Edit();
                row.Field("MEMO").SetString(DBMemo1->toPlainText());
                row.Table().Post();
            } catch (const ads::EAdsDatabaseError& error) {
                if (row.Table().Active())
                    row.Table().Cancel();
                vcl::MessageDlg(error.Message(), vcl::MsgKind::Error, vcl::mbOK, this);
                return;
            }
        }
    }
    QDialog::done(result);
}

// Each request gets a form and terminal that live only for the call. Terminal and Engine are set
// before FormShow. A new connection group opens on the connection page, and that change passes
// through the page guard. ReadersChanged, which FormShow clears, is passed back as SettingsSent.
void RegisterGroupProperties(DialogOpeners& dialogs)
{
    dialogs.Register<GroupPropertiesRequest>([](GroupPropertiesRequest& request) {
        QWidget* parent = Neighbours.Shell ? Neighbours.Shell->DialogParent() : nullptr;
        TPropGrpForm form(Neighbours.Shell, Neighbours.Explorer, Neighbours.ExplorerReplies, Neighbours.Dialogs, parent);
        TfrmTerminal terminal(&form);
        form.Terminal = &terminal;
        form.Engine = Neighbours.ProtocolEngine;
        form.setWindowTitle(request.Caption);
        form.GroupName = request.Group;
        form.GroupNumber = static_cast<quint8>(request.GroupNode);
        form.LocationName = request.Location;
        form.FormShow();
        if (request.NewConnectionGroup)
            form.PageControl1->setCurrentWidget(form.tsConnection);
        form.exec();
        request.SettingsSent = form.ReadersChanged;
        return true;
    });
}
