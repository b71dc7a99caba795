// Live events with the cloud mirror on, as a ratio to the same events with it off: events stored per
// second through the transaction store, each mirrored to the fake cloud service over HTTPS on loopback
// (its POST and change flag), for a service that answers at once, one that answers each request 20 ms
// late, and one that answers nothing. The time of the mirror counts both the store of each event and
// the handling of the replies that come back, meanwhile and after the last event. The longest hold is
// the longest single step of the interface thread: one event's store, or one turn of its event loop
// with the replies it handles.
#include "cloud/CloudDB.h"
#include "cloud/CloudSync.h"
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
#include "platform/vcl/Timer.h"
#include "support/BenchmarkMain.h"
#include "support/OpenDataModule.h"
#include "support/SqliteExec.h"
#include "support/Stopwatch.h"
#include "support/StoreOnDatabase.h"

#include <optional>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidgetItem>
#include <algorithm>
#include <random>
#include <benchmark/benchmark.h>

namespace {

constexpr std::uint8_t Node = bench::StoreNode;

// How the service answers.
enum class Service { Healthy, Latency20ms, Silent };

// The store on a database with one location and its reader, the cloud form connected to the fake.
struct MirroredStore : bench::StoreOnDatabase {
    explicit MirroredStore(int timeoutMs)
    {
        form->MobileAccessOn = true;
        mirror = std::make_unique<TfrmCloudDB>(*form);
        mirror->ClientSettings = [this, timeoutMs] {
            cloud::CloudClientSettings settings;
            settings.BaseAddress = QUrl(service.BaseAddress());
            settings.CaFile = FakeCloud::CaFile();
            settings.TimeoutMs = timeoutMs;
            return settings;
        };
        mirror->CreateWebDataModule();
        std::optional<bool> answer;
        mirror->CloudConnect([&answer](bool on) { answer = on; });
        while (!answer)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        connected = *answer;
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

// Counts the events the interface thread's loop hands out.
struct EventCount : QObject {
    std::int64_t events = 0;
    bool eventFilter(QObject*, QEvent*) override
    {
        ++events;
        return false;
    }
};

// Runs the interface thread's event loop once; its seconds when it handled anything (a turn with
// nothing to do costs the program the same with the mirror off).
double Turn(const EventCount& count)
{
    const std::int64_t before = count.events;
    const double seconds = bench::SecondsOf([] { QCoreApplication::processEvents(); });
    return count.events == before ? 0 : seconds;
}

void BM_LiveEventsWithCloud(benchmark::State& state)
{
    const auto kind = static_cast<Service>(state.range(0));
    // The silent service gets a short time-out, so that a client that waits does not wait for ever.
    MirroredStore db(kind == Service::Silent ? 1000 : 10000);
    if (!db.connected) {
        state.SkipWithError("the cloud did not connect");
        return;
    }
    // What the connect started (the upload pass) is done, and its end taken in, before the events come.
    db.mirror->SyncModule().Wait(30000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (kind == Service::Latency20ms)
        db.service.SetScript([](const FakeCloud::Request&) -> std::optional<FakeCloud::Answer> {
            return FakeCloud::Answer { 0, {}, FakeCloud::Manner::Late, 20 };
        });
    else if (kind == Service::Silent)
        db.service.SetScript([](const FakeCloud::Request&) -> std::optional<FakeCloud::Answer> {
            return FakeCloud::Answer { 0, {}, FakeCloud::Manner::Never };
        });

    int id = 0;
    std::uint8_t sequence = 0;
    double offSeconds = 0, onSeconds = 0, longest = 0;
    std::int64_t events = 0;
    const auto store = [&] {
        sim::Bytes message = sim::ReaderEvents::LiveEvent(Node, ++sequence, "Bench Door", bench::ValidAccessRecord(++id));
        message.resize(comm::MaxReceivedMessageLength);
        const double one = bench::SecondsOf([&] { db.store->ProcessRealTimeEvent(1, message.data()); });
        longest = std::max(longest, one);
        return one;
    };
    // What costs by the time and not by the event stays out of the figures: the log is written back
    // into the database after the run, not inside whichever store it falls on (one such store costs
    // as much as some fifty others), and the mobile poll waits (its ticks are bounded on their own).
    bench::ExecSqlite(DM->TalvexConnection, "PRAGMA wal_autocheckpoint=0");
    db.mirror->tmrCheckMobileCmds->SetEnabled(false);
    // A few stores first, untimed and with the mirror off: the first ones pay for what is cold.
    db.form->MobileAccessOn = false;
    for (int n = 0; n < 10; ++n)
        store();
    longest = 0;
    db.form->MobileAccessOn = true;
    std::minstd_rand order(2026); // the same lots on every run
    EventCount count;
    QCoreApplication::instance()->installEventFilter(&count);
    for (auto _ : state) {
        // The same event with the mirror off and with it on, which goes first by lot (the first store
        // after a turn of the loop is the slower), then the replies that are in.
        const bool offFirst = order() % 2 == 0;
        for (const bool on : { !offFirst, offFirst }) {
            db.form->MobileAccessOn = on;
            (on ? onSeconds : offSeconds) += store();
        }
        db.form->MobileAccessOn = true;
        const double turn = Turn(count);
        onSeconds += turn;
        longest = std::max(longest, turn);
        ++events;
    }
    // The replies still to come are handled too; only the loop's turns count, not the waits between.
    int quiet = 0;
    qsizetype seen = db.service.Requests().size();
    for (int n = 0; n < 5000 && quiet < 300; ++n) {
        const double turn = Turn(count);
        onSeconds += turn;
        longest = std::max(longest, turn);
        QThread::msleep(1);
        const qsizetype now = db.service.Requests().size();
        quiet = now == seen ? quiet + 1 : 0;
        seen = now;
    }
    QCoreApplication::instance()->removeEventFilter(&count);
    state.counters["off_events_per_s"] = static_cast<double>(events) / offSeconds;
    state.counters["on_events_per_s"] = static_cast<double>(events) / onSeconds;
    state.counters["ratio_to_off"] = offSeconds / onSeconds;
    state.counters["longest_hold_ms"] = longest * 1000;
}

BENCHMARK(BM_LiveEventsWithCloud)
    ->ArgName("service")
    ->Arg(static_cast<int>(Service::Healthy))
    ->Iterations(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Two units for each event at 40 ms: more events than this would pass the queue's bound and leave
// their rows for a pass, which is another case.
BENCHMARK(BM_LiveEventsWithCloud)
    ->ArgName("service")
    ->Arg(static_cast<int>(Service::Latency20ms))
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// As many events as for a healthy service: a single slow store (a checkpoint of the log) must not
// decide the figure.
BENCHMARK(BM_LiveEventsWithCloud)
    ->ArgName("service")
    ->Arg(static_cast<int>(Service::Silent))
    ->Iterations(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The network client asks for a runtime folder; with none set, Qt would leave one in the temp folder.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
