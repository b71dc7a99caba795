#pragma once
// The write-throughs on their way to the cloud service. Each unit of work is one or more requests in
// order (an event's transaction and its change flag, the five renames of a location, ...). The queue
// hands each unit to the web data module's series lane as it comes and returns at once: the module's
// thread sends one request at a time, in the order the units were queued, and the interface thread
// never waits for the service nor takes part between two requests. The replies come back to the
// interface thread, which ends each unit at the first request not accepted (with its line) and tells
// the unit whether the cloud took it.
//
// A service that gives no answer (nothing within the time-out, a redirect loop, a refused redirect)
// stops the queue until Resume. Inserts are then not sent and told so: their rows stay unmarked and the
// next pass sends them (LeftForPass). Every other unit (a delete, an update of a row the cloud holds, a
// change flag, a state report) is held instead, in the order made: the unit under way from the request
// that got no answer, then the units the lane gives back unsent, then those queued since. Resume sends
// the held units first, before anything queued later and before the pass. At most kMaxUnits are held:
// a unit of quiet requests only (a flag, a state report) takes the place of a held one that writes the
// same fields of the same resource, and a unit beyond the bound is told it was not sent and counted;
// Resume says how many in one line. A full queue holds what comes the same way until it
// has emptied. Inserts while a synchronisation pass runs (the pass sends the same rows) are not sent
// either and are left for the pass.
#include "cloud/CloudProtocol.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>

namespace cloud {

class TWDM;

// One request of a unit, what counts as its acceptance, and its lines.
struct WriteStep {
    CloudRequest Request;
    // The status texts, or else the status codes, taken as success; with neither, any answer is.
    QStringList Accepted;
    QList<int> AcceptedCodes;
    // A refusal's line is the prefix and the status text; when nothing answered it is Unanswered, or
    // else the prefix alone.
    QString Prefix;
    QString Unanswered;
    bool Quiet = false; // no line at all (a change flag: its reply does not matter)
};

// Why a unit was not taken.
enum class NotTaken {
    Refused, // a request was answered with a status not accepted
    Unanswered, // the service gave no answer to a request of the unit
    NotSent, // an insert while stopped, full or while a pass runs, or a unit past the held bound
};

struct WriteUnit {
    QList<WriteStep> Steps;
    // An insert of a row the synchronisation pass also sends while it is unmarked.
    bool Insert = false;
    std::function<void()> Taken; // every request accepted
    std::function<void(NotTaken, int step)> Failed; // step: the request (0 first) that was not taken
};

class TWriteQueue : public QObject {
public:
    // The most units queued at once, and the most held while the queue is stopped or full.
    static constexpr std::size_t kMaxUnits = 1000;

    // client may give none (no web data module): a unit then counts as unanswered.
    TWriteQueue(std::function<TWDM*()> client, std::function<void(const QString&)> line, QObject* parent = nullptr);

    // Queues the unit and returns; or tells it at once that it was not sent.
    void Queue(WriteUnit unit);

    // Nothing handed to the lane waits for its replies (held units wait for Resume).
    bool Idle() const { return units_.empty(); }
    // The service gave no answer; nothing is sent until Resume.
    bool Stopped() const { return stopped_; }
    // Units held while stopped, to go first when the queue resumes.
    std::size_t Held() const { return held_.size(); }
    // Takes the queue up again: the held units go first, in order (once the lane has given back every
    // unit it held when it stopped).
    void Resume();
    // Stops the queue as a service that does not answer does.
    void Stop();
    // The queue goes: every unit not done, held ones too, is told it was not sent (an update's fallback
    // then leaves its row unmarked for the next pass), and nothing more is sent.
    void GiveUp();
    // Whether an insert queued now would be sent (else its row waits for the pass).
    bool SendsInserts() const { return !stopped_ && !overflowing_ && !holdInserts_ && units_.size() < kMaxUnits; }
    // Inserts are not sent while held (a synchronisation pass runs).
    void HoldInserts(bool hold) { holdInserts_ = hold; }
    // Units were left unsent since the last ClearLeftForPass.
    bool LeftForPass() const { return leftForPass_; }
    void ClearLeftForPass() { leftForPass_ = false; }
    void LeaveForPass() { leftForPass_ = true; }

    // Told when the queue stops (the service gave no answer) and when its last unit is done.
    std::function<void()> OnStopped;
    std::function<void()> OnIdle;

private:
    TWDM* Lane();
    void Replied(const QList<CloudReply>& replies);
    void Done(); // a unit was told
    // Hands the unit to the lane.
    void Send(WriteUnit unit, TWDM& lane);
    void Say(const WriteStep& step, const CloudReply& reply) const;
    static void Fail(WriteUnit& unit, NotTaken why, int step = 0);
    // Where a unit goes among the held: after those the lane gave back (the one that got no answer
    // first; all made before any queued while stopped), or after all (queued while stopped).
    enum class HeldPlace { GivenBack, Last };
    // The unit got no answer to its request at: the queue stops, and the rest of the unit is held.
    void NoAnswer(WriteUnit unit, int at);
    // While stopped: holds a unit that is not an insert, or tells it that it was not sent.
    void HoldOrFail(WriteUnit unit, HeldPlace where);
    // For a unit of quiet requests only: its methods, resources and field names (values aside).
    static QString SameWrite(const WriteUnit& unit);

    std::function<TWDM*()> client_;
    std::function<void(const QString&)> line_;
    std::deque<WriteUnit> units_; // handed to the lane, in order; the first is under way
    TWDM* lane_ = nullptr; // the module whose lane replies to this queue
    struct HeldUnit {
        WriteUnit unit;
        QString sameWrite; // see SameWrite
    };
    std::deque<HeldUnit> held_; // while stopped, in the order made
    std::size_t givenBackEnd_ = 0; // held_ up to here: those given back
    std::size_t notKept_ = 0; // units beyond the held bound since the last Resume
    bool stopped_ = false;
    bool resumeWhenGivenBack_ = false;
    bool overflowing_ = false; // the queue was full: units wait as while stopped until it empties
    bool holdInserts_ = false;
    bool leftForPass_ = false;
};

} // namespace cloud
