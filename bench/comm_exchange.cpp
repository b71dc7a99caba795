// Request/reply exchanges per second on one loopback TCP channel, against a panel simulator that answers
// at once, as a ratio to the ceiling that the line-idle and back-off rules allow.
//
// The ceiling of one exchange: the reply is read as soon as it arrives, which makes the line idle at once;
// the next scheduler tick finds it idle and arms the request with its back-off of b ticks; b ticks later
// the countdown is 0 and the request is written on the following tick. Measured from one write to the
// next that is (2 + b) ticks of 5 ms. The benchmark records each b the scheduler drew.
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "platform/vcl/Wait.h"
#include "sim/TcpPanelSimulator.h"
#include "support/BenchmarkMain.h"
#include "support/Stopwatch.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::uint8_t RequestReaderStatus = 21;
constexpr std::uint8_t ReaderStatusReport = 22;

void BM_RequestReplyExchanges(benchmark::State& state)
{
    comm::QtEngineHost host;
    comm::TQVProtocolForm engine(host);
    engine.InitNetworkCom();
    sim::PanelBus bus;
    bus.SetPassword("bench");
    bus.SetResponder([](const sim::ReceivedMessage& message) {
        return std::vector<sim::Bytes> { { comm::PcNode, message.bytes[0], 0, ReaderStatusReport, 0, 0x0E, 0,
            0 } };
    });
    sim::TcpPanelSimulator tcp(bus);
    const comm::PortHandle handle
        = engine.SetupTALVEXComOpen("bench", 0, 0, "127.0.0.1", std::to_string(tcp.Port()), 1, 1);
    if (!vcl::WaitUntil([&] { return engine.getTcpConnectState(handle); }, 3000)) {
        state.SkipWithError("no connection to the simulator");
        return;
    }

    std::uint8_t reply[comm::MaxReceivedMessageLength];
    std::int64_t ceilingTicks = 0;
    std::int64_t exchanges = 0;
    const auto start = bench::Clock::now();
    for (auto _ : state) {
        comm::NetMessage request(8);
        request.SetHeader(5, comm::PcNode, 0, RequestReaderStatus);
        request.SetPasswordValue(engine.NetworkPasswordValue(handle));
        engine.queMessage(handle, request);
        bool armed = false;
        const bool answered = vcl::WaitUntil(
            [&] {
                const comm::CommChannel* channel = engine.Channel(handle);
                if (!armed && channel->sendArmed) {
                    armed = true;
                    ceilingTicks += 2 + channel->backoffCountdown;
                }
                return engine.GetNetMessage(handle, reply, sizeof reply) && reply[3] == ReaderStatusReport;
            },
            2000);
        if (!answered) {
            state.SkipWithError("no reply");
            return;
        }
        ++exchanges;
    }
    const double seconds = bench::SecondsSince(start);
    const double ceilingSeconds = static_cast<double>(ceilingTicks) * 0.005;
    state.counters["exchanges_per_s"] = static_cast<double>(exchanges) / seconds;
    state.counters["ceiling_per_s"] = static_cast<double>(exchanges) / ceilingSeconds;
    state.counters["ratio_to_ceiling"] = ceilingSeconds / seconds;
    engine.closeTALVEXCom(handle);
}

BENCHMARK(BM_RequestReplyExchanges)->Iterations(150)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QCoreApplication>(argc, argv);
}
