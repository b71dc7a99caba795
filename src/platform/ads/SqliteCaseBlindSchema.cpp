/*
 * Finds the schema entries of a Local database whose stored SQL still names the engine's NOCASE,
 * rewrites that SQL to name kCaseBlindCollation, and, after the caller's index rebuild, reports
 * two rows that a case-blind unique index now takes as one key. Every query goes through Rows,
 * which prepares one statement, binds text arguments, steps it and reads each column as text,
 * raising EAdsDatabaseError on any engine error. EntriesNamingNoCase serves both NamesEngineNoCase
 * and RenameEngineNoCase, so the two agree on which entries count.
 */
#include "platform/ads/SqliteCaseBlindSchema.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/CaseBlindText.h"
#include "platform/ads/TableNames.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QStringList>
#include <sqlite3.h>

namespace ads {

namespace {

// Reads the message of the connection's latest error, so it must run before any other call on db
// replaces that message.
[[noreturn]] void Throw(sqlite3* db, int rc)
{
    throw EAdsDatabaseError(AdsErrorKind::Engine, QString::fromUtf8(sqlite3_errmsg(db)), rc);
}

// One statement with text arguments, stepped row by row; every column read as text.
class Rows {
public:
    Rows(sqlite3* db, const QString& sql, const QStringList& arguments = {})
        : db_(db)
    {
        const QByteArray text = sql.toUtf8();
        // Only the first statement in sql is prepared; any text after it is ignored.
        if (const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt_, nullptr);
            rc != SQLITE_OK)
            Throw(db, rc);
        for (int i = 0; i < arguments.size(); ++i) {
            const QByteArray argument = arguments[i].toUtf8();
            // Parameters are numbered from 1. SQLITE_TRANSIENT makes the engine copy each value,
            // which is needed because argument is destroyed at the end of each pass.
            sqlite3_bind_text(stmt_, i + 1, argument.constData(), int(argument.size()), SQLITE_TRANSIENT);
        }
    }
    ~Rows() { sqlite3_finalize(stmt_); }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    bool Next()
    {
        const int rc = sqlite3_step(stmt_);
        // Any other result, such as SQLITE_BUSY or a constraint failure, raises, so a caller's
        // loop ends normally only at SQLITE_DONE.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            Throw(db_, rc);
        return rc == SQLITE_ROW;
    }
    QString Text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        // A NULL column gives a null QString; the byte count is passed so that text holding zero
        // bytes is not cut short.
        return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column)) : QString();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void Run(sqlite3* db, const QString& sql)
{
    Rows rows(db, sql);
    while (rows.Next()) { }
}

