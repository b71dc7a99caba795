#include "platform/ads/PgBackend.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/ServerSql.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <libpq-fe.h>
#include <poll.h>
#include <string>
#include <vector>

namespace ads {

namespace {

    constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
                  kFloat8 = 701, kNumeric = 1700;

    // The server's five-character error code as a number (never 0), for EAdsDatabaseError::EngineCode.
    int CodeOf(const char* sqlState)
    {
        if (!sqlState || !*sqlState)
            return 1;
        return static_cast<int>(QByteArray(sqlState).toLongLong(nullptr, 36)) | 1 << 30;
    }

    QString ResultMessage(const PGresult* result, pg_conn* conn)
    {
        const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        QString message = QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed();
        if (const char* detail = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL) : nullptr)
            message += " (" + QString::fromUtf8(detail).trimmed() + ")";
        return message;
    }

    // The lock number of a table name (FNV-1a), the same on every workstation.
    qint64 LockKey(const QString& key)
    {
        quint64 hash = 14695981039346656037ull;
        for (const char c : key.toUtf8()) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        return static_cast<qint64>(hash);
    }

    // The field type FieldDefs.h declares for a column of the server's type.
    QString DeclaredFromServer(const QString& typeName, const QString& formatted)
    {
        if (typeName == "ads_logical")
            return "LOGICAL";
        if (typeName == "ads_date")
            return "DATE TEXT";
        if (typeName == "ads_memo")
            return "MEMO TEXT";
        if (typeName == "bytea")
            return "BLOB";
        if (typeName == "int8" || typeName == "int4" || typeName == "int2")
            return "INTEGER";
        if (typeName == "float8" || typeName == "float4")
            return "REAL";
        if (typeName == "numeric")
            return formatted.toUpper().remove(' ');
        if (typeName == "varchar")
            return formatted.toUpper().replace("CHARACTER VARYING", "CHAR");
        return typeName.toUpper();
    }

    // The advisory lock that the layer's own objects and every table creation are made under.
    constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7143200101)";

    // The layout version: a one-row table whose counter every statement that creates, changes or
    // drops a table raises within its own transaction, so that the new value is seen exactly when
    // the change is. Backups leave it out and restores raise it: it belongs to the live database.
    constexpr const char* kRaiseLayout = "UPDATE __ads_layout SET version = version + 1 RETURNING version";
    // Run after a statement that writes, in the same exchange and transaction: fails (division by
    // zero) when the layout moved from the version the statement was prepared at. The statement's
    // table locks are held by then, so a change of its tables committed before it ran is seen.
    constexpr const char* kLayoutCheckName = "ads_layout_check";
    constexpr const char* kLayoutCheck = "SELECT 1 / (version = $1::bigint)::int FROM __ads_layout";

    // Whether the database is the layer's own ("ours": its mark, the layout table, is there), empty
    // (nothing of anyone's outside the server's own schemas) or another program's ("foreign"). Asked
    // under the schema lock before anything is written.
    const char* const kWhoseDatabase = R"sql(
WITH others AS (SELECT oid FROM pg_namespace
                WHERE nspname = 'public' OR (oid >= 16384 AND nspname NOT LIKE 'pg\_%'))
SELECT CASE
  WHEN EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
               WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p')
                 AND c.relname IN ('__ads_layout', '__ads_dictionary')) THEN 'ours'
  WHEN EXISTS (SELECT 1 FROM pg_class WHERE relnamespace IN (SELECT oid FROM others))
    OR EXISTS (SELECT 1 FROM pg_proc WHERE pronamespace IN (SELECT oid FROM others))
    OR EXISTS (SELECT 1 FROM pg_type WHERE typnamespace IN (SELECT oid FROM others))
    OR EXISTS (SELECT 1 FROM pg_collation WHERE collnamespace IN (SELECT oid FROM others)) THEN 'foreign'
  ELSE 'empty' END
)sql";

    // ads_layer, the schema of the layer's types, collation and functions, comes after the database's
    // own schemas in every connection's search path: nothing of the layer can replace or shadow
    // another program's objects of the same name. (Databases made before it keep theirs in the
    // database's schema; the search path finds them there as well.)
    constexpr const char* kLayerSearchPath
        = "SELECT set_config('search_path', current_setting('search_path') || ', ads_layer', false)";

    // What the layer keeps in every database of the server: created once, by the first connection,
    // under the schema lock.
    const char* const kDatabaseObjects = R"sql(
DO $do$ BEGIN
IF to_regnamespace('ads_layer') IS NULL
   AND (NOT EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'ads_nocase') OR to_regtype('ads_logical') IS NULL
        OR to_regtype('ads_date') IS NULL OR to_regtype('ads_memo') IS NULL
        OR to_regprocedure('ads_layer_version()') IS NULL OR to_regprocedure('number_of(text)') IS NULL) THEN
  CREATE SCHEMA ads_layer;
END IF;
IF NOT EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'ads_nocase') THEN
  CREATE COLLATION ads_layer.ads_nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);
