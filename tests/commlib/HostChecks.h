/*
 * The checks of the plain C hosts of libTALVEXDLL.so: a failed check is reported with its line and
 * counted; the program's exit status is the count's verdict.
 */
#ifndef TALVEX_TESTS_HOST_CHECKS_H
#define TALVEX_TESTS_HOST_CHECKS_H

#include <stdio.h>

static int failures = 0;

#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                    \
            ++failures;                                                                                      \
        }                                                                                                    \
    } while (0)

#endif