// "COLLATE NOCASE" in any case and spacing, the name bare or quoted.
const QRegularExpression& EngineNoCase()
{
    // Capture 1 keeps the original spacing, \2 requires the same quote on both sides, and the
    // lookahead rejects a longer name: COLLATE "nocase" matches, COLLATE NOCASE2 does not.
    static const QRegularExpression pattern(
        R"(\bCOLLATE(\s+)(["'`]?)NOCASE\2(?![A-Za-z0-9_$]))", QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

struct SchemaEntry {
    QString type, name, sql;
};

QList<SchemaEntry> EntriesNamingNoCase(sqlite3* db)
{
    QList<SchemaEntry> entries;
    // Automatic indexes of UNIQUE and PRIMARY KEY constraints have NULL sql and are skipped; their
    // collation comes from the table's own SQL.
    Rows rows(db, "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL");
    while (rows.Next()) {
        const QString sql = rows.Text(2);
        if (sql.contains(EngineNoCase()))
            entries << SchemaEntry { rows.Text(0), rows.Text(1), sql };
    }
    return entries;
}

QString Quoted(const QString& text)
{
    // Doubles each single quote, so O'Brien becomes 'O''Brien'.
    return '\'' + QString(text).replace('\'', "''") + '\'';
}

} // namespace

bool NamesEngineNoCase(sqlite3* db)
{
    return !EntriesNamingNoCase(db).isEmpty();
}

void RenameEngineNoCase(sqlite3* db)
{
    const QList<SchemaEntry> entries = EntriesNamingNoCase(db);
    // With nothing to rename, writable_schema is not touched and the schema version stays as it
    // is.
    if (entries.isEmpty())
        return;
    // The version is read before the edits, so it can be set one higher afterwards; editing
    // sqlite_master directly does not raise it.
    Rows version(db, "PRAGMA schema_version");
    version.Next();
    const qint64 schemaVersion = version.Text(0).toLongLong();
    Run(db, "PRAGMA writable_schema = ON");
    try {
        for (const SchemaEntry& entry : entries) {
            QString sql = entry.sql;
            // The replacement keeps the captured spacing and drops any quotes: COLLATE "NOCASE"
            // becomes COLLATE followed by the bare kCaseBlindCollation.
            sql.replace(EngineNoCase(), QString("COLLATE\\1%1").arg(kCaseBlindCollation));
            Rows update(db, "UPDATE sqlite_master SET sql = ? WHERE type = ? AND name = ?",
                { sql, entry.type, entry.name });
            update.Next();
        }
        // A new schema version makes every connection read the schema again; RESET makes this one
        // read it at its next statement, within this transaction.
        Run(db, QString("PRAGMA schema_version = %1").arg(schemaVersion + 1));
    } catch (...) {
        // sqlite3_exec rather than Run, so a failure here cannot replace the exception being
        // rethrown.
        sqlite3_exec(db, "PRAGMA writable_schema = RESET", nullptr, nullptr, nullptr);
        throw;
    }
    Run(db, "PRAGMA writable_schema = RESET");
}

QString CollidingKeys(sqlite3* db)
{
    // The list statement is finalized when this block ends, before the per-index queries run.
    QList<QPair<QString, QString>> unique;
    {
        Rows list(db,
            "SELECT l.name, m.name FROM sqlite_master m, pragma_index_list(m.name) l"
            " WHERE m.type = 'table' AND l.\"unique\" = 1");
        while (list.Next())
            unique << qMakePair(list.Text(0), list.Text(1));
    }
    for (const auto& [index, table] : std::as_const(unique)) {
        QStringList columns, keys;
        bool caseBlind = false;
        // key = 1 leaves out the rowid entry that xinfo lists after the key columns; seqno keeps
        // the key order.
        Rows info(db, "SELECT name, coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno", { index });
        while (info.Next()) {
            const QString column = info.Text(0);
            if (column.isEmpty())
                break; // an expression: not an index the layer makes
            // An index qualifies when at least one key column uses the case-blind collation; the
            // collation name is compared without regard to case.
            caseBlind = caseBlind || info.Text(1).compare(kCaseBlindCollation, Qt::CaseInsensitive) == 0;
            columns << column;
            keys << QuoteIdentifier(column) + " COLLATE " + info.Text(1);
        }
        if (!caseBlind || columns.isEmpty() || keys.size() != columns.size())
            continue;
        QStringList present;
        // Rows with NULL in any key column are left out, because a unique index admits any number
        // of them.
        for (const QString& column : std::as_const(columns))
            present << QuoteIdentifier(column) + " IS NOT NULL";
        // Grouped without an index: the index itself is what cannot be trusted here.
        Rows pair(db,
            QString("SELECT min(rowid), max(rowid) FROM %1 NOT INDEXED WHERE %2 GROUP BY %3"
                    " HAVING count(*) > 1 LIMIT 1")
                .arg(QuoteIdentifier(table), present.join(" AND "), keys.join(", ")));
        // Grouping with each column's own collation gathers the keys the index takes as equal; the
        // min and max rowid of the first group with two or more rows are two distinct rows. No row
        // means no such group.
        if (!pair.Next())
            continue;
        QStringList rows;
        for (const QString& rowid : { pair.Text(0), pair.Text(1) }) {
            QStringList quotedColumns;
            for (const QString& column : std::as_const(columns))
                quotedColumns << QuoteIdentifier(column);
            Rows values(db,
                QString("SELECT %1 FROM %2 WHERE rowid = ?")
                    .arg(quotedColumns.join(", "), QuoteIdentifier(table)),
                { rowid });
            QStringList shown;
            // When the row is not found, its parentheses stay empty.
            if (values.Next())
                for (int i = 0; i < columns.size(); ++i)
                    shown << columns[i] + " " + Quoted(values.Text(i));
            rows << QString("rowid %1 (%2)").arg(rowid, shown.join(", "));
        }
        // Only the first colliding index found is reported.
        return QString("the unique index %1 of table %2 holds two rows whose keys compare equal without "
                       "regard to case: %3 and %4")
            .arg(index, table, rows[0], rows[1]);
    }
    return {};
}

} // namespace ads
