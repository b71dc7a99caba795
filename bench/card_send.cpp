// The card send of 10,000 card holders to 64 readers on 4 loopback TCP converters (16 readers each), by
// the real card-holder engine, main window pump and engine in real time: a full send, then a changes
// send after 100 card holders changed their access group. Reported: total time, messages the PC sent,
// and the time of the card step (SCD) as a ratio to the floor that the line rules allow for the messages
// sent in it: one card message is outstanding at a time, and each waits for the line to be idle and then
// its back-off of b scheduler ticks, (2 + b) ticks of 5 ms from one write to the next (counted as in
// comm_exchange, from the b the scheduler drew).
#include "cards/RecordingHost.h"
#include "cards/TagUserForm.h"
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/DownloadSites.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "sim/ReaderCards.h"
#include "sim/TcpPanelSimulator.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Connection.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"
#include "support/BenchmarkMain.h"
#include "support/OpenDataModule.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <benchmark/benchmark.h>
#include <array>
#include <memory>

namespace {

// The same password is set on every simulated bus and passed to every channel the engine opens.
constexpr char Password[] = "bench";
constexpr int Converters = 4;
constexpr int ReadersEach = 16;
constexpr int CardHolders = 10'000;
// With 10,000 holders and 100 edits, the edited cards are 100 apart: 1, 101, …, 9901.
constexpr int Edits = 100;

// One simulated TCP converter. The engine's handle stays 0 until the channel opens, and the
// destructor closes only non-zero handles. armed holds the channel's sendArmed from the previous
// poll, so Run can see each new arming.
struct Converter {
    sim::PanelBus bus;
    sim::ReaderCards readers;
    std::unique_ptr<sim::TcpPanelSimulator> tcp;
    comm::PortHandle handle = 0;
    bool armed = false;
};

// Results of one Run. The scd fields stay 0 unless the card step is seen to start (ScdDone 0) and
// then finish (ScdDone 1).
struct Figures {
    double seconds = 0;
    double scdSeconds = 0;
    double scdFloorSeconds = 0;
    std::size_t messages = 0;
    std::size_t scdMessages = 0;
};

class Site {
public:
    // Order matters here. The channels are opened before Fill because Fill writes each converter's
    // handle into READERS. The pump timer starts last. If a converter does not connect within 5 s,
    // the benchmark is skipped and this returns false.
    bool Open(benchmark::State& state)
    {
        OpenDataModule(dm, folder.path());
        DM = &dm;
        // The destructor puts this copy back into the global Neighbours.
        saved = Neighbours;
        host.state.UserPriv = PrivFull;
        host.state.ProgramFolder = folder.path() + '/';
        job = std::make_unique<TfrmTagUpdateWait>(&host);
        frmTagUpdateWait = job.get();
        cards = std::make_unique<TTagUserForm>(&host);
        dm.CardChanges = cards.get();
        Neighbours.CardHolders = cards.get();
        Neighbours.CardHolderReplies = cards.get();
        // These node tables are globals, so they are cleared of anything an earlier Site in the
        // same run left behind.
        for (TNodeFlags* table : { &NodeLoggedIn, &NodeLogonReported, &NodeTransReported, &NodeHeardFrom })
            table->ClearAll();

        engine.InitNetworkCom();
        for (int i = 0; i < Converters; ++i) {
            Converter& c = converters[std::size_t(i)];
            c.bus.SetPassword(Password);
            // The responder keeps a reference to c, an element of the member array, so it stays
            // valid while the Site lives. A request the readers do not answer gets an empty reply.
            c.bus.SetResponder([&c](const sim::ReceivedMessage& m) {
                return c.readers.Answer(m).value_or(std::vector<sim::Bytes> {});
            });
            c.tcp = std::make_unique<sim::TcpPanelSimulator>(c.bus);
            c.handle = engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", std::to_string(c.tcp->Port()), 1, 1);
            if (!vcl::WaitUntil([&] { return engine.getTcpConnectState(c.handle); }, 5000)) {
                state.SkipWithError("no connection to the simulator");
                return false;
            }
            engine.Channel(c.handle)->gatewayType = 0;
            // Slot i serves converter i. Its group name "Line n" is the GROUP_ID that Fill gives
            // that converter's readers.
            main.ConnectionSlots[std::size_t(i)].PortHandle = c.handle;
            main.ConnectionSlots[std::size_t(i)].GroupName = QString("Line %1").arg(i + 1);
        }
        main.ProtocolEngine = &engine;
        cards->Engine = &engine;
        location.setText(0, "Site");
        // "Site" is the LOCATION of every row Fill writes.
        ConnectedLocationNode = &location;
        cards->UserListLocation = "Site";
        Fill();
        dm.AplCrdUsr.Open();
        // Enabling Timer1 starts the main window's message pump that drives the sends.
        main.Timer1->SetEnabled(true);
        return true;
    }

