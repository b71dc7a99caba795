#pragma once
// The string-table texts the engine shows in its trace, in English. The program can route the lookup
// to its language's string table; these are the texts used when it does not.
#include <string>

namespace comm {

namespace EngineTextId {
inline constexpr int Received = 395; // "Received "
inline constexpr int Bytes = 461; // " bytes"
inline constexpr int BadMessageType = 462; // "Bad message type!"
inline constexpr int BadCrc = 463; // "Bad crc!"
inline constexpr int IncompleteTimeout = 465; // "Incomplete message timeout!"
inline constexpr int DoorStateBase = 1193; // + door state 7..21
inline constexpr int DoorStateUnknown = 1215; // "Unknown"
inline constexpr int MessageTypeNameBase = 1300; // + type 0..102
} // namespace EngineTextId

// The English text of one of the ids above; empty for any other id.
std::string EngineText(int id);

} // namespace comm
