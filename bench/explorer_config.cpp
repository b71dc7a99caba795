// The configuration backup and restore of 8 readers of every model family on one loopback TCP converter,
// by the real explorer, main window pump and engine in real time: the backup of all readers, then their
// restore into factory-blank readers. Messages per second are given as a ratio to the ceiling that the
// line rules allow for the messages the PC sent: each send waits for the line to be idle and then its
// back-off of b scheduler ticks, (2 + b) ticks of 5 ms from one write to the next (counted as in
// comm_exchange, from the b the scheduler drew). Each job sends one message at a time and waits for its
// answer, which the 40 ms pump hands over, and steps from block to block on its job timer.
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/OldLayout.h"
#include "explorer/ExplForm.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "sim/ReaderConfigMemory.h"
#include "sim/TcpPanelSimulator.h"

#include "platform/ads/Connection.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"
#include "support/OpenDataModule.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>

namespace {

constexpr char Password[] = "bench";

struct BenchReader {
    std::uint8_t node;
    std::uint8_t model;
    std::uint16_t firmware;
};

// Eight readers: each model family, the QV-LPX on both sides of its firmware thresholds.
constexpr BenchReader Readers[] = {
    { 3, 1, 100 }, { 4, 2, 230 }, { 5, 3, 199 }, { 6, 3, 229 }, { 7, 3, 307 }, { 8, 4, 150 }, { 9, 5, 300 },
    { 10, 6, 300 },
};

struct Phase {
    double seconds = 0;
    double ceilingSeconds = 0;
    std::size_t messages = 0;
};

// Runs a job until its timer stops, timing it and adding up the line's ceiling for what the PC sent.
Phase Measure(comm::TQVProtocolForm& engine, comm::PortHandle handle, sim::PanelBus& bus, vcl::TTimer* jobTimer,
    const std::function<void()>& start)
{
    Phase phase;
    std::int64_t ceilingTicks = 0;
    bool armed = false;
    const std::size_t before = bus.ReceivedCount();
    const auto begin = std::chrono::steady_clock::now();
    start();
    vcl::WaitUntil(
        [&] {
            const comm::CommChannel* channel = engine.Channel(handle);
            if (!armed && channel->sendArmed)
                ceilingTicks += 2 + channel->backoffCountdown;
            armed = channel->sendArmed;
            return !jobTimer->Enabled();
        },
        3'600'000);
    phase.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    phase.ceilingSeconds = static_cast<double>(ceilingTicks) * 0.005;
    phase.messages = bus.ReceivedCount() - before;
    return phase;
}

void Report(benchmark::State& state, const std::string& name, const Phase& phase)
{
    const double messages = static_cast<double>(phase.messages);
    state.counters[name + "_messages"] = messages;
    state.counters[name + "_messages_per_s"] = messages / phase.seconds;
    state.counters[name + "_ceiling_per_s"] = messages / phase.ceilingSeconds;
    state.counters[name + "_ratio_to_ceiling"] = phase.ceilingSeconds / phase.seconds;
}

void BM_BackupAndRestoreEightReaders(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        comm::QtEngineHost host;
        comm::TQVProtocolForm engine(host);
        engine.InitNetworkCom();
        sim::PanelBus bus;
        sim::ReaderConfigMemory memory;
        bus.SetPassword(Password);
        bus.SetResponder(
            [&](const sim::ReceivedMessage& m) { return memory.Answer(m).value_or(std::vector<sim::Bytes> {}); });
        sim::TcpPanelSimulator converter(bus);

        TDM dm;
        OpenDataModule(dm, folder.path());
        DM = &dm;
        TNeighbourServices saved = Neighbours;
        {
            TQVMainForm form;
            form.ProtocolEngine = &engine;
            form.ExpPriv = PrivFull;
            form.Unattended = true;
            dm.Session = &form;
            TQVExplForm explorer(form, &engine);
            Neighbours.Explorer = &explorer;
            Neighbours.ExplorerReplies = &explorer;
            const comm::PortHandle handle
                = engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", std::to_string(converter.Port()), 1, 1);
            if (!vcl::WaitUntil([&] { return engine.getTcpConnectState(handle); }, 5000)) {
                state.SkipWithError("no connection to the simulator");
                return;
            }
            AppendRow(dm.TalvexConnection, "LOCATIONS.DBF", { { "LOCATION", "Bus" } });
            AppendRow(dm.TalvexConnection, "GROUPS.DBF",
                { { "GROUP_ID", "Line" }, { "LOCATION", "Bus" }, { "GRP_NODE", 0 } });
            for (const BenchReader& r : Readers) {
                const QString name = QString("R%1").arg(r.node);
                AppendRow(dm.TalvexConnection, "READERS.DBF",
                    { { "READER_ID", name }, { "NODE_ID", r.node }, { "LOCATION", "Bus" }, { "GROUP_ID", "Line" },
                        { "RDR_IMG", 10 }, { "COMM_OK", true }, { "COM_HANDEL", int(handle) },
                        { "SERIAL_NUM", QString::number(r.node) }, { "RDR_TYPE", r.model },
                        { "SW_REV", r.firmware } });
                AppendRow(dm.TalvexConnection, "RDRCFG.DBF",
                    { { "READER_ID", name }, { "NODE_ID", r.node }, { "LOCATION", "Bus" }, { "RDR_TYPE", r.model } });
                memory.AddReader(r.node, r.model, r.firmware, false,
                    sim::ReaderConfigMemory::Seeded(r.model, r.firmware, r.node));
            }
            form.ConnectionSlots[0].PortHandle = handle;
            form.ConnectionSlots[0].GroupName = "Line";
            explorer.LastSlotIndex_ = 0;
            explorer.OpenGroupCount_ = 1;
            explorer.SetExplorerTableIndexes();
            form.BuildExplorerTree();
            ConnectedLocationNode = explorer.FindLocationNode("Bus");
            explorer.LocationFilter = "Bus";
            form.Timer1->SetEnabled(true);

            const Phase backup
                = Measure(engine, handle, bus, explorer.tmrGetConfig, [&] { explorer.btnGetConfigAllClick(); });
            std::map<int, sim::ReaderConfig> before;
            for (const BenchReader& r : Readers) {
                before[r.node] = memory.Memory(r.node);
                memory.AddReader(r.node, r.model, r.firmware, false);
            }
            const Phase restore
                = Measure(engine, handle, bus, explorer.tmrRestore, [&] { explorer.btnRestoreRdrsClick(); });
            std::size_t restored = 0;
            for (const BenchReader& r : Readers)
                restored += memory.Memory(r.node) == before[r.node];
            if (restored != std::size(Readers))
                state.SkipWithError("a reader was not restored as it was");
            Report(state, "backup", backup);
            Report(state, "restore", restore);
            ConnectedLocationNode = nullptr;
            engine.closeTALVEXCom(handle);
        }
        Neighbours = saved;
        DM = nullptr;
    }
}

BENCHMARK(BM_BackupAndRestoreEightReaders)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
