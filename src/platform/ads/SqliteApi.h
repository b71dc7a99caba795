#pragma once
// The embedded engine's interface. Built into the loadable extension (TALVEX_SQLITE_EXTENSION), every
// call goes through the routines the loading program hands over, so that the extension works on that
// program's copy of the engine.
#ifdef TALVEX_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif
