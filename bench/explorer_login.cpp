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
#include <QTemporaryDir>
#include "widgets/JobDialog.h"

#include "platform/ads/Connection.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"
#include "support/OpenDataModule.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>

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
        QTemporaryDir folder;
        comm::QtEngineHost host;
        comm::TQVProtocolForm engine(host);
        engine.InitNetworkCom();
        sim::PanelBus bus;
        sim::ReaderLogins readers;
        bus.SetPassword(Password);
        bus.SetResponder([&](const sim::ReceivedMessage& m) { return readers.Answer(m).value_or(std::vector<sim::Bytes> {}); });
        sim::TcpPanelSimulator converter(bus);

        TDM dm;
        OpenDataModule(dm, folder.path());
        DM = &dm;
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
            TQVMainForm form;
            form.ProtocolEngine = &engine;
            form.ExpPriv = PrivFull;
            form.Unattended = true;
            dm.Session = &form;
            TQVExplForm explorer(form, &engine);
            Neighbours.Explorer = &explorer;
            Neighbours.ExplorerReplies = &explorer;
            Neighbours.TransactionReplies = &store;
            const comm::PortHandle handle
                = engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", std::to_string(converter.Port()), 1, 1);
            if (!vcl::WaitUntil([&] { return engine.getTcpConnectState(handle); }, 5000)) {
                state.SkipWithError("no connection to the simulator");
                return;
            }
            form.ConnectionSlots[0].PortHandle = handle;
            form.ConnectionSlots[0].GroupName = "Line";
            explorer.LastSlotIndex_ = 0;
            explorer.OpenGroupCount_ = 1;
            explorer.SetExplorerTableIndexes();
            form.BuildExplorerTree();
            ConnectedLocationNode = explorer.FindLocationNode("Bus");
            explorer.LocationFilter = "Bus";
            explorer.Lease().Claim("Bus");
            form.Timer1->SetEnabled(true);

            std::int64_t floorTicks = 0;
            bool armed = false;
            const auto start = std::chrono::steady_clock::now();
            explorer.StartLoginJob(0, true);
            vcl::WaitUntil(
                [&] {
                    const comm::CommChannel* channel = engine.Channel(handle);
                    if (!armed && channel->sendArmed)
                        floorTicks += 2 + channel->backoffCountdown;
                    armed = channel->sendArmed;
                    return !explorer.tmrLoginRdrs->Enabled();
                },
                3'600'000);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            int loggedIn = 0;
            for (int node = 1; node <= BusReaders; ++node)
                loggedIn += readers.LoggedIn(static_cast<std::uint8_t>(node));
            const double floorSeconds = static_cast<double>(floorTicks) * 0.005;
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
        DM = nullptr;
    }
}

BENCHMARK(BM_LoginFullBus)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
