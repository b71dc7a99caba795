// Bytes per second through the engine's receive path: a stream of good frames mixed with corrupted
// CRCs, unknown types and line garbage arrives in pieces; each piece is read out with GetNetMessage.
#include "comm/Crc16.h"
#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "sim/MemoryPort.h"

#include <benchmark/benchmark.h>
#include <random>

namespace {

namespace MessageType = comm::MessageType;

// The CRC is written over the message buffer before BuildNetFrame turns it into a frame, so the
// frame carries a matching CRC.
std::vector<std::uint8_t> Frame(std::vector<std::uint8_t> message)
{
    comm::AppendCrc16(message.data(), message.size());
    return comm::BuildNetFrame(message.data(), message.size());
}

// About 64 KB: per 10 frames, 7 good ones of several types, one bad CRC, one unknown type, one piece of
// garbage.
std::vector<std::uint8_t> MixedStream(std::size_t& goodFrames)
{
    // Fixed seed: the same stream and the same goodFrames on every run, so good_share is
    // comparable between runs.
    std::mt19937 random(7);
    std::vector<std::uint8_t> stream;
    goodFrames = 0;
    // Stops once at least 64 KiB are built; the last frame may run past that.
    while (stream.size() < 64 * 1024) {
        // Kinds 0 to 3 are 32-byte real-time transactions, 4 and 5 acks, 6 a 36-byte report, 7 the
        // corrupted one, 8 type 198, 9 garbage.
        const int kind = static_cast<int>(random() % 10);
        std::vector<std::uint8_t> frame;
        if (kind < 4) {
            std::vector<std::uint8_t> rt(32, 0x33);
            rt[0] = 2, rt[1] = 5, rt[2] = static_cast<std::uint8_t>(random()),
            rt[3] = MessageType::RealTimeTransaction;
            frame = Frame(rt);
        } else if (kind < 6) {
            frame = Frame({ 2, 5, MessageType::RealTimeTransaction, MessageType::Ack, 0, 0 });
        } else if (kind < 7) {
            std::vector<std::uint8_t> report(36, 0);
            report[0] = 2, report[1] = 5, report[2] = 0x14, report[3] = MessageType::TransactionReport;
            frame = Frame(report);
        } else if (kind < 8) {
            std::vector<std::uint8_t> rt(32, 0x44);
            rt[0] = 2, rt[1] = 5, rt[3] = MessageType::RealTimeTransaction;
            frame = Frame(rt);
            frame[20] ^= 0x10; // bad CRC
        } else if (kind < 9) {
            frame = Frame({ 2, 5, 0, 198, 0, 0, 0, 0 }); // no length rule
        } else {
            frame.resize(5 + random() % 20);
            for (auto& byte : frame)
                byte = static_cast<std::uint8_t>(random() % 0xA0); // never a preamble byte
        }
        // Only kinds 0 to 6 count as good; this total is good_share's denominator.
        if (kind < 7)
            ++goodFrames;
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

void BM_ReceivePath(benchmark::State& state)
{
    sim::MemoryEngineHost host;
    comm::TQVProtocolForm engine(host);
    // The benchmark argument switches tracing off (0) or on (1).
    engine.debugOn(state.range(0) != 0);
    const comm::PortHandle handle = engine.SetupTALVEXComOpen("pw", 1, 9600, "", "", 0, 1);
    sim::MemoryPort& port = *host.ports.at(0);
    std::size_t goodFrames = 0;
    const std::vector<std::uint8_t> stream = MixedStream(goodFrames);
    std::uint8_t buffer[comm::MaxReceivedMessageLength];
    constexpr std::size_t Piece = 1024;

    std::size_t messages = 0;
    for (auto _ : state) {
        // Feeds 1024-byte pieces; the last piece is shorter when the stream is not a multiple of
        // 1024.
        for (std::size_t at = 0; at < stream.size(); at += Piece) {
            port.Inject(stream.data() + at, std::min(Piece, stream.size() - at));
            // Reads while at least 10 bytes are buffered, capped at 256 calls per piece so a
            // buffer that stops shrinking cannot hold the loop.
            for (int call = 0; call < 256 && engine.Channel(handle)->rx.Used() >= 10; ++call) {
                if (engine.GetNetMessage(handle, buffer, sizeof buffer))
                    ++messages;
            }
            // Drains the trace strings after each piece so they do not pile up across the run.
            while (engine.getNextDebugStr()) { }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    // Equals 1.0 when exactly one message comes out per good frame; any corrupted or unknown frame
    // returned as a message would push it above 1.
    state.counters["good_share"]
        = static_cast<double>(messages) / static_cast<double>(state.iterations() * goodFrames);
}

BENCHMARK(BM_ReceivePath)->Arg(0)->Arg(1)->ArgName("trace")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
