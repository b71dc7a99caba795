#pragma once
// Waits (real time, bounded) while anything is in flight on a simulated line: the engine handing bytes
// to the socket, the simulator answering what it read, the engine reading the answers. Returns at once
// when the line has been quiet since the last call. Tests hand it to the test clock as its settle step,
// so virtual time moves on only over a quiet line.
#include "comm/TQVProtocolForm.h"
#include "sim/PanelBus.h"
#include "sim/SimLink.h"

#include "platform/vcl/Wait.h"

#include <chrono>
#include <thread>
#include <tuple>

class QuietLine {
public:
    QuietLine(comm::TQVProtocolForm& engine, comm::PortHandle& handle, sim::PanelBus& bus, sim::SimLink& line)
        : engine_(engine)
        , handle_(handle)
        , bus_(bus)
        , line_(line)
    {
    }

    void Settle()
    {
        using namespace std::chrono_literals;
        vcl::ProcessMessages();
        if (State() == last_)
            return;
        const auto giveUp = std::chrono::steady_clock::now() + 5s;
        auto quietSince = std::chrono::steady_clock::now();
        auto seen = State();
        while (std::chrono::steady_clock::now() < giveUp) {
            vcl::ProcessMessages();
            const auto now = State();
            if (now != seen || std::get<1>(now) != std::get<2>(now)) {
                seen = now;
                quietSince = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - quietSince >= 15ms) {
                break;
            }
            std::this_thread::sleep_for(100us);
        }
        last_ = State();
    }

private:
    using Snapshot = std::tuple<std::size_t, std::size_t, std::size_t, std::size_t, std::size_t>;
    Snapshot State()
    {
        return { engine_.Channel(handle_)->tx.Used(), bus_.RawReceived().size(), line_.SettledBytes(),
            line_.SentBytes(), engine_.Channel(handle_)->rx.Used() };
    }

    comm::TQVProtocolForm& engine_;
    comm::PortHandle& handle_;
    sim::PanelBus& bus_;
    sim::SimLink& line_;
    Snapshot last_ {};
};