END IF;
IF to_regtype('ads_logical') IS NULL THEN CREATE DOMAIN ads_layer.ads_logical AS smallint; END IF;
IF to_regtype('ads_date') IS NULL THEN CREATE DOMAIN ads_layer.ads_date AS text; END IF;
IF to_regtype('ads_memo') IS NULL THEN CREATE DOMAIN ads_layer.ads_memo AS bytea; END IF;
IF to_regprocedure('ads_layer_version()') IS NULL THEN
  CREATE OR REPLACE FUNCTION ads_layer.padr(v text, w integer, f text DEFAULT ' ') RETURNS text
    LANGUAGE sql IMMUTABLE AS $f$
    SELECT CASE WHEN coalesce(f, ' ') IN (' ', '') THEN rtrim(left(v, greatest(w, 0)), ' ')
                ELSE rpad(left(v, greatest(w, 0)), greatest(w, 0), left(f, 1)) END $f$;
  CREATE OR REPLACE FUNCTION ads_layer.str(v double precision, w integer DEFAULT 10, d integer DEFAULT 0) RETURNS text
    LANGUAGE sql IMMUTABLE AS $f$
    SELECT CASE WHEN v IS NULL THEN NULL
                WHEN length(t) > ww THEN repeat('*', ww) ELSE lpad(t, ww) END
    FROM (SELECT round(v::numeric, greatest(coalesce(d, 0), 0))::text AS t,
                 CASE WHEN coalesce(w, 0) <= 0 THEN 10 ELSE w END AS ww) s $f$;
  CREATE OR REPLACE FUNCTION ads_layer.dtos(v text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$
    SELECT CASE WHEN v IS NULL OR length(v) < 10 THEN '        '
                ELSE substr(v, 1, 4) || substr(v, 6, 2) || substr(v, 9, 2) END $f$;
  CREATE OR REPLACE FUNCTION ads_layer.printf(f text, v text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $f$
    DECLARE m text[] := regexp_match(f, '^%(-?)([0-9]*)(?:\.([0-9]+))?s$'); t text := v; w integer;
    BEGIN
      IF m IS NULL OR v IS NULL THEN RETURN v; END IF;
      IF m[3] IS NOT NULL THEN t := left(t, m[3]::integer); END IF;
      w := coalesce(nullif(m[2], '')::integer, 0);
      IF length(t) >= w THEN RETURN t; END IF;
      RETURN CASE WHEN m[1] = '-' THEN rpad(t, w) ELSE lpad(t, w) END;
    END $f$;
  CREATE OR REPLACE FUNCTION ads_layer.printf(f text, v numeric) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $f$
    DECLARE m text[] := regexp_match(f, '^%\.([0-9]+)f$');
    BEGIN
      IF m IS NULL OR v IS NULL THEN RETURN v::text; END IF;
      RETURN round(v, m[1]::integer)::text;
    END $f$;
  CREATE OR REPLACE FUNCTION ads_layer.ads_layer_version() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 1';
END IF;
IF to_regprocedure('number_of(text)') IS NULL THEN
  CREATE OR REPLACE FUNCTION ads_layer.memo_text(v bytea) RETURNS text LANGUAGE sql IMMUTABLE AS $f$
    SELECT convert_from(v, 'UTF8') $f$;
  CREATE OR REPLACE FUNCTION ads_layer.text_memo(v text) RETURNS bytea LANGUAGE sql IMMUTABLE AS $f$
    SELECT convert_to(v, 'UTF8') $f$;
  CREATE OR REPLACE FUNCTION ads_layer.number_of(v text) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $f$
    SELECT coalesce(CAST(substring(v COLLATE "C" from '^\s*[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?') AS double precision), 0) $f$;
END IF;
IF to_regclass('__ads_layout') IS NULL THEN
  CREATE TABLE __ads_layout(version bigint NOT NULL);
  INSERT INTO __ads_layout VALUES (0);
END IF;
END $do$;
)sql";

} // namespace

class PgBackend::Stmt : public BackendStatement {
public:
    Stmt(PgBackend& backend, const QString& sql)
        : backend_(backend)
        , sql_(sql)
    {
        const ServerSql translated = TranslateForServer(sql);
        serverSql_ = translated.sql.toUtf8();
        parameterNames_ = translated.parameterNames;
        name_ = QByteArray("ads") + QByteArray::number(++backend_.nextName_);
        Prepare();
    }
    ~Stmt() override
    {
        PQclear(result_);
        PQclear(description_);
    }

    void Deallocate()
    {
        if (PQstatus(backend_.conn_) == CONNECTION_OK)
            PQclear(PQexec(backend_.conn_, ("DEALLOCATE " + name_).constData()));
    }

