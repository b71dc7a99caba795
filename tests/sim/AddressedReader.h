#pragma once
// The reader of one of the simulated line's reader models that a message is addressed to (its first
// byte, the node); null when that model has no reader on the node, so that it leaves the message to the
// other models on the line.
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
