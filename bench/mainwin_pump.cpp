// The message pump draining a flood of 10,000 real-time events from logged-in readers on one link: the
// panels fill the engine's receive ring between ticks, each Timer1 tick stores and acknowledges what it
// holds, and the line takes the queued Acks. Reports the events stored per second of tick time and the
// longest tick (the work one tick does for one link is bounded by the receive ring).
#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/TransactionReplyServices.h"
#include "mainwin/MainForm.h"
#include "sim/MemoryPort.h"
#include "sim/PanelBus.h"
#include "support/BenchmarkMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int FloodEvents = 10'000;

struct CountingStore : TransactionReplyServices {
    int stored = 0;
    IntakeResult ProcessTransactionReport(int, const std::uint8_t*) override { return IntakeResult::Stored; }
    IntakeResult ProcessRealTimeEvent(int, const std::uint8_t*) override
    {
        ++stored;
        return IntakeResult::Stored;
    }
    void AddRealTimeEvent(const std::uint8_t*) override { }
    void AddTransactionReport(const std::uint8_t*) override { }
    void StopTransactionWatch() override { }
};

// One real-time event of a node 3..10 with a running sequence byte, framed.
std::vector<std::uint8_t> EventFrame(int index)
{
    std::vector<std::uint8_t> event(32, 0);
    event[0] = comm::PcNode;
    event[1] = static_cast<std::uint8_t>(3 + index % 8); // nodes 3..10 (2 is the PC)
    event[3] = comm::MessageType::RealTimeTransaction;
    event[4] = static_cast<std::uint8_t>(index);
    for (std::size_t k = 5; k < 30; ++k)
        event[k] = static_cast<std::uint8_t>(index * 7 + k);
    return sim::PanelBus::Frame(std::move(event));
}

void BM_PumpDrainsRealTimeFlood(benchmark::State& state)
{
    sim::MemoryEngineHost host;
    comm::TQVProtocolForm engine(host);
    CountingStore store;
    Neighbours.TransactionReplies = &store;
    TQVMainForm form;
    form.ProtocolEngine = &engine;
    const comm::PortHandle handle = engine.SetupTALVEXComOpen("pw", 1, 9600, "", "", 0, 1);
    form.ConnectionSlots[0].PortHandle = handle;
    form.ConnectionSlots[0].GroupName = "Flood";
    form.LocationLoggedIn = true;
    for (int node = 3; node <= 10; ++node)
        NodeLoggedIn.Set(handle, node, true);
    sim::MemoryPort& port = *host.ports.at(0);
    std::vector<std::vector<std::uint8_t>> frames;
    for (int i = 0; i < FloodEvents; ++i)
        frames.push_back(EventFrame(i));
    std::uint8_t sent[comm::MaxReceivedMessageLength];

    using Clock = std::chrono::steady_clock;
    Clock::duration tickTime {};
    Clock::duration longestTick {};
    int ticks = 0;
    for (auto _ : state) {
        store.stored = 0;
        std::size_t next = 0;
        while (store.stored < FloodEvents) {
            // The panels send as much as the receive ring takes before the next tick.
            while (next < frames.size() && frames[next].size() <= engine.Channel(handle)->rx.Free())
                port.Inject(frames[next++]);
            const Clock::time_point start = Clock::now();
            form.Timer1Timer();
            const Clock::duration tick = Clock::now() - start;
            tickTime += tick;
            longestTick = std::max(longestTick, tick);
            ++ticks;
            // The line takes the queued Acks (and any hold or release).
            while (engine.DequeueTx(handle, sent) != 0) { }
            if (next == frames.size() && engine.Channel(handle)->rx.Used() == 0
                && store.stored < FloodEvents) {
                state.SkipWithError("events were lost");
                break;
            }
        }
    }
    const double seconds = std::chrono::duration<double>(tickTime).count();
    state.counters["events_per_s"]
        = static_cast<double>(FloodEvents) * static_cast<double>(state.iterations()) / seconds;
    state.counters["longest_tick_ms"] = std::chrono::duration<double, std::milli>(longestTick).count();
    state.counters["ticks_per_flood"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
    Neighbours = TNeighbourServices();
}
BENCHMARK(BM_PumpDrainsRealTimeFlood)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