    const QString& Sql() const override { return sql_; }
    int ParameterCount() const override { return static_cast<int>(values_.size()); }
    QString ParameterName(int position) const override { return parameterNames_.value(position - 1); }
    void BindNull(int position) override { Slot(position) = Value {}; }
    void BindInt(int position, qint64 value) override { Slot(position) = Value { QByteArray::number(value), false, true }; }
    void BindDouble(int position, double value) override
    {
        Slot(position) = Value { QByteArray::number(value, 'g', 17), false, true };
    }
    void BindText(int position, const char* utf8, int length) override
    {
        Slot(position) = Value { QByteArray(utf8, length), false, true };
    }
    void BindBlob(int position, const char* data, int length) override
    {
        Slot(position) = Value { QByteArray(data, length), true, true };
    }

    bool Step() override
    {
        if (!result_)
            Run();
        decoded_.clear();
        if (++row_ < rows_)
            return true;
        row_ = rows_;
        return false;
    }
    void Reset() override
    {
        PQclear(result_);
        result_ = nullptr;
        rows_ = 0;
        row_ = -1;
        for (Value& value : values_)
            value = Value {};
    }
    qint64 Changes() const override { return changes_; }

    int ColumnCount() const override { return PQnfields(description_); }
    QString ColumnName(int column) const override
    {
        const QString name = QString::fromUtf8(PQfname(description_, column));
        QString declaredName;
        const Oid table = PQftable(description_, column);
        if (table != InvalidOid)
            backend_.DeclaredType(table, PQftablecol(description_, column), &declaredName);
        return declaredName.compare(name, Qt::CaseInsensitive) == 0 ? declaredName : name;
    }
    QString ColumnDeclaredType(int column) const override
    {
        const Oid table = PQftable(description_, column);
        if (table != InvalidOid)
            return backend_.DeclaredType(table, PQftablecol(description_, column), nullptr);
        return {};
    }
    QString ColumnStorageType(int column) const override
    {
        switch (PQftype(description_, column)) {
        case kBool:
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return "bigint";
        case kNumeric:
            return "numeric";
        case kFloat4:
        case kFloat8:
            return "double precision";
        case kBytea:
            return "bytea";
        default:
            return "text";
        }
    }
    int ColumnValue(int column, qint64& integer, double& real, const char*& data, int& length) const override
    {
        if (!result_ || row_ < 0 || row_ >= rows_ || PQgetisnull(result_, row_, column))
            return kValueNull;
        const char* text = PQgetvalue(result_, row_, column);
        const int size = PQgetlength(result_, row_, column);
        switch (PQftype(result_, column)) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            if (!Whole(text, size, integer))
                integer = 0;
            return kValueInteger;
        case kBool:
            integer = text[0] == 't' ? 1 : 0;
            return kValueInteger;
        case kFloat4:
        case kFloat8:
            real = Real(text, size);
            return kValueReal;
        case kNumeric: {
            // As the embedded engine keeps NUMERIC: whole values as integers.
            const char* point = static_cast<const char*>(memchr(text, '.', size));
            const char* end = text + size;
            if (point && std::all_of(point + 1, end, [](char c) { return c == '0'; }))
                end = point;
            if (Whole(text, static_cast<int>(end - text), integer))
                return kValueInteger;
            real = Real(text, size);
            return kValueReal;
        }
        case kBytea: {
            size_t decodedLength = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &decodedLength);
            decoded_.emplace_back(reinterpret_cast<const char*>(bytes), decodedLength);
            PQfreemem(bytes);
            data = decoded_.back().data();
            length = static_cast<int>(decodedLength);
            // A memo holds text unless bytes that are no text were stored in it.
            return IsMemo(column) && IsText(data, length) ? kValueText : kValueBlob;
        }
        default:
            data = text;
            length = size;
            return kValueText;
        }
    }

private:
    bool IsMemo(int column) const
    {
        if (memo_.empty())
            memo_.assign(PQnfields(description_), -1);
        if (memo_[column] < 0) {
            const Oid table = PQftable(description_, column);
            memo_[column] = table != InvalidOid
                && backend_.DeclaredType(table, PQftablecol(description_, column), nullptr) == "MEMO TEXT";
        }
        return memo_[column] == 1;
    }

    // The server's text of a whole number; false when it is none or out of range.
    static bool Whole(const char* text, int size, qint64& value)
    {
        const auto [end, error] = std::from_chars(text, text + size, value);
        return error == std::errc() && end == text + size && size > 0;
    }

    static double Real(const char* text, int size)
    {
        double value = 0;
        if (std::from_chars(text, text + size, value).ec != std::errc())
            value = QByteArray::fromRawData(text, size).toDouble(); // "Infinity" and the like
        return value;
    }

    static bool IsText(const char* data, int length)
    {
        if (memchr(data, 0, length))
            return false;
        QStringDecoder decoder(QStringDecoder::Utf8);
        (void)decoder.decode(QByteArrayView(data, length)).operator QString();
        return !decoder.hasError();
    }

    struct Value {
        QByteArray bytes;
        bool binary = false;
        bool set = false;
    };

    Value& Slot(int position)
    {
        if (position < 1 || position > static_cast<int>(values_.size()))
            throw EAdsDatabaseError(AdsErrorKind::BadValue, QString("The statement has no parameter %1").arg(position));
        return values_[position - 1];
    }

    void Prepare()
    {
        pg_conn* conn = backend_.conn_;
        PGresult* prepared = Guarded()
            ? Exchange(After::Nothing,
                [&] {
                    return PQsendPrepare(conn, name_.constData(), serverSql_.constData(), 0, nullptr);
                }).statement
            : PQprepare(conn, name_.constData(), serverSql_.constData(), 0, nullptr);
        const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
        const QString message = ok ? QString() : ResultMessage(prepared, conn);
        const int code = ok ? 0 : CodeOf(PQresultErrorField(prepared, PG_DIAG_SQLSTATE));
        PQclear(prepared);
        if (!ok)
            backend_.FailWith(message, code);
        PQclear(description_);
        description_ = PQdescribePrepared(conn, name_.constData());
        if (PQresultStatus(description_) != PGRES_COMMAND_OK)
            backend_.Fail(ResultMessage(description_, conn));
        values_.assign(PQnparams(description_), Value {});
        memo_.clear();
        layoutVersion_ = backend_.layoutVersion_;
        ownChanges_ = backend_.ownChanges_;
    }

