// The loadable extension talvex_caseblind: it gives another program on a Local database file (the
// sqlite3 tool's ".load", any program's sqlite3_load_extension) the collation the file's case-blind
// columns and indexes name, and UPPER, LOWER and LIKE by the same rule, so that program finds, orders
// and writes those columns as Talvex does.
#include "platform/ads/SqliteApi.h"
#include "platform/ads/SqliteTextRule.h"

#include <exception>

SQLITE_EXTENSION_INIT1

// The entry point the engine derives from the file name talvex_caseblind.so.
extern "C" __attribute__((visibility("default"))) int sqlite3_talvexcaseblind_init(
    sqlite3* db, char** error, const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    try {
        const int rc = ads::RegisterCaseBlindRule(db);
        if (rc != SQLITE_OK && error)
            *error = sqlite3_mprintf("cannot register the case-blind rule: %s", sqlite3_errstr(rc));
        return rc;
    } catch (const std::exception& failure) {
        if (error)
            *error = sqlite3_mprintf("%s", failure.what());
        return SQLITE_ERROR;
    }
}
