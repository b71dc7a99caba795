#pragma once
// The dialogs other parts open by what they ask of them. Each dialog's own file registers its opener for
// the request it answers (a value type), once, when start-up builds the program; whoever opens it fills the
// request and learns whether a dialog exists for it. A new dialog therefore touches its own files and the
// one line of start-up that registers it, never its callers' folders.
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>

class DialogOpeners {
public:
    // Opens the dialog modally with request (it may write answers back into it); true when it was shown.
    template <class Request>
    using Opener = std::function<bool(Request&)>;

    // Replaces any opener registered for the same request type.
    template <class Request>
    void Register(Opener<Request> open)
    {
        openers_[std::type_index(typeid(Request))] = std::make_shared<Slot<Request>>(std::move(open));
    }

    template <class Request>
    bool Has() const
    {
        return openers_.count(std::type_index(typeid(Request))) != 0;
    }

    // The opener registered for the request type (empty when none): a dialog that answers some of the
    // requests of a type keeps it for the others.
    template <class Request>
    Opener<Request> Registered() const
    {
        const auto found = openers_.find(std::type_index(typeid(Request)));
        if (found == openers_.end())
            return {};
        return static_cast<const Slot<Request>&>(*found->second).Open;
    }

    // False, with nothing shown, when no dialog registered for this request.
    template <class Request>
    bool Open(Request& request) const
    {
        const auto found = openers_.find(std::type_index(typeid(Request)));
        if (found == openers_.end())
            return false;
        // Copied first: the dialog may register again, or start-up may clear, while it is open.
        const std::shared_ptr<SlotBase> slot = found->second;
        const auto& open = static_cast<const Slot<Request>&>(*slot).Open;
        return open && open(request);
    }

    void Clear() { openers_.clear(); }

private:
    struct SlotBase {
        virtual ~SlotBase() = default;
    };
    template <class Request>
    struct Slot final : SlotBase {
        explicit Slot(Opener<Request> open)
            : Open(std::move(open))
        {
        }
        Opener<Request> Open;
    };
    std::unordered_map<std::type_index, std::shared_ptr<SlotBase>> openers_;
};
