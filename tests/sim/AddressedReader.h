#pragma once
// The reader of a per-feature part of the simulated line that a message is addressed to (its first
// byte, the node); null when the part has no reader on that node, so that it leaves the message to the
// other parts.
#include "sim/PanelBus.h"

#include <cstdint>
#include <map>

namespace sim {

template <typename Reader>
Reader* AddressedReader(std::map<std::uint8_t, Reader>& readers, const Bytes& message)
{
    const auto found = readers.find(message[0]);
    return found == readers.end() ? nullptr : &found->second;
}

} // namespace sim
