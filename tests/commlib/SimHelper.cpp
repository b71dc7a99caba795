// A panel line for test programs that cannot link the simulator (a plain C host of the communication
// library): listens on loopback TCP, prints "PORT <n>", then one "MSG <hex>" line for every message the PC
// sends, until its standard input closes.
//   talvex_sim_helper <network password> [gateway]
// Node 5 answers Request Configuration (7) with a TCP/IP report (87) and then a Configuration Report (8),
// and Request Reader Status (21) with a Reader Status Report (22). With "gateway" the line sits behind a
// scripted gateway's logon.
#include "comm/MessageTypes.h"
#include "sim/PanelGateway.h"
#include "sim/TcpPanelSimulator.h"

#include <cstdio>
#include <mutex>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    sim::PanelBus bus;
    bus.SetPassword(argv[1]);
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
        }
        return answers;
    });
    sim::PanelGateway gateway { sim::PanelGateway::Script {} };
    sim::TcpPanelSimulator tcp(bus);
    if (argc > 2 && std::string(argv[2]) == "gateway")
        tcp.SetFrontEnd(&gateway);
    {
        std::lock_guard lock(output);
        std::printf("PORT %u\n", tcp.Port());
        std::fflush(stdout);
    }
    char ignored[64];
    while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) { }
    return 0;
}
