// The login job on the shown main window, driven by input events through the window system as a user
// gives them: after every way the job dialog ends the window takes clicks and keys again, and Login and
// Logout are offered alike in the Explorer menu, the tool bar and the pop-up menu, and run from each.
// The real main window, job dialog, explorer and engine against simulated readers on loopback TCP.
#include "ExplorerLineFixture.h"
#include "MainWindowInput.h"

#include "sim/ReaderLogins.h"
#include "texts/LangStrings.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using sim::Bytes;

namespace {

class LoginWindowTest : public ExplorerLineFixture {
protected:
    LoginWindowTest()
        : link(bus)
    {
        bus.SetPassword(Password);
        bus.SetResponder([this](const sim::ReceivedMessage& m) { return readers.Answer(m).value_or(std::vector<Bytes> {}); });
    }

    void Connect()
    {
        Add("LOCATIONS.DBF", { { "LOCATION", Site }, { "AUTO_LOGIN", false } });
        Add("GROUPS.DBF", { { "GROUP_ID", "North" }, { "LOCATION", Site }, { "GRP_NODE", 0 } });
        readers.AddReader(1, 2);
        Add("READERS.DBF",
            { { "READER_ID", "Gate" }, { "NODE_ID", 1 }, { "LOCATION", Site }, { "GROUP_ID", "North" },
                { "RDR_IMG", 10 }, { "COMM_OK", true }, { "PC_LOGIN", false }, { "COM_HANDEL", 1 },
                { "SERIAL_NUM", "17" }, { "RDR_TYPE", 1 } });
        form->ConnectionSlots[0].PortHandle = Open(link);
        form->ConnectionSlots[0].GroupName = "North";
        ShowSite(1);
        SetNodeStateImage(explorer->FindLocationChildNode("North", ConnectionGroupNodeKind, Site), OpenGroupStateImage);
        EXPECT_TRUE(explorer->Lease().Claim(Site));
        form->resize(1000, 700);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        StartTestClock();
    }

    void Settle() override { EXPECT_TRUE(SettleLines({ &link })) << "the line did not settle"; }
    bool LoginRunning() { return explorer->tmrLoginRdrs->Enabled(); }
    bool JobDialogUp() { return dialog->isVisible(); }

    QWindow* Window() { return form->windowHandle(); }
    QPoint InWindow(const QWidget* widget, QPoint at) { return widget->mapTo(form.get(), at); }
    QTreeWidget* Tree() { return form->QVTreeView; }
    QTreeWidgetItem* Location() { return explorer->FindLocationNode(Site); }
    QTreeWidgetItem* Group() { return explorer->FindLocationChildNode("North", ConnectionGroupNodeKind, Site); }
    QTreeWidgetItem* Reader()
    {
        QTreeWidgetItem* group = Group();
        return group && group->childCount() > 0 ? group->child(0) : nullptr;
    }

    void ClickNode(QTreeWidgetItem* node) { mainwindowinput::ClickNode(*form, node); }

    // The main window takes a click on the tree, a key in the tree and a click on a menu title.
    void ExpectTheWindowTakesInput(const char* after)
    {
        SCOPED_TRACE(after);
        mainwindowinput::ExpectTheWindowTakesInput(*form, Group());
    }

    // A left click on a button of the job dialog, through its window.
    void ClickDialogButton(QPushButton* button)
    {
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, button->mapTo(dialog.get(), button->rect().center()));
        vcl::ProcessMessages();
    }

    void RunLoginToItsEnd()
    {
        ASSERT_TRUE(RunUntil([&] { return !LoginRunning(); }, 60000));
    }

    sim::PanelBus bus;
    sim::ReaderLogins readers;
    sim::TcpPanelSimulator link;
};

} // namespace

