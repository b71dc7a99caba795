#include "cloud/WriteQueue.h"

#include "cloud/WebDataModule.h"

#include <algorithm>

namespace cloud {

namespace {

bool Accepted(const WriteStep& step, const CloudReply& reply)
{
    return SeriesStep { {}, step.Accepted, step.AcceptedCodes }.GoesOnAfter(reply);
}

} // namespace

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

TWDM* TWriteQueue::Lane()
{
    TWDM* client = client_ ? client_() : nullptr;
    if (client && client != lane_) {
        lane_ = client;
        client->SetSeriesReceiver(this, [this](const SeriesReplies& replies) { Replied(replies); });
    }
    return client;
}

void TWriteQueue::Queue(WriteUnit unit)
{
    if (stopped_ || overflowing_) {
        HoldOrFail(std::move(unit), HeldPlace::Last);
        return;
    }
    if (unit.Insert && holdInserts_) {
        leftForPass_ = true;
        Fail(unit, NotTaken::NotSent);
        return;
    }
    if (units_.size() >= kMaxUnits) {
        // Full: what comes now waits as it does while stopped, and goes once the queue has emptied.
        overflowing_ = true;
        HoldOrFail(std::move(unit), HeldPlace::Last);
        return;
    }
    if (unit.Steps.isEmpty()) {
        if (unit.Taken)
            unit.Taken();
        return;
    }
    TWDM* lane = Lane();
    if (!lane) {
        const CloudReply none { false, 0, {}, {}, QStringLiteral("no web data module") };
        Say(unit.Steps.first(), none);
        NoAnswer(std::move(unit), 0);
        return;
    }
    Send(std::move(unit), *lane);
}

void TWriteQueue::Send(WriteUnit unit, TWDM& lane)
{
    QList<SeriesStep> steps;
    steps.reserve(unit.Steps.size());
    for (const WriteStep& step : unit.Steps)
        steps.append({ step.Request, step.Accepted, step.AcceptedCodes });
    units_.push_back(std::move(unit));
    lane.QueueSeries(std::move(steps));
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

void TWriteQueue::HoldOrFail(WriteUnit unit, HeldPlace where)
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
        // unit keeps its place and takes the newer values, if these are the newer.
        const auto held = std::find_if(
            held_.begin(), held_.end(), [&same](const HeldUnit& other) { return other.sameWrite == same; });
        if (held != held_.end()) {
            const bool newer = where == HeldPlace::Last || std::size_t(held - held_.begin()) < givenBackEnd_;
            if (newer)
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
    if (where == HeldPlace::GivenBack)
        held_.insert(held_.begin() + qsizetype(givenBackEnd_++), { std::move(unit), std::move(same) });
    else
        held_.push_back({ std::move(unit), std::move(same) });
}

void TWriteQueue::NoAnswer(WriteUnit unit, int at)
{
    stopped_ = true;
    leftForPass_ = true;
    // What the cloud took of the unit stands; the rest goes again first when the service answers.
    // Change flags and state reports alone left (their replies do not matter): the unit counts as
    // taken. An insert nothing answered is left to the pass.
    const bool quietRest
        = std::all_of(unit.Steps.begin() + at, unit.Steps.end(), [](const WriteStep& rest) { return rest.Quiet; });
    if (quietRest) {
        if (unit.Taken)
            unit.Taken();
        WriteUnit rest;
        rest.Steps = unit.Steps.mid(at);
        HoldOrFail(std::move(rest), HeldPlace::GivenBack);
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
        HoldOrFail(std::move(unit), HeldPlace::GivenBack);
    }
    if (OnStopped)
        OnStopped();
}

void TWriteQueue::Stop()
{
    stopped_ = true;
    leftForPass_ = true;
    resumeWhenGivenBack_ = false;
    // The lane sends nothing more: what it still holds comes back unsent and is held then.
    if (TWDM* lane = Lane())
        lane->StopSeries();
}

void TWriteQueue::GiveUp()
{
    stopped_ = true;
    overflowing_ = false;
    resumeWhenGivenBack_ = false;
    givenBackEnd_ = 0;
    std::deque<WriteUnit> handedOver;
    handedOver.swap(units_);
    std::deque<HeldUnit> held;
    held.swap(held_);
    // In the order they were made; a unit told may queue another, which is held and goes with the queue.
    for (WriteUnit& unit : handedOver)
        Fail(unit, NotTaken::NotSent);
    for (HeldUnit& unit : held)
        Fail(unit.unit, NotTaken::NotSent);
}

void TWriteQueue::Resume()
{
    if (stopped_ && !units_.empty()) {
        // The units the lane gives back go before the held ones queued later: wait for them.
        resumeWhenGivenBack_ = true;
        return;
    }
    stopped_ = false;
    overflowing_ = false;
    resumeWhenGivenBack_ = false;
    if (TWDM* lane = Lane())
        lane->ResumeSeries();
    if (notKept_ > 0 && line_)
        line_(QString("Cloud changes not kept: %1").arg(notKept_));
    notKept_ = 0;
    givenBackEnd_ = 0;
    std::deque<HeldUnit> held;
    held.swap(held_);
    for (HeldUnit& unit : held)
        Queue(std::move(unit.unit));
}

void TWriteQueue::Done()
{
    if (!units_.empty())
        return;
    if (resumeWhenGivenBack_ || (overflowing_ && !stopped_))
        Resume();
    if (units_.empty() && OnIdle)
        OnIdle();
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

void TWriteQueue::Replied(const QList<CloudReply>& replies)
{
    if (units_.empty())
        return;
    WriteUnit unit = std::move(units_.front());
    units_.pop_front();
    if (replies.isEmpty()) {
        // The lane was stopped: the unit was not sent.
        if (stopped_) {
            HoldOrFail(std::move(unit), HeldPlace::GivenBack);
        } else {
            leftForPass_ = true;
            Fail(unit, NotTaken::NotSent);
        }
        return Done();
    }
    for (int at = 0; at < replies.size(); ++at) {
        const CloudReply& reply = replies[at];
        const WriteStep& step = unit.Steps[at];
        if (!reply.Answered) {
            Say(step, reply);
            NoAnswer(std::move(unit), at);
            return Done();
        }
        if (!Accepted(step, reply)) {
            Say(step, reply);
            Fail(unit, NotTaken::Refused, at);
            return Done();
        }
        if (at + 1 >= unit.Steps.size() && unit.Taken)
            unit.Taken();
    }
    Done();
}

} // namespace cloud
