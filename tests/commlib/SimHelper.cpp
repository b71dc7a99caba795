// A panel line for test programs that cannot link the simulator (a plain C host of the communication
// library): listens on loopback TCP, prints "PORT <n>", then one "MSG <hex>" line for every message the PC
// sends, until its standard input closes.
//   talvex_sim_helper <network password> [gateway|flood]
// Node 5 answers Request Configuration (7) with a TCP/IP report (87) and then a Configuration Report (8),
// and Request Reader Status (21) with a Reader Status Report (22). With "gateway" the line sits behind a
// scripted gateway's logon. With "flood" node 5 answers its first Reader Status request with a flood: 1,000
// live events, in ten bursts of 100 a tenth of a second apart, none waiting for its Ack.
#include "comm/MessageTypes.h"
#include "sim/PanelGateway.h"
#include "sim/ReaderEvents.h"
#include "sim/TcpPanelSimulator.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

void Flood(sim::SimLink& link)
{
    for (int burst = 0; burst < 10; ++burst) {
        for (int i = burst * 100; i < burst * 100 + 100; ++i) {
            const sim::Bytes record { 9, 3 << 5 | 8, static_cast<std::uint8_t>(i % 60), 13,
                static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i) };
            link.SendMessage(sim::ReaderEvents::LiveEvent(5, static_cast<std::uint8_t>(i), "Flood", record));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    sim::PanelBus bus;
    bus.SetPassword(argv[1]);
    const std::string mode = argc > 2 ? argv[2] : "";
    std::atomic<sim::SimLink*> link { nullptr };
    std::thread flood;
    std::mutex output;
    bus.SetResponder([&](const sim::ReceivedMessage& message) {
        {
            std::lock_guard lock(output);
            std::printf("MSG ");
            for (const std::uint8_t byte : message.bytes)
                std::printf("%02x", byte);
            std::printf("\n");
            std::fflush(stdout);
        }
        std::vector<sim::Bytes> answers;
        const std::uint8_t node = message.bytes[0];
        if (node != 5)
            return answers;
        if (message.bytes[3] == comm::MessageType::RequestConfiguration) {
            sim::Bytes tcpReport(88, 0);
            tcpReport[0] = 2;
            tcpReport[1] = node;
            tcpReport[3] = comm::MessageType::TcpReport;
            answers.push_back(tcpReport);
            sim::Bytes configuration(30, 0);
            configuration[0] = 2;
            configuration[1] = node;
            configuration[3] = comm::MessageType::ConfigurationReport;
            configuration[6] = 0x42;
            answers.push_back(configuration);
        } else if (message.bytes[3] == comm::MessageType::RequestReaderStatus) {
            answers.push_back({ 2, node, 0, comm::MessageType::ReaderStatusReport, 0, 9, 0, 0 });
            if (mode == "flood" && !flood.joinable() && link.load())
                flood = std::thread([&link] { Flood(*link.load()); });
        }
        return answers;
    });
    sim::PanelGateway gateway { sim::PanelGateway::Script {} };
    sim::TcpPanelSimulator tcp(bus);
    if (mode == "gateway")
        tcp.SetFrontEnd(&gateway);
    link = &tcp;
    {
        std::lock_guard lock(output);
        std::printf("PORT %u\n", tcp.Port());
        std::fflush(stdout);
    }
    char ignored[64];
    while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) { }
    if (flood.joinable())
        flood.join();
    return 0;
}