    // The pump stops before channels close. The card form goes before the job form it was built
    // against, and the globals are restored last.
    ~Site()
    {
        main.Timer1->SetEnabled(false);
        for (Converter& c : converters)
            if (c.handle)
                engine.closeTALVEXCom(c.handle);
        ConnectedLocationNode = nullptr;
        cards.reset();
        frmTagUpdateWait = nullptr;
        job.reset();
        Neighbours = saved;
        DM = nullptr;
    }

    // Four access groups: group g opens every reader with zone g + 2; the void group every reader with 0.
    void Fill()
    {
        using downloadsites::AddRow;
        ads::TAdsConnection& db = dm.TalvexConnection;
        AddRow(db, "LOCATIONS.DBF", { { "LOCATION", "Site" } });
        ads::TAdsTable readers(db, "READERS.DBF");
        ads::TAdsTable access(db, "USRGRPRDR.DBF");
        readers.Open();
        access.Open();
        // 4 converters × 16 nodes give 64 readers, each with 5 USRGRPRDR rows (the void group plus
        // groups 0–3), 320 in all.
        for (int i = 0; i < Converters; ++i) {
            for (int node = 1; node <= ReadersEach; ++node) {
                const QString name = QString("L%1 R%2").arg(i + 1).arg(node);
                readers.Append();
                for (const auto& [field, value] : std::initializer_list<std::pair<const char*, QVariant>> {
                         { "LOCATION", "Site" }, { "READER_ID", name }, { "NODE_ID", node },
                         { "GROUP_ID", QString("Line %1").arg(i + 1) }, { "COM_HANDEL", converters[std::size_t(i)].handle },
                         { "COMM_OK", true }, { "RDR_TYPE", node % 4 == 0 ? 4 : 3 } })
                    readers.FieldByName(field).SetValue(value);
                readers.Post();
                // The simulated converter must know the node, or that reader cannot hold cards.
                converters[std::size_t(i)].readers.AddReader(std::uint8_t(node));
                for (int g = -1; g < 4; ++g) {
                    access.Append();
                    access.FieldByName("LOCATION").SetValue("Site");
                    access.FieldByName("GROUP_ID").SetValue(g < 0 ? LoadLangString(128) : QString("Group %1").arg(g));
                    access.FieldByName("READER_ID").SetValue(name);
                    access.FieldByName("NODE_ID").SetValue(node);
                    access.FieldByName("TIME_ZONE").SetValue(g < 0 ? 0 : g + 2);
                    access.Post();
                }
            }
        }
        ads::TAdsTable users(db, "CARDUS2.DBF");
        users.Open();
        // card % 4 picks the group: card 1 goes to Group 1 and card 4 to Group 0, so there are
        // 2,500 holders per group.
        for (int card = 1; card <= CardHolders; ++card) {
            users.Append();
            users.FieldByName("LOCATION").SetValue("Site");
            users.FieldByName("USERNUM").SetValue(card);
            users.FieldByName("USRGRP_ID").SetValue(QString("Group %1").arg(card % 4));
            users.Post();
        }
    }

    // Totals the messages all four buses have received since they were built, so callers take
    // differences.
    std::size_t MessagesSent() const
    {
        std::size_t n = 0;
        for (const Converter& c : converters)
            n += c.bus.ReceivedCount();
        return n;
    }

