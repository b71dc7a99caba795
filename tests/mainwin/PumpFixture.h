#pragma once
// The main window's message pump on a real engine with two in-memory panel lines ("North" in slot 0,
// "South" in slot 1) and recording consumers. A test puts messages on a line, runs one pump tick and
// reads what the consumers got and what the engine queued back to the panels.
#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "services/NodeTables.h"
#include "mainwin/MainForm.h"
#include "sim/MemoryPort.h"
#include "sim/PanelBus.h"
#include "support/RecordingNeighbours.h"

#include <gtest/gtest.h>

namespace pumptest {

using Bytes = std::vector<std::uint8_t>;
namespace MessageType = comm::MessageType;

// A message from a panel node to the PC: the type's length (CRC included) for these flags, zero-filled.
inline Bytes PanelMessage(int node, int flags, int type)
{
    Bytes m(comm::MaxReceivedMessageLength, 0);
    m[0] = comm::PcNode, m[1] = static_cast<std::uint8_t>(node), m[2] = static_cast<std::uint8_t>(flags),
    m[3] = static_cast<std::uint8_t>(type);
    const comm::LengthVerdict verdict = comm::MessageLengthRule([&](std::size_t k) { return m[k]; }, 64);
    m.resize(verdict.kind == comm::LengthVerdict::Length ? verdict.length : 8);
    return m;
}

// The Ack the PC sends: node, the PC, the acknowledged type, Ack, CRC.
inline Bytes AckBytes(int node, int type)
{
    Bytes ack { static_cast<std::uint8_t>(node), comm::PcNode, static_cast<std::uint8_t>(type),
        MessageType::Ack, 0, 0 };
    return sim::PanelBus::Frame(ack); // fills the CRC
}

inline void ClearNodeTables()
{
    for (TNodeFlags* table : { &NodeLoggedIn, &NodeLogonReported, &NodeTransReported, &NodeHeardFrom })
        table->ClearAll();
}

class PumpFixture : public ::testing::Test {
protected:
    PumpFixture()
        : engine(host)
    {
        ClearNodeTables();
        form.ProtocolEngine = &engine;
        north = Open("North", 0);
        south = Open("South", 1);
        n.explorerReplies.lastSlot = 1;
    }
    ~PumpFixture() override { ClearNodeTables(); }

    comm::PortHandle Open(const QString& group, int slot)
    {
        const comm::PortHandle handle
            = engine.SetupTALVEXComOpen("Secret1", static_cast<std::uint8_t>(slot + 1), 9600, "", "", 0, 1);
        EXPECT_NE(handle, comm::OpenFailed);
        form.ConnectionSlots[slot].PortHandle = handle;
        form.ConnectionSlots[slot].GroupName = group;
        return handle;
    }

    sim::MemoryPort& Port(comm::PortHandle handle) { return *host.ports.at(handle - 1); }

    // The panel sends message (its CRC is filled in).
    void Receive(comm::PortHandle handle, Bytes message)
    {
        Port(handle).Inject(sim::PanelBus::Frame(std::move(message)));
    }

    void Tick() { form.Timer1Timer(); }

    // The messages the engine queued for a line, taken from its transmit ring, framed as on the wire.
    std::vector<Bytes> Queued(comm::PortHandle handle)
    {
        std::vector<Bytes> messages;
        std::uint8_t buffer[comm::MaxReceivedMessageLength];
        while (const std::size_t length = engine.DequeueTx(handle, buffer))
            messages.push_back(comm::BuildNetFrame(buffer, length));
        return messages;
    }

    void LogIn(comm::PortHandle handle, int node)
    {
        form.LocationLoggedIn = true;
        NodeLoggedIn.Set(handle, node, true);
    }

    NeighbourScope n;
    sim::MemoryEngineHost host;
    comm::TQVProtocolForm engine;
    TQVMainForm form;
    comm::PortHandle north = 0;
    comm::PortHandle south = 0;
};

} // namespace pumptest
