// Readers the database does not know, added as an operator adds them on the shown main window: Explorer >
// Connect, No to the scan, the connection group clicked, Explorer > New > Reader(s) > Find, OK on the
// list of found readers; the add's backup of the new readers ends in the login question, and Yes logs
// them in. The real main window, job dialog, explorer and engine against simulated readers behind a
// gateway on loopback TCP, every timer on the test clock.
#include "ExplorerLineFixture.h"

#include "comm/Crc16.h"
#include "data/LocationRows.h"
#include "explorer/ReadersForm.h"
#include "sim/PanelGateway.h"
#include "sim/ReaderConfigMemory.h"
#include "sim/ReaderLogins.h"
#include "sim/SimReaders.h"
#include "texts/LangStrings.h"

#include "platform/ads/Table.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

class FoundReadersWindowTest : public ExplorerLineFixture, public ::testing::WithParamInterface<int> {
protected:
    FoundReadersWindowTest()
        : gateway(sim::PanelGateway::Script {})
        , link(bus)
    {
        bus.SetPassword(Password);
        // Discovery broadcasts go to the readers as they present themselves; the backup's reads to their
        // configuration memory; the login to their stored transactions.
        bus.SetResponder([this](const sim::ReceivedMessage& m) {
            if (auto out = logins.Answer(m))
                return *out;
            if (m.bytes[0] != 0)
                if (auto out = memory.Answer(m))
                    return *out;
            return devices.Answer(m).value_or(std::vector<sim::Bytes> {});
        });
        link.SetFrontEnd(&gateway);
        AppendLocationWithFixedGroups(dm->TalvexConnection, Site, Password, { { "AUTO_LOGIN", true } });
        Add("GROUPS.DBF",
            { { "GROUP_ID", "Line" }, { "LOCATION", Site }, { "GRP_NODE", 0 }, { "SEND_OK", true }, { "CON_TYPE", 2 },
                { "TCP_ADDR", "127.0.0.1" }, { "TCP_PORT", QString::number(link.Port()) } });
        explorer->SetExplorerTableIndexes();
        form->BuildExplorerTree();
        form->resize(1000, 700);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        StartTestClock();
        clock->SetSettle([this] { Settle(); });
    }
    ~FoundReadersWindowTest() override
    {
        form->Timer1->SetEnabled(false);
        for (const auto& slot : form->ConnectionSlots)
            if (slot.PortHandle > 0)
                engine.closeTALVEXCom(slot.PortHandle);
    }

    void Settle() override { EXPECT_TRUE(SettleLines({ &link })) << "the line did not settle"; }

    // A reader of model 2, firmware 2.50, on the location's password, whose settings are all zero.
    void AddUnknownReader(std::uint8_t node)
    {
        const std::string serial = "NEW" + std::to_string(node);
        sim::SimReader reader;
        reader.node = node;
        reader.serial = serial;
        reader.model = 2;
        reader.firmware = 250;
        reader.name = "Door " + std::to_string(node);
        reader.passwordValue = comm::NetworkPasswordValueOf(Password);
        devices.Add(reader);
        memory.AddReader(node, 2, 250, false);
        memory.SetIdentity(node, serial, 0);
        logins.AddReader(node, 0);
    }

    QWindow* Window() { return form->windowHandle(); }
    QTreeWidget* Tree() { return form->QVTreeView; }
    QTreeWidgetItem* Group() { return explorer->FindLocationChildNode("Line", ConnectionGroupNodeKind, Site); }

    // A left click on a tree node, through the window system.
    void ClickNode(QTreeWidgetItem* node)
    {
        Tree()->scrollToItem(node);
        const QRect cell = Tree()->visualItemRect(node);
        QTest::mouseClick(Window(), Qt::LeftButton, {}, Tree()->viewport()->mapTo(form.get(), cell.center()));
        vcl::ProcessMessages();
    }

    // OK on the list of found readers as soon as it shows, by a click through its window.
    void ClickOkOnTheFoundReaders()
    {
        auto* watch = new QTimer(form.get());
        QObject::connect(watch, &QTimer::timeout, watch, [this, watch] {
            auto* found = qobject_cast<TfrmReaders*>(QApplication::activeModalWidget());
            if (!found || !found->isVisible())
                return;
            watch->stop();
            watch->deleteLater();
            foundListed = found->apllReaders.Active() ? static_cast<int>(found->apllReaders.RecordCount()) : -1;
            QTest::mouseClick(found->windowHandle(), Qt::LeftButton, {},
                found->BitBtn1->mapTo(found, found->BitBtn1->rect().center()));
        });
        watch->start(10);
    }

