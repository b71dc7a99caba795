#pragma once
// An extended panel's boot loader on a serial line (put it in front of a pseudo-terminal line as its
// front end): after power-up it answers the capture character with a line whose second byte is ':',
// then takes numbered 1033-byte blocks, checking frame and check value, and writes accepted blocks into
// its flash; the end frame starts the new firmware, which then answers LF or CR with its menu prompt.
// On demand it refuses or ignores the next frames, answers the capture without the ':', or stays silent
// to the capture; with a baud rate set it answers only after the wire time of frame and answer.
#include "sim/SimLink.h"

#include <mutex>

namespace sim {

class BootLoader final : public LinkFrontEnd {
public:
    struct Script {
        bool answersCapture = true;
        bool readyMark = true; // the capture answer's second byte is ':'
        int baud = 0; // 0: answers at once
    };

    explicit BootLoader(Script script = Script { true, true, 0 })
        : script_(script)
    {
    }

    void Feed(const std::uint8_t* bytes, std::size_t count, Bytes& reply, Bytes& toBus) override;

    // The next count block frames are refused (byte 5 0x85) or get no answer, in the order given.
    void RefuseNext(int count);
    void IgnoreNext(int count);

    Bytes Flash() const;
    int FramesReceived() const;
    int FramesAnswered() const;
    int EndFrames() const;
    bool Started() const;
    // No frame is partly received.
    bool Idle() const;
    // Bytes the PC wrote while no frame was being taken (capture characters, line ends).
    std::size_t BytesSeen() const;

private:
    void TakeFrame(const Bytes& frame, Bytes& reply);

    mutable std::mutex mutex_;
    Script script_;
    bool captured_ = false;
    bool started_ = false;
    int refuse_ = 0;
    int ignore_ = 0;
    int frames_ = 0;
    int answered_ = 0;
    int endFrames_ = 0;
    std::size_t seen_ = 0;
    std::size_t nextBlock_ = 0;
    Bytes pending_;
    Bytes flash_;
};

} // namespace sim