public:
    // Whether tables were changed since the statement was prepared, as far as this connection
    // knows: its parameters' types, inferred from the columns they meet, may no longer be theirs
    // (a bytes parameter would write its text form into a column that became Char).
    bool Outdated() const
    {
        return layoutVersion_ != backend_.layoutVersion_ || ownChanges_ != backend_.ownChanges_;
    }

private:
    // Prepares the statement again, keeping its bound values.
    void Renew()
    {
        std::vector<Value> bound = std::move(values_);
        Deallocate();
        Prepare();
        if (bound.size() == values_.size())
            values_ = std::move(bound);
    }

    // What a statement changes, after which every prepared statement is prepared again; other
    // connections see it in the layout version unless it is one of this connection's temporary
    // tables. A statement that writes rows is checked against the layout version.
    enum class TableChange { Nothing, OwnTables, Tables };
    void Classify()
    {
        if (classified_)
            return;
        const QList<QByteArray> words = serverSql_.simplified().toUpper().split(' ');
        const QByteArray first = words.value(0);
        if (first == "CREATE" || first == "ALTER" || first == "DROP") {
            const QByteArray second = words.value(1);
            const bool temporary = (first == "CREATE" && (second == "TEMP" || second == "TEMPORARY"))
                || (first == "DROP" && serverSql_.toUpper().contains("PG_TEMP."));
            whatChanges_ = temporary ? TableChange::OwnTables : TableChange::Tables;
        }
        // A read with parameters of an old layout fails rather than reading wrong rows (the server
        // has no operator for them), so only writes pay for the check.
        writes_ = whatChanges_ == TableChange::Nothing && first != "SELECT" && first != "VALUES"
            && first != "SHOW" && first != "EXPLAIN" && first != "BEGIN" && first != "COMMIT"
            && first != "ROLLBACK" && first != "SAVEPOINT" && first != "RELEASE" && first != "END";
        classified_ = true;
    }

    void Run()
    {
        if (Outdated())
            Renew();
        Classify();
        Guarded(); // classifies the statement once
        pg_conn* conn = backend_.conn_;
        // Only parameters keep the types of the layout the statement was prepared for; the server
        // reads the rest of it afresh.
        const After after = whatChanges_ == TableChange::Tables ? After::RaiseLayout
            : writes_ && !values_.empty()                       ? After::CheckLayout
                                                                : After::Nothing;
        for (int attempt = 0;; ++attempt) {
            const int count = static_cast<int>(values_.size());
            pointers_.resize(count);
            lengths_.resize(count);
            formats_.resize(count);
            for (int i = 0; i < count; ++i) {
                pointers_[i] = values_[i].set ? values_[i].bytes.constData() : nullptr;
                lengths_[i] = static_cast<int>(values_[i].bytes.size());
                // Bytes go as they are; so does text for a bytes parameter (a memo).
                formats_[i] = values_[i].binary || PQparamtype(description_, i) == kBytea ? 1 : 0;
            }
            const char* const* pointers = pointers_.data();
            const int* lengths = lengths_.data();
            const int* formats = formats_.data();
            const auto send = [&] {
                return PQsendQueryPrepared(conn, name_.constData(), count, pointers, lengths, formats, 0);
            };
            Outcome outcome;
            if (Guarded() || after != After::Nothing)
                outcome = Exchange(after, send);
            else if (backend_.progress_)
                outcome.statement = RunWatched(count, pointers, lengths, formats);
            else
                outcome.statement
                    = PQexecPrepared(conn, name_.constData(), count, pointers, lengths, formats, 0);
            result_ = outcome.statement;
            const ExecStatusType status = PQresultStatus(result_);
            const bool ran = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
            if (ran && !outcome.layoutMoved) {
                if (outcome.raisedLayout)
                    backend_.LayoutRaised(outcome.layoutVersion);
                break;
            }
            const QString message = ran ? QString() : ResultMessage(result_, conn);
            const char* state = ran ? nullptr : PQresultErrorField(result_, PG_DIAG_SQLSTATE);
            // A table the statement reads was made again with other columns: prepare it afresh.
            const bool stale = state && QByteArray(state) == "0A000" && message.contains("cached plan");
            const int code = CodeOf(state);
            PQclear(result_);
            result_ = nullptr;
            // A statement undone because the layout moved, or one that failed on the parameters of
            // an old layout, runs once more, prepared for the new layout. Statements that steer
            // transactions and statements stopped on request are never run again.
            const bool cancelled = state && QByteArray(state) == "57014";
            const bool again = attempt == 0 && guarded_ == 1 && !cancelled;
            if (again && (backend_.LearnLayoutVersion() || outcome.layoutMoved || stale)) {
                Renew();
                continue;
            }
            if (ran)
                backend_.Fail("The tables' layout kept changing while the statement ran");
            backend_.FailWith(message, code);
        }
        rows_ = PQntuples(result_);
        row_ = -1;
        changes_ = QByteArray(PQcmdTuples(result_)).toLongLong();
        if (whatChanges_ == TableChange::OwnTables)
            ++backend_.ownChanges_;
    }

    // Inside an open transaction a failed statement must leave the transaction usable, as the
    // embedded engine does (it undoes the statement only); the server would abort the whole
    // transaction, so such a statement runs within a savepoint of its own. Statements that steer
    // transactions and savepoints themselves run as they are.
    bool Guarded()
    {
        if (guarded_ < 0) {
            const QByteArray first = serverSql_.trimmed().split(' ').value(0).toUpper();
            guarded_ = first != "BEGIN" && first != "COMMIT" && first != "ROLLBACK" && first != "SAVEPOINT"
                && first != "RELEASE" && first != "END";
        }
        return guarded_ == 1 && PQtransactionStatus(backend_.conn_) == PQTRANS_INTRANS;
    }

    // What runs after the statement in its exchange: nothing, the layout check (a write), or the
    // raise of the layout version (a table change).
    enum class After { Nothing, CheckLayout, RaiseLayout };
    struct Outcome {
        PGresult* statement = nullptr; // the statement's result, or the first failure
        bool layoutMoved = false; // the check failed: the statement is undone
        bool raisedLayout = false;
        quint64 layoutVersion = 0; // the version the raise gave
    };

    // The statement and what belongs with it go to the server in one exchange: inside a
    // transaction a savepoint before and its release after, then the command After names. When
    // one of them fails, the rest is skipped: the savepoint is rolled back to, or outside a
    // transaction, the exchange's own transaction is undone.
    Outcome Exchange(After after, const std::function<int()>& send)
    {
        pg_conn* conn = backend_.conn_;
        Outcome outcome;
        const bool savepoint = PQtransactionStatus(conn) == PQTRANS_INTRANS;
        if (!PQenterPipelineMode(conn))
            return outcome;
        if (savepoint)
            PQsendQueryParams(conn, "SAVEPOINT ads_statement", 0, nullptr, nullptr, nullptr, nullptr, 0);
        const int statementCommand = savepoint ? 1 : 0;
        send();
        const QByteArray expected = QByteArray::number(layoutVersion_);
        const char* check[] = { expected.constData() };
        if (after == After::CheckLayout)
            PQsendQueryPrepared(conn, kLayoutCheckName, 1, check, nullptr, nullptr, 0);
        else if (after == After::RaiseLayout)
            PQsendQueryParams(conn, kRaiseLayout, 0, nullptr, nullptr, nullptr, nullptr, 0);
        const int afterCommand = after == After::Nothing ? -1 : statementCommand + 1;
        if (savepoint)
            PQsendQueryParams(
                conn, "RELEASE SAVEPOINT ads_statement", 0, nullptr, nullptr, nullptr, nullptr, 0);
        if (!PQpipelineSync(conn)) {
            PQexitPipelineMode(conn);
            return outcome;
        }
        const int commands = statementCommand + 1 + (afterCommand >= 0 ? 1 : 0) + (savepoint ? 1 : 0);
        bool failed = false;
        // Each command ended by a null result, then the end of the exchange.
        for (int command = 0; command <= commands; ++command) {
            for (;;) {
                if (!WaitForResult())
                    break;
                PGresult* result = PQgetResult(conn);
                if (!result)
                    break;
                const ExecStatusType status = PQresultStatus(result);
                if (status == PGRES_PIPELINE_SYNC) {
                    PQclear(result);
                    break;
                }
                if (status == PGRES_FATAL_ERROR)
                    failed = true;
                if (command == afterCommand && outcome.statement
                    && PQresultStatus(outcome.statement) != PGRES_FATAL_ERROR) {
                    if (after == After::CheckLayout)
                        outcome.layoutMoved = status == PGRES_FATAL_ERROR;
                    else if (status == PGRES_TUPLES_OK && PQntuples(result) == 1) {
                        outcome.raisedLayout = true;
                        outcome.layoutVersion = QByteArray(PQgetvalue(result, 0, 0)).toULongLong();
                    }
                }
                // The statement's result, or the first failure (the savepoint's own). A failed
                // raise of the layout version fails the statement with it.
                const bool raiseFailed
                    = command == afterCommand && after == After::RaiseLayout && status == PGRES_FATAL_ERROR;
                if (raiseFailed && outcome.statement) {
                    PQclear(outcome.statement);
                    outcome.statement = result;
                } else if (!outcome.statement
                    && (command == statementCommand || status == PGRES_FATAL_ERROR)) {
                    outcome.statement = result;
                } else {
                    PQclear(result);
                }
            }
            if (PQstatus(conn) != CONNECTION_OK)
                break;
        }
        PQexitPipelineMode(conn);
        if (failed && savepoint && PQstatus(conn) == CONNECTION_OK
            && PQtransactionStatus(conn) == PQTRANS_INERROR)
            PQclear(PQexec(conn, "ROLLBACK TO SAVEPOINT ads_statement; RELEASE SAVEPOINT ads_statement"));
        return outcome;
    }

    // Waits until a result can be read without blocking, calling the progress handler meanwhile
    // (see RunWatched); false when the connection failed.
    bool WaitForResult()
    {
        pg_conn* conn = backend_.conn_;
        if (!backend_.progress_)
            return true;
        bool cancelled = false;
        while (PQisBusy(conn)) {
            if (!cancelled && !backend_.progress_()) {
                cancelled = true;
                if (PGcancel* cancel = PQgetCancel(conn)) {
                    char error[256];
                    PQcancel(cancel, error, sizeof error);
                    PQfreeCancel(cancel);
                }
            }
            pollfd wait { PQsocket(conn), POLLIN, 0 };
            ::poll(&wait, 1, 5);
            if (!PQconsumeInput(conn))
                return false;
        }
        return true;
    }

    // Runs the statement while calling the progress handler every few milliseconds; the server
    // cancels the statement when the handler returns false.
    PGresult* RunWatched(int count, const char* const* values, const int* lengths, const int* formats)
    {
        pg_conn* conn = backend_.conn_;
        if (!PQsendQueryPrepared(conn, name_.constData(), count, values, lengths, formats, 0))
            return nullptr;
        WaitForResult(); // a failed connection leaves its error in the result read next
        PGresult* result = PQgetResult(conn);
        while (PGresult* more = PQgetResult(conn))
            PQclear(more);
        return result;
    }

    PgBackend& backend_;
    QString sql_;
    QByteArray serverSql_;
    QStringList parameterNames_;
    QByteArray name_;
    PGresult* description_ = nullptr;
    PGresult* result_ = nullptr;
    std::vector<Value> values_;
    mutable std::vector<std::string> decoded_;
    mutable std::vector<int> memo_;
    int rows_ = 0;
    int row_ = -1;
    qint64 changes_ = 0;
    int guarded_ = -1;
    bool classified_ = false;
    bool writes_ = false;
    TableChange whatChanges_ = TableChange::Nothing;
    quint64 layoutVersion_ = 0;
    quint64 ownChanges_ = 0;
    std::vector<const char*> pointers_;
    std::vector<int> lengths_, formats_;
};

