/*
 * Translates one statement written in the program's dialect into what the engine runs. Split cuts
 * the text into pieces: words, quoted and bracketed names, string literals, numbers, parameters,
 * one-character symbols, and blanks, with each comment turned into a blank. Solid drops the blanks
 * so that the first two words can pick CREATE TABLE or EXECUTE PROCEDURE, and each of those has
 * its own parser. Any other statement is rebuilt piece by piece. Table names are resolved and
 * collected, NOCASE after COLLATE becomes the case-blind collation, and anything after a semicolon
 * other than blanks and further semicolons is refused.
 */
#include "platform/ads/SqlDialect.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/CaseBlindText.h"
#include "platform/ads/TableNames.h"

namespace ads {

namespace {

    [[noreturn]] void Bad(const QString& message) { throw EAdsDatabaseError(AdsErrorKind::Syntax, message); }

    struct Piece {
        // Space covers blanks and comments alike. Param keeps its marker with the name, such as
        // ":id" or a lone "?".
        enum Kind { Word, Quoted, Bracketed, String, Number, Param, Symbol, Space } kind;
        QString text; // as written (Quoted/Bracketed: the name inside)
    };

    QList<Piece> Split(const QString& sql)
    {
        QList<Piece> pieces;
        int i = 0;
        const int n = sql.size();
        while (i < n) {
            const QChar c = sql[i];
            if (c.isSpace()) {
                const int start = i;
                while (i < n && sql[i].isSpace())
                    ++i;
                pieces << Piece { Piece::Space, sql.mid(start, i - start) };
            } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
                while (i < n && sql[i] != '\n')
                    ++i;
                pieces << Piece { Piece::Space, " " };
            } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
                const int end = sql.indexOf("*/", i + 2);
                if (end < 0)
                    Bad("A comment in the statement is not closed");
                i = end + 2;
                pieces << Piece { Piece::Space, " " };
            } else if (c == '\'' || c == '"') {
                QString value;
                int j = i + 1;
                while (true) {
                    if (j >= n)
                        Bad("A quoted text in the statement is not closed");
                    // A doubled quote inside stands for one quote in the value: 'it''s' gives
                    // it's. A single-quoted text is a value (String) and a double-quoted one is a
                    // name (Quoted).
                    if (sql[j] == c) {
                        if (j + 1 < n && sql[j + 1] == c) {
                            value += c;
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    value += sql[j++];
                }
                pieces << Piece { c == '\'' ? Piece::String : Piece::Quoted, value };
                i = j + 1;
            } else if (c == '[') {
                // There is no escape for ']' inside a bracketed name, so the name ends at the
                // first one.
                const int end = sql.indexOf(']', i + 1);
                if (end < 0)
                    Bad("A bracketed name in the statement is not closed");
                pieces << Piece { Piece::Bracketed, sql.mid(i + 1, end - i - 1) };
                i = end + 1;
            } else if (c == '.' && i + 2 < n && sql[i + 2] == '.' && QString("TtFf").contains(sql[i + 1])) {
                pieces << Piece { Piece::Number, sql[i + 1].toUpper() == 'T' ? "1" : "0" };
                i += 3;
            } else if (c.isLetter() || c == '_') {
                const int start = i;
                // A '$' may follow the first character of a word but cannot start one.
                while (i < n && (sql[i].isLetterOrNumber() || sql[i] == '_' || sql[i] == '$'))
                    ++i;
                pieces << Piece { Piece::Word, sql.mid(start, i - start) };
            } else if (c.isDigit()) {
                const int start = i;
                while (i < n && (sql[i].isDigit() || sql[i] == '.'))
                    ++i;
                pieces << Piece { Piece::Number, sql.mid(start, i - start) };
            } else if (c == '?' || c == ':' || c == '@') {
                const int start = i++;
                // A '?' is always one character. A ':' or '@' takes the letters, digits and
                // underscores after it, so ":id" is one piece, and a bare ':' is a one-character
                // Param.
                while (c != '?' && i < n && (sql[i].isLetterOrNumber() || sql[i] == '_'))
                    ++i;
                pieces << Piece { Piece::Param, sql.mid(start, i - start) };
            } else {
                // Parentheses, commas, semicolons and operators each become a one-character
                // Symbol, so "<=" becomes two pieces.
                pieces << Piece { Piece::Symbol, QString(c) };
                ++i;
            }
        }
        return pieces;
    }

