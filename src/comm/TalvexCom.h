#ifndef TALVEX_COM_H
#define TALVEX_COM_H
/*
 * The panel protocol engine as a flat table of C functions. The main program exports each of them
 * under its name with a leading underscore (_InitNetworkCom, _TxRequestConfig, ...).
 *
 * InitNetworkCom creates the single engine; call it once, before any other function except calc_crc16.
 * Until it has run every function does nothing and returns 0, false, no text (NULL) or, for
 * SetupTALVEXComOpen, 0xFFFF. Every call comes from the program's user-interface thread.
 *
 * The functions, their parameters and what each reads are listed in comm/CFunctionList.inc, one list for
 * the program and libTALVEXDLL.so. The panel utility builds this surface with TALVEX_UTILITY_SURFACE
 * defined: the program's functions with the utility's forms and functions. Returned texts point into engine storage and stay valid until the next
 * call of the same function.
 */

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char talvex_bool;
typedef unsigned char talvex_byte;
typedef unsigned short talvex_word;

/* Every function of comm/CFunctionList.inc that the program has, with its parameters. */
#define TALVEX_PROGRAM_DECLARE_SHARED(result, name, parameters) result name parameters;
#define TALVEX_PROGRAM_DECLARE_SHARED_UNDERSCORED(result, name, parameters) result name parameters;
#define TALVEX_PROGRAM_DECLARE_SHARED_TRAILING(result, name, parameters) result name parameters;
#define TALVEX_PROGRAM_DECLARE_PROGRAM(result, name, parameters) result name parameters;
#define TALVEX_PROGRAM_DECLARE_LIBRARY(result, name, parameters)
#define TALVEX_PROGRAM_DECLARE_UTILITY(result, name, parameters) result name parameters;
#define TALVEX_PROC(surfaces, name, parameters, ...) TALVEX_PROGRAM_DECLARE_##surfaces(void, name, parameters)
#define TALVEX_FUNC(surfaces, result, name, parameters, ...)                                                 \
    TALVEX_PROGRAM_DECLARE_##surfaces(result, name, parameters)
#define TALVEX_OWN(surfaces, result, name, parameters)                                                       \
    TALVEX_PROGRAM_DECLARE_##surfaces(result, name, parameters)
#include "comm/CFunctionList.inc"

#ifdef __cplusplus
}
#endif

#endif /* TALVEX_COM_H */
