// Live events with the cloud mirror on: events stored per second through the transaction store, each
// posted to the fake cloud service over HTTPS on loopback with its change flag, as a ratio to two bare
// requests per event on the same client (the floor the mirror itself sets); and the longest single
// event, which is how long the message pump is held.
#include "cloud/CloudDB.h"
#include "cloud/WebDataModule.h"
#include "comm/MessageTypes.h"
#include "data/DataModule.h"
#include "eventlog/TransDb.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/ProgramClock.h"
#include "services/SiteTreeNodes.h"
#include "sim/ReaderEvents.h"
#include "support/FakeCloud.h"

#include "platform/ads/Table.h"
#include "support/BenchmarkMain.h"
#include "support/OpenDataModule.h"
#include "support/Stopwatch.h"
#include "support/StoreOnDatabase.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr std::uint8_t Node = bench::StoreNode;

// The store on a database with one location and its reader, the cloud form connected to the fake.
struct MirroredStore : bench::StoreOnDatabase {
    MirroredStore()
    {
        form->MobileAccessOn = true;
        mirror = std::make_unique<TfrmCloudDB>(*form);
        mirror->ClientSettings = [this] {
            cloud::CloudClientSettings settings;
            settings.BaseAddress = QUrl(service.BaseAddress());
            settings.CaFile = FakeCloud::CaFile();
            return settings;
        };
        mirror->CreateWebDataModule();
        connected = mirror->CloudConnect();
        Neighbours.Cloud = mirror.get();
    }
    ~MirroredStore() override
    {
        Neighbours = TNeighbourServices();
        mirror.reset();
    }

    FakeCloud service;
    std::unique_ptr<TfrmCloudDB> mirror;
    bool connected = false;
};

void BM_LiveEventsWithCloud(benchmark::State& state)
{
    MirroredStore db;
    if (!db.connected) {
        state.SkipWithError("the cloud did not connect");
        return;
    }
    int id = 0;
    std::uint8_t sequence = 0;
    double storeSeconds = 0, bareSeconds = 0, longest = 0;
    std::int64_t events = 0;
    for (auto _ : state) {
        sim::Bytes message = sim::ReaderEvents::LiveEvent(Node, ++sequence, "Bench Door", bench::ValidAccessRecord(++id));
        message.resize(comm::MaxReceivedMessageLength);
        const double one = bench::SecondsOf([&] { db.store->ProcessRealTimeEvent(1, message.data()); });
        storeSeconds += one;
        longest = std::max(longest, one);

        // The same two requests bare: the event's POST and the change flag.
        bareSeconds += bench::SecondsOf([&] {
            cloud::TWDM& client = *db.mirror->WDM();
            client.Execute({ "POST", "transactions/",
                { { "Node_ID", "5" }, { "Reader_ID", "Bench Door" }, { "Location", "Main" },
                    { "Date", "2026-03-01 02:03:04" }, { "Trans_Type", "13" }, { "User_ID", QString::number(id) },
                    { "LastName", "" }, { "FirstName", "" }, { "Str_Tran", "Valid Access" }, { "UsrGrp_ID", "" } },
                {} });
            client.Execute({ "PUT", "mobileDevices/?bulk=true", { { "TransChng", "1" } }, {} });
        });
        ++events;
    }
    state.counters["events_per_s"] = static_cast<double>(events) / storeSeconds;
    state.counters["bare_events_per_s"] = static_cast<double>(events) / bareSeconds;
    state.counters["ratio_to_bare"] = bareSeconds / storeSeconds;
    state.counters["longest_stall_ms"] = longest * 1000;
}

BENCHMARK(BM_LiveEventsWithCloud)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
