// The transaction intake: stored records per second from a reader's login upload on one loopback TCP
// channel (each 20-record report stored, committed and acknowledged before the reader sends the next),
// as a ratio to the ceiling that the line-idle and back-off rules allow; and the store's time for one
// report as a ratio to a bare insert of the same 20 rows in one database transaction.
//
// The ceiling of one exchange, as bench/comm_exchange counts it: the report is read as soon as it
// arrives, the line is idle at once, the next scheduler tick arms the Ack with its back-off of b ticks,
// and b ticks later it goes out on the following tick: (2 + b) ticks of 5 ms per report.
#include "eventlog/TransDb.h"

#include "comm/MessageTypes.h"
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/ProgramClock.h"
#include "services/SiteTreeNodes.h"
#include "sim/ReaderEvents.h"
#include "sim/ReaderLogins.h"
#include "sim/TcpPanelSimulator.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Wait.h"
#include "support/BenchmarkMain.h"
#include "support/OpenDataModule.h"
#include "support/Stopwatch.h"
#include "support/StoreOnDatabase.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

constexpr char Password[] = "bench";
constexpr std::uint8_t Node = bench::StoreNode;
constexpr int RecordsPerReport = 20;

void BM_LoginUploadRecordsPerSecond(benchmark::State& state)
{
    bench::StoreOnDatabase db;
    comm::QtEngineHost host;
    comm::TQVProtocolForm engine(host);
    engine.InitNetworkCom();
    sim::PanelBus bus;
    bus.SetPassword(Password);
    sim::ReaderLogins logins;
    sim::ReaderEvents events(logins);
    logins.AddReader(Node, 0);
    events.AddReader(Node, "Bench Door");
    events.SetRecordsPerReport(RecordsPerReport);
    logins.SetStoredRecords(&events);
    bus.SetResponder(
        [&](const sim::ReceivedMessage& m) { return logins.Answer(m).value_or(std::vector<sim::Bytes> {}); });
    sim::TcpPanelSimulator tcp(bus);
    const comm::PortHandle handle
        = engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", std::to_string(tcp.Port()), 1, 1);
    if (!vcl::WaitUntil([&] { return engine.getTcpConnectState(handle); }, 3000)) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    int nextId = 0;
    std::uint8_t message[comm::MaxReceivedMessageLength];
    std::int64_t ceilingTicks = 0, reports = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The PC says it is gone, so the reader keeps its new events for the next login upload.
        const int gone = logins.PcGoneBroadcasts();
        engine.TxPCServerStatus(handle, 0, false, false, {});
        if (!vcl::WaitUntil([&] { return logins.PcGoneBroadcasts() > gone; }, 3000)) {
            state.SkipWithError("the reader did not hear the PC go");
            return;
        }
        for (int i = 0; i < RecordsPerReport * 10; ++i)
            events.Generate(Node, bench::ValidAccessRecord(++nextId));
        state.ResumeTiming();
        const auto start = bench::Clock::now();
        engine.TxPCServerStatus(handle, Node, false, false, {});
        bool armed = false;
        const bool done = vcl::WaitUntil(
            [&] {
                const comm::CommChannel* channel = engine.Channel(handle);
                if (!armed && channel->sendArmed) {
                    armed = true;
                    ceilingTicks += 2 + channel->backoffCountdown;
                }
                std::memset(message, 0, sizeof message);
                if (engine.GetNetMessage(handle, message, sizeof message)
                    && message[3] == comm::MessageType::TransactionReport) {
                    if (db.store->ProcessTransactionReport(handle, message) != IntakeResult::Failed) {
                        engine.TxAck(handle, Node, comm::MessageType::TransactionReport);
                        ++reports;
                        armed = false;
                    }
                }
                return events.Count(Node) == 0;
            },
            20000);
        seconds += bench::SecondsSince(start);
        if (!done) {
            state.SkipWithError("upload did not end");
            return;
        }
    }
    const double records = static_cast<double>(nextId);
    const double ceilingSeconds = static_cast<double>(ceilingTicks) * 0.005;
    state.counters["records_per_s"] = records / seconds;
    state.counters["ceiling_records_per_s"]
        = static_cast<double>(reports * RecordsPerReport) / ceilingSeconds;
    state.counters["ratio_to_ceiling"] = ceilingSeconds / seconds;
    engine.closeTALVEXCom(handle);
}

// One 20-record report through the store (decode, reader lookup, card-holder lookup, rows, reader
// memory, one commit) and the same rows appended bare in one transaction.
void BM_StoreTimePerReport(benchmark::State& state)
{
    bench::StoreOnDatabase db;
    int nextId = 0;
    double storeSeconds = 0, bareSeconds = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        sim::Bytes records;
        for (int i = 0; i < RecordsPerReport; ++i) {
            const sim::Bytes r = bench::ValidAccessRecord(++nextId);
            records.insert(records.end(), r.begin(), r.end());
        }
        sim::Bytes report = sim::ReaderLogins::TransactionReport(Node, records, false);
        report.resize(comm::MaxReceivedMessageLength);
        auto start = bench::Clock::now();
        db.store->ProcessTransactionReport(1, report.data());
        storeSeconds += bench::SecondsSince(start);

        start = bench::Clock::now();
        ads::TAdsTransaction transaction(db.dm->TalvexConnection);
        ads::TAdsTable& trans = db.dm->ApllTrans;
        for (int i = 0; i < RecordsPerReport; ++i) {
            trans.Append();
            trans.FieldByName("NODE_ID").SetInteger(Node);
            trans.FieldByName("READER_ID").SetString("Bench Door");
            trans.FieldByName("LOCATION").SetString("Main");
            trans.FieldByName("TRANSDATE").SetDate(QDate(2026, 3, 1 + i));
            trans.FieldByName("TRANS_TYPE").SetInteger(13);
            trans.FieldByName("USER_ID").SetInteger(nextId);
            trans.Post();
        }
        transaction.Commit();
        bareSeconds += bench::SecondsSince(start);
        ++runs;
    }
    state.counters["store_ms_per_report"] = storeSeconds * 1000 / static_cast<double>(runs);
    state.counters["bare_ms_per_report"] = bareSeconds * 1000 / static_cast<double>(runs);
    state.counters["ratio_to_bare"] = storeSeconds / bareSeconds;
}

BENCHMARK(BM_LoginUploadRecordsPerSecond)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreTimePerReport)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
