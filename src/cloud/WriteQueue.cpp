#include "cloud/WriteQueue.h"

#include "cloud/WebDataModule.h"

namespace cloud {

TWriteQueue::TWriteQueue(std::function<TWDM*()> client, std::function<void(const QString&)> line, QObject* parent)
    : QObject(parent)
    , client_(std::move(client))
    , line_(std::move(line))
{
}

void TWriteQueue::Fail(WriteUnit& unit, NotTaken why, int step)
{
    if (unit.Failed)
        unit.Failed(why, step);
}

void TWriteQueue::Queue(WriteUnit unit)
{
    if (stopped_ || units_.size() >= kMaxUnits || (unit.Insert && holdInserts_)) {
        leftForPass_ = true;
        Fail(unit, NotTaken::NotSent);
        return;
    }
    units_.push_back(std::move(unit));
    if (!sending_)
        SendNext();
}

void TWriteQueue::Stop()
{
    stopped_ = true;
    leftForPass_ = true;
    // The unit under way hears from its reply; the others are not sent.
    std::deque<WriteUnit> waiting;
    while (units_.size() > (sending_ ? 1u : 0u)) {
        waiting.push_front(std::move(units_.back()));
        units_.pop_back();
    }
    for (WriteUnit& unit : waiting)
        Fail(unit, NotTaken::NotSent);
}

void TWriteQueue::SendNext()
{
    if (stopped_ && !units_.empty()) {
        // Told in order; a unit told may queue another, which is refused the same way.
        std::deque<WriteUnit> waiting;
        waiting.swap(units_);
        for (WriteUnit& unit : waiting)
            Fail(unit, NotTaken::NotSent);
    }
    if (units_.empty()) {
        if (OnIdle)
            OnIdle();
        return;
    }
    TWDM* client = client_ ? client_() : nullptr;
    if (!client) {
        Replied({ false, 0, {}, {}, QStringLiteral("no web data module") });
        return;
    }
    sending_ = true;
    client->Start(units_.front().Steps[step_].Request, this, [this](const CloudReply& reply) { Replied(reply); });
}

bool TWriteQueue::Accepts(const WriteStep& step, const CloudReply& reply)
{
    if (!step.Accepted.isEmpty())
        return step.Accepted.contains(reply.StatusText);
    if (!step.AcceptedCodes.isEmpty())
        return step.AcceptedCodes.contains(reply.StatusCode);
    return true;
}

void TWriteQueue::Say(const WriteStep& step, const CloudReply& reply) const
{
    if (step.Quiet || !line_)
        return;
    if (reply.Answered) {
        line_(step.Prefix + reply.StatusText);
        return;
    }
    if (!step.Unanswered.isEmpty()) {
        line_(step.Unanswered);
        return;
    }
    QString alone = step.Prefix.trimmed();
    if (alone.endsWith(':'))
        alone.chop(1);
    line_(alone.isEmpty() ? QStringLiteral("No answer from the cloud") : alone);
}

void TWriteQueue::Replied(const CloudReply& reply)
{
    sending_ = false;
    if (units_.empty())
        return;
    const WriteStep& step = units_.front().Steps[step_];
    const int at = step_;
    const bool last = step_ + 1 >= units_.front().Steps.size();
    if (!reply.Answered) {
        Say(step, reply);
        // A change flag nothing answered comes after what the cloud took: the unit stands.
        const bool taken = step.Quiet && last;
        WriteUnit unit = std::move(units_.front());
        units_.pop_front();
        step_ = 0;
        stopped_ = true;
        leftForPass_ = true;
        if (taken) {
            if (unit.Taken)
                unit.Taken();
        } else {
            Fail(unit, NotTaken::Unanswered, at);
        }
        if (OnStopped)
            OnStopped();
    } else if (!Accepts(step, reply)) {
        Say(step, reply);
        WriteUnit unit = std::move(units_.front());
        units_.pop_front();
        step_ = 0;
        Fail(unit, NotTaken::Refused, at);
    } else if (!last) {
        ++step_;
    } else {
        WriteUnit unit = std::move(units_.front());
        units_.pop_front();
        step_ = 0;
        if (unit.Taken)
            unit.Taken();
    }
    if (!sending_)
        SendNext();
}

} // namespace cloud
