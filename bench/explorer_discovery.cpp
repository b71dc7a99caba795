// The find job over a full bus: 223 simulated readers on one loopback TCP link, from the start of the job
// to the found-readers dialog, then OK adds them all. Every timer (the job's, the reply time-out's, the
// message pump's and the engine's scheduler) runs on a test clock, so the job's time is virtual time.
//   job_vs_floor  the job's time from its start to the dialog, as a ratio to its floor: the fixed silences
//                 of the job (one job-timer tick per row, the 3-second wait for readers on the default
//                 password and the two silent seconds that end the broadcasts) plus, for every message the
//                 PC sent, the least gap the line-idle and back-off rules allow: (2 + b) scheduler ticks of
//                 5 ms, b being the back-off the scheduler drew for it (as bench/comm_exchange counts it)
//   found         readers in NEWRDRS when the dialog opened (all 223 expected)
//   rows_per_s    readers added per second of real time by OK in the dialog
#include "comm/CommChannel.h"
#include "comm/Crc16.h"
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/OldLayout.h"
#include "explorer/ExplForm.h"
#include "explorer/ReadersForm.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"
#include "sim/SimReaders.h"
#include "sim/TcpPanelSimulator.h"
#include "support/BenchmarkMain.h"
#include "support/OpenDataModule.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace {

constexpr int BusReaders = 223;
constexpr char Site[] = "Tower";
constexpr char Password[] = "Secret1";
constexpr std::int64_t SchedulerTickMs = 5;
// One tick of 250 ms per row of the find job's table (seven steps and the end row), the 3-second wait for
// readers on the default password and the two silent seconds that end the broadcasts.
constexpr std::int64_t FixedSilenceMs = 8 * 250 + 3000 + 2 * 1000;

void BM_FindJob(benchmark::State& state)
{
    vcl::TestClock clock;
    vcl::MessageBoxRecorder boxes;
    QTemporaryDir folder;
    comm::QtEngineHost host;
    sim::PanelBus bus;
    sim::SimReaders readers;
    comm::TQVProtocolForm engine(host);
    sim::TcpPanelSimulator tcp(bus);
    TDM dm;

    std::int64_t floorMs = FixedSilenceMs;
    bool armed = false;
    comm::PortHandle handle = 0;
    // Lets the loopback bytes in flight land, and counts the least gap of each message the PC arms.
    clock.SetSettle([&] {
        using namespace std::chrono;
        const auto giveUp = steady_clock::now() + 2s;
        auto quietSince = steady_clock::now();
        std::size_t in = tcp.SettledBytes(), out = tcp.SentBytes();
        while (steady_clock::now() < giveUp) {
            vcl::ProcessMessages();
            if (tcp.SettledBytes() != in || tcp.SentBytes() != out) {
                in = tcp.SettledBytes();
                out = tcp.SentBytes();
                quietSince = steady_clock::now();
            } else if (steady_clock::now() - quietSince >= 2ms) {
                break;
            }
            std::this_thread::sleep_for(50us);
        }
        if (const comm::CommChannel* channel = handle ? engine.Channel(handle) : nullptr) {
            if (channel->sendArmed && !armed)
                floorMs += (2 + channel->backoffCountdown) * SchedulerTickMs;
            armed = channel->sendArmed;
        }
    });
    engine.InitNetworkCom();
    bus.SetPassword(Password);
    const std::uint16_t location = comm::NetworkPasswordValueOf(Password);
    for (int node = 1; node <= BusReaders; ++node)
        readers.Add({ .node = static_cast<std::uint8_t>(node),
            .serial = "R" + std::to_string(node),
            .name = "Reader " + std::to_string(node),
            .passwordValue = location });
    bus.SetResponder([&](const sim::ReceivedMessage& m) {
        return readers.Answer(m).value_or(std::vector<sim::Bytes> {});
    });
    OpenDataModule(dm, folder.path());
    DM = &dm;
    handle = engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", std::to_string(tcp.Port()), 1, 1);
    if (!vcl::WaitUntil([&] { return engine.getTcpConnectState(handle); }, 10000)) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    AppendRow(dm.TalvexConnection, "LOCATIONS.DBF", { { "LOCATION", Site } });
    AppendRow(dm.TalvexConnection, "GROUPS.DBF",
        { { "GROUP_ID", "Bus" }, { "LOCATION", Site }, { "GRP_NODE", 0 }, { "CONNECTED", true },
            { "COM_HANDEL", handle } });

    auto form = std::make_unique<TQVMainForm>();
    form->ExpPriv = PrivFull;
    form->ProtocolEngine = &engine;
    form->ConnectionSlots[0].PortHandle = handle;
    form->ConnectionSlots[0].GroupName = "Bus";
    auto jobDialog = std::make_unique<TfrmTagUpdateWait>(form.get(), form.get());
    frmTagUpdateWait = jobDialog.get();
    auto explorer = std::make_unique<TQVExplForm>(*form, &engine);
    Neighbours.Explorer = explorer.get();
    Neighbours.ExplorerReplies = explorer.get();
    explorer->SetExplorerTableIndexes();
    form->BuildExplorerTree();
    ConnectedLocationNode = explorer->FindLocationNode(Site);
    explorer->LocationFilter = Site;
    explorer->ResetJobFlags();
    form->Timer1->SetEnabled(true);

    std::int64_t dialogAt = 0;
    qint64 found = 0;
    bench::Clock::time_point okAt;
    explorer->ExecReadersDialog = [&](TfrmReaders& dialog) {
        dialogAt = clock.Elapsed();
        ads::TAdsTable rows(dm.TalvexConnection, "NEWRDRS.DBF");
        rows.Open();
        found = rows.RecordCount();
        dialog.show();
        okAt = bench::Clock::now();
        dialog.findChild<QPushButton*>("BitBtn1")->click();
        return dialog.result();
    };

    for (auto _ : state) {
        const std::int64_t start = clock.Elapsed();
        explorer->StartFindReadersForGroup("Bus");
        vcl::WaitUntil([&] { return !explorer->tmrFindReaders->Enabled(); }, 600000);
        const double addSeconds = bench::SecondsSince(okAt);
        state.counters["job_vs_floor"] = static_cast<double>(dialogAt - start) / static_cast<double>(floorMs);
        state.counters["job_ms"] = static_cast<double>(dialogAt - start);
        state.counters["floor_ms"] = static_cast<double>(floorMs);
        state.counters["found"] = static_cast<double>(found);
        ads::TAdsTable added(dm.TalvexConnection, "READERS.DBF");
        added.Open();
        state.counters["added"] = static_cast<double>(added.RecordCount());
        state.counters["rows_per_s"] = addSeconds > 0 ? BusReaders / addSeconds : 0;
    }
    form->Timer1->SetEnabled(false);
    engine.closeTALVEXCom(handle);
    explorer.reset();
    frmTagUpdateWait = nullptr;
    jobDialog.reset();
    form.reset();
    Neighbours = TNeighbourServices();
    ConnectedLocationNode = SelectedLocationNode = SelectedTreeNode = ListColumnsNode = nullptr;
    DM = nullptr;
}

} // namespace

BENCHMARK(BM_FindJob)->Name("ExplorerDiscovery/FindJob223")->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
