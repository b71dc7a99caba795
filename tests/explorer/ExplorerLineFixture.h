#pragma once
// The real main window, job dialog, explorer and engine over a real database in a temporary folder, for
// tests against simulated readers on loopback TCP: the test opens its lines, fills the site "Main" and
// shows it in the tree; from StartTestClock on every timer (the job timers, the pump, the engine's
// line-idle counting) runs on the test clock, and after each step of virtual time the lines settle in
// real time.
#include "EngineOnTestClock.h"
#include "JobDialogLines.h"

#include "explorer/ExplForm.h"

#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/OldLayout.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "sim/TcpPanelSimulator.h"
#include "support/OpenDataModule.h"
#include "support/RecordingNeighbours.h"
#include "support/SettleLines.h"
#include "support/TempFolder.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class ExplorerLineFixture : public ::testing::Test {
public:
    static constexpr char Password[] = "Secret1";
    static constexpr char Site[] = "Main";

protected:
    ExplorerLineFixture()
        : engine(host)
    {
        for (TNodeFlags* table : { &NodeLoggedIn, &NodeLogonReported, &NodeTransReported, &NodeHeardFrom })
            table->ClearAll();
        engine.InitNetworkCom();
        dm = OpenDataModule(folder.path());
        DM = dm.get();
        form = std::make_unique<TQVMainForm>();
        form->ProtocolEngine = &engine;
        form->ExpPriv = form->UserPriv = form->TransPriv = form->MiscPriv = PrivFull;
        form->OperatorGroup = "Guards";
        dm->Session = form.get();
        dialog = std::make_unique<TfrmTagUpdateWait>(form.get(), form.get());
        frmTagUpdateWait = dialog.get();
        KeepJobDialogLines(*dialog, log);
        explorer = std::make_unique<TQVExplForm>(*form, &engine);
        Neighbours.Explorer = explorer.get();
        Neighbours.ExplorerReplies = explorer.get();
        form->BindExplorerActions(*explorer);
    }
    ~ExplorerLineFixture() override
    {
        engine.TimingThread().SetTimeSource(nullptr);
        clock.reset();
        explorer.reset();
        ConnectedLocationNode = SelectedLocationNode = SelectedTreeNode = ListColumnsNode = nullptr;
        frmTagUpdateWait = nullptr;
        dialog.reset();
        form.reset();
        DM = nullptr;
    }

    // The test's lines read and answered all the PC wrote and the PC read every answer.
    virtual void Settle() = 0;

    void Add(const QString& table, const QVariantMap& row) { AppendRow(dm->TalvexConnection, table, row); }

    // Opens a port of the engine to the line and waits until both ends are connected.
    comm::PortHandle Open(sim::TcpPanelSimulator& line)
    {
        const comm::PortHandle handle
            = engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", std::to_string(line.Port()), 1, 1);
        EXPECT_TRUE(vcl::WaitUntil([&] { return engine.getTcpConnectState(handle); }, 10000));
        EXPECT_TRUE(line.WaitForConnected(std::chrono::seconds(10)));
        return handle;
    }

    // Builds the tree over the filled tables and makes the site the connected and selected location, its
    // first openGroups connection slots open.
    void ShowSite(int openGroups)
    {
        explorer->LastSlotIndex_ = openGroups - 1;
        explorer->OpenGroupCount_ = openGroups;
        explorer->SetExplorerTableIndexes();
        form->BuildExplorerTree();
        ConnectedLocationNode = SelectedLocationNode = explorer->FindLocationNode(Site);
        explorer->LocationFilter = Site;
    }

    // Once the engine's opening sends are done, moves every timer and the engine's clock to the test clock
    // and starts the message pump.
    void StartTestClock()
    {
        EXPECT_TRUE(vcl::WaitUntil([&] { return !host.RandWaitTimerEnabled(); }, 10000));
        clock = std::make_unique<vcl::TestClock>();
        RunEngineOnTestClock(engine);
        form->Timer1->SetEnabled(true);
    }

    // Runs virtual time in 20-ms steps, settling the lines after each, until done() holds or limit ms passed.
    bool RunUntil(const std::function<bool()>& done, std::int64_t limit)
    {
        const std::int64_t end = clock->Elapsed() + limit;
        while (!done()) {
            if (clock->Elapsed() >= end)
                return false;
            clock->Advance(20);
            Settle();
        }
        return true;
    }

    TempFolder folder;
    NeighbourScope n;
    vcl::MessageBoxRecorder boxes;
    comm::QtEngineHost host;
    comm::TQVProtocolForm engine;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TfrmTagUpdateWait> dialog;
    std::unique_ptr<TQVExplForm> explorer;
    std::unique_ptr<vcl::TestClock> clock;
    QStringList log; // every line the job dialog showed, kept when the dialog clears its list
};
