/*
 * Registers on a connection the program's case-blind collation and its own upper, lower and like
 * functions, which take the place of the engine's built-ins of the same names and argument counts.
 * Comparisons, case changes and LIKE then follow CompareCaseBlind, UpperCaseText/LowerCaseText and
 * LikeCaseBlind.
 */
#include "platform/ads/SqliteTextRule.h"

#include "platform/ads/CaseBlindText.h"
#include "platform/ads/SqliteApi.h"
#include "platform/ads/SqliteValues.h"

#include <QString>

namespace ads {

namespace {

    // The engine's own limit on a LIKE pattern's length.
    constexpr int kLongestPattern = 50000;

    int Collate(void*, int aLength, const void* a, int bLength, const void* b)
    {
        // Both lengths are byte counts of UTF-8 text, since the collation is registered with
        // SQLITE_UTF8.
        return CompareCaseBlind(static_cast<const char*>(a), aLength, static_cast<const char*>(b), bLength);
    }

    // UPPER and LOWER: ASCII texts, the most common, are changed in place of a copy.
    template <bool Upper>
    void ChangeCase(sqlite3_context* context, int, sqlite3_value** argv)
    {
        // NULL in gives NULL out.
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return sqlite3_result_null(context);
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const int length = sqlite3_value_bytes(argv[0]);
        bool ascii = true;
        for (int i = 0; i < length && ascii; ++i)
            ascii = static_cast<unsigned char>(text[i]) < 0x80;
        if (!ascii)
            return ResultText(context, Upper ? UpperCaseText(ArgText(argv[0])) : LowerCaseText(ArgText(argv[0])));
        // One extra byte holds the closing zero, since length counts bytes without it; passing
        // sqlite3_free hands the buffer to the engine.
        char* out = static_cast<char*>(sqlite3_malloc(length + 1));
        if (!out)
            return sqlite3_result_error_nomem(context);
        for (int i = 0; i < length; ++i) {
            const char c = text[i];
            if (Upper)
                out[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
            else
                out[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        }
        out[length] = 0;
        sqlite3_result_text(context, out, length, sqlite3_free);
    }

    // like(pattern, text [, escape]), as "text LIKE pattern [ESCAPE escape]" calls it.
    void Like(sqlite3_context* context, int argc, sqlite3_value** argv)
    {
        // Any NULL argument, the escape included, makes the result NULL.
        for (int i = 0; i < argc; ++i)
            if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
                return sqlite3_result_null(context);
        // argv[0] is the pattern, because "text LIKE pattern" calls like(pattern, text); its
        // length is counted in bytes.
        if (sqlite3_value_bytes(argv[0]) > kLongestPattern)
            return sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        QChar escape;
        if (argc == 3) {
            const QString escapeText = ArgText(argv[2]);
            // Counted in UTF-16 units, so a character outside the Basic Multilingual Plane is
            // rejected as an escape.
            if (escapeText.size() != 1)
                return sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            escape = escapeText[0];
        }
        sqlite3_result_int(context, LikeCaseBlind(ArgText(argv[0]), ArgText(argv[1]), escape) ? 1 : 0);
    }

} // namespace

int RegisterCaseBlindRule(sqlite3* db)
{
    int rc = sqlite3_create_collation_v2(db, kCaseBlindCollation, SQLITE_UTF8, nullptr, Collate, nullptr);
    // DETERMINISTIC lets the engine use these functions in index expressions and reuse the result
    // of repeated calls with the same arguments.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "upper", 1, flags, nullptr, ChangeCase<true>, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "lower", 1, flags, nullptr, ChangeCase<false>, nullptr, nullptr);
    // LIKE without ESCAPE calls the two-argument form, and LIKE with ESCAPE calls the
    // three-argument form.
    for (int argc : { 2, 3 })
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function(db, "like", argc, flags, nullptr, Like, nullptr, nullptr);
    // Registration stops at the first failure and returns its code; the registrations made before
    // it stay in place.
    return rc;
}

} // namespace ads
