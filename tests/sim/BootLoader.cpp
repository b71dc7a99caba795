/*
 * Simulates a panel's boot loader as a line front end that turns the bytes written to the line
 * into reply bytes. Feed splits the incoming bytes into loose bytes and frames. A frame starts at
 * the frame-start byte, and its length is read from the two bytes after that. TakeFrame checks
 * each whole frame, writes accepted blocks into flash in order, and starts the firmware on a valid
 * end frame. Every member runs under mutex_, so tests can read the counters while another thread
 * feeds the line.
 */
#include "sim/BootLoader.h"

#include "panelkit/LoaderFrames.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace sim {

namespace {

using namespace panelkit;

Bytes Answer(bool accepted)
{
    // The answer is 9 bytes, and its last two bytes are filled in below. Its status byte is 0xA6
    // or the refusal byte, and the byte after it is 0 or 1.
    Bytes answer = { LoaderFrameStart, 0x00, 0x09, 0x10, 0x80,
        static_cast<std::uint8_t>(accepted ? 0xA6 : LoaderRefusal), static_cast<std::uint8_t>(accepted ? 0 : 1),
        0, 0 };
    // The check value covers bytes 0..6 and is stored high byte first in bytes 7 and 8.
    const std::uint16_t check = LoaderCheck(answer.data(), 7);
    answer[7] = static_cast<std::uint8_t>(check >> 8);
    answer[8] = static_cast<std::uint8_t>(check);
    return answer;
}

} // namespace

void BootLoader::RefuseNext(int count)
{
    std::lock_guard lock(mutex_);
    refuse_ = count;
}

void BootLoader::IgnoreNext(int count)
{
    std::lock_guard lock(mutex_);
    ignore_ = count;
}

Bytes BootLoader::Flash() const
{
    std::lock_guard lock(mutex_);
    return flash_;
}

int BootLoader::FramesReceived() const
{
    std::lock_guard lock(mutex_);
    return frames_;
}

int BootLoader::FramesAnswered() const
{
    std::lock_guard lock(mutex_);
    return answered_;
}

int BootLoader::EndFrames() const
{
    std::lock_guard lock(mutex_);
    return endFrames_;
}

bool BootLoader::Started() const
{
    std::lock_guard lock(mutex_);
    return started_;
}

bool BootLoader::Idle() const
{
    std::lock_guard lock(mutex_);
    return pending_.empty();
}

std::size_t BootLoader::BytesSeen() const
{
    std::lock_guard lock(mutex_);
    return seen_;
}

void BootLoader::Feed(const std::uint8_t* bytes, std::size_t count, Bytes& reply, Bytes&)
{
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        // Once the firmware has started, frames are no longer parsed; only CR or LF gets an
        // answer, the menu prompt.
        if (started_) {
            if (byte == '\n' || byte == '\r') {
                const std::string prompt = "\r\nQV-LPXE MAIN MENU\r\nENTER SELECTION: ";
                reply.insert(reply.end(), prompt.begin(), prompt.end());
            }
            continue;
        }
        if (pending_.empty() && byte != LoaderFrameStart) {
            ++seen_;
            // The capture is answered once; later capture characters are only counted in seen_.
            if (!captured_ && byte == LoaderCaptureCharacter && script_.answersCapture) {
                captured_ = true;
                const std::string line = script_.readyMark ? "B:LOADER 1.4\n\r" : "BxLOADER 1.4\n\r";
                reply.insert(reply.end(), line.begin(), line.end());
            }
            continue;
        }
        pending_.push_back(byte);
        if (pending_.size() < 3)
            continue;
        // The length is big-endian in bytes 1 and 2; bytes 0x04 and 0x09 give 0x0409, which is
        // 1033.
        const std::size_t length = std::size_t(pending_[1]) << 8 | pending_[2];
        if (length != LoaderFrameSize && length != LoaderEndFrameSize) {
            pending_.clear(); // not a frame start after all
            continue;
        }
        if (pending_.size() == length) {
            // A moved-from vector is left in an unspecified state, so the clear makes pending_
            // empty again for the next frame.
            const Bytes frame = std::move(pending_);
            pending_.clear();
            TakeFrame(frame, reply);
        }
    }
}

void BootLoader::TakeFrame(const Bytes& frame, Bytes& reply)
{
    // The check value covers all of the frame except its last two bytes, which hold it high byte
    // first.
    const std::uint16_t check = LoaderCheck(frame.data(), frame.size() - 2);
    const bool checkOk = frame[frame.size() - 2] == (check >> 8) && frame[frame.size() - 1] == (check & 0xFF);
    if (frame.size() == LoaderEndFrameSize) {
        ++endFrames_;
        if (checkOk && frame[5] == LoaderEnd && captured_)
            started_ = true;
        return;
    }
    ++frames_;
    // An ignored frame gets no answer and writes no flash, but it is still counted in frames_.
    if (ignore_ > 0) {
        --ignore_;
        return;
    }
    // Byte 6 must equal the low byte of the next block number, so a repeated or skipped block is
    // refused and the loader waits for the one it expects.
    bool accepted = captured_ && checkOk && frame[5] == LoaderWriteBlock
        && frame[6] == static_cast<std::uint8_t>(nextBlock_);
    if (refuse_ > 0) {
        --refuse_;
        accepted = false;
    }
    if (accepted) {
        // Flash grows one block at a time, and the block's data starts at frame byte 7.
        flash_.resize((nextBlock_ + 1) * LoaderBlockSize);
        std::copy(frame.begin() + 7, frame.begin() + 7 + LoaderBlockSize,
            flash_.begin() + static_cast<std::ptrdiff_t>(nextBlock_ * LoaderBlockSize));
        ++nextBlock_;
    }
    const Bytes answer = Answer(accepted);
    if (script_.baud > 0) {
        // The frame and the answer cross the line at the given speed, 10 bits a byte.
        std::this_thread::sleep_for(
            std::chrono::microseconds((frame.size() + answer.size()) * 10 * 1000000 / script_.baud));
    }
    reply.insert(reply.end(), answer.begin(), answer.end());
    ++answered_;
}

} // namespace sim
