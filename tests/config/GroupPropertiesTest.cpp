// The reader-group properties dialog on the offscreen platform, through the real explorer and engine over
// a real database: what it shows for each kind of group and connection state, the link settings it
// stores, the connect refusals and the terminal test of a serial line on a pseudo-terminal.
#include "explorer/DoorLineFixture.h"

#include "config/PropGrpForm.h"
#include "services/ConfigServices.h"
#include "services/DialogOpeners.h"
#include "support/PtyPeer.h"
#include "texts/LangStrings.h"
#include "widgets/TerminalForm.h"

#include "platform/vcl/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace {

// The COM number the fixture points at the pseudo-terminal's slave path in the registry. The Line
// group's stored COM_PORT of 3 refers to it, so the dialog lists "COM3" and the terminal test
// writes to the pty.
constexpr int PtyComNumber = 3;

// Builds on DoorLineFixture's database, explorer and engine. It adds a second location, Annex,
// with a connection group Line (node 0) and a reader group Yard (node 227), and maps COM3 to a
// pseudo-terminal.
class GroupProperties : public DoorLineFixture {
protected:
    void SetUp() override
    {
        DoorLineFixture::SetUp();
        Neighbours.Shell = form.get();
        // Written before any dialog is shown, because the port list is built when the dialog
        // shows. TearDown blanks the entry so a later test cannot find a path to a pseudo-terminal
        // that is gone.
        vcl::Registry::WriteString("Com", QString("Port%1").arg(PtyComNumber), QString::fromStdString(pty.SlavePath()));
        Add("LOCATIONS.DBF", { { "LOCATION", "Annex" } });
        // Line in Annex has connection type 0 on COM3. Its baud rate of 12345 is not in the rate
        // list. SEND_OK is false, the field Apply later sets from chkBxConEnabled.
        Add("GROUPS.DBF",
            { { "GROUP_ID", "Line" }, { "LOCATION", "Annex" }, { "GRP_NODE", 0 }, { "CON_TYPE", 0 }, { "COM_PORT", 3 },
                { "BAUD_RATE", 12345 }, { "SEND_OK", false } });
        Add("GROUPS.DBF", { { "GROUP_ID", "Yard" }, { "LOCATION", "Annex" }, { "GRP_NODE", 227 } });
        // The tree is rebuilt after the rows are added, so FindLocationNode can reach the Annex
        // rows.
        form->BuildExplorerTree();
        // By default Site is both connected and selected. Tests that need no connected location
        // clear ConnectedLocationNode before opening a dialog.
        ConnectedLocationNode = SelectedLocationNode = explorer->FindLocationNode(Site);
    }
    void TearDown() override
    {
        vcl::Registry::WriteString("Com", QString("Port%1").arg(PtyComNumber), QString());
        DoorLineFixture::TearDown();
    }

    // Sets group, number and location before FormShow, which fills the pages from them. It then
    // shows the dialog so that visibility checks hold. The dialog lives until the returned pointer
    // goes out of scope.
    std::unique_ptr<TPropGrpForm> Dialog(const QString& group, int number, const QString& location)
    {
        auto dialog = std::make_unique<TPropGrpForm>(form.get(), explorer.get(), explorer.get(), &openers);
        dialog->GroupName = group;
        dialog->GroupNumber = static_cast<quint8>(number);
        dialog->LocationName = location;
        dialog->FormShow();
        dialog->show();
        return dialog;
    }
    // Finds the GROUPS row through the Groups index on (group, location) and returns one field. A
    // missing row fails the test through EXPECT_TRUE.
    QVariant Stored(const QString& group, const QString& location, const char* field)
    {
        ads::TAdsTable groups(dm->TalvexConnection, "GROUPS.DBF");
        groups.SetIndexName("Groups");
        groups.Open();
        EXPECT_TRUE(groups.FindKey({ group, location }));
        return groups.FieldByName(field).Value();
    }
    // Asks through the QTabWidget by the page's index, because a hidden tab still leaves its page
    // inside the widget.
    static bool TabShown(const TPropGrpForm& dialog, QWidget* page)
    {
        return dialog.PageControl1->isTabVisible(dialog.PageControl1->indexOf(page));
    }
    static bool TabEnabled(const TPropGrpForm& dialog, QWidget* page)
    {
        return dialog.PageControl1->isTabEnabled(dialog.PageControl1->indexOf(page));
    }