    // Runs the started send to its end, timing it and its card step.
    Figures Run(const std::function<void()>& start)
    {
        Figures f;
        std::int64_t floorTicks = 0;
        bool inScd = false;
        bench::Clock::time_point scdStart;
        std::size_t scdFirstMessage = 0;
        const std::size_t before = MessagesSent();
        const auto begin = bench::Clock::now();
        start();
        // The poll tracks the card step. Its start is ScdDone turning 0 and its end is ScdDone
        // turning 1. The scdSeconds == 0 test records only the first end. The wait ends when the
        // send stops running, or after an hour.
        vcl::WaitUntil(
            [&] {
                if (!inScd && cards->ScdDone == 0) {
                    inScd = true;
                    scdStart = bench::Clock::now();
                    scdFirstMessage = MessagesSent();
                } else if (inScd && cards->ScdDone == 1 && f.scdSeconds == 0) {
                    f.scdSeconds = bench::SecondsSince(scdStart);
                    f.scdMessages = MessagesSent() - scdFirstMessage;
                    inScd = false;
                }
                for (Converter& c : converters) {
                    const comm::CommChannel* channel = engine.Channel(c.handle);
                    // Counts one write per false-to-true change of sendArmed during the card step.
                    // Each adds 2 idle ticks plus the drawn back-off, so b = 3 adds 5 ticks.
                    if (!c.armed && channel->sendArmed && inScd)
                        floorTicks += 2 + channel->backoffCountdown;
                    c.armed = channel->sendArmed;
                }
                return !cards->CardSendRunning();
            },
            3'600'000);
        f.seconds = bench::SecondsSince(begin);
        f.messages = MessagesSent() - before;
        // Each tick is 5 ms, so 1,000 ticks give a 5 s floor.
        f.scdFloorSeconds = static_cast<double>(floorTicks) * 0.005;
        return f;
    }

    // Every one of the 64 readers must report access for all 10,000 cards; one short reader fails
    // the check.
    bool ReadersCurrent() const
    {
        for (const Converter& c : converters)
            for (int node = 1; node <= ReadersEach; ++node)
                if (c.readers.CardsWithAccess(std::uint8_t(node)).size() != std::size_t(CardHolders))
                    return false;
        return true;
    }

    QTemporaryDir folder;
    TDM dm;
    TNeighbourServices saved;
    vcl::MessageBoxRecorder boxes;
    RecordingHost host;
    comm::QtEngineHost engineHost;
    comm::TQVProtocolForm engine { engineHost };
    std::array<Converter, Converters> converters;
    TQVMainForm main;
    QTreeWidgetItem location;
    std::unique_ptr<TfrmTagUpdateWait> job;
    std::unique_ptr<TTagUserForm> cards;
};

// scd_ratio_to_floor is floor over measured time. For example, a 40 s floor met in 50 s gives 0.8,
// and 1.0 means the send ran at the floor. It is 0 when no card step was timed.
void Report(benchmark::State& state, const Figures& f)
{
    state.counters["seconds"] = f.seconds;
    state.counters["messages"] = static_cast<double>(f.messages);
    state.counters["scd_seconds"] = f.scdSeconds;
    state.counters["scd_messages"] = static_cast<double>(f.scdMessages);
    state.counters["scd_floor_seconds"] = f.scdFloorSeconds;
    state.counters["scd_ratio_to_floor"] = f.scdSeconds > 0 ? f.scdFloorSeconds / f.scdSeconds : 0;
}

// A fresh Site per iteration. Yes is set as the answer for the message box the send may raise,
// before the click.
void BM_CardSendFull(benchmark::State& state)
{
    for (auto _ : state) {
        Site site;
        if (!site.Open(state))
            return;
        const Figures f = site.Run([&] {
            site.boxes.Answer(vcl::mrYes);
            site.cards->btnSendAllClick();
        });
        if (!site.ReadersCurrent())
            state.SkipWithError("a reader does not hold every card");
        Report(state, f);
    }
}

// A full send first, unreported, brings every reader up to date, so the measured Run sends only
// what the edits changed.
void BM_CardSendChangesAfterEdits(benchmark::State& state)
{
    for (auto _ : state) {
        Site site;
        if (!site.Open(state))
            return;
        site.Run([&] {
            site.boxes.Answer(vcl::mrYes);
            site.cards->btnSendAllClick();
        });
        // 100 card holders spread over the range move to the next access group.
        ads::TAdsTable& users = site.dm.AplCrdUsr;
        for (int k = 0; k < Edits; ++k) {
            const int card = 1 + k * (CardHolders / Edits);
            users.Locate("USERNUM", { card });
            users.Edit();
            // Each edited card is 1 + 100k, so card % 4 is always 1. Every edit therefore moves a
            // holder from Group 1 to Group 2.
            users.FieldByName("USRGRP_ID").SetString(QString("Group %1").arg((card + 1) % 4));
            users.Post();
        }
        const Figures f = site.Run([&] { site.cards->btnRefreshRdrClick(); });
        if (!site.ReadersCurrent())
            state.SkipWithError("a reader does not hold every card");
        Report(state, f);
    }
}

// A single iteration on wall-clock time, since the send runs in the event loop while WaitUntil
// waits.
BENCHMARK(BM_CardSendFull)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_CardSendChangesAfterEdits)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

// A QApplication, since the Site builds the main window, the forms and tree items.
int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
