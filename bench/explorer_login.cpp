// The login job over a full bus: 223 readers on one loopback TCP converter, each holding k transaction
// reports, logged in by the real explorer, main window pump and engine in real time. Readers per second and
// transactions per second are given as a ratio to the floor that the line rules allow for the messages the
// PC sent: each send waits for the line to be idle and then its back-off of b scheduler ticks, (2 + b)
// ticks of 5 ms from one write to the next (counted as in comm_exchange, from the b the scheduler drew).
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/OldLayout.h"
#include "explorer/ExplForm.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "services/TransactionReplyServices.h"
#include "sim/ReaderLogins.h"
#include "sim/TcpPanelSimulator.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Connection.h"
#include "platform/vcl/Timer.h"
#include "support/BenchmarkMain.h"
#include "support/BusExplorer.h"
#include "support/JobRun.h"
#include "support/LoopbackBus.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr char Password[] = "bench";
constexpr int BusReaders = 223;

struct CountingStore : TransactionReplyServices {
    std::int64_t records = 0;
    IntakeResult ProcessTransactionReport(int, const std::uint8_t* m) override
    {
        records += (m[2] >> 2) & 0x3F;
        return IntakeResult::Stored;
    }
    IntakeResult ProcessRealTimeEvent(int, const std::uint8_t*) override { return IntakeResult::Stored; }
    void AddRealTimeEvent(const std::uint8_t*) override { }
    void AddTransactionReport(const std::uint8_t*) override { }
    void StopTransactionWatch() override { }
};

void BM_LoginFullBus(benchmark::State& state)
{
    const int reportsEach = static_cast<int>(state.range(0));
    for (auto _ : state) {
        sim::ReaderLogins readers;
        bench::LoopbackBus site(Password, readers);
        comm::TQVProtocolForm& engine = site.engine;
        sim::PanelBus& bus = site.bus;
        TDM& dm = site.dm;
        AppendRow(dm.TalvexConnection, "LOCATIONS.DBF", { { "LOCATION", "Bus" } });
        AppendRow(dm.TalvexConnection, "GROUPS.DBF", { { "GROUP_ID", "Line" }, { "LOCATION", "Bus" }, { "GRP_NODE", 0 } });
        for (int node = 1; node <= BusReaders; ++node) {
            readers.AddReader(static_cast<std::uint8_t>(node), reportsEach * sim::ReaderLogins::RecordsPerReport);
            AppendRow(dm.TalvexConnection, "READERS.DBF",
                { { "READER_ID", QString("R%1").arg(node) }, { "NODE_ID", node }, { "LOCATION", "Bus" },
                    { "GROUP_ID", "Line" }, { "RDR_IMG", 10 }, { "COMM_OK", true }, { "COM_HANDEL", 1 },
                    { "SERIAL_NUM", QString::number(node) } });
        }

        TNeighbourServices saved = Neighbours;
        CountingStore store;
        {
            bench::BusExplorer bx(engine, dm);
            TQVMainForm& form = bx.form;
            TQVExplForm& explorer = *bx.explorer;
            Neighbours.TransactionReplies = &store;
            comm::PortHandle handle = 0;
            if (!site.Connect(&handle)) {
                state.SkipWithError("no connection to the simulator");
                return;
            }
            bx.OpenLocation(handle, "Line", "Bus");
            explorer.Lease().Claim("Bus");
            form.Timer1->SetEnabled(true);

            const bench::JobRun run
                = bench::RunJob(engine, handle, bus, explorer.tmrLoginRdrs, [&] { explorer.StartLoginJob(0, true); });
            const double seconds = run.seconds;
            const double floorSeconds = run.floorSeconds;
            int loggedIn = 0;
            for (int node = 1; node <= BusReaders; ++node)
                loggedIn += readers.LoggedIn(static_cast<std::uint8_t>(node));
            state.counters["readers"] = loggedIn;
            state.counters["messages_sent"] = static_cast<double>(bus.ReceivedCount());
            state.counters["readers_per_s"] = loggedIn / seconds;
            state.counters["transactions_per_s"] = static_cast<double>(store.records) / seconds;
            state.counters["floor_readers_per_s"] = loggedIn / floorSeconds;
            state.counters["floor_transactions_per_s"] = static_cast<double>(store.records) / floorSeconds;
            state.counters["ratio_to_floor"] = floorSeconds / seconds;
            ConnectedLocationNode = nullptr;
            engine.closeTALVEXCom(handle);
        }
        Neighbours = saved;
    }
}

BENCHMARK(BM_LoginFullBus)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