    // The far end of the pseudo-terminal: Received gathers what was written to the slave side, and
    // Clear empties it.
    PtyPeer pty;
    // Handed to every dialog. The last test also registers the group properties opener and a
    // wireless opener on it.
    DialogOpeners openers;
};

TEST_F(GroupProperties, WhatShowsFollowsTheKindOfGroupAndTheConnectedLocation)
{
    struct ShowCase {
        const char* group;
        int number;
        const char* location;
        bool mainConnected;
        bool connectionPage;
        bool connectionEnabled;
        bool members;
        const char* status; // empty: the status panel is hidden
        bool wireless;
        bool test;
        int memberCount;
    };
    // The status texts that the cases' "on" and "off" stand for. An empty status means the panel
    // must be hidden.
    const QString connected = LoadLangString(4464), disconnected = LoadLangString(4465);
    // For example, with Site connected, Line in Annex shows its connection page disabled and no
    // members. With nothing connected, the same group's page is enabled and Test is shown. Lobby
    // on Site lists 3 members only while Site is connected.
    const ShowCase cases[] = {
        { "Lobby", 226, Site, true, false, false, true, "", false, false, 3 },
        { "Line", 0, Site, true, true, true, true, "on", true, false, 3 },
        { "Spare", 0, Site, true, true, true, true, "off", true, true, 1 },
        { "Line", 0, "Annex", true, true, false, false, "", true, true, 0 },
        { "Yard", 227, "Annex", true, false, false, false, "", true, false, 0 },
        { "Line", 0, "Annex", false, true, true, false, "", true, true, 0 },
        { "Lobby", 226, Site, false, false, false, false, "", true, false, 0 },
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.group, c.location).arg(c.mainConnected).toStdString());
        // Set before each Dialog call, because FormShow reads the connected location when it fills
        // the pages.
        ConnectedLocationNode = c.mainConnected ? explorer->FindLocationNode(Site) : nullptr;
        auto dialog = Dialog(c.group, c.number, c.location);
        EXPECT_EQ(TabShown(*dialog, dialog->tsConnection), c.connectionPage);
        if (c.connectionPage) {
            EXPECT_EQ(TabEnabled(*dialog, dialog->tsConnection), c.connectionEnabled);
        }
        EXPECT_EQ(TabShown(*dialog, dialog->MembersSheet), c.members);
        EXPECT_EQ(dialog->grdMembers->rowCount(), c.memberCount);
        const QString status = QString(c.status) == "on" ? connected : QString(c.status) == "off" ? disconnected : "";
        EXPECT_EQ(dialog->pnlConnectionStatus->isVisible(), !status.isEmpty());
        if (!status.isEmpty()) {
            EXPECT_EQ(dialog->pnlConnectionStatus->text(), status);
        }
        EXPECT_EQ(dialog->btnWireless->isVisible(), c.wireless);
        EXPECT_EQ(!dialog->btnTestConn->isHidden(), c.test);
        // No case enables Test on opening. It becomes enabled only in edit mode with the gateway
        // box ticked, as the terminal test shows.
        EXPECT_FALSE(dialog->btnTestConn->isEnabled());
        EXPECT_EQ(dialog->pnlGroupId->text(), LoadLangString(444) + ": " + QString::number(c.number));
    }
}

