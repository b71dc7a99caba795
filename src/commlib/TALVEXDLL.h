#ifndef TALVEXDLL_H
#define TALVEXDLL_H
/*
 * TALVEXDLL (libTALVEXDLL.so): the panel protocol engine for programs that drive panels without the main
 * program. Plain C; the library runs the engine on a thread of its own, so the host needs no event loop
 * and may call from any thread (calls take turns).
 *
 * Call InitNetworkCom once before anything else (a second call does nothing). Until then every function
 * does nothing and returns 0, false, no text (NULL) or, for SetupTALVEXComOpen, 0xFFFF. Then open links
 * with SetupTALVEXComOpen (handle 1..99, or 0xFFFF), send requests with the Tx functions, _queMessage and
 * _sendMessage, take received messages with GetNetMessage and close each handle with _closeTALVEXCom.
 *
 * The functions and their parameters are listed in comm/CFunctionList.inc (those marked SHARED, SHARED_...
 * and LIBRARY). Each is exported under its name and the same name with a leading underscore, except the
 * SHARED_UNDERSCORED ones, declared and exported with the underscore only; TxSetFAC16 is exported as
 * _TxSetFAC16 and TxSetFAC16_. Returned texts stay valid until the next call of the same function.
 */

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char talvex_bool;
typedef unsigned char talvex_byte;
typedef unsigned short talvex_word;

/* The engine form; NULL until InitNetworkCom has run. */
extern void* QVProtocolForm;

/* Every function of comm/CFunctionList.inc that the library has, under the names it is declared by. */
#define TALVEX_LIBRARY_DECLARE_SHARED(result, name, parameters) result name parameters;
#define TALVEX_LIBRARY_DECLARE_LIBRARY(result, name, parameters) result name parameters;
#define TALVEX_LIBRARY_DECLARE_SHARED_UNDERSCORED(result, name, parameters) result _##name parameters;
#define TALVEX_LIBRARY_DECLARE_SHARED_TRAILING(result, name, parameters)                                     \
    result _##name parameters;                                                                               \
    result name##_ parameters;
#define TALVEX_LIBRARY_DECLARE_PROGRAM(result, name, parameters)
#define TALVEX_PROC(surfaces, name, parameters, ...) TALVEX_LIBRARY_DECLARE_##surfaces(void, name, parameters)
#define TALVEX_FUNC(surfaces, result, name, parameters, ...)                                                 \
    TALVEX_LIBRARY_DECLARE_##surfaces(result, name, parameters)
#define TALVEX_OWN(surfaces, result, name, parameters)                                                       \
    TALVEX_LIBRARY_DECLARE_##surfaces(result, name, parameters)
#include "comm/CFunctionList.inc"

#ifdef __cplusplus
}
#endif

#endif /* TALVEXDLL_H */
