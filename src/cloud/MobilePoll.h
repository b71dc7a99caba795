#pragma once
// What the mobile-command poll shares among its files. A tick is a chain of steps on the interface
// thread: each request of the poll goes out through the web data module's thread and the step that sent
// it waits, suspended, until the reply comes back as an event; nothing of the tick waits on the thread.
#include "cloud/CloudProtocol.h"

#include <QElapsedTimer>
#include <QPointer>
#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

class QObject;

namespace cloud {

class TWDM;

// The cloud gave no answer to a request of the poll: the tick ends here, and what it has not done
// yet waits in the cloud rows for a later tick.
struct CloudUnreachable : std::runtime_error {
    CloudUnreachable()
        : std::runtime_error("no answer from the cloud")
    {
    }
};

template <typename T>
struct PollStepResult {
    std::optional<T> value;
    void return_value(T result) { value = std::move(result); }
    T Take() { return std::move(*value); }
};

template <>
struct PollStepResult<void> {
    void return_void() { }
    void Take() { }
};

// One step of a tick, written as a coroutine: `co_await` on a step runs it until its first request (or
// to its end, when it sends none) and goes on when it is done; a failure raised in it is raised again
// in the step that waits for it. The tick's outermost step is begun with Begin and goes on by itself.
// Destroying a step destroys the steps it waits for.
template <typename T = void>
class [[nodiscard]] PollStep {
public:
    struct promise_type : PollStepResult<T> {
        std::coroutine_handle<> awaiting; // the step that waits for this one
        bool runningInline = false; // still inside the first run that the awaiting step started
        std::exception_ptr failure;

        PollStep get_return_object() { return PollStep(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept
        {
            struct Resume {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> done) noexcept
                {
                    // A step that ended within its first run goes back to the waiting step by a return
                    // (see await_suspend below), so that long runs of such steps need no stack.
                    promise_type& promise = done.promise();
                    if (promise.runningInline || !promise.awaiting)
                        return std::noop_coroutine();
                    return promise.awaiting;
                }
                void await_resume() noexcept { }
            };
            return Resume {};
        }
        void unhandled_exception() { failure = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    PollStep() = default;
    PollStep(PollStep&& other) noexcept
        : handle_(std::exchange(other.handle_, {}))
    {
    }
    PollStep& operator=(PollStep&& other) noexcept
    {
        if (this != &other) {
            if (handle_)
                handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    PollStep(const PollStep&) = delete;
    PollStep& operator=(const PollStep&) = delete;
    ~PollStep()
    {
        if (handle_)
            handle_.destroy();
    }

    bool await_ready() const noexcept { return !handle_; }
    bool await_suspend(std::coroutine_handle<> awaiting)
    {
        promise_type& promise = handle_.promise();
        promise.awaiting = awaiting;
        promise.runningInline = true;
        handle_.resume();
        promise.runningInline = false;
        return !handle_.done();
    }
    T await_resume()
    {
        if (handle_.promise().failure)
            std::rethrow_exception(handle_.promise().failure);
        return handle_.promise().Take();
    }

    // Runs the outermost step until its first request.
    void Begin() { handle_.resume(); }
    bool Done() const { return !handle_ || handle_.done(); }

private:
    explicit PollStep(Handle handle)
        : handle_(handle)
    {
    }
    Handle handle_;
};

// The program went offline (its offline report was accepted, or mobile access was switched off) while
// a tick ran: the tick ends without sending more.
struct CloudWentOffline : std::runtime_error {
    CloudWentOffline()
        : std::runtime_error("the cloud was disconnected")
    {
    }
};

// Awaited by a step: sends one request and gives its reply once it is in. With mustAnswer, a request
// nothing answered raises CloudUnreachable in the step. While connected is false nothing is sent, and
// a reply that comes in after it turned false raises CloudWentOffline, unless the request answers a
// device (FinishesCommand): the command the device was told about is carried out to its end.
class PollRequest {
public:
    PollRequest(TWDM* wdm, QObject* receiver, CloudRequest request, bool mustAnswer, QElapsedTimer* pace,
        const bool* connected)
        : wdm_(wdm)
        , receiver_(receiver)
        , request_(std::move(request))
        , mustAnswer_(mustAnswer)
        , pace_(pace)
        , connected_(connected)
    {
    }
    PollRequest& FinishesCommand()
    {
        finishesCommand_ = true;
        return *this;
    }
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> step);
    CloudReply await_resume();

private:
    TWDM* wdm_;
    QObject* receiver_;
    CloudRequest request_;
    bool mustAnswer_;
    QElapsedTimer* pace_;
    const bool* connected_;
    bool finishesCommand_ = false;
    bool sent_ = false;
    CloudReply reply_;
};

// Awaited by a step between pieces of local work: once the step has held the thread for its time
// budget since it last went on, the event loop turns before it goes on. Raises CloudWentOffline when
// connected is false by then: what a device asked for is not carried out when it cannot be told.
class PollPause {
public:
    static constexpr int kBudgetMs = 20;
    PollPause(QObject* receiver, QElapsedTimer* pace, const bool* connected)
        : receiver_(receiver)
        , pace_(pace)
        , connected_(connected)
    {
    }
    bool await_ready() const noexcept { return pace_->isValid() && pace_->elapsed() < kBudgetMs; }
    void await_suspend(std::coroutine_handle<> step);
    void await_resume() const
    {
        if (!*connected_)
            throw CloudWentOffline();
    }

private:
    QObject* receiver_;
    QElapsedTimer* pace_;
    const bool* connected_;
};

// One form field. A step's body awaits only named objects and builds its braced lists outside itself
// (with this helper and the like): the compiler in use destroys such temporaries of a coroutine twice.
inline Fields Field(const QString& name, const QString& value)
{
    Fields one;
    one.append(std::pair(name, value));
    return one;
}

// The refused entries of one list: their count and the first one's reason.
struct Refusals {
    int Count = 0;
    QString First;
    void Add(const QString& reason, int count = 1)
    {
        if (count <= 0)
            return;
        if (Count == 0)
            First = reason;
        Count += count;
    }
};

} // namespace cloud
