#pragma once
// Which build of the engine runs: the program's, or the communication library's with its smaller
// command set. The library's engine differs in a few places: its receive side knows only message types
// 0 to 79, 200 and 201; a gateway channel still waits for a quiet line (without a back-off) before it
// sends; its port event lines are fewer and worded for TCP; a pass-through text is described as
// "<name> - Text: <text>".
#include "comm/MessageTypes.h"

namespace comm {

enum class EngineBuild { Program, Library };

// The library's receive length rules (same contract as MessageLengthRule).
LengthVerdict LibraryMessageLengthRule(
    const std::function<std::uint8_t(std::size_t)>& messageByte, std::size_t frameAvail);

} // namespace comm
