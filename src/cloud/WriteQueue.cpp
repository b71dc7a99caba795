#include "cloud/WriteQueue.h"

#include "cloud/WebDataModule.h"

#include <algorithm>
#include <vector>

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
    if (stopped_) {
        HoldOrFail(std::move(unit));
        return;
    }
    if (units_.size() >= kMaxUnits || (unit.Insert && holdInserts_)) {
        leftForPass_ = true;
        Fail(unit, NotTaken::NotSent);
        return;
    }
    units_.push_back(std::move(unit));
    if (!sending_)
        SendNext();
}

QString TWriteQueue::SameWrite(const WriteUnit& unit)
{
    QString key;
    for (const WriteStep& step : unit.Steps) {
        if (!step.Quiet)
            return {};
        key += QString::fromLatin1(step.Request.Method) + ' ' + step.Request.Path;
        for (const auto& field : step.Request.Fields)
            key += ' ' + field.first;
        key += '\n';
    }
    return key;
}

void TWriteQueue::HoldOrFail(WriteUnit unit, bool front)
{
    if (unit.Insert) {
        // The row stays unmarked: the pass sends it.
        leftForPass_ = true;
        Fail(unit, NotTaken::NotSent);
        return;
    }
    QString same = SameWrite(unit);
    if (!same.isEmpty()) {
        // A flag raised once is enough, and a state report counts only with its latest values: the held
        // unit keeps its place and takes the newer values. The unit that was under way is the older one.
        const auto held = std::find_if(
            held_.begin(), held_.end(), [&same](const HeldUnit& other) { return other.sameWrite == same; });
        if (held != held_.end()) {
            if (!front)
                held->unit = std::move(unit);
            return;
        }
    }
    if (held_.size() >= kMaxUnits) {
        ++notKept_;
        leftForPass_ = true;
        Fail(unit, NotTaken::NotSent);
        return;
    }
    if (front)
        held_.push_front({ std::move(unit), std::move(same) });
    else
        held_.push_back({ std::move(unit), std::move(same) });
}

void TWriteQueue::HoldWaiting()
{
    std::deque<WriteUnit> waiting;
    while (units_.size() > (sending_ ? 1u : 0u)) {
        waiting.push_front(std::move(units_.back()));
        units_.pop_back();
    }
    // Every held unit first, then the inserts told: a unit told may queue another, which comes after.
    std::vector<WriteUnit> inserts;
    for (WriteUnit& unit : waiting) {
        if (unit.Insert)
            inserts.push_back(std::move(unit));
        else
            HoldOrFail(std::move(unit));
    }
    for (WriteUnit& unit : inserts)
        HoldOrFail(std::move(unit));
}

void TWriteQueue::Stop()
{
    stopped_ = true;
    leftForPass_ = true;
    // The unit under way hears from its reply.
    HoldWaiting();
}

void TWriteQueue::Resume()
{
    stopped_ = false;
    if (notKept_ > 0 && line_)
        line_(QString("Cloud changes not kept: %1").arg(notKept_));
    notKept_ = 0;
    // Only a unit under way can be queued here, and it was made before every held one.
    while (!held_.empty()) {
        units_.push_back(std::move(held_.front().unit));
        held_.pop_front();
    }
    if (!sending_ && !units_.empty())
        SendNext();
}

void TWriteQueue::SendNext()
{
    if (stopped_ && !units_.empty())
        HoldWaiting();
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
        WriteUnit unit = std::move(units_.front());
        units_.pop_front();
        step_ = 0;
        stopped_ = true;
        leftForPass_ = true;
        // What the cloud took of the unit stands; the rest goes again first when the service answers.
        // Change flags and state reports alone left (their replies do not matter): the unit counts as
        // taken. An insert nothing answered is left to the pass.
        const bool quietRest = std::all_of(
            unit.Steps.begin() + at, unit.Steps.end(), [](const WriteStep& rest) { return rest.Quiet; });
        if (quietRest) {
            if (unit.Taken)
                unit.Taken();
            WriteUnit rest;
            rest.Steps = unit.Steps.mid(at);
            HoldOrFail(std::move(rest), true);
        } else if (unit.Insert) {
            Fail(unit, NotTaken::Unanswered, at);
        } else {
            if (at > 0) {
                unit.Steps.remove(0, at);
                if (unit.Failed) {
                    auto failed = std::move(unit.Failed);
                    unit.Failed = [failed = std::move(failed), at](NotTaken why, int later) { failed(why, at + later); };
                }
            }
            HoldOrFail(std::move(unit), true);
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
