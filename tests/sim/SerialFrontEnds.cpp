/*
 * Three front ends filter what the PC writes before the panels see it: a gate records every byte
 * and passes it on only at chosen line speeds, a prompter answers scripted texts and keeps all
 * input to itself, and a converter echoes bytes until framing begins. Each one guards its own
 * state with its own mutex. This lets a test thread read the results while the link thread feeds
 * bytes in.
 */
#include "sim/SerialFrontEnds.h"

namespace sim {

void SpeedGate::Feed(const std::uint8_t* bytes, std::size_t count, Bytes& reply, Bytes& toBus)
{
    // The speed is sampled once per chunk, so a whole chunk is judged at one speed.
    const int speed = speed_();
    {
        std::lock_guard lock(mutex_);
        received_.append(reinterpret_cast<const char*>(bytes), count);
        // A speed is added only when it differs from the last one heard: 9600, 9600, 19200, 9600
        // records 9600, 19200, 9600.
        if (speedsHeard_.empty() || speedsHeard_.back() != speed)
            speedsHeard_.push_back(speed);
    }
    // At a speed outside the set the bytes are recorded but nobody hears them: neither reply nor
    // toBus grows.
    if (!speeds_.count(speed))
        return;
    if (device_)
        device_->Feed(bytes, count, reply, toBus);
    else
        toBus.insert(toBus.end(), bytes, bytes + count);
}

std::string SpeedGate::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<int> SpeedGate::SpeedsHeard() const
{
    std::lock_guard lock(mutex_);
    return speedsHeard_;
}

void TextPrompter::Feed(const std::uint8_t* bytes, std::size_t count, Bytes& reply, Bytes&)
{
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < count && step_ < steps_.size(); ++i) {
        heard_.push_back(static_cast<char>(bytes[i]));
        const Step& step = steps_[step_];
        // Matches when heard_ ends with the awaited text: with awaits "?" and heard_ "AT?", the
        // third byte matches. An empty awaits matches after every byte.
        if (heard_.size() < step.awaits.size()
            || heard_.compare(heard_.size() - step.awaits.size(), step.awaits.size(), step.awaits) != 0)
            continue;
        reply.insert(reply.end(), step.answer.begin(), step.answer.end());
        ++answers_;
        // Clearing heard_ keeps text before an answer from counting toward the next step's match.
        heard_.clear();
        // With repeatFrom -1, step_ stays at steps_.size(), and the loop condition then drops
        // every later byte unread.
        if (++step_ == steps_.size() && repeatFrom_ >= 0)
            step_ = static_cast<std::size_t>(repeatFrom_);
    }
}

int TextPrompter::Answers() const
{
    std::lock_guard lock(mutex_);
    return answers_;
}

void EchoingConverter::Feed(const std::uint8_t* bytes, std::size_t count, Bytes& reply, Bytes& toBus)
{
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < count; ++i) {
        // The flag latches on the first 0xAA, and it is set before the test, so that byte itself
        // is already not echoed.
        frames_ = frames_ || bytes[i] == 0xAA;
        if (!frames_)
            reply.push_back(bytes[i]);
        toBus.push_back(bytes[i]);
    }
}

} // namespace sim
