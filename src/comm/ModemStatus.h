#pragma once
// The modem status a dial leaves for getModemStatus.
namespace comm::ModemStatus {

inline constexpr int NothingNew = 0; // nothing since the last read
inline constexpr int GotOk = 1; // "OK" while dialling; dialling goes on
inline constexpr int Connect = 2; // the call is up
inline constexpr int Error = 3; // "ERROR", or no "OK" to echo-off (no modem present)
inline constexpr int NoCarrier = 4;
inline constexpr int NoDialTone = 5; // "NO DIAL"
inline constexpr int Busy = 6;
inline constexpr int NoAnswer = 7;
inline constexpr int StillDialing = 8; // no answer within one wait; dialling goes on

} // namespace comm::ModemStatus
