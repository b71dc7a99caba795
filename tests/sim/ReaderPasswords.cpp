/*
 * Simulates the network password each panel checks. AddPanel creates one Panel, owned by panels_,
 * and points every node given at it in byNode_, so those nodes share one password and one set of
 * knobs. Answer counts and orders every Set Network Password addressed to a known node. It then
 * checks the 16-bit value the message carries against NetworkPasswordValueOf of the current
 * password, and either stays quiet, refuses, or takes the new text and acknowledges. Every member
 * is read and written under mutex_.
 */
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
    AddPanel({ node }, password);
}

void ReaderPasswords::AddPanel(std::initializer_list<std::uint8_t> nodes, std::string_view password)
{
    std::lock_guard lock(mutex_);
    // Each Panel is held by a unique_ptr, so its address stays fixed while panels_ grows and
    // byNode_ pointers stay valid. Adding a node a second time repoints it to the new panel.
    panels_.push_back(std::make_unique<Panel>(Panel { std::string(password) }));
    for (std::uint8_t node : nodes)
        byNode_[node] = panels_.back().get();
}

// The caller must hold mutex_. An unknown node yields nullptr, so the setters below then change
// nothing.
ReaderPasswords::Panel* ReaderPasswords::PanelOf(std::uint8_t node)
{
    const auto found = byNode_.find(node);
    return found == byNode_.end() ? nullptr : found->second;
}

void ReaderPasswords::SetSilent(std::uint8_t node, bool silent)
{
    std::lock_guard lock(mutex_);
    if (Panel* panel = PanelOf(node))
        panel->silent = silent;
}

void ReaderPasswords::SetAnswersLeft(std::uint8_t node, int count)
{
    std::lock_guard lock(mutex_);
    if (Panel* panel = PanelOf(node))
        panel->answersLeft = count;
}

void ReaderPasswords::SetRefusing(std::uint8_t node, bool refusing)
{
    std::lock_guard lock(mutex_);
    if (Panel* panel = PanelOf(node))
        panel->refusing = refusing;
}

std::optional<std::vector<Bytes>> ReaderPasswords::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    if (m.size() < SetPasswordLength || m[3] != comm::MessageType::SetNetworkPassword)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    Panel* panel = PanelOf(m[0]);
    if (!panel)
        return std::nullopt;
    // Counted before any check, so Received and Order include messages that are ignored.
    ++received_[m[0]];
    order_.push_back(m[0]);
    // The value is big-endian in bytes 4 and 5; for example 0x12 then 0x34 gives 0x1234.
    const std::uint16_t carried = static_cast<std::uint16_t>((m[4] << 8) | m[5]);
    // answersLeft 0 means silent. A negative value means no limit and is never decremented.
    if (panel->silent || panel->answersLeft == 0 || carried != comm::NetworkPasswordValueOf(panel->password))
        return std::vector<Bytes> {};
    if (panel->answersLeft > 0)
        --panel->answersLeft;
    std::uint8_t acknowledged = comm::MessageType::SetNetworkPassword;
    if (panel->refusing) {
        // A refusal sets bit 7 of the acknowledged type and leaves the password as it was.
        acknowledged |= 0x80;
    } else {
        std::string text;
        // Up to 16 bytes from byte 6, stopping at a zero byte. The 24-byte minimum keeps indices 6
        // to 21 inside the message.
        for (std::size_t i = TextStart; i < TextStart + TextBytes && m[i] != 0; ++i)
            text += static_cast<char>(m[i]);
        panel->password = text;
    }
    return std::vector<Bytes> { { comm::PcNode, m[0], acknowledged, comm::MessageType::Ack, 0, 0 } };
}

std::string ReaderPasswords::Password(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    const auto found = byNode_.find(node);
    return found == byNode_.end() ? std::string() : found->second->password;
}

int ReaderPasswords::Received(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    const auto found = received_.find(node);
    return found == received_.end() ? 0 : found->second;
}

std::vector<std::uint8_t> ReaderPasswords::Order() const
{
    std::lock_guard lock(mutex_);
    return order_;
}

} // namespace sim
