#pragma once
// Text devices on a serial line, put in front of the panels of a PtyPanelSimulator: a gate that lets a
// device answer only at some line speeds (what a device hears at another speed is noise it ignores), a
// scripted prompter (a reader's loader, a gateway menu, "?" and "*" prompts) and an RS-485 converter that
// echoes what it is sent and never answers "OK".
#include "sim/SimLink.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace sim {

class SpeedGate final : public LinkFrontEnd {
public:
    // device: the front end that hears the line at those speeds; nullptr: the panels hear it directly.
    SpeedGate(std::function<int()> speed, std::set<int> speeds, LinkFrontEnd* device)
        : speed_(std::move(speed))
        , speeds_(std::move(speeds))
        , device_(device)
    {
    }

    void Feed(const std::uint8_t* bytes, std::size_t count, Bytes& reply, Bytes& toBus) override;

    // Every byte the PC wrote, at whatever speed.
    std::string Received() const;
    // The speeds at which bytes came, in order, each once per run of bytes.
    std::vector<int> SpeedsHeard() const;

private:
    mutable std::mutex mutex_;
    std::function<int()> speed_;
    std::set<int> speeds_;
    LinkFrontEnd* device_;
    std::string received_;
    std::vector<int> speedsHeard_;
};

// A device that waits for a text, answers and goes on to its next step; after its last step it starts
// again from step repeatFrom, or stays silent when that is -1. Bytes never reach the panels.
class TextPrompter final : public LinkFrontEnd {
public:
    struct Step {
        std::string awaits; // the received text must end with this
        std::string answer;
    };
    TextPrompter(std::vector<Step> steps, int repeatFrom)
        : steps_(std::move(steps))
        , repeatFrom_(repeatFrom)
    {
    }

    void Feed(const std::uint8_t* bytes, std::size_t count, Bytes& reply, Bytes& toBus) override;

    // Answers given so far.
    int Answers() const;

private:
    mutable std::mutex mutex_;
    std::vector<Step> steps_;
    int repeatFrom_;
    std::size_t step_ = 0;
    std::string heard_;
    int answers_ = 0;
};

// An RS-485 converter with echo: until the first frame starts (0xAA) it echoes every byte; every byte
// also goes on to the panels.
class EchoingConverter final : public LinkFrontEnd {
public:
    void Feed(const std::uint8_t* bytes, std::size_t count, Bytes& reply, Bytes& toBus) override;

private:
    std::mutex mutex_;
    bool frames_ = false;
};

} // namespace sim
