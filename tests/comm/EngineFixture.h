#pragma once
// An engine on its Qt host with panel simulators on loopback TCP and on a pseudo-terminal.
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Wait.h"
#include "sim/PtyPanelSimulator.h"
#include "sim/TcpPanelSimulator.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace commtest {

using namespace std::chrono_literals;

inline constexpr char Password[] = "Secret1";
inline constexpr int PtyComNumber = 7;

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture()
        : engine(host)
    {
        engine.InitNetworkCom();
        bus.SetPassword(Password);
    }

    // Opens a channel to the TCP simulator and waits (bounded) until it is connected.
    comm::PortHandle OpenTcp(sim::TcpPanelSimulator& simulator, const std::string& password = Password)
    {
        const comm::PortHandle handle
            = engine.SetupTALVEXComOpen(password, 0, 0, "127.0.0.1", std::to_string(simulator.Port()), 1, 1);
        EXPECT_NE(handle, comm::OpenFailed);
        EXPECT_TRUE(vcl::WaitUntil([&] { return engine.getTcpConnectState(handle); }, 10000));
        EXPECT_TRUE(simulator.WaitForConnected(10s));
        return handle;
    }

    // Opens a channel on the pseudo-terminal, mapped to COM PtyComNumber.
    comm::PortHandle OpenPty(const std::string& password = Password)
    {
        if (!pty)
            pty = std::make_unique<sim::PtyPanelSimulator>(bus);
        vcl::Registry::WriteString(
            "Com", QString("Port%1").arg(PtyComNumber), QString::fromStdString(pty->SlavePath()));
        return engine.SetupTALVEXComOpen(password, PtyComNumber, 9600, "", "", 0, 1);
    }

    // Keeps the event loop running until cond holds, at most timeoutMs of real time (generous: success ends the wait at once, and a loaded machine is slow).
    static bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 15000)
    {
        return vcl::WaitUntil(cond, timeoutMs);
    }

    // Waits, with the event loop running, until the bus has count messages.
    bool WaitForMessages(sim::PanelBus& onBus, std::size_t count, int timeoutMs = 15000)
    {
        return WaitFor([&] { return onBus.ReceivedCount() >= count; }, timeoutMs);
    }

    // The engine is declared last so it closes its ports before the simulators go: a serial port left
    // open on a vanished pseudo-terminal keeps its device lock, and a later test may get the same device.
    comm::QtEngineHost host;
    sim::PanelBus bus;
    std::unique_ptr<sim::PtyPanelSimulator> pty;
    comm::TQVProtocolForm engine;
};

// A request with a password and no data: destination, source 2, type, password value.
inline comm::NetMessage Request(std::uint8_t node, std::uint8_t type, std::uint16_t passwordValue)
{
    comm::NetMessage message(8);
    message.SetHeader(node, comm::PcNode, 0, type);
    message.SetPasswordValue(passwordValue);
    return message;
}

} // namespace commtest
