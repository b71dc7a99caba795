/*
 * Builds a test environment for reader discovery over a live loopback line and takes it down again
 * in reverse order. The constructor first connects the engine to the simulator, doing the gateway
 * dialogue when asked, and clears the bus so recordings start after setup. It then makes the main
 * form, job dialog and explorer, points the globals at them, writes the site's rows and builds the
 * explorer tree. Tests set the dialog answer with AnswerDialog before a job reaches it, drive the
 * job with RunJob, then compare Received() with messages built by Message() and read tables with
 * Rows and FoundRows.
 */
#pragma once
// A connected connection group "Line" of the location "O'Brien" on a real database in a temporary folder,
// its link to simulated readers over loopback TCP (through a gateway's dialogue), the real engine, the
// main window's message pump, the job dialog and the explorer, all timers on the test clock. A wait lets
// the bytes in flight on the loopback land before virtual time moves on.
#include "explorer/ExplForm.h"
#include "explorer/ReadersForm.h"

#include "comm/Crc16.h"
#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/OldLayout.h"
#include "mainwin/MainForm.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"
#include "sim/PanelGateway.h"
#include "sim/SimReaders.h"
#include "sim/TcpPanelSimulator.h"
#include "support/RecordingNeighbours.h"
#include "support/SettleLines.h"
#include "support/TempFolder.h"
#include "support/OpenDataModule.h"

#include <QPushButton>
#include <QTreeWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

class DiscoveryFixture : public ::testing::Test {
protected:
    static constexpr const char* Site = "O'Brien";
    static constexpr const char* Password = "Secret1";

    // Passing false skips the gateway, so the engine talks to the simulator directly.
    explicit DiscoveryFixture(bool gateway = true)
        : engine(host)
        , tcp(bus)
        , gateway(sim::PanelGateway::Script {})
    {
        // Every move of virtual time first lets the loopback bytes land, so timers never fire
        // ahead of answers already sent.
        clock.SetSettle([this] { Settle(); });
        engine.InitNetworkCom();
        bus.SetPassword(Password);
        // A message the simulated readers do not answer gets an empty list, meaning no reply on
        // the line.
        bus.SetResponder([this](const sim::ReceivedMessage& m) {
            return readers.Answer(m).value_or(std::vector<sim::Bytes> {});
        });
        if (gateway)
            tcp.SetFrontEnd(&this->gateway);
        OpenDataModule(dm, folder.path());
        DM = &dm;
        // Opens TCP to the simulator's port on loopback and waits up to 10000 ms of virtual time
        // for the connection.
        handle = engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", std::to_string(tcp.Port()), 1, 1);
        EXPECT_TRUE(vcl::WaitUntil([&] { return engine.getTcpConnectState(handle); }, 10000));
        if (gateway) {
            // The in-progress flag is set only around the gateway handshake.
            engine.setGwConnInProg(handle, 1);
            EXPECT_TRUE(engine.connect2Gateway(handle));
            engine.setGwConnInProg(handle, 0);
        }
        // Drops what setup sent, so Received() holds only the test's own messages.
        bus.Clear();

        form = std::make_unique<TQVMainForm>();
        form->ProgramTitle = "Site";
        form->ShowNetMessages = true;
        form->ExpPriv = form->UserPriv = form->TransPriv = form->MiscPriv = PrivFull;
        form->OperatorGroup = "Guards";
        form->ProtocolEngine = &engine;
        // Slot 0 ties the open handle to the group Line, the same handle the site's rows store in
        // COM_HANDEL.
        form->ConnectionSlots[0].PortHandle = handle;
        form->ConnectionSlots[0].ConnectionType = 2;
        form->ConnectionSlots[0].GroupName = "Line";
        jobDialog = std::make_unique<TfrmTagUpdateWait>(form.get(), form.get());
        frmTagUpdateWait = jobDialog.get();
        explorer = std::make_unique<TQVExplForm>(*form, &engine);
        QVExplForm = explorer.get();
        Neighbours.Explorer = explorer.get();
        Neighbours.ExplorerReplies = explorer.get();
        Neighbours.Cloud = &cloud;
        // The site's rows must be in the tables before the indexes are set and the tree is built
        // from them.
        FillSite();
        explorer->SetExplorerTableIndexes();
        form->BuildExplorerTree();
        ConnectedLocationNode = explorer->FindLocationNode(Site);
        explorer->LocationFilter = Site;
        explorer->ResetJobFlags();
        // The main form's timer starts last, once everything it may reach exists.
        form->Timer1->SetEnabled(true);
    }
    ~DiscoveryFixture() override
    {
        // The timer stops first, so no tick runs while the objects below are being destroyed.
        form->Timer1->SetEnabled(false);
        engine.closeTALVEXCom(handle);
        // The explorer goes before the form, since it was built on a reference to it, and each
        // global is cleared next to its owner.
        explorer.reset();
        QVExplForm = nullptr;
        frmTagUpdateWait = nullptr;
        jobDialog.reset();
        form.reset();
        Neighbours = TNeighbourServices();
        ConnectedLocationNode = SelectedLocationNode = SelectedTreeNode = ListColumnsNode = nullptr;
        DM = nullptr;
    }

