/*
 * Feed runs the modem byte by byte. Every byte is logged, three '+' in a row return the modem to
 * command mode, and online bytes pass to toBus. In command mode bytes are echoed and gathered into
 * a line that Answer handles at each carriage return. The '+' count, the partial line and the echo
 * and online flags carry over between Feed calls under one mutex.
 */
#include "sim/HayesModem.h"

namespace sim {

namespace {

void AppendText(Bytes& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// An empty scripted result writes nothing; this is how a dial still in progress looks.
void AppendResult(Bytes& bytes, const std::string& result)
{
    if (!result.empty())
        AppendText(bytes, "\r\n" + result + "\r\n");
}

} // namespace

void HayesModem::Feed(const std::uint8_t* bytes, std::size_t count, Bytes& reply, Bytes& toBus)
{
    std::lock_guard lock(mutex_);
    received_.insert(received_.end(), bytes, bytes + count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<char>(bytes[i]);
        if (byte == '+') {
            // A '+' is held back, neither echoed nor forwarded, until a third one or another byte
            // settles what it was.
            if (++pluses_ == 3) {
                pluses_ = 0;
                line_.clear();
                online_ = false;
                commands_.push_back("+++");
                if (script_.present)
                    AppendResult(reply, script_.escapeResult);
            }
            continue;
        }
        if (online_) {
            // Online, one or two held '+' go through ahead of the next byte, so "++x" reaches the
            // panels unchanged.
            toBus.insert(toBus.end(), pluses_, '+');
            pluses_ = 0;
            toBus.push_back(bytes[i]);
            continue;
        }
        // In command mode any held '+' are dropped.
        pluses_ = 0;
        if (script_.present && echo_)
            reply.push_back(bytes[i]);
        if (byte != '\r') {
            // Line feeds are dropped, so CR LF and a bare CR both end a command.
            if (byte != '\n')
                line_.push_back(byte);
            continue;
        }
        const std::string command = line_;
        line_.clear();
        commands_.push_back(command);
        // With no modem present, commands are still logged but never answered.
        if (!script_.present)
            continue;
        Answer(command, reply);
    }
}

void HayesModem::Answer(const std::string& command, Bytes& reply)
{
    if (command == "AT") {
        AppendResult(reply, "OK");
    } else if (command == "ATE0") {
        // The ATE0 bytes themselves were already echoed before echo is turned off here.
        echo_ = false;
        AppendResult(reply, "OK");
    } else if (command.rfind("ATD", 0) == 0) {
        AppendResult(reply, script_.dialResult);
        // Only a result starting with CONNECT goes online; an empty dial result leaves the modem
        // offline and silent.
        online_ = script_.dialResult.rfind("CONNECT", 0) == 0;
    } else if (command == "ATH" || command == "ATH0") {
        online_ = false;
        AppendResult(reply, "OK");
    } else if (!command.empty()) {
        AppendResult(reply, "ERROR");
    }
}

Bytes HayesModem::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<std::string> HayesModem::Commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

bool HayesModem::Online() const
{
    std::lock_guard lock(mutex_);
    return online_;
}

} // namespace sim
