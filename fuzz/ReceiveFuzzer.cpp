// Fuzz target of the engine's receive path, with the program's receive rules or the library's (a bit of
// the options byte chooses): arbitrary bytes from a panel line, in pieces of any size, with the line going
// quiet, the scheduler arming and sending, and the peer closing in between. Every message handed out must
// fit the caller's buffer, carry a good CRC and have the length its type's rule gives; trace lines must
// stay within their size; once the line is quiet, reading leaves nothing in the port and no more than a
// short partial frame in the ring. Built with clang's libFuzzer by scripts/fuzz.
#include "comm/EngineBuild.h"
#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "sim/MemoryPort.h"

#include <chrono>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t options = data[0];
    std::uint32_t random = data[1] * 2654435761u + 1;
    data += 2;
    size -= 2;

    sim::MemoryEngineHost host;
    comm::TQVProtocolForm engine(host);
    auto now = std::chrono::steady_clock::time_point {};
    engine.TimingThread().SetTimeSource([&now] { return now; });
    const bool library = (options & 0x10) != 0;
    if (library)
        engine.SetBuild(comm::EngineBuild::Library);
    const auto lengthRule = library ? comm::LibraryMessageLengthRule : comm::MessageLengthRule;
    engine.debugOn(options & 1);
    const comm::PortHandle handle
        = engine.SetupTALVEXComOpen("pw", 1, 9600, "", "", (options & 2) ? 1 : 0, 1);
    Check(handle == 1);
    sim::MemoryPort& port = *host.ports.at(0);

    static constexpr std::size_t BufferSizes[] = { 6, 40, 132, comm::MaxReceivedMessageLength };
    const std::size_t bufferSize = BufferSizes[(options >> 2) & 3];
    std::uint8_t buffer[comm::MaxReceivedMessageLength + 16];

    auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return random >> 8;
    };

    auto readAll = [&] {
        for (int call = 0; call < 64; ++call) {
            std::memset(buffer, 0xEE, sizeof buffer);
            std::size_t length = 0;
            if (!engine.GetNetMessage(handle, buffer, bufferSize, &length))
                return false;
            Check(length >= 6 && length <= bufferSize);
            Check(comm::HasValidCrc(buffer, length));
            const auto verdict = lengthRule([&](std::size_t k) { return buffer[k]; }, length + 4);
            Check(verdict.kind == comm::LengthVerdict::Length && verdict.length == length);
            for (std::size_t i = bufferSize; i < sizeof buffer; ++i)
                Check(buffer[i] == 0xEE);
        }
        return true;
    };

    std::size_t at = 0;
    while (at < size) {
        const std::size_t piece = std::min<std::size_t>(size - at, 1 + next() % 700);
        if (!port.Open())
            engine.SetComPortState(handle, 1);
        port.Inject(data + at, piece);
        at += piece;

        const std::uint32_t step = next();
        if (step & 1)
            now += std::chrono::milliseconds(100); // the line goes quiet
        if (step & 2) {
            comm::NetMessage request(8);
            request.SetHeader(5, comm::PcNode, 0, 21);
            engine.queMessage(handle, request);
        }
        if (step & 4)
            host.Tick();
        if ((step & 0x70) == 0x70)
            port.PeerClose();

        readAll();
        while (const char* line = engine.getNextDebugStr())
            Check(std::strlen(line) < comm::DebugTrace::LineSize);
        Check(engine.Channel(handle)->rx.Used() < comm::RxRing::Size);
    }

    // The line stays quiet: everything comes out but a partial frame too short to judge.
    now += std::chrono::seconds(1);
    std::size_t before = 0;
    for (int round = 0; round < 100000; ++round) {
        before = engine.Channel(handle)->rx.Used() + port.InBuffUsed();
        if (!readAll() && engine.Channel(handle)->rx.Used() + port.InBuffUsed() == before)
            break;
    }
    Check(port.InBuffUsed() == 0);
    Check(engine.Channel(handle)->rx.Used() < 16);
    port.TakeWritten();
    return 0;
}