TEST_F(GroupProperties, AConnectionGroupOfAnotherLocationRefusesEveryPageChange)
{
    auto dialog = Dialog("Line", 0, "Annex");
    // Trying to switch pages is undone: the dialog stays on GroupProperties and shows exactly one
    // message.
    dialog->PageControl1->setCurrentWidget(dialog->tsConnection);
    EXPECT_EQ(dialog->PageControl1->currentWidget(), dialog->GroupProperties);
    EXPECT_EQ(boxes.Texts(), QStringList { "Must disconnect other location to edit connection properties." });
}

TEST_F(GroupProperties, TheLinkListsTheFreeLineAndApplyStoresIt)
{
    ConnectedLocationNode = nullptr;
    auto dialog = Dialog("Line", 0, "Annex");
    // COM3 is selected because the stored COM_PORT is 3. PortList maps each combo index back to
    // its port number, and TcpItemIndex is the entry for TCP/IP.
    const int com3 = dialog->CBConnectWith->findText("COM3");
    ASSERT_GE(com3, 0);
    EXPECT_EQ(dialog->CBConnectWith->currentIndex(), com3);
    EXPECT_EQ(dialog->PortList[com3], 3);
    EXPECT_EQ(dialog->CBConnectWith->itemText(dialog->TcpItemIndex), LoadLangString(4077));
    EXPECT_EQ(dialog->RzComboBox1->currentText(), "38400"); // a stored rate not in the list
    // The link controls stay read-only until Edit is pressed.
    EXPECT_FALSE(dialog->CBConnectWith->isEnabled());

    // Operators without full rights cannot edit or store the link.
    form->ExpPriv = 1;
    dialog->btnEditCom->click();
    EXPECT_FALSE(dialog->CBConnectWith->isEnabled());
    form->ExpPriv = 0;

    // With full rights (ExpPriv 0), Edit unlocks the link controls. Connect stays disabled until
    // Apply or Cancel ends the edit.
    dialog->btnEditCom->click();
    EXPECT_TRUE(dialog->CBConnectWith->isEnabled());
    EXPECT_FALSE(dialog->btnConnect->isEnabled());
    dialog->RzComboBox1->setCurrentText("9600");
    dialog->DBChkBxGateway->setChecked(true);
    dialog->chkBxConEnabled->setChecked(true);
    dialog->edtTcp->setText("10.0.0.9");
    // Apply writes port 3, type 0 and rate 9600, and takes GATEWAY and SEND_OK from the two boxes.
    // It then leaves edit mode and enables Connect again.
    dialog->btnApplyCom->click();
    EXPECT_TRUE(dialog->btnConnect->isEnabled());
    EXPECT_FALSE(dialog->CBConnectWith->isEnabled());
    EXPECT_EQ(Stored("Line", "Annex", "COM_PORT").toInt(), 3);
    EXPECT_EQ(Stored("Line", "Annex", "CON_TYPE").toInt(), 0);
    EXPECT_EQ(Stored("Line", "Annex", "BAUD_RATE").toInt(), 9600);
    EXPECT_TRUE(Stored("Line", "Annex", "GATEWAY").toBool());
    EXPECT_TRUE(Stored("Line", "Annex", "SEND_OK").toBool());

    // The TCP/IP entry stores type 2 and keeps the port; Cancel puts the edits back and stores nothing.
    dialog->btnEditCom->click();
    dialog->CBConnectWith->setCurrentIndex(dialog->TcpItemIndex);
    // The change handler is called directly, so the test does not depend on the combo's signal
    // wiring. On the TCP entry, Test stays disabled.
    dialog->CBConnectWithChange();
    EXPECT_FALSE(dialog->btnTestConn->isEnabled());
    dialog->btnApplyCom->click();
    EXPECT_EQ(Stored("Line", "Annex", "CON_TYPE").toInt(), 2);
    EXPECT_EQ(Stored("Line", "Annex", "COM_PORT").toInt(), 3);
    dialog->btnEditCom->click();
    dialog->edtTcp->setText("10.0.0.10");
    dialog->btnCancelCom->click();
    EXPECT_EQ(dialog->edtTcp->text(), "10.0.0.9");
    EXPECT_EQ(Stored("Line", "Annex", "TCP_ADDR").toString().trimmed(), "10.0.0.9");
}

