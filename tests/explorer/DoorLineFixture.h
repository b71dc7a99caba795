#pragma once
// A connected location "Main" with one connection group "Line" open on the real engine to simulated
// readers behind a converter on loopback TCP: nodes 5, 6 and 7 on the link, node 8 in a closed group, a
// reader group "Lobby" (226) of 5, 8 and 6; the real main window, message pump and explorer over a real
// database, every timer on the test clock. Before virtual time moves on, the frame the engine wrote is
// answered and the answer has reached the engine, so a wait's time-out sees only the readers' silence.
#include "EngineOnTestClock.h"

#include "explorer/ExplForm.h"

#include "comm/MessageTypes.h"
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModuleFixture.h"
#include "data/OldLayout.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "sim/MessageDecoder.h"
#include "sim/ReaderDoorState.h"
#include "sim/TcpPanelSimulator.h"
#include "support/RealTimeUntil.h"
#include "support/SettleLines.h"

#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QTreeWidget>
#include <atomic>
#include <chrono>

class DoorLineFixture : public DataModuleFixture {
protected:
    static constexpr char Password[] = "Secret1";
    static constexpr char Site[] = "Main";

    void SetUp() override
    {
        DataModuleFixture::SetUp();
        DM = dm.get();
        for (TNodeFlags* table : { &NodeLoggedIn, &NodeLogonReported, &NodeTransReported, &NodeHeardFrom })
            table->ClearAll();
        for (std::uint8_t node : { 5, 6, 7 })
            doors.AddReader(node, "Door " + std::to_string(node));
        bus.SetPassword(Password);
        bus.SetResponder([this](const sim::ReceivedMessage& message) {
            std::vector<sim::Bytes> answers = doors.Answer(message).value_or(std::vector<sim::Bytes> {});
            ++handled;
            return answers;
        });
        engine.InitNetworkCom();
        handle = engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", std::to_string(converter.Port()), 1, 1);
        ASSERT_NE(handle, comm::OpenFailed);
        ASSERT_TRUE(RealTimeUntil([&] { return engine.getTcpConnectState(handle); }));
        ASSERT_TRUE(converter.WaitForConnected(std::chrono::seconds(10)));
        ASSERT_TRUE(RealTimeUntil([&] { return !engineHost.RandWaitTimerEnabled(); }));

        form = std::make_unique<TQVMainForm>();
        form->ProtocolEngine = &engine;
        form->ShowNetMessages = true;
        form->ExpPriv = form->UserPriv = form->TransPriv = form->MiscPriv = PrivFull;
        form->ConnectionSlots[0].PortHandle = handle;
        form->ConnectionSlots[0].GroupName = "Line";
        explorer = std::make_unique<TQVExplForm>(*form, &engine);
        Neighbours.Explorer = explorer.get();
        Neighbours.ExplorerReplies = explorer.get();
        FillSite();
        explorer->SetExplorerTableIndexes();
        form->BuildExplorerTree();
        ConnectedLocationNode = SelectedLocationNode = explorer->FindLocationNode(Site);
        explorer->LocationFilter = Site;

        clock = std::make_unique<vcl::TestClock>();
        RunEngineOnTestClock(engine);
        (void)engine.getTxLightStatus();
        rxOffset = converter.SentBytes();
        lastWrite = engine.Channel(handle)->rx.WriteIndex();
        clock->SetSettle([this] { Settle(); });
        form->Timer1->SetEnabled(true);
    }

    void TearDown() override
    {
        if (form)
            form->Timer1->SetEnabled(false);
        clock.reset();
        engine.closeTALVEXCom(handle);
        ConnectedLocationNode = SelectedLocationNode = SelectedTreeNode = ListColumnsNode = nullptr;
        Neighbours = TNeighbourServices();
        explorer.reset();
        form.reset();
        DM = nullptr;
    }

    // Bytes the engine has taken in since the set-up (its receive ring's write index, followed round).
    std::size_t EngineReceived()
    {
        const std::size_t w = engine.Channel(handle)->rx.WriteIndex();
        rxTaken += (w + comm::RxRing::Size - lastWrite) % comm::RxRing::Size;
        lastWrite = w;
        return rxTaken + rxOffset;
    }