    // "READER_ID NODE_ID PC_LOGIN" of each reader of the location, in node order.
    QStringList Readers()
    {
        ads::TAdsTable readers(dm->TalvexConnection, "READERS.DBF");
        readers.Open();
        std::map<int, QString> rows;
        for (readers.First(); !readers.Eof(); readers.Next())
            rows[readers.FieldByName("NODE_ID").AsInteger()] = QString("%1 %2 %3")
                                                                   .arg(readers.FieldByName("READER_ID").AsString().trimmed())
                                                                   .arg(readers.FieldByName("NODE_ID").AsInteger())
                                                                   .arg(readers.FieldByName("PC_LOGIN").AsBool());
        QStringList out;
        for (const auto& [node, row] : rows)
            out << row;
        return out;
    }

    bool ReaderJobsIdle()
    {
        for (vcl::TTimer* timer : { explorer->tmrFindReaders, explorer->tmrSearchRdrs, explorer->tmrLoginRdrs,
                 explorer->tmrGetConfig, explorer->tmrRestore })
            if (timer->Enabled())
                return false;
        return true;
    }

    sim::PanelBus bus;
    sim::SimReaders devices;
    sim::ReaderConfigMemory memory;
    sim::ReaderLogins logins;
    sim::PanelGateway gateway;
    sim::TcpPanelSimulator link;
    int foundListed = 0;
};

// One found reader (Find from the Explorer menu) and two found readers on nodes 5 and 6 (Find from the
// site pane's pop-up menu).
TEST_P(FoundReadersWindowTest, FoundReadersAreBackedUpAskedForTheLoginAndLoggedIn)
{
    std::vector<std::uint8_t> nodes;
    QStringList added;
    for (int i = 0; i < GetParam(); ++i) {
        const auto node = static_cast<std::uint8_t>(5 + i);
        nodes.push_back(node);
        AddUnknownReader(node);
        added << QString("Door %1 %1 1").arg(node);
    }

    // Explorer > Connect on the location, OK; the login finds no reader: No to the scan.
    ClickNode(explorer->FindLocationNode(Site));
    boxes.Answer(vcl::mrOk);
    boxes.Answer(vcl::mrNo);
    form->Item("Connect1")->trigger();
    ASSERT_TRUE(RunUntil([&] { return ConnectedLocationNode && ReaderJobsIdle() && !dialog->isVisible(); }, 120000))
        << boxes.Texts().join("|").toStdString();
    ASSERT_EQ(boxes.Texts().size(), 2) << boxes.Texts().join("|").toStdString();
    EXPECT_EQ(boxes.Texts()[1], LoadLangString(4800) + Site + LoadLangString(474));

    // The connection group clicked, Explorer > New > Reader(s) > Find, OK on the list; Yes to the login.
    boxes.Clear();
    boxes.Answer(vcl::mrYes);
    Tree()->expandAll();
    // The window system gives the main window back its focus once the job dialog is gone.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ClickNode(Group());
    ASSERT_EQ(Tree()->currentItem(), Group());
    ASSERT_TRUE(Tree()->hasFocus());
    if (GetParam() == 2) {
        // The pop-up as a right click on the group opens it.
        QMenu* popup = form->Menu("ExplPopupMenu");
        ASSERT_NE(popup, nullptr);
        const QRect cell = Tree()->visualItemRect(Group());
        QTest::mouseClick(Window(), Qt::RightButton, {}, Tree()->viewport()->mapTo(form.get(), cell.center()));
        vcl::ProcessMessages();
        ASSERT_TRUE(popup->isVisible());
        popup->close();
        vcl::ProcessMessages();
    }
    ClickOkOnTheFoundReaders();
    form->Item(GetParam() == 1 ? "FindRdrs1" : "FindRdrs2")->trigger();
    ASSERT_TRUE(RunUntil([&] { return !boxes.Shown().empty() && ReaderJobsIdle(); }, 900000))
        << boxes.Texts().join("|").toStdString() << " / " << log.join("|").toStdString();
    EXPECT_EQ(foundListed, GetParam());
    // The login question with nothing before it; Yes logged the new readers in.
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(212) }) << log.join("|").toStdString();
    EXPECT_EQ(Readers(), added);
    for (std::uint8_t node : nodes)
        EXPECT_EQ(logins.LoginRequests(node), 1) << int(node);
}

INSTANTIATE_TEST_SUITE_P(OneAndTwo, FoundReadersWindowTest, ::testing::Values(1, 2));

} // namespace
