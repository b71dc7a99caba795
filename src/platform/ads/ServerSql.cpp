/*
 * Rewrites a statement from the embedded engine's syntax into server syntax in one left-to-right
 * scan, copying or replacing one token at a time. Quoted text is copied as it is and quoted names
 * are lower-cased; a doubled quote counts as part of either. Parameters are numbered in order of
 * appearance while their names are collected. Words are compared upper-cased against the rewrites,
 * and some rewrites look at the following word and use it up. previousWord lets LIKE see a NOT
 * written before it, and the type rewrites for CHAR, LOGICAL, DATE and MEMO apply only when the
 * statement starts with CREATE or ALTER.
 */
#include "platform/ads/ServerSql.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/CaseBlindText.h"

namespace ads {

namespace {

    // '$' counts as a word character, so a name such as IX$CUST$ stays one word.
    bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

    // The next word at or after i (blanks skipped), upper case; empty when none.
    QString NextWord(const QString& s, int i, int* end = nullptr)
    {
        while (i < s.size() && s[i].isSpace())
            ++i;
        const int start = i;
        while (i < s.size() && IsWordChar(s[i]))
            ++i;
        if (end)
            *end = i;
        // The result is empty when the next solid character is not a word character, for example
        // '('; end then stays at that character.
        return s.mid(start, i - start).toUpper();
    }

    // The case-blind collation, by the engine's name or the Local database's own.
    bool IsCaseBlindCollation(const QString& upperWord)
    {
        return upperWord == "NOCASE" || upperWord == QLatin1String(kCaseBlindCollation);
    }

    QChar NextSolid(const QString& s, int i)
    {
        while (i < s.size() && s[i].isSpace())
            ++i;
        // Gives a null QChar at the end of the text.
        return i < s.size() ? s[i] : QChar();
    }

} // namespace

ServerSql TranslateForServer(const QString& sql)
{
    ServerSql out;
    const QString first = NextWord(sql, 0);
    // Only the first word decides whether the DDL type rewrites apply.
    const bool ddl = first == "CREATE" || first == "ALTER";
    QString& o = out.sql;
    o.reserve(sql.size() + 16);
    int i = 0;
    const int n = sql.size();
    QString previousWord;
    while (i < n) {
        const QChar c = sql[i];
        if (c == '\'') {
            const int start = i++;
            while (i < n) {
                if (sql[i] == '\'') {
                    // A doubled quote is an escaped quote, so 'it''s' stays one literal.
                    if (i + 1 < n && sql[i + 1] == '\'') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            if (i >= n)
                throw EAdsDatabaseError(AdsErrorKind::Syntax, "A quoted text in the statement is not closed");
            ++i;
            o += sql.mid(start, i - start);
            previousWord.clear();
        } else if (c == '"') {
            const int start = i++;
            while (i < n) {
                if (sql[i] == '"') {
                    if (i + 1 < n && sql[i + 1] == '"') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            if (i >= n)
                throw EAdsDatabaseError(AdsErrorKind::Syntax, "A quoted name in the statement is not closed");
            ++i;
            // "Name" becomes "name", matching the server's folding of unquoted names.
            o += sql.mid(start, i - start).toLower();
            previousWord.clear();
        } else if (c == '?') {
            // Each '?' gets the next number and an empty name.
            out.parameterNames << QString();
            o += '$' + QString::number(out.parameterNames.size());
            ++i;
        } else if ((c == ':' || c == '@') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_')
            && !(c == ':' && i > 0 && sql[i - 1] == ':')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_'))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            // A repeated name keeps its first number: ":a, :b, :a" becomes "$1, $2, $1".
            int number = out.parameterNames.indexOf(name);
            if (number < 0) {
                out.parameterNames << name;
                number = out.parameterNames.size() - 1;
            }
            o += '$' + QString::number(number + 1);
            i = j;
        } else if (c.isLetter() || c == '_') {
            const int start = i;
            while (i < n && IsWordChar(sql[i]))
                ++i;
            const QString word = sql.mid(start, i - start);
            const QString upper = word.toUpper();
            int end = i;
            // TEMP is rewritten only when a '.' follows directly, with no blank between.
            if (upper == "TEMP" && i < n && sql[i] == '.') {
                o += "pg_temp";
            } else if (upper == "COLLATE" && IsCaseBlindCollation(NextWord(sql, i, &end))) {
                o += "COLLATE ads_nocase";
                // The collation word is used up, so it is not copied again.
                i = end;
            } else if (upper == "COLLATE" && NextWord(sql, i, &end) == "BINARY") {
                o += "COLLATE \"C\"";
                i = end;
            } else if (upper == "LIKE" && previousWord != "NOT") {
                o += "COLLATE \"und-x-icu\" ILIKE";
            } else if (upper == "LIKE") {
                // previousWord is "NOT" only when no symbol came between the two words, so the
                // output ends in that NOT and any blanks. Stripping them gives, for example, "a
                // NOT LIKE b" becoming "a COLLATE "und-x-icu" NOT ILIKE b".
                while (o.endsWith(' '))
                    o.chop(1);
                o.chop(3); // the "NOT" written before
                o += " COLLATE \"und-x-icu\" NOT ILIKE";
            } else if (upper == "BEGIN" && NextWord(sql, i, &end) == "IMMEDIATE") {
                o += "BEGIN";
                i = end;
            } else if (upper == "TRUE" || upper == "FALSE") {
                o += upper == "TRUE" ? "1" : "0";
            } else if (upper == "INTEGER") {
                o += "bigint";
            } else if (upper == "REAL") {
                o += "double precision";
            } else if (upper == "BLOB") {
                o += "bytea";
            } else if (ddl && upper == "CHAR" && NextSolid(sql, i) == '(') {
                o += "varchar";
            } else if (ddl && upper == "LOGICAL") {
                o += "ads_logical";
            } else if (ddl && (upper == "DATE" || upper == "MEMO") && NextWord(sql, i, &end) == "TEXT") {
                o += upper == "DATE" ? "ads_date" : "ads_memo";
                i = end;
            } else {
                o += word;
            }
            previousWord = upper;
            continue;
        } else if (c.isDigit()) {
            const int start = i;
            // A run that starts with a digit is copied whole, dots and letters included, so
            // "1.5e3" or "2true" is never taken as a word.
            while (i < n && (IsWordChar(sql[i]) || sql[i] == '.'))
                ++i;
            o += sql.mid(start, i - start);
            previousWord.clear();
        } else {
            o += c;
            ++i;
            // Blanks keep previousWord, so NOT and LIKE may stand on separate lines; any other
            // symbol clears it.
            if (!c.isSpace())
                previousWord.clear();
        }
    }
    return out;
}

} // namespace ads
