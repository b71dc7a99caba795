#pragma once
// An in-memory port and engine host: the engine core runs against them in one thread, with no event
// loop and no transport. The far end injects received bytes (delivered at once as a data-available
// event) and reads what the engine wrote. A socket-layer port is connected as soon as it is opened.
#include "comm/EngineHost.h"
#include "platform/apd/ApdPort.h"
#include "platform/apd/TextMatcher.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace sim {

class MemoryPort final : public apd::ApdPort {
public:
    // The far end: bytes the engine receives, delivered with a data-available event.
    void Inject(const std::uint8_t* bytes, std::size_t count)
    {
        input_.insert(input_.end(), bytes, bytes + count);
        if (open_ && listener_)
            listener_->OnTriggerAvail(*this, count);
    }
    void Inject(const std::vector<std::uint8_t>& bytes) { Inject(bytes.data(), bytes.size()); }
    // Everything the engine wrote, and taking it.
    std::vector<std::uint8_t> TakeWritten()
    {
        std::vector<std::uint8_t> written;
        written.swap(written_);
        return written;
    }
    // The far end goes, as a socket's peer that closes: a disconnect event, then the port closes. Bytes
    // not yet read stay readable, as a real port keeps what arrived before the close.
    void PeerClose()
    {
        if (!open_)
            return;
        if (listener_)
            listener_->OnWsDisconnect(*this);
        open_ = false;
        if (listener_)
            listener_->OnPortClose(*this);
    }
    // Makes the next open fail, as a port that is missing or in use.
    bool failOpen = false;

    bool SetOpen(bool open) override
    {
        if (open == open_)
            return true;
        if (open && failOpen)
            return false;
        open_ = open;
        input_.clear();
        if (listener_) {
            if (open) {
                listener_->OnPortOpen(*this);
                if (layer_ == apd::DeviceLayer::Winsock && listener_)
                    listener_->OnWsConnect(*this);
            } else {
                listener_->OnPortClose(*this);
            }
        }
        return true;
    }
    bool Open() const override { return open_; }

    std::size_t InBuffUsed() const override { return input_.size(); }
    std::size_t OutBuffFree() const override { return OutBufferSize; }
    std::size_t GetBlock(std::uint8_t* destination, std::size_t max) override
    {
        const std::size_t count = std::min(max, input_.size());
        std::copy_n(input_.begin(), count, destination);
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(count));
        return count;
    }
    bool PutBlock(const std::uint8_t* bytes, std::size_t count) override
    {
        if (!open_)
            return false;
        written_.insert(written_.end(), bytes, bytes + count);
        return true;
    }
    void FlushInBuffer() override { input_.clear(); }
    int WaitForStrings(const std::vector<std::string>& texts, std::int64_t, bool ignoreCase, bool) override
    {
        apd::TextMatcher matcher(texts, ignoreCase);
        while (!input_.empty()) {
            const std::uint8_t byte = input_.front();
            input_.pop_front();
            if (const int found = matcher.Feed(byte))
                return found;
        }
        return 0;
    }

private:
    bool open_ = false;
    std::deque<std::uint8_t> input_;
    std::vector<std::uint8_t> written_;
};

class MemoryEngineHost final : public comm::EngineHost {
public:
    std::unique_ptr<apd::ApdPort> CreatePort() override
    {
        auto port = std::make_unique<MemoryPort>();
        ports.push_back(port.get());
        return port;
    }
    void SetRandWaitTimerHandler(std::function<void()> handler) override { onTimer_ = std::move(handler); }
    void SetRandWaitTimerEnabled(bool enabled) override { enabled_ = enabled; }
    bool RandWaitTimerEnabled() const override { return enabled_; }
    void ProcessMessages() override { }
    comm::TimeOfDay LocalTimeOfDay() const override { return timeOfDay; }

    // One 5-ms tick of RandWaitTimer, when it is enabled.
    void Tick()
    {
        if (enabled_ && onTimer_)
            onTimer_();
    }

    // Ports in the order they were created (they live as long as the engine's channel keeps them).
    std::vector<MemoryPort*> ports;
    comm::TimeOfDay timeOfDay { 13, 5, 9, 42 };

private:
    std::function<void()> onTimer_;
    bool enabled_ = false;
};

} // namespace sim