PgBackend::PgBackend(const QString& connectionString)
    : connectionString_(connectionString)
{
    conn_ = PQconnectdb(connectionString.toUtf8().constData());
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        PQfinish(conn_);
        conn_ = nullptr;
        throw EAdsDatabaseError(AdsErrorKind::Engine, "Cannot connect to the database server: " + message);
    }
    try {
        Exec("SET client_min_messages = warning; SET client_encoding = 'UTF8'");
        Exec(QString("BEGIN; %1; %2").arg(kSchemaLock, kLayerSearchPath));
        if (QueryText(kWhoseDatabase, {}) == "foreign") {
            Exec("ROLLBACK");
            throw EAdsDatabaseError(AdsErrorKind::ForeignDatabase,
                QString("The database %1 holds another program's objects; it is left as it is")
                    .arg(QString::fromUtf8(PQdb(conn_))));
        }
        Exec(QString("%1 COMMIT").arg(QString::fromUtf8(kDatabaseObjects)));
        PGresult* check = PQprepare(conn_, kLayoutCheckName, kLayoutCheck, 0, nullptr);
        const bool prepared = PQresultStatus(check) == PGRES_COMMAND_OK;
        const QString message = prepared ? QString() : ResultMessage(check, conn_);
        PQclear(check);
        if (!prepared)
            Fail(message);
        LearnLayoutVersion();
    } catch (...) {
        PQfinish(conn_);
        conn_ = nullptr;
        throw;
    }
}