    bool IsWord(const Piece& piece, const char* word)
    {
        // Only bare words match, so a bracketed or quoted "FROM" never counts as the keyword.
        return piece.kind == Piece::Word && piece.text.compare(word, Qt::CaseInsensitive) == 0;
    }

    // The pieces without blanks and comments.
    QList<Piece> Solid(const QList<Piece>& pieces)
    {
        QList<Piece> out;
        for (const Piece& piece : pieces) {
            if (piece.kind != Piece::Space)
                out << piece;
        }
        return out;
    }

    QString TableOf(const Piece& piece)
    {
        if (piece.kind != Piece::Word && piece.kind != Piece::Quoted && piece.kind != Piece::Bracketed)
            Bad("A table name is missing in the statement");
        return ResolveTableName(piece.text);
    }

    TAdsStatement CreateTable(const QList<Piece>& p)
    {
        TAdsStatement statement;
        statement.kind = TAdsStatement::CreateTable;
        // The solid pieces run CREATE, TABLE, name, "(", so at least four are needed.
        if (p.size() < 4)
            Bad("CREATE TABLE needs a name and a column list");
        statement.table = TableOf(p[2]);
        statement.tables << statement.table;
        if (p[3].text != "(")
            Bad("CREATE TABLE needs a column list in parentheses");
        int i = 4;
        while (i < p.size()) {
            if (p[i].kind != Piece::Word && p[i].kind != Piece::Quoted)
                Bad("A column name is missing in CREATE TABLE");
            TAdsFieldDef field;
            field.name = p[i++].text;
            CheckFieldName(field.name);
            if (i >= p.size() || p[i].kind != Piece::Word)
                Bad(QString("Column %1 has no type").arg(field.name));
            // Each column is rebuilt as the comma-joined entry that ParseFieldList reads. NODE_ID
            // Numeric( 3 ,0 ) becomes "NODE_ID,Numeric,3,0", and TRANSDATE Date becomes
            // "TRANSDATE,Date".
            QStringList entry { field.name, p[i++].text };
            if (i < p.size() && p[i].text == "(") {
                ++i;
                while (i < p.size() && p[i].text != ")") {
                    if (p[i].kind == Piece::Number)
                        entry << p[i].text;
                    else if (p[i].text != ",")
                        Bad(QString("Bad size of column %1").arg(field.name));
                    ++i;
                }
                // This steps past the size's ")". If that parenthesis never came, i is now past
                // the end, and neither check below matches.
                ++i;
            }
            // value(0) yields the first parsed field, or a default TAdsFieldDef when the list
            // comes back empty.
            statement.fields << ParseFieldList(entry.join(',')).value(0);
            if (i < p.size() && p[i].text == ",") {
                ++i;
                continue;
            }
            if (i < p.size() && p[i].text == ")") {
                ++i;
                break;
            }
            Bad("CREATE TABLE: expected \",\" or \")\" after a column");
        }
        // Trailing semicolons are allowed, but nothing else may follow.
        while (i < p.size() && p[i].text == ";")
            ++i;
        if (i != p.size())
            Bad("CREATE TABLE: unexpected text after the column list");
        return statement;
    }

