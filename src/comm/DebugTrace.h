#pragma once
// The engine's trace ring: 32 lines of at most 199 characters (and a terminating zero) that the main
// window's debug timer reads, plus the receive and transmit lights. Lines describing messages, plain
// lines and dumps are kept only while the trace is on; port event lines always. A line added while 32
// are unread takes the place of the oldest.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace comm {

class DebugTrace {
public:
    static constexpr int Lines = 32;
    static constexpr std::size_t LineSize = 200; // 199 characters and the terminating zero
    static constexpr std::size_t MaxDumpBytes = (LineSize - 1) / 2; // bytes a hex dump line can show

    void SetOn(bool on) { on_ = on; }
    bool On() const { return on_; }

    // Adds a line whatever the trace flag (port events); a longer text is cut to 199 characters.
    void AddAlways(std::string_view text);
    // Adds a line when the trace is on.
    void Add(std::string_view text)
    {
        if (on_)
            AddAlways(text);
    }
    // The oldest unread line, or nullptr when none; the text stays valid until the ring wraps over it.
    const char* Next();

    void SetRxLight() { rxLight_ = true; }
    void SetTxLight() { txLight_ = true; }
    // The light's value, then cleared.
    bool TakeRxLight() { return Take(rxLight_); }
    bool TakeTxLight() { return Take(txLight_); }

    void Reset();

private:
    static bool Take(bool& light)
    {
        const bool value = light;
        light = false;
        return value;
    }

    std::array<std::array<char, LineSize>, Lines> lines_ {};
    int write_ = 0;
    int read_ = 0;
    int unread_ = 0;
    bool on_ = false;
    bool rxLight_ = false;
    bool txLight_ = false;
};

} // namespace comm
