/*
 * Simulates the gateway between the PC and the bus. Feed appends incoming bytes to received_ and
 * pending_ and runs Step until it needs more input. Step first catches gateway disconnect frames,
 * which turn the gateway off. While on, it forwards every other byte to toBus; while off, it
 * passes them to the Text state machine when the script answers. Text walks from AwaitingKey,
 * through an optional menu, to the password prompt. There the start sequence turns the gateway on,
 * unless a scripted password must first be typed correctly on a PasswordLine. All state is guarded
 * by mutex_, which Feed holds while Step and Text run.
 */
#include "sim/PanelGateway.h"

#include "comm/GatewayStartSequence.h"

#include <algorithm>

namespace sim {

namespace {

// The start of a gateway disconnect frame from the PC: preamble, source 2, node 0, source 2, flags 0,
// type 255; the password value and CRC follow (12 bytes in all).
constexpr std::uint8_t DisconnectStart[] = { 0xAA, 0x55, 0xAA, 0x02, 0x00, 0x02, 0x00, 0xFF };
constexpr std::size_t DisconnectFrameLength = 12;

void AppendText(Bytes& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

} // namespace

void PanelGateway::Feed(const std::uint8_t* bytes, std::size_t count, Bytes& reply, Bytes& toBus)
{
    std::lock_guard lock(mutex_);
    received_.insert(received_.end(), bytes, bytes + count);
    pending_.insert(pending_.end(), bytes, bytes + count);
    // Step returns false only while a partial disconnect frame waits for its remaining bytes.
    while (!pending_.empty() && Step(reply, toBus)) { }
}

bool PanelGateway::Step(Bytes& reply, Bytes& toBus)
{
    // A pending prefix shorter than 8 bytes that matches the start is held back. While the gateway
    // is on, a trailing 0xAA is therefore not forwarded until the next bytes show whether it
    // begins a disconnect.
    const std::size_t compared = std::min(pending_.size(), sizeof DisconnectStart);
    if (std::equal(
            pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(compared), DisconnectStart)) {
        if (pending_.size() < DisconnectFrameLength)
            return false;
        pending_.erase(pending_.begin(), pending_.begin() + DisconnectFrameLength);
        ++disconnects_;
        // A disconnect while the gateway is already off is counted but produces no reply.
        if (state_ == State::On) {
            state_ = State::AwaitingKey;
            AppendText(reply, "\r\nGATEWAY IS OFF\r\n");
        }
        return true;
    }
    const std::uint8_t byte = pending_.front();
    pending_.erase(pending_.begin());
    if (state_ == State::On)
        toBus.push_back(byte);
    else if (script_.answers)
        Text(byte, reply);
    return true;
}

void PanelGateway::Text(std::uint8_t byte, Bytes& reply)
{
    const bool lineEnd = byte == '\r' || byte == '\n';
    // The second byte of a CR LF or LF CR pair ends no line of its own.
    const bool pairEnd = lineEnd && (previous_ == '\r' || previous_ == '\n') && previous_ != byte;
    previous_ = byte;
    switch (state_) {
    // Any line end brings the first prompt; other bytes are ignored.
    case State::AwaitingKey:
        if (!lineEnd)
            return;
        if (script_.menuFirst) {
            AppendText(reply, "\r\nQV GATEWAY MENU\r\n 1 - GATEWAY ON\r\nENTER SELECTION: ");
            state_ = State::Selection;
        } else {
            AppendText(reply, "\r\nENTER PASSWORD: ");
            state_ = State::Password;
        }
        return;
    case State::Selection:
        // The selection is taken at the end of its line.
        if (byte == '1') {
            line_ = "1";
        } else if (lineEnd && line_ == "1") {
            line_.clear();
            AppendText(reply, "\r\nENTER PASSWORD: ");
            state_ = State::Password;
        }
        return;
    case State::Password:
        // The first start byte arms bell_, and the second must follow it directly to complete the
        // sequence.
        if (byte == comm::GatewayStartSequence[0]) {
            bell_ = true;
            return;
        }
        if (bell_ && byte == comm::GatewayStartSequence[1]) {
            bell_ = false;
            line_.clear();
            // passwordOk_ holds the result of the last password line and is never reset by a
            // disconnect. One correct entry therefore lets every later start sequence through.
            if (!script_.password.empty() && !passwordOk_) {
                AppendText(reply, "\r\n?\r\n");
                state_ = State::PasswordLine;
            } else {
                AppendText(reply, "\r\n" + script_.banner + "\r\n");
                state_ = State::On;
            }
            return;
        }
        bell_ = false;
        if (!lineEnd) {
            line_.push_back(static_cast<char>(byte));
        } else if (!line_.empty()) {
            // A line reading MENU repeats the prompt; any other non-empty line is ignored.
            if (line_ == "MENU")
                AppendText(reply, "\r\nENTER PASSWORD: ");
            line_.clear();
        } else if (!pairEnd) {
            // An empty line asks for the prompt again.
            AppendText(reply, "\r\nENTER PASSWORD: ");
        }
        return;
    case State::PasswordLine:
        if (!lineEnd) {
            line_.push_back(static_cast<char>(byte));
        } else if (!line_.empty()) {
            // Every non-empty line is recorded. Empty lines are ignored, and afterwards the start
            // sequence must be sent again in the Password state.
            passwordsTried_.push_back(line_);
            passwordOk_ = line_ == script_.password;
            line_.clear();
            state_ = State::Password;
        }
        return;
    case State::On:
        return;
    }
}

// Each accessor returns a snapshot taken under the lock.
Bytes PanelGateway::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

bool PanelGateway::On() const
{
    std::lock_guard lock(mutex_);
    return state_ == State::On;
}

int PanelGateway::DisconnectsSeen() const
{
    std::lock_guard lock(mutex_);
    return disconnects_;
}

std::vector<std::string> PanelGateway::PasswordsTried() const
{
    std::lock_guard lock(mutex_);
    return passwordsTried_;
}

} // namespace sim