    // Lets the bytes in flight land before virtual time moves on: the frames the engine wrote reach the
    // readers and their answers reach the engine, however slowly the machine runs.
    void Settle() { EXPECT_TRUE(SettleLines({ &converter })) << "the line did not settle"; }

    // Sends a message from the readers and waits (bounded) until the engine has it.
    void SendFromReader(sim::Bytes message)
    {
        ASSERT_TRUE(converter.SendMessage(std::move(message)));
        ASSERT_TRUE(RealTimeUntil([&] { return EngineReceived() >= converter.SentBytes(); }));
    }

    // Runs virtual time (the pump, the engine's sends) for ms.
    void Run(std::int64_t ms) { vcl::WaitUntil([] { return false; }, ms); }

    void Add(const QString& table, const QVariantMap& row) { AppendRow(dm->TalvexConnection, table, row); }
    void Reader(const QString& name, int node, const QString& group, int port, int model = 4, int revision = 311)
    {
        Add("READERS.DBF",
            { { "READER_ID", name }, { "NODE_ID", node }, { "LOCATION", Site }, { "GROUP_ID", group },
                { "RDR_IMG", 10 }, { "COMM_OK", true }, { "COM_HANDEL", port }, { "RDR_TYPE", model },
                { "SW_REV", revision }, { "PANEL_SN", QString("P%1").arg(node) } });
    }
    void FillSite()
    {
        Add("LOCATIONS.DBF", { { "LOCATION", Site }, { "AUTO_LOGIN", false } });
        Add("GROUPS.DBF",
            { { "GROUP_ID", "Line" }, { "LOCATION", Site }, { "GRP_NODE", 0 }, { "CONNECTED", true },
                { "COM_HANDEL", handle } });
        Add("GROUPS.DBF", { { "GROUP_ID", "Spare" }, { "LOCATION", Site }, { "GRP_NODE", 0 }, { "COM_HANDEL", 0 } });
        Add("GROUPS.DBF", { { "GROUP_ID", "Lobby" }, { "LOCATION", Site }, { "GRP_NODE", 226 } });
        for (int node : { 5, 6, 7 })
            Reader(QString("Door %1").arg(node), node, "Line", handle);
        Reader("Door 8", 8, "Spare", 0);
        for (const char* member : { "Door 5", "Door 8", "Door 6" })
            Add("GRP_RDR.DBF", { { "READER_ID", member }, { "GROUP_ID", "Lobby" }, { "LOCATION", Site } });
    }

    // The site tree's node of that text and kind anywhere under the location.
    QTreeWidgetItem* Node(const QString& name, int kind)
    {
        std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* parent) -> QTreeWidgetItem* {
            for (int i = 0; i < parent->childCount(); ++i) {
                QTreeWidgetItem* child = parent->child(i);
                if (child->text(0) == name && ExplorerNodeKind(child) == kind)
                    return child;
                if (QTreeWidgetItem* found = find(child))
                    return found;
            }
            return nullptr;
        };
        return find(explorer->FindLocationNode(Site));
    }
    void Select(QTreeWidgetItem* node)
    {
        form->QVTreeView->setFocus();
        form->QVTreeView->setCurrentItem(node);
    }
    // "type:node:byte" of every message the readers received, the byte at the given offset (0: none).
    QStringList Received(int offset = 7) const
    {
        QStringList out;
        for (const sim::ReceivedMessage& m : bus.Received())
            out << QString("%1:%2:%3").arg(m.bytes[3]).arg(m.bytes[0]).arg(offset ? m.bytes[offset] : 0);
        return out;
    }

    vcl::MessageBoxRecorder boxes;
    comm::QtEngineHost engineHost;
    comm::TQVProtocolForm engine { engineHost };
    sim::PanelBus bus;
    sim::TcpPanelSimulator converter { bus };
    sim::ReaderDoorState doors;
    std::atomic<std::size_t> handled { 0 };
    std::size_t rxTaken = 0, rxOffset = 0, lastWrite = 0;
    comm::PortHandle handle = 0;
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TQVExplForm> explorer;
    std::unique_ptr<vcl::TestClock> clock;
};
