/*
 * Simulates the event queues of readers. A record generated while ReaderLogins says the node is
 * logged in joins a live queue. The queue's head goes out through the attached SimLink as a
 * real-time transaction, and the next record waits until an Ack for that type arrives. A record
 * generated while the node is logged out is stored instead; a test reads it with Count and Oldest
 * and drops it with Acknowledged. Each new head raises the node's sequence, while Pump after the
 * timeout and ResendUnacknowledged at once resend the same head. Messages are sent only after
 * mutex_ is released.
 */
#include "sim/ReaderEvents.h"
#include "sim/AddressedReader.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

namespace sim {

namespace MessageType = comm::MessageType;

// logins_ is kept as a reference, so the ReaderLogins must outlive this object.
ReaderEvents::ReaderEvents(const ReaderLogins& logins)
    : logins_(logins)
{
}

void ReaderEvents::AddReader(std::uint8_t node, const std::string& name)
{
    std::lock_guard lock(mutex_);
    readers_[node].name = name;
}

void ReaderEvents::SetRecordsPerReport(int count)
{
    std::lock_guard lock(mutex_);
    perReport_ = count;
}

void ReaderEvents::SetResendTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(mutex_);
    timeout_ = timeout;
}

void ReaderEvents::AttachLink(SimLink* link)
{
    std::lock_guard lock(mutex_);
    link_ = link;
}

Bytes ReaderEvents::LiveEvent(
    std::uint8_t node, std::uint8_t sequence, const std::string& name, const Bytes& record)
{
    Bytes m(comm::ReplyLength(MessageType::RealTimeTransaction), 0);
    m[0] = comm::PcNode;
    m[1] = node;
    m[2] = sequence;
    m[3] = MessageType::RealTimeTransaction;
    // At most 20 name characters go into bytes 4-23.
    for (std::size_t i = 0; i < name.size() && i < 20; ++i)
        m[4 + i] = static_cast<std::uint8_t>(name[i]);
    // The first six record bytes go into bytes 24-29, so a record must hold at least six bytes.
    std::copy(record.begin(), record.begin() + 6, m.begin() + 24);
    return m;
}

Bytes ReaderEvents::HeadMessage(std::uint8_t node, Reader& reader, Clock::time_point now)
{
    // First sends and resends both pass through here, so sends counts resends. The sequence is
    // left alone, so a resend repeats it.
    reader.inFlight = true;
    reader.sentAt = now;
    ++reader.sends;
    return LiveEvent(node, reader.sequence, reader.name, reader.live.front());
}

void ReaderEvents::Send(const std::vector<Bytes>& messages)
{
    // The link is read under the lock but sent to after the lock is released. With no link
    // attached, the messages are dropped.
    SimLink* link = nullptr;
    {
        std::lock_guard lock(mutex_);
        link = link_;
    }
    for (const Bytes& message : messages)
        if (link)
            link->SendMessage(message);
}

void ReaderEvents::Generate(std::uint8_t node, const Bytes& record)
{
    // The login state is read before mutex_ is taken.
    const bool loggedIn = logins_.LoggedIn(node);
    std::vector<Bytes> due;
    {
        std::lock_guard lock(mutex_);
        Reader& reader = readers_.at(node);
        if (!loggedIn) {
            reader.stored.push_back(record);
            return;
        }
        reader.live.push_back(record);
        // Only a record that reaches an empty queue becomes the head and goes out at once; any
        // other record waits its turn.
        if (reader.live.size() == 1) {
            ++reader.sequence;
            due.push_back(HeadMessage(node, reader, Clock::now()));
        }
    }
    Send(due);
}

void ReaderEvents::Pump(Clock::time_point now)
{
    std::vector<Bytes> due;
    {
        std::lock_guard lock(mutex_);
        for (auto& [node, reader] : readers_)
            if (!reader.live.empty() && (!reader.inFlight || now - reader.sentAt >= timeout_))
                due.push_back(HeadMessage(node, reader, now));
    }
    Send(due);
}

void ReaderEvents::ResendUnacknowledged()
{
    std::vector<Bytes> due;
    {
        std::lock_guard lock(mutex_);
        for (auto& [node, reader] : readers_)
            if (!reader.live.empty())
                due.push_back(HeadMessage(node, reader, Clock::now()));
    }
    Send(due);
}

std::optional<std::vector<Bytes>> ReaderEvents::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    // Only an Ack whose byte 2 names the real-time transaction concerns this queue.
    if (m.size() < 4 || m[3] != MessageType::Ack || m[2] != MessageType::RealTimeTransaction)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    Reader* const reader = AddressedReader(readers_, m);
    if (!reader)
        return std::nullopt;
    // An Ack that arrives with nothing in flight changes nothing.
    if (reader->live.empty() || !reader->inFlight)
        return std::vector<Bytes> {};
    reader->live.pop_front();
    reader->inFlight = false;
    if (reader->live.empty())
        return std::vector<Bytes> {};
    // The next record becomes the head with a new sequence and goes out as the answer to the Ack.
    ++reader->sequence;
    return std::vector<Bytes> { HeadMessage(m[0], *reader, Clock::now()) };
}

int ReaderEvents::LivePending(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(readers_.at(node).live.size());
}

int ReaderEvents::LiveSends(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).sends;
}

int ReaderEvents::Count(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    const auto found = readers_.find(node);
    // An unknown node counts 0 instead of throwing.
    return found == readers_.end() ? 0 : static_cast<int>(found->second.stored.size());
}

Bytes ReaderEvents::Oldest(std::uint8_t node, int count) const
{
    std::lock_guard lock(mutex_);
    Bytes records;
    const auto found = readers_.find(node);
    if (found == readers_.end())
        return records;
    // Up to count stored records are joined oldest first; a count beyond the stored number gives
    // them all.
    for (int i = 0; i < count && i < static_cast<int>(found->second.stored.size()); ++i)
        records.insert(records.end(), found->second.stored[i].begin(), found->second.stored[i].end());
    return records;
}

void ReaderEvents::Acknowledged(std::uint8_t node, int count)
{
    std::lock_guard lock(mutex_);
    auto& stored = readers_.at(node).stored;
    // Drops up to count of the oldest records; any excess count is ignored.
    for (int i = 0; i < count && !stored.empty(); ++i)
        stored.pop_front();
}

int ReaderEvents::PerReport() const
{
    std::lock_guard lock(mutex_);
    return perReport_;
}

} // namespace sim
