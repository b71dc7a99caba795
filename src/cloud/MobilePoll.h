#pragma once
// What the mobile-command poll shares among its files.
#include <stdexcept>

namespace cloud {

// The cloud gave no answer to a request of the poll: the tick ends here, and what it has not done
// yet waits in the cloud rows for a later tick.
struct CloudUnreachable : std::runtime_error {
    CloudUnreachable()
        : std::runtime_error("no answer from the cloud")
    {
    }
};

} // namespace cloud
