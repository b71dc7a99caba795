#pragma once
// Which build of the engine runs: the program's, the communication library's with its smaller
// command set, or the panel utility's. The library's engine differs in a few places: its receive side knows only message types
// 0 to 79, 200 and 201; a gateway channel still waits for a quiet line (without a back-off) before it
// sends; its port event lines are fewer and worded for TCP; a pass-through text is described as
// "<name> - Text: <text>".
// The panel utility's engine is the program's with these differences: a panel reset is queued like every
// other message, and its receive side knows message types 0 to 99 (with fixed lengths for 10, 44, 46 and
// 90), 200 to 205 and 254.
#include "comm/MessageTypes.h"

namespace comm {

enum class EngineBuild { Program, Library, Utility };

// The library's receive length rules (same contract as MessageLengthRule).
LengthVerdict LibraryMessageLengthRule(
    const std::function<std::uint8_t(std::size_t)>& messageByte, std::size_t frameAvail);

// The panel utility's receive length rules (same contract as MessageLengthRule).
LengthVerdict UtilityMessageLengthRule(
    const std::function<std::uint8_t(std::size_t)>& messageByte, std::size_t frameAvail);

} // namespace comm
