// Refresh IN/OUT of 65,535 card holders from a QV-LPX on one loopback TCP channel, through the main
// window's 40 ms message pump, on the real clock. The reader's state of every card flips each iteration,
// so every report changes all of its 400 rows.
//   requests_per_s / ceiling_per_s = ratio_to_ceiling: the requests the job made per second against the
//                       ceiling the line-idle and back-off rules allow (as comm_exchange: 2 + b ticks of
//                       5 ms from one write to the next, b the back-off the scheduler drew)
//   longest_apply_ms:   the longest single report's apply, the longest the event loop is held;
//                       apply_vs_pump is it over the pump's 40 ms period
#include "cards/RecordingHost.h"
#include "cards/TagUserForm.h"
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/DownloadSites.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "sim/ReaderInOut.h"
#include "sim/TcpPanelSimulator.h"
#include "texts/LangStrings.h"

#include "platform/ads/Dictionary.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Wait.h"
#include "support/BenchmarkMain.h"
#include "support/LineFloor.h"
#include "support/OpenDataModule.h"
#include "support/SimulatorLink.h"
#include "support/SqliteExec.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <benchmark/benchmark.h>

namespace {

constexpr int kHolders = 65535;
constexpr char Password[] = "bench";

// The engine with each report's apply timed.
struct TimedEngine : TTagUserForm {
    using TTagUserForm::TTagUserForm;
    double longest = 0;
    void HandleInOutReport(const std::uint8_t* message) override
    {
        const double seconds = bench::SecondsOf([&] { TTagUserForm::HandleInOutReport(message); });
        if (message)
            longest = std::max(longest, seconds);
    }
};

void BM_RefreshInOut(benchmark::State& state)
{
    QTemporaryDir folder;
    TDM dm;
    OpenDataModule(dm, folder.path());
    DM = &dm;
    RecordingHost host;
    host.state.UserPriv = PrivFull;
    TfrmTagUpdateWait job(&host);
    frmTagUpdateWait = &job;
    TimedEngine cards(&host);
    dm.CardChanges = &cards;
    Neighbours.CardHolders = &cards;
    Neighbours.CardHolderReplies = &cards;

    comm::QtEngineHost engineHost;
    comm::TQVProtocolForm engine(engineHost);
    engine.InitNetworkCom();
    sim::PanelBus bus;
    bus.SetPassword(Password);
    sim::ReaderInOut inOut;
    inOut.AddReader(7);
    bus.SetResponder(
        [&](const sim::ReceivedMessage& m) { return inOut.Answer(m).value_or(std::vector<sim::Bytes> {}); });
    sim::TcpPanelSimulator tcp(bus);
    comm::PortHandle handle = 0;
    if (!bench::ConnectToSimulator(engine, Password, tcp, 3000, &handle)) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    engine.Channel(handle)->gatewayType = 1;
    TQVMainForm main;
    main.ProtocolEngine = &engine;
    main.ConnectionSlots[0].PortHandle = handle;
    main.ConnectionSlots[0].GroupName = "North";
    cards.Engine = &engine;
    QTreeWidgetItem location(QStringList { "Main" });
    ConnectedLocationNode = &location;
    cards.UserListLocation = "Main";

    downloadsites::AddRow(dm.TalvexConnection, "READERS.DBF",
        { { "LOCATION", "Main" }, { "READER_ID", "Back" }, { "NODE_ID", 7 }, { "GROUP_ID", "North" },
            { "COM_HANDEL", handle }, { "COMM_OK", true }, { "RDR_TYPE", 3 }, { "SW_REV", 100 } });
    downloadsites::AddRow(dm.TalvexConnection, "GRP_RDR.DBF",
        { { "LOCATION", "Main" }, { "READER_ID", "Back" }, { "NODE_ID", 7 },
            { "GROUP_ID", LoadLangString(131) } });
    dm.AplCrdUsr.Open();
    bench::ExecSqlite(dm.TalvexConnection,
        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 65535) "
        "INSERT INTO CARDUS2 (USERNUM, LOCATION, USRGRP_ID) SELECT n, 'Main', 'Staff' FROM c");
    dm.AplCrdUsr.Refresh();
    main.Timer1->SetEnabled(true);

    vcl::MessageBoxRecorder boxes;
    std::int64_t requests = 0;
    double seconds = 0, ceilingSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int card = 1; card <= kHolders; ++card)
            inOut.SetState(7, card, std::uint8_t(1 + (card + round) % 2));
        const std::size_t before = inOut.Requests(7).size();
        boxes.Answer(vcl::mrYes);
        const auto start = bench::Clock::now();
        cards.RefreshInOut();
        bench::LineFloor ceiling;
        const bool done = vcl::WaitUntil(
            [&] {
                ceiling.Watch(engine.Channel(handle));
                return !cards.InOutRefreshRunning();
            },
            600000);
        seconds += bench::SecondsSince(start);
        ceilingSeconds += ceiling.Seconds();
        requests += std::int64_t(inOut.Requests(7).size() - before);
        if (!done || job.DetailLines().value(0) != LoadLangString(205)) {
            state.SkipWithError("the refresh did not complete");
            break;
        }
    }
    state.counters["requests"] = double(requests);
    state.counters["requests_per_s"] = double(requests) / seconds;
    state.counters["ceiling_per_s"] = double(requests) / ceilingSeconds;
    state.counters["ratio_to_ceiling"] = ceilingSeconds / seconds;
    state.counters["longest_apply_ms"] = cards.longest * 1000;
    state.counters["apply_vs_pump"] = cards.longest / 0.040;
    main.Timer1->SetEnabled(false);
    engine.closeTALVEXCom(handle);
    ConnectedLocationNode = nullptr;
    Neighbours = TNeighbourServices();
    frmTagUpdateWait = nullptr;
    DM = nullptr;
}

BENCHMARK(BM_RefreshInOut)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