TEST_F(GroupProperties, ConnectRefusesADisabledGroupAndAsksBeforeReconnecting)
{
    ConnectedLocationNode = nullptr;
    auto annex = Dialog("Line", 0, "Annex");
    // Line in Annex still has SEND_OK false, so Connect is refused.
    annex->btnConnect->click();
    EXPECT_TRUE(boxes.Texts().contains("Connection is disabled."));

    boxes.Clear();
    ConnectedLocationNode = explorer->FindLocationNode(Site);
    auto line = Dialog("Line", 0, Site);
    // Answering No to the reconnect question leaves the row's CONNECTED flag set.
    boxes.Answer(vcl::mrNo);
    line->btnConnect->click();
    EXPECT_EQ(boxes.Texts(), QStringList { "Group 'Line' is already connected, reconnect now?" });
    EXPECT_TRUE(Stored("Line", Site, "CONNECTED").toBool());
}

TEST_F(GroupProperties, TestSendsThreeEscapesOnTheSerialLineAfterTheTerminal)
{
    ConnectedLocationNode = nullptr;
    auto dialog = Dialog("Line", 0, "Annex");
    TfrmTerminal terminal;
    // The terminal is injected so the test can see it become the modal widget.
    dialog->Terminal = &terminal;
    dialog->btnEditCom->click();
    dialog->DBChkBxGateway->setChecked(true);
    // A ticked gateway box plus the change handler is what enables Test on the serial entry.
    dialog->CBConnectWithChange();
    ASSERT_TRUE(dialog->btnTestConn->isEnabled());
    bool terminalShown = false;
    // Runs once the terminal's modal loop has started, because the click blocks until the terminal
    // closes. The pty is cleared there, so the escapes found afterwards were sent after the
    // terminal, and the port is closed again.
    QTimer::singleShot(0, [&] {
        terminalShown = QApplication::activeModalWidget() == &terminal;
        pty.Clear();
        terminal.reject();
    });
    dialog->btnTestConn->click();
    EXPECT_TRUE(terminalShown);
    EXPECT_NE(pty.Received().find("\x1B\x1B\x1B"), std::string::npos);
    EXPECT_FALSE(terminal.ApdComPort1.Open());
}

TEST_F(GroupProperties, ANewConnectionGroupOpensOnItsLinkAndWirelessOpensTheSetUp)
{
    // The real opener, reached through Neighbours.Dialogs. The wireless request is recorded
    // instead of opening a dialog.
    RegisterGroupProperties(openers);
    Neighbours.Dialogs = &openers;
    WirelessSetupRequest wireless;
    openers.Register<WirelessSetupRequest>([&](WirelessSetupRequest& request) {
        wireless = request;
        return true;
    });
    bool connectionFirst = false;
    // Queued before Open blocks. It runs inside the dialog's modal loop, notes which page is
    // current, presses Wireless, then closes the dialog.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<TPropGrpForm*>(QApplication::activeModalWidget())) {
            connectionFirst = dialog->PageControl1->currentWidget() == dialog->tsConnection;
            dialog->btnWireless->click();
            dialog->CloseBtn->click();
        }
    });
    GroupPropertiesRequest request;
    request.Group = "Line";
    request.Location = Site;
    request.NewConnectionGroup = true;
    EXPECT_TRUE(openers.Open(request));
    EXPECT_TRUE(connectionFirst);
    EXPECT_EQ(wireless.Group, "Line");
    // The wireless request carries the fixture's port handle and group number 0.
    EXPECT_EQ(wireless.PortHandle, handle);
    EXPECT_EQ(wireless.GroupNumber, 0);
}

} // namespace