PgBackend::~PgBackend()
{
    for (Stmt* stmt : std::as_const(idle_))
        delete stmt;
    PQfinish(conn_);
}

void PgBackend::Fail(const QString& message) const { FailWith(message, 1); }

void PgBackend::FailWith(const QString& message, int code) const
{
    if (PQstatus(conn_) != CONNECTION_OK)
        throw EAdsDatabaseError(AdsErrorKind::Engine, "The connection to the database server was lost: " + message, code);
    throw EAdsDatabaseError(AdsErrorKind::Engine, message, code);
}

void PgBackend::Exec(const QString& sql)
{
    PGresult* result = PQexec(conn_, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        PQclear(result);
        return;
    }
    const QString message = ResultMessage(result, conn_);
    const int code = CodeOf(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    PQclear(result);
    if (PQtransactionStatus(conn_) == PQTRANS_INERROR)
        PQclear(PQexec(conn_, "ROLLBACK"));
    FailWith(message, code);
}

// Runs a query of the backend's own with text parameters; the first value of its first row.
QString PgBackend::QueryText(const QString& sql, const QStringList& params)
{
    return QueryColumn(sql, params).value(0);
}

QStringList PgBackend::QueryColumn(const QString& sql, const QStringList& params)
{
    std::vector<QByteArray> bytes;
    std::vector<const char*> pointers;
    for (const QString& param : params)
        bytes.push_back(param.toUtf8());
    for (const QByteArray& b : bytes)
        pointers.push_back(b.constData());
    PGresult* result = PQexecParams(conn_, sql.toUtf8().constData(), static_cast<int>(params.size()), nullptr,
        pointers.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const QString message = ResultMessage(result, conn_);
        PQclear(result);
        Fail(message);
    }
    QStringList values;
    for (int row = 0; status == PGRES_TUPLES_OK && row < PQntuples(result); ++row)
        values << QString::fromUtf8(PQgetvalue(result, row, 0));
    PQclear(result);
    return values;
}

BackendStatement* PgBackend::Borrow(const QString& sql)
{
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK)
        Fail("the connection is closed");
    if (auto it = idle_.find(sql); it != idle_.end()) {
        Stmt* stmt = it.value();
        idle_.erase(it);
        if (!stmt->Outdated())
            return stmt;
        stmt->Deallocate();
        delete stmt;
    }
    return new Stmt(*this, sql);
}