    void Add(const QString& table, const QVariantMap& row) { AppendRow(dm.TalvexConnection, table, row); }
    void FillSite()
    {
        Add("LOCATIONS.DBF", { { "LOCATION", Site } });
        Add("GROUPS.DBF",
            { { "GROUP_ID", "Line" }, { "LOCATION", Site }, { "GRP_NODE", 0 }, { "CONNECTED", true },
                { "COM_HANDEL", handle } });
        // Two readers on Line, nodes 3 and 4 with serials S-3 and S-4, each with a config row
        // asking for configuration.
        for (auto [name, node] : { std::pair { "Door A", 3 }, std::pair { "Door B", 4 } }) {
            Add("READERS.DBF",
                { { "READER_ID", name }, { "NODE_ID", node }, { "LOCATION", Site }, { "GROUP_ID", "Line" },
                    { "SERIAL_NUM", QString("S-%1").arg(node) }, { "RDR_TYPE", 3 }, { "RDR_IMG", 14 },
                    { "COM_HANDEL", handle } });
            Add("RDRCFG.DBF",
                { { "READER_ID", name }, { "NODE_ID", node }, { "LOCATION", Site }, { "NEED_CFG", true } });
        }
    }

    // The loopback bytes in flight land: the simulator has read and answered everything written, and the
    // engine has read the answers.
    void Settle() { EXPECT_TRUE(SettleLines({ &tcp })) << "the line did not settle"; }

    // Runs virtual time until the job's timer has stopped; false when it still runs after limitMs.
    bool RunJob(vcl::TTimer* jobTimer, std::int64_t limitMs)
    {
        // The job counts as done only when both its own timer and the job-show timer have stopped.
        return vcl::WaitUntil([&] { return !jobTimer->Enabled() && !form->tmrJobShow->Enabled(); }, limitMs);
    }

    // The found-readers dialog: OK or Cancel as the operator clicks it.
    void AnswerDialog(bool ok)
    {
        explorer->ExecReadersDialog = [this, ok](TfrmReaders& dialog) {
            dialog.show();
            dialogShown = true;
            // BitBtn1 is clicked for OK and BitBtn2 for Cancel; the dialog's result is what the
            // explorer gets back.
            dialog.findChild<QPushButton*>(ok ? "BitBtn1" : "BitBtn2")->click();
            return dialog.result();
        };
    }

    // Every message the readers received, without its CRC.
    std::vector<sim::Bytes> Received()
    {
        std::vector<sim::Bytes> messages;
        for (const sim::ReceivedMessage& m : bus.Received())
            messages.emplace_back(m.bytes.begin(), m.bytes.end() - 2);
        return messages;
    }

    // A message as the PC sends it, without its CRC: length is the whole message's.
    static sim::Bytes Message(std::uint8_t node, std::uint8_t type, std::size_t length,
        std::uint16_t password, std::uint8_t flags = 0, const sim::Bytes& data = {})
    {
        // The buffer is length minus the two CRC bytes, so Message(3, t, 10, p) gives 8 bytes with
        // the password high byte at 4 and low byte at 5.
        sim::Bytes m(length - 2, 0);
        m[0] = node;
        // The second byte is 3 when the message goes to the PC node and 2 for any other node.
        m[1] = node == comm::PcNode ? 3 : 2;
        m[2] = flags;
        m[3] = type;
        m[4] = static_cast<std::uint8_t>(password >> 8);
        m[5] = static_cast<std::uint8_t>(password);
        for (std::size_t i = 0; i < data.size(); ++i)
            m[6 + i] = data[i];
        return m;
    }
    // The location's password value comes from Password; Factory is the simulator's default value.
    static std::uint16_t Location() { return comm::NetworkPasswordValueOf(Password); }
    static std::uint16_t Factory() { return sim::SimReaders::DefaultPasswordValue(); }

    int Rows(const QString& table, const QString& where = {}, const QVariantList& values = {})
    {
        ads::TAdsTable rows(dm.TalvexConnection, table);
        rows.Open();
        // With no condition, every row of the table is counted.
        if (!where.isEmpty()) {
            rows.SetFilter(where, values);
            rows.SetFiltered(true);
        }
        return static_cast<int>(rows.RecordCount());
    }
    // NEWRDRS as node:serial:name:type:number:panel, in table order.
    QStringList FoundRows()
    {
        ads::TAdsTable rows(dm.TalvexConnection, "NEWRDRS.DBF");
        rows.Open();
        QStringList out;
        // Text fields are trimmed, so padding does not show in the compared strings.
        for (rows.First(); !rows.Eof(); rows.Next())
            out << QString("%1:%2:%3:%4:%5:%6")
                       .arg(rows.FieldByName("NODE_ID").AsInteger())
                       .arg(rows.FieldByName("SERIAL_NUM").AsString().trimmed())
                       .arg(rows.FieldByName("READER_ID").AsString().trimmed())
                       .arg(rows.FieldByName("RDR_TYPE").AsInteger())
                       .arg(rows.FieldByName("RDR_NUM").AsInteger())
                       .arg(rows.FieldByName("PANEL_SN").AsString().trimmed());
        return out;
    }

    vcl::TestClock clock;
    vcl::MessageBoxRecorder boxes;
    TempFolder folder;
    // The engine is built on host and tcp on bus, so those two are declared before them.
    comm::QtEngineHost host;
    sim::PanelBus bus;
    sim::SimReaders readers;
    comm::TQVProtocolForm engine;
    sim::TcpPanelSimulator tcp;
    sim::PanelGateway gateway;
    TDM dm;
    // Stays 0 until the constructor opens the connection.
    comm::PortHandle handle = 0;
    RecordingCloud cloud;
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TfrmTagUpdateWait> jobDialog;
    std::unique_ptr<TQVExplForm> explorer;
    // Set by the dialog answer, so a test can tell whether the found-readers dialog appeared.
    bool dialogShown = false;
};
