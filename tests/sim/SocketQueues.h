#pragma once
// What the kernel still holds of a loopback TCP connection whose two ends are both in this process: the
// bytes written at one end that have not yet reached the other, and the bytes that reached an end but
// were not read there.
#include <cstddef>
#include <optional>

namespace sim {

// Bytes waiting to be read at this socket; nothing when the socket cannot be asked.
std::optional<std::size_t> UnreadBytes(int fd);

// True when every byte written at writer has reached reader's receive queue (writer and reader being the
// two ends of one connection).
bool NothingInFlight(int writer, int reader);

// The other end of the connection of fd when it is open in this process, else -1.
int PeerEndInProcess(int fd);

// True when a and b are still the two ends of one connection.
bool EndsOfOneConnection(int a, int b);

} // namespace sim
