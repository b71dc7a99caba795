#pragma once
// The interface between the procedure host and a procedure library: the functions a library exports
// by name, and how parameters travel.
//
//   int GetInterfaceVersion();                                   kProcedureInterfaceVersion
//   int Startup(uint32_t connectionId, void* connectionHandle);  before the connection's first call
//   int Shutdown(uint32_t connectionId, void* connectionHandle); when the connection ends
//   int <entry>(uint32_t connectionId, void* connectionHandle, uint32_t* rowCount);
//
// The handle is the caller's ads::TAdsConnection: a procedure works inside the caller's connection and
// on its thread. It reads its input row from the table "__input", appends its output rows to
// "__output" and, on failure, inserts one row (code, message) into "__error" and returns non-zero.
// The three are temporary tables of the connection, so connections never see each other's.
// An entry may also be called with a null handle from another thread, to signal the connection's
// module (a procedure without inputs or outputs, such as an abort): it must then touch nothing but its
// module.
#include <cstdint>

namespace ads {

inline constexpr int kProcedureInterfaceVersion = 2;

using ProcedureVersionFunction = int (*)();
using ProcedureSessionFunction = int (*)(std::uint32_t connectionId, void* connectionHandle);
using ProcedureEntryFunction
    = int (*)(std::uint32_t connectionId, void* connectionHandle, std::uint32_t* rowCount);

inline constexpr const char* kProcedureInputTable = "__input";
inline constexpr const char* kProcedureOutputTable = "__output";
inline constexpr const char* kProcedureErrorTable = "__error";

} // namespace ads
