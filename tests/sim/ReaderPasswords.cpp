#include "sim/ReaderPasswords.h"

#include "comm/Crc16.h"
#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

namespace sim {

namespace {

constexpr std::size_t SetPasswordLength = 24;
constexpr std::size_t TextStart = 6;
constexpr std::size_t TextBytes = 16;

} // namespace

void ReaderPasswords::AddReader(std::uint8_t node, std::string_view password)
{
    std::lock_guard lock(mutex_);
    readers_[node] = Reader { std::string(password) };
}

void ReaderPasswords::SetSilent(std::uint8_t node, bool silent)
{
    std::lock_guard lock(mutex_);
    readers_[node].silent = silent;
}

std::optional<std::vector<Bytes>> ReaderPasswords::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    if (m.size() < SetPasswordLength || m[3] != comm::MessageType::SetNetworkPassword)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto found = readers_.find(m[0]);
    if (found == readers_.end())
        return std::nullopt;
    Reader& reader = found->second;
    ++reader.received;
    const std::uint16_t carried = static_cast<std::uint16_t>((m[4] << 8) | m[5]);
    if (reader.silent || carried != comm::NetworkPasswordValueOf(reader.password))
        return std::vector<Bytes> {};
    std::string text;
    for (std::size_t i = TextStart; i < TextStart + TextBytes && m[i] != 0; ++i)
        text += static_cast<char>(m[i]);
    reader.password = text;
    return std::vector<Bytes> { { comm::PcNode, m[0], comm::MessageType::SetNetworkPassword, comm::MessageType::Ack,
        0, 0 } };
}

std::string ReaderPasswords::Password(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    const auto found = readers_.find(node);
    return found == readers_.end() ? std::string() : found->second.password;
}

int ReaderPasswords::Received(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    const auto found = readers_.find(node);
    return found == readers_.end() ? 0 : found->second.received;
}

} // namespace sim