void PgBackend::Return(BackendStatement* statement)
{
    auto* stmt = static_cast<Stmt*>(statement);
    if (!stmt)
        return;
    stmt->Reset();
    if (idle_.size() > 256 || idle_.contains(stmt->Sql())) {
        stmt->Deallocate();
        delete stmt;
    } else {
        idle_.insert(stmt->Sql(), stmt);
    }
}

qint64 PgBackend::LastInsertId() { return QueryText("SELECT lastval()", {}).toLongLong(); }

bool PgBackend::IsAlive()
{
    if (!conn_)
        return false;
    PGresult* result = PQexec(conn_, "SELECT 1");
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    PQclear(result);
    return ok && PQstatus(conn_) == CONNECTION_OK;
}

void PgBackend::AbandonTransaction()
{
    if (conn_ && PQstatus(conn_) == CONNECTION_OK)
        PQclear(PQexec(conn_, "ROLLBACK"));
}

bool PgBackend::TableExists(const QString& sqlTable)
{
    return !QueryText("SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                      " WHERE c.relkind IN ('r', 'p') AND n.nspname = current_schema() AND c.relname = lower($1)",
        { sqlTable })
                .isEmpty();
}

QList<BackendColumn> PgBackend::Columns(const QString& sqlTable)
{
    QList<BackendColumn> columns;
    const QByteArray table = sqlTable.toLower().toUtf8();
    const char* values[] = { table.constData() };
    PGresult* result = PQexecParams(conn_,
        "SELECT a.attname, t.typname, format_type(a.atttypid, a.atttypmod), col_description(a.attrelid, a.attnum)"
        " FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid"
        " WHERE a.attrelid = to_regclass(quote_ident($1)) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
        1, nullptr, values, nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        const QString message = ResultMessage(result, conn_);
        PQclear(result);
        Fail(message);
    }
    for (int row = 0; row < PQntuples(result); ++row) {
        const QString name = QString::fromUtf8(PQgetvalue(result, row, 0));
        const QString comment = QString::fromUtf8(PQgetvalue(result, row, 3));
        columns << BackendColumn { comment.compare(name, Qt::CaseInsensitive) == 0 ? comment : name,
            DeclaredFromServer(QString::fromUtf8(PQgetvalue(result, row, 1)), QString::fromUtf8(PQgetvalue(result, row, 2))) };
    }
    PQclear(result);
    return columns;
}

