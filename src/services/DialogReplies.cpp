/*
 * Keeps the waiting dialogs' registrations in one list, oldest first. Register appends an entry
 * under a fresh id and returns a move-only Registration that removes that entry when it closes or
 * is destroyed. Deliver and the Ack paths search newest first for an entry of matching kind, type,
 * port and node, then call a copy of its handler.
 */
#include "services/DialogReplies.h"

#include <algorithm>

DialogReplyRegistry DialogReplies;

namespace {

// Masked off the acknowledged type of a node's Ack, so 0x85 from node 3 matches type 0x05.
constexpr int RefusedBit = 0x80;

bool Takes(const std::vector<int>& types, int type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

} // namespace

DialogReplyRegistry::Registration::Registration(Registration&& other) noexcept
    : registry_(other.registry_)
    , id_(other.id_)
{
    // The moved-from registration no longer removes the entry, which now ends only with its new
    // owner.
    other.registry_ = nullptr;
}

DialogReplyRegistry::Registration& DialogReplyRegistry::Registration::operator=(Registration&& other) noexcept
{
    if (this != &other) {
        // This registration's own entry is removed first, so taking over another one cannot leave
        // it in the list.
        Close();
        registry_ = other.registry_;
        id_ = other.id_;
        other.registry_ = nullptr;
    }
    return *this;
}

void DialogReplyRegistry::Registration::Close()
{
    if (registry_)
        registry_->Remove(id_);
    registry_ = nullptr;
}

DialogReplyRegistry::Registration DialogReplyRegistry::Register(
    ReplyDialog dialog, ReplyWait wait, Handler onMessage, Handler onAck)
{
    // Ids only increase, so removing by id never hits a newer registration.
    const int id = nextId_++;
    entries_.push_back(Entry { id, dialog, std::move(wait), std::move(onMessage), std::move(onAck) });
    return Registration(this, id);
}

void DialogReplyRegistry::Remove(int id)
{
    entries_.remove_if([id](const Entry& entry) { return entry.Id == id; });
}

bool DialogReplyRegistry::IsOpen(ReplyDialog dialog) const
{
    return std::any_of(entries_.begin(), entries_.end(), [dialog](const Entry& e) { return e.Dialog == dialog; });
}

bool DialogReplyRegistry::HoldsLine() const
{
    return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.Wait.HoldsLine; });
}

const DialogReplyRegistry::Entry* DialogReplyRegistry::Find(
    std::optional<ReplyDialog> dialog, int type, bool ack, int node, int port) const
{
    // Newest first: when several dialogs wait for the same type, the last one registered takes it.
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        const ReplyWait& wait = entry->Wait;
        if ((dialog && entry->Dialog != *dialog) || !Takes(ack ? wait.AckTypes : wait.MessageTypes, type))
            continue;
        // AnyPort (0) and AnyNode (-1) accept every port and every node.
        if ((wait.Port != AnyPort && wait.Port != port) || (wait.Node != AnyNode && wait.Node != node))
            continue;
        return &*entry;
    }
    return nullptr;
}

bool DialogReplyRegistry::Deliver(ReplyDialog dialog, const std::uint8_t* message, int port) const
{
    // The node comes from [1] and the type from [3], so the buffer must hold at least four bytes.
    const Entry* entry = Find(dialog, message[3], false, message[1], port);
    if (!entry || !entry->OnMessage)
        return false;
    // A copy: the dialog may close (and end its registration) while it handles the message.
    const Handler handler = entry->OnMessage;
    handler(message);
    return true;
}

bool DialogReplyRegistry::DeliverAckToAny(const std::uint8_t* message, int port) const
{
    return DeliverAckTo(std::nullopt, message, port);
}

bool DialogReplyRegistry::DeliverAck(ReplyDialog dialog, const std::uint8_t* message, int port) const
{
    return DeliverAckTo(dialog, message, port);
}

bool DialogReplyRegistry::DeliverAckTo(std::optional<ReplyDialog> dialog, const std::uint8_t* message, int port) const
{
    // Node 0 (a hub or gateway) acknowledges for the whole bus and names the type in full; a node's Ack
    // marks a refusal in bit 7.
    const int type = message[1] == 0 ? message[2] : message[2] & ~RefusedBit;
    const Entry* entry = Find(dialog, type, true, message[1], port);
    if (!entry || !entry->OnAck)
        return false;
    const Handler handler = entry->OnAck;
    handler(message);
    return true;
}
