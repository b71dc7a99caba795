// Door commands on a full bus: 223 simulated readers that answer at once on one loopback TCP link, driven
// as a connection group through the real explorer, main window and engine, in real time.
//   Open/223      the explorer's Open on the group: Set Door Mode and Request Reader Status to each reader,
//                 each reader's acknowledgement awaited before the next
//   Lockdown/223  the main window's lockdown start on the group: Set Lockdown Mode to each reader, each
//                 acknowledgement awaited
// Counters: readers_per_s, and ratio_to_floor: the floor's time over the measured time, the floor being,
// for every message the PC sent, the least gap the line-idle and back-off rules allow: (2 + b) scheduler
// ticks of 5 ms, b being the back-off the scheduler drew for it (as bench/comm_exchange counts it).
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/OldLayout.h"
#include "explorer/ExplForm.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "sim/ReaderDoorState.h"
#include "sim/TcpPanelSimulator.h"

#include "platform/ads/Connection.h"
#include "platform/vcl/Timer.h"
#include "support/BenchmarkMain.h"
#include "support/LineFloor.h"
#include "support/LoopbackBus.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr char Password[] = "bench";
constexpr int BusReaders = 223;

enum class Command { Open, Lockdown };

void BM_DoorCommand(benchmark::State& state, Command command)
{
    for (auto _ : state) {
        sim::ReaderDoorState doors;
        bench::LoopbackBus site(Password, doors);
        comm::TQVProtocolForm& engine = site.engine;
        sim::PanelBus& bus = site.bus;
        TDM& dm = site.dm;
        comm::PortHandle handle = 0;
        if (!site.Connect(&handle)) {
            state.SkipWithError("no connection to the simulator");
            return;
        }
        AppendRow(dm.TalvexConnection, "LOCATIONS.DBF", { { "LOCATION", "Bus" } });
        AppendRow(dm.TalvexConnection, "GROUPS.DBF",
            { { "GROUP_ID", "Line" }, { "LOCATION", "Bus" }, { "GRP_NODE", 0 }, { "CONNECTED", true },
                { "COM_HANDEL", handle } });
        for (int node = 1; node <= BusReaders; ++node) {
            doors.AddReader(static_cast<std::uint8_t>(node), "R" + std::to_string(node));
            AppendRow(dm.TalvexConnection, "READERS.DBF",
                { { "READER_ID", QString("R%1").arg(node) }, { "NODE_ID", node }, { "LOCATION", "Bus" },
                    { "GROUP_ID", "Line" }, { "RDR_IMG", 10 }, { "COMM_OK", true }, { "COM_HANDEL", handle },
                    { "RDR_TYPE", 4 }, { "SW_REV", 311 }, { "PANEL_SN", QString("P%1").arg(node) } });
        }

        TNeighbourServices saved = Neighbours;
        {
            TQVMainForm form;
            form.ProtocolEngine = &engine;
            form.ExpPriv = PrivFull;
            dm.Session = &form;
            form.ConnectionSlots[0].PortHandle = handle;
            form.ConnectionSlots[0].GroupName = "Line";
            TQVExplForm explorer(form, &engine);
            Neighbours.Explorer = &explorer;
            Neighbours.ExplorerReplies = &explorer;
            explorer.SetExplorerTableIndexes();
            form.BuildExplorerTree();
            ConnectedLocationNode = SelectedLocationNode = explorer.FindLocationNode("Bus");
            explorer.LocationFilter = "Bus";
            const QList<QTreeWidgetItem*> groups
                = form.QVTreeView->findItems("Line", Qt::MatchExactly | Qt::MatchRecursive);
            if (groups.isEmpty()) {
                state.SkipWithError("no group node");
                return;
            }
            form.QVTreeView->setFocus();
            form.QVTreeView->setCurrentItem(groups.first());
            form.Timer1->SetEnabled(true);

            // The floor is counted on every tick of the engine's scheduler while the command runs.
            bench::LineFloor lineFloor;
            vcl::TTimer watch(nullptr, 1, false);
            watch.SetOnTimer([&] { lineFloor.Watch(engine.Channel(handle)); });
            watch.SetEnabled(true);
            const double seconds = bench::SecondsOf([&] {
                if (command == Command::Open)
                    explorer.OpenNow1Click();
                else
                    form.StartLockdown(1, 0, true, "Line", 0, 0);
            });
            watch.SetEnabled(false);
            int done = 0;
            for (int node = 1; node <= BusReaders; ++node) {
                const sim::ReaderDoorState::Door door = doors.Get(static_cast<std::uint8_t>(node));
                done += command == Command::Open ? door.mode == 3 : door.lockdownLevel == 1;
            }
            const double floorSeconds = lineFloor.Seconds();
            state.counters["readers"] = done;
            state.counters["messages_sent"] = static_cast<double>(bus.ReceivedCount());
            state.counters["readers_per_s"] = done / seconds;
            state.counters["floor_readers_per_s"] = floorSeconds > 0 ? done / floorSeconds : 0;
            state.counters["ratio_to_floor"] = floorSeconds / seconds;
            ConnectedLocationNode = SelectedLocationNode = nullptr;
            form.Timer1->SetEnabled(false);
            engine.closeTALVEXCom(handle);
        }
        Neighbours = saved;
    }
}

BENCHMARK_CAPTURE(BM_DoorCommand, Open223, Command::Open)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DoorCommand, Lockdown223, Command::Lockdown)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