QString PgBackend::DeclaredType(unsigned table, int column, QString* name)
{
    const quint64 key = quint64(table) << 16 | quint64(column);
    auto it = declared_.find(key);
    if (it == declared_.end()) {
        const QByteArray tableText = QByteArray::number(table), columnText = QByteArray::number(column);
        const char* values[] = { tableText.constData(), columnText.constData() };
        PGresult* result = PQexecParams(conn_,
            "SELECT a.attname, t.typname, format_type(a.atttypid, a.atttypmod), col_description(a.attrelid, a.attnum)"
            " FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid WHERE a.attrelid = $1::oid AND a.attnum = $2::int",
            2, nullptr, values, nullptr, nullptr, 0);
        QPair<QString, QString> found;
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) {
            const QString attribute = QString::fromUtf8(PQgetvalue(result, 0, 0));
            const QString comment = QString::fromUtf8(PQgetvalue(result, 0, 3));
            found.first = comment.compare(attribute, Qt::CaseInsensitive) == 0 ? comment : attribute;
            found.second
                = DeclaredFromServer(QString::fromUtf8(PQgetvalue(result, 0, 1)), QString::fromUtf8(PQgetvalue(result, 0, 2)));
        }
        PQclear(result);
        it = declared_.insert(key, found);
    }
    if (name)
        *name = it->first;
    return it->second;
}

QList<BackendIndex> PgBackend::Indexes(const QString& sqlTable)
{
    QList<BackendIndex> indexes;
    const QByteArray table = sqlTable.toLower().toUtf8();
    const char* values[] = { table.constData() };
    PGresult* result = PQexecParams(conn_,
        "SELECT c.relname, i.indisunique, a.attname FROM pg_index i"
        " JOIN pg_class c ON c.oid = i.indexrelid"
        " CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, position)"
        " JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum"
        " WHERE i.indrelid = to_regclass(quote_ident($1)) ORDER BY c.relname, k.position",
        1, nullptr, values, nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        const QString message = ResultMessage(result, conn_);
        PQclear(result);
        Fail(message);
    }
    for (int row = 0; row < PQntuples(result); ++row) {
        // Index names are kept in lower case; the layer writes them in upper case.
        const QString name = QString::fromUtf8(PQgetvalue(result, row, 0)).toUpper();
        if (indexes.isEmpty() || indexes.last().sqlName != name)
            indexes << BackendIndex { name, PQgetvalue(result, row, 1)[0] == 't', {} };
        indexes.last().keyColumns << QString::fromUtf8(PQgetvalue(result, row, 2));
    }
    PQclear(result);
    return indexes;
}

void PgBackend::NoteColumns(const QString& sqlTable, const QList<BackendColumn>& columns)
{
    // The server keeps names in lower case; a comment keeps each name as it was defined.
    QString sql;
    for (const BackendColumn& column : columns) {
        const QByteArray name = column.name.toUtf8();
        char* literal = PQescapeLiteral(conn_, name.constData(), name.size());
        sql += QString("COMMENT ON COLUMN \"%1\".\"%2\" IS %3;")
                   .arg(sqlTable.toLower().replace('"', "\"\""), column.name.toLower().replace('"', "\"\""),
                       QString::fromUtf8(literal));
        PQfreemem(literal);
    }
    if (!sql.isEmpty())
        Exec(sql);
    declared_.clear();
}

void PgBackend::RecNosCopied(const QString& sqlTable)
{
    const QString table = "\"" + QString(sqlTable).toLower().replace('"', "\"\"") + "\"";
    Exec(QString("SELECT setval(pg_get_serial_sequence('%1', '__recno'), coalesce(max(__recno), 0) + 1, false) FROM %2")
             .arg(QString(table).replace('\'', "''"), table));
    declared_.clear();
}

QString PgBackend::RecNoColumnDefinition() const { return "__recno bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"; }

void PgBackend::LockSchema() { QueryText(kSchemaLock, {}); }

bool PgBackend::LearnLayoutVersion()
{
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK || PQtransactionStatus(conn_) == PQTRANS_INERROR)
        return false;
    PGresult* result = PQexec(conn_, "SELECT version FROM __ads_layout");
    const bool read = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1;
    const quint64 version = read ? QByteArray(PQgetvalue(result, 0, 0)).toULongLong() : layoutVersion_;
    PQclear(result);
    if (version == layoutVersion_)
        return false;
    LayoutRaised(version);
    return true;
}

void PgBackend::LayoutRaised(quint64 version)
{
    layoutVersion_ = version;
    declared_.clear();
}

void PgBackend::RaiseLayout()
{
    LayoutRaised(QueryText(kRaiseLayout, {}).toULongLong());
    ++ownChanges_;
}

bool PgBackend::ChangeLock(const QString& key, int from, int to)
{
    const QString number = QString::number(LockKey(key));
    const auto call = [&](const char* function) {
        return QueryText(QString("SELECT %1($1::bigint)").arg(function), { number }) == "t";
    };
    if (to == kLockExclusive) {
        if (!call("pg_try_advisory_lock"))
            return false;
        if (from == kLockShared)
            call("pg_advisory_unlock_shared");
        return true;
    }
    if (to == kLockShared) {
        if (!call("pg_try_advisory_lock_shared"))
            return false;
        if (from == kLockExclusive)
            call("pg_advisory_unlock");
        return true;
    }
    if (from == kLockExclusive)
        call("pg_advisory_unlock");
    else if (from == kLockShared)
        call("pg_advisory_unlock_shared");
    return true;
}

} // namespace ads