TEST_F(LoginWindowTest, TheMainWindowTakesClicksAndKeysAfterEveryWayTheJobDialogEnds)
{
    Connect();

    // Ended by the operator's OK once the login is complete.
    explorer->btnLoginRdrsClick();
    RunLoginToItsEnd();
    ASSERT_TRUE(RunUntil([&] { return JobDialogUp(); }, 1000));
    ClickDialogButton(dialog->btnOK);
    EXPECT_FALSE(JobDialogUp());
    ExpectTheWindowTakesInput("OK after the login");

    // Put away for the scan question when there is no reader left to log in (as connecting does): No,
    // and Yes followed by No to the question of more than 20 readers (the find job then runs and ends).
    for (const int answer : { vcl::mrNo, vcl::mrYes }) {
        boxes.Clear();
        boxes.Answer(answer);
        boxes.Answer(vcl::mrNo);
        form->StartJobDialog();
        ASSERT_TRUE(RunUntil([&] { return JobDialogUp(); }, 1000));
        explorer->StartLoginJob(0, false);
        ASSERT_TRUE(RunUntil(
            [&] { return !LoginRunning() && !explorer->ReaderJobRunning(ReaderJob::Find) && !explorer->ReaderJobRunning(ReaderJob::Search); }, 120000));
        ASSERT_FALSE(boxes.Texts().isEmpty());
        EXPECT_EQ(boxes.Texts().first(), LoadLangString(4800) + Site + LoadLangString(474));
        if (JobDialogUp())
            ClickDialogButton(dialog->btnOK);
        ExpectTheWindowTakesInput(answer == vcl::mrNo ? "No to the scan question" : "Yes to the scan question");
    }

    // Ended by the operator's Abort while a reader does not answer.
    explorer->btnLogoutClick();
    readers.SetSilent(1, true);
    explorer->btnLoginRdrsClick();
    ASSERT_TRUE(RunUntil([&] { return JobDialogUp() && readers.LoginRequests(1) > 1; }, 10000));
    ClickDialogButton(dialog->btnAbort);
    ASSERT_TRUE(RunUntil([&] { return !LoginRunning(); }, 2000));
    EXPECT_FALSE(JobDialogUp());
    ExpectTheWindowTakesInput("Abort");
}

TEST_F(LoginWindowTest, LoginAndLogoutAreOfferedAlikeInTheMenuToolBarAndPopUpAndRunFromEach)
{
    Connect();
    explorer->btnLoginRdrsClick();
    RunLoginToItsEnd();
    ASSERT_TRUE(RunUntil([&] { return JobDialogUp(); }, 1000));
    ClickDialogButton(dialog->btnOK);
    Tree()->expandAll();

    auto* loginButton = form->findChild<QToolButton*>("btnLogin");
    auto* logoutButton = form->findChild<QToolButton*>("btnLogout");
    ASSERT_TRUE(loginButton && logoutButton);
    QMenu* popup = form->Menu("ExplPopupMenu");
    ASSERT_NE(popup, nullptr);
    for (QTreeWidgetItem* node : { Location(), Group(), Reader() }) {
        ASSERT_NE(node, nullptr);
        SCOPED_TRACE(node->text(0).toStdString());
        ClickNode(node);
        ASSERT_EQ(Tree()->currentItem(), node);
        EXPECT_TRUE(form->Item("Login1")->isEnabled());
        EXPECT_TRUE(form->Item("Logout1")->isEnabled());
        EXPECT_TRUE(loginButton->isEnabled());
        EXPECT_TRUE(logoutButton->isEnabled());
        // The pop-up as a right click opens it.
        const QRect cell = Tree()->visualItemRect(node);
        QTest::mouseClick(Window(), Qt::RightButton, {}, InWindow(Tree()->viewport(), cell.center()));
        vcl::ProcessMessages();
        EXPECT_TRUE(popup->isVisible());
        EXPECT_TRUE(form->Item("Login2")->isEnabled());
        EXPECT_TRUE(form->Item("Logout2")->isEnabled());
        popup->close();
        vcl::ProcessMessages();
        // Still offered in the Explorer menu and the tool bar once the pop-up has been shown.
        EXPECT_TRUE(form->Item("Login1")->isEnabled());
        EXPECT_TRUE(loginButton->isEnabled());
    }

    // Logout and Login run from each place: the readers are logged out, then asked again.
    const std::function<void(const char*)> fromMenu = [&](const char* item) { form->Item(item)->trigger(); };
    const std::function<void(const char*)> fromToolBar = [&](const char* button) {
        auto* tool = form->findChild<QToolButton*>(button);
        QTest::mouseClick(Window(), Qt::LeftButton, {}, InWindow(tool, tool->rect().center()));
    };
    const struct {
        const char* login;
        const char* logout;
        std::function<void(const char*)> run;
    } places[] = { { "Login1", "Logout1", fromMenu }, { "btnLogin", "btnLogout", fromToolBar }, { "Login2", "Logout2", fromMenu } };
    for (const auto& place : places) {
        SCOPED_TRACE(place.login);
        ClickNode(Location());
        const int asked = readers.LoginRequests(1);
        const int gone = readers.PcGoneBroadcasts();
        place.run(place.logout);
        ASSERT_TRUE(RunUntil([&] { return readers.PcGoneBroadcasts() > gone; }, 2000));
        EXPECT_FALSE(form->LocationLoggedIn);
        place.run(place.login);
        RunLoginToItsEnd();
        EXPECT_EQ(readers.LoginRequests(1), asked + 1);
        EXPECT_TRUE(form->LocationLoggedIn);
        ASSERT_TRUE(RunUntil([&] { return JobDialogUp(); }, 1000));
        ClickDialogButton(dialog->btnOK);
    }
}