    TAdsStatement ExecuteProcedure(const QList<Piece>& p)
    {
        TAdsStatement statement;
        statement.kind = TAdsStatement::ExecuteProcedure;
        if (p.size() < 3 || p[2].kind != Piece::Word)
            Bad("EXECUTE PROCEDURE needs a procedure name");
        statement.procedure = p[2].text;
        int i = 3;
        int nextParam = 0;
        // The parentheses are optional. Without them the procedure gets no arguments.
        if (i < p.size() && p[i].text == "(") {
            ++i;
            while (i < p.size() && p[i].text != ")") {
                const Piece& arg = p[i];
                if (arg.kind == Piece::String) {
                    statement.arguments << arg.text;
                    statement.argumentParams << -1;
                } else if (arg.kind == Piece::Number) {
                    statement.arguments << arg.text.toDouble();
                    statement.argumentParams << -1;
                } else if (arg.kind == Piece::Param && arg.text == "?") {
                    statement.arguments << QVariant();
                    // Each "?" takes the next parameter index from 0, while literals get -1. For
                    // example, p('a', ?, 2, ?) gives the arguments 'a', null, 2.0, null and the
                    // indexes -1, 0, -1, 1. A named ":x" is refused.
                    statement.argumentParams << nextParam++;
                } else if (arg.text != ",") {
                    Bad("EXECUTE PROCEDURE takes texts, numbers and \"?\" as arguments");
                }
                ++i;
            }
            ++i;
        }
        while (i < p.size() && p[i].text == ";")
            ++i;
        if (i != p.size())
            Bad("EXECUTE PROCEDURE: unexpected text after the arguments");
        return statement;
    }

} // namespace

TAdsStatement TranslateStatement(const QString& text)
{
    const QList<Piece> pieces = Split(text);
    const QList<Piece> solid = Solid(pieces);
    // A statement made only of blanks and comments is refused.
    if (solid.isEmpty())
        Bad("The statement is empty");
    if (solid.size() >= 2 && IsWord(solid[0], "CREATE") && IsWord(solid[1], "TABLE"))
        return CreateTable(solid);
    if (solid.size() >= 2 && IsWord(solid[0], "EXECUTE") && IsWord(solid[1], "PROCEDURE"))
        return ExecuteProcedure(solid);

    TAdsStatement statement;
    QString sql;
    // Both flags describe the last non-blank piece: tableNext is set after FROM, INTO, UPDATE,
    // JOIN or TABLE, and collationNext after COLLATE.
    bool tableNext = false;
    bool collationNext = false;
    bool ended = false;
    // The loop walks the pieces with their blanks, so the rebuilt text keeps its spacing.
    for (const Piece& piece : pieces) {
        // "SELECT 1; ;" passes as one statement, while "SELECT 1; SELECT 2" is refused.
        if (ended) {
            if (piece.kind != Piece::Space && piece.text != ";")
                Bad("Only one statement can be run at a time");
            continue;
        }
        switch (piece.kind) {
        // A bracketed name is treated as a table wherever it stands.
        case Piece::Bracketed: {
            const QString table = ResolveTableName(piece.text);
            statement.tables << table;
            sql += QuoteIdentifier(table);
            break;
        }
        case Piece::Quoted:
            // A double-quoted name counts as a table after a table keyword, or when it holds a
            // dot, as in "Cardus2.dbf". Any other double-quoted name is quoted again as written.
            if (tableNext || piece.text.contains('.')) {
                const QString table = ResolveTableName(piece.text);
                statement.tables << table;
                sql += QuoteIdentifier(table);
            } else {
                sql += QuoteIdentifier(piece.text);
            }
            break;
        case Piece::String: {
            QString literal = piece.text;
            // Quotes inside the value are doubled again, so the literal reads back as the value
            // Split took out.
            sql += '\'' + literal.replace('\'', "''") + '\'';
            break;
        }
        case Piece::Word:
            if (tableNext) {
                // A bare word is recorded only if it resolves to a table, and the word itself goes
                // into the SQL unchanged.
                try {
                    statement.tables << ResolveTableName(piece.text);
                } catch (const EAdsDatabaseError&) {
                    // not one of our tables (a table-valued function, a subquery alias, ...)
                }
            }
            sql += collationNext && IsWord(piece, "NOCASE") ? QString(kCaseBlindCollation) : piece.text;
            break;
        case Piece::Symbol:
            if (piece.text == ";") {
                ended = true;
                // The semicolon is not copied into the SQL, and continue skips the flag updates,
                // which no longer matter once ended is set.
                continue;
            }
            sql += piece.text;
            break;
        // Blanks, numbers and parameters are copied as written. A comment contributes one blank,
        // and .T./.F. contribute "1"/"0".
        default:
            sql += piece.text;
        }
        // Blanks leave the flags alone, so "COLLATE  NOCASE" and "FROM -- x" followed by a name on
        // the next line still match.
        if (piece.kind != Piece::Space)
            collationNext = IsWord(piece, "COLLATE");
        if (piece.kind != Piece::Space)
            tableNext = piece.kind == Piece::Word
                && (IsWord(piece, "FROM") || IsWord(piece, "INTO") || IsWord(piece, "UPDATE") || IsWord(piece, "JOIN")
                    || IsWord(piece, "TABLE"));
    }
    statement.sql = sql.trimmed();
    // A table named twice is listed once, at its first place.
    statement.tables.removeDuplicates();
    return statement;
}

} // namespace ads
