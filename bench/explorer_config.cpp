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
#include "support/BenchmarkMain.h"
#include "support/BusExplorer.h"
#include "support/JobRun.h"
#include "support/LoopbackBus.h"

#include <QApplication>
#include <benchmark/benchmark.h>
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

void Report(benchmark::State& state, const std::string& name, const bench::JobRun& phase)
{
    const double messages = static_cast<double>(phase.messages);
    state.counters[name + "_messages"] = messages;
    state.counters[name + "_messages_per_s"] = messages / phase.seconds;
    state.counters[name + "_ceiling_per_s"] = messages / phase.floorSeconds;
    state.counters[name + "_ratio_to_ceiling"] = phase.floorSeconds / phase.seconds;
}

void BM_BackupAndRestoreEightReaders(benchmark::State& state)
{
    for (auto _ : state) {
        sim::ReaderConfigMemory memory;
        bench::LoopbackBus site(Password, memory);
        comm::TQVProtocolForm& engine = site.engine;
        sim::PanelBus& bus = site.bus;
        TDM& dm = site.dm;
        TNeighbourServices saved = Neighbours;
        {
            bench::BusExplorer bx(engine, dm);
            TQVMainForm& form = bx.form;
            TQVExplForm& explorer = *bx.explorer;
            comm::PortHandle handle = 0;
            if (!site.Connect(&handle)) {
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
            bx.OpenLocation(handle, "Line", "Bus");
            form.Timer1->SetEnabled(true);

            const bench::JobRun backup
                = bench::RunJob(engine, handle, bus, explorer.tmrGetConfig, [&] { explorer.btnGetConfigAllClick(); });
            std::map<int, sim::ReaderConfig> before;
            for (const BenchReader& r : Readers) {
                before[r.node] = memory.Memory(r.node);
                memory.AddReader(r.node, r.model, r.firmware, false);
            }
            const bench::JobRun restore
                = bench::RunJob(engine, handle, bus, explorer.tmrRestore, [&] { explorer.btnRestoreRdrsClick(); });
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
    }
}

BENCHMARK(BM_BackupAndRestoreEightReaders)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
