// Backups of a Remote database: pg_dump archives (custom format) written by the server's tools, read
// back by pg_restore into a script that runs on the program's own connection in one transaction.
// The live tables wait in a schema of their own while the archive's tables are made; what a restore
// keeps of the live database is moved back, the rest is dropped with that schema at the end. Any
// failure rolls the whole transaction back, so the live database is changed only by a commit.
#include "platform/ads/PgBackend.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/StagedRestore.h"
#include "platform/ads/TableNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <optional>

namespace ads {

namespace {

    // The layer's change counter, which belongs to the live database: never in a backup.
    constexpr const char* kLayoutTable = "__ads_layout";
    // Where the live tables wait while a restore runs.
    constexpr const char* kPriorSchema = "ads_prior";
    constexpr const char* kTablesOfSchema = "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                                            " WHERE c.relkind IN ('r', 'p') AND n.nspname = $1 AND c.relname <> '__ads_layout'"
                                            " ORDER BY c.relname";

    // The connection string as the environment of a tool, so that nothing of it (a password given
    // there, say) shows on a command line.
    QProcessEnvironment ToolEnvironment(const QString& connectionString)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (connectionString.isEmpty())
            return environment;
        char* error = nullptr;
        PQconninfoOption* given = PQconninfoParse(connectionString.toUtf8().constData(), &error);
        if (!given) {
            const QString message = QString::fromUtf8(error ? error : "").trimmed();
            PQfreemem(error);
            throw EAdsDatabaseError(AdsErrorKind::BadValue, "The database server setting cannot be read: " + message);
        }
        PQconninfoOption* defaults = PQconndefaults();
        for (const PQconninfoOption* option = given; option->keyword; ++option) {
            if (!option->val)
                continue;
            for (const PQconninfoOption* known = defaults; known && known->keyword; ++known) {
                if (qstrcmp(known->keyword, option->keyword) == 0 && known->envvar)
                    environment.insert(known->envvar, QString::fromUtf8(option->val));
            }
        }
        PQconninfoFree(defaults);
        PQconninfoFree(given);
        return environment;
    }

    // Runs one of the server's tools and returns what it wrote; raises with the tool's own message
    // when it fails.
    QByteArray RunTool(const QString& program, const QStringList& arguments, const QString& what,
        const QString& connectionString = {})
    {
        QString path = program;
        const QString bin = qEnvironmentVariable("TALVEX_PG_BIN");
        if (!bin.isEmpty() && QFileInfo(bin + "/" + program).isExecutable())
            path = bin + "/" + program;
        QProcess process;
        process.setProcessEnvironment(ToolEnvironment(connectionString));
        process.start(path, arguments);
        if (!process.waitForStarted(30000))
            throw EAdsDatabaseError(AdsErrorKind::Io, QString("%1: %2 cannot be started").arg(what, program));
        process.waitForFinished(-1);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            const QString message = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
            throw EAdsDatabaseError(
                AdsErrorKind::Io, QString("%1: %2").arg(what, message.isEmpty() ? program + " failed" : message));
        }
        return process.readAllStandardOutput();
    }

    // One entry of an archive's table of contents, as "pg_restore --list" writes it:
    // "217; 1259 16394 TABLE public readers talvex" (type, schema, name, owner).
    struct TocEntry {
        QString type;
        QString schema;
        QString name;
    };

    std::optional<TocEntry> ParseTocLine(const QString& line)
    {
        if (line.startsWith(';'))
            return std::nullopt;
        const int mark = line.indexOf("; ");
        if (mark < 0)
            return std::nullopt;
        const QString rest = line.mid(mark + 2).section(' ', 2);
        // The entry types a restore makes tables with, longest first.
        static const char* const kTypes[] = { "SEQUENCE OWNED BY", "SEQUENCE SET", "TABLE DATA", "FK CONSTRAINT",
            "SEQUENCE", "TABLE", "DEFAULT", "INDEX", "CONSTRAINT", "TRIGGER", "COMMENT" };
        for (const char* type : kTypes) {
            const QString prefix = QString(type) + ' ';
            if (!rest.startsWith(prefix))
                continue;
            const QString tail = rest.mid(prefix.size());
            const int schemaEnd = tail.indexOf(' ');
            const int ownerStart = tail.lastIndexOf(' ');
            if (schemaEnd < 0 || ownerStart <= schemaEnd)
                return std::nullopt;
            return TocEntry { type, tail.left(schemaEnd), tail.mid(schemaEnd + 1, ownerStart - schemaEnd - 1) };
        }
        return std::nullopt;
    }

    // Entries that belong to tables; the database-wide objects (types, functions, the collation) stay
    // those the live database has.
    bool MakesTables(const TocEntry& entry)
    {
        if (entry.type == "COMMENT")
            return entry.name.startsWith("COLUMN ") || entry.name.startsWith("TABLE ");
        return entry.type != "INDEX" || !entry.name.startsWith("ATTACH ");
    }

    QList<TocEntry> TableOfContents(const QString& file, const QString& what, QStringList* lines = nullptr)
    {
        QList<TocEntry> entries;
        const QStringList listing = QString::fromUtf8(RunTool("pg_restore", { "--list", file }, what)).split('\n');
        for (const QString& line : listing) {
            const std::optional<TocEntry> entry = ParseTocLine(line);
            if (entry && MakesTables(*entry))
                entries << *entry;
            if (lines)
                *lines << (entry && MakesTables(*entry) ? line : ";" + line);
        }
        return entries;
    }

    // One field of COPY's text format.
    QString CopyField(const QByteArray& field, bool* isNull)
    {
        *isNull = field == "\\N";
        QByteArray bytes;
        for (int i = 0; i < field.size(); ++i) {
            if (field[i] != '\\' || i + 1 == field.size()) {
                bytes += field[i];
                continue;
            }
            const char c = field[++i];
            switch (c) {
            case 'b': bytes += '\b'; break;
            case 'f': bytes += '\f'; break;
            case 'n': bytes += '\n'; break;
            case 'r': bytes += '\r'; break;
            case 't': bytes += '\t'; break;
            case 'v': bytes += '\v'; break;
            case 'x': {
                int value = 0, digits = 0;
                while (digits < 2 && i + 1 < field.size() && isxdigit(uchar(field[i + 1])))
                    value = value * 16 + QByteArray(1, field[++i]).toInt(nullptr, 16), ++digits;
                bytes += digits ? char(value) : 'x';
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    int value = c - '0';
                    for (int digits = 1; digits < 3 && i + 1 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7'; ++digits)
                        value = value * 8 + (field[++i] - '0');
                    bytes += char(value);
                } else {
                    bytes += c;
                }
            }
        }
        return QString::fromUtf8(bytes);
    }

    // The rows of the first COPY block of a script, each as column name -> value.
    QList<QHash<QString, QString>> CopyRows(const QByteArray& script)
    {
        QList<QHash<QString, QString>> rows;
        QStringList columns;
        bool inCopy = false;
        for (const QByteArray& line : script.split('\n')) {
            if (!inCopy) {
                if (line.startsWith("COPY ") && line.endsWith("FROM stdin;")) {
                    const int open = line.indexOf('('), close = line.lastIndexOf(')');
                    for (const QByteArray& column : line.mid(open + 1, close - open - 1).split(','))
                        columns << QString::fromUtf8(column.trimmed()).remove('"');
                    inCopy = true;
                }
                continue;
            }
            if (line == "\\.")
                break;
            QHash<QString, QString> row;
            const QList<QByteArray> fields = line.split('\t');
            for (int i = 0; i < fields.size() && i < columns.size(); ++i) {
                bool isNull = false;
                const QString value = CopyField(fields[i], &isNull);
                if (!isNull)
                    row.insert(columns[i], value);
            }
            rows << row;
        }
        return rows;
    }

    // A statement of a restore script with the layer's types, collation and functions unqualified:
    // an archive names them in the schema of the database it was taken from (the layer's own schema,
    // or the database's for one made before it), and the search path finds them where the live
    // database keeps them.
    QByteArray LayerObjectsUnqualified(const QByteArray& line)
    {
        static const QRegularExpression qualified(
            R"(\b(?:public|ads_layer)\.(ads_logical|ads_date|ads_memo|ads_nocase|padr|str|dtos|printf|memo_text|text_memo|number_of)\b)");
        if (!line.contains('.'))
            return line;
        return QString::fromUtf8(line).replace(qualified, "\\1").toUtf8();
    }

} // namespace

void PgBackend::Backup(const QString& target, const std::function<bool(const QString& sqlTable)>& leaveOut)
{
    const QString what = QString("Backup to %1 failed").arg(target);
    QStringList arguments { "--format=custom", "--exclude-table=" + QuoteIdentifier(kLayoutTable) };
    if (leaveOut) {
        const QString schema = QueryText("SELECT current_schema()", {});
        for (const QString& table : QueryColumn(kTablesOfSchema, { schema })) {
            if (leaveOut(table.toUpper()))
                arguments << "--exclude-table=" + QuoteIdentifier(schema) + "." + QuoteIdentifier(table);
        }
    }
    RunTool("pg_dump", arguments << "--file=" + target, what, connectionString_);
}

QStringList PgBackend::ArchiveTables(const QString& file)
{
    QStringList tables;
    for (const TocEntry& entry : TableOfContents(file, QString("%1 cannot be read").arg(file))) {
        if (entry.type == "TABLE")
            tables << entry.name.toUpper();
    }
    return tables;
}

BackupFileFacts PgBackend::InspectArchive(const QString& file)
{
    BackupFileFacts facts;
    facts.Exists = QFileInfo(file).isFile();
    if (!facts.Exists)
        return facts;
    const QString what = QString("%1 cannot be read").arg(file);
    QByteArray dictionary;
    try {
        facts.Tables = ArchiveTables(file);
        // Every row read once, to its end: a cut or changed archive fails here.
        RunTool("pg_restore", { "--file=/dev/null", file }, what);
        facts.Intact = true;
        facts.HasDictionary = facts.Tables.contains("__ADS_DICTIONARY") && facts.Tables.contains("__ADS_TABLES");
        if (facts.HasDictionary)
            dictionary = RunTool("pg_restore", { "--data-only", "--table=__ads_dictionary", "--file=-", file }, what);
    } catch (const EAdsDatabaseError&) {
        facts.Intact = false;
        facts.HasDictionary = false;
        return facts;
    }
    for (const auto& row : CopyRows(dictionary))
        NoteDictionaryRow(facts, row.value("key"), row.value("value"));
    facts.Tables.removeIf([](const QString& table) { return table.startsWith("__ADS_"); });
    return facts;
}

void PgBackend::RunScript(const QString& script)
{
    QFile in(script);
    if (!in.open(QIODevice::ReadOnly))
        Fail(QString("The restore's statements in %1 cannot be read").arg(script));
    QByteArray pending;
    const auto flush = [&] {
        if (!pending.trimmed().isEmpty())
            Exec(QString::fromUtf8(pending));
        pending.clear();
    };
    const auto copyIn = [&](const QByteArray& statement) {
        PGresult* started = PQexec(conn_, statement.constData());
        if (PQresultStatus(started) != PGRES_COPY_IN) {
            const QString message = QString::fromUtf8(PQresultErrorMessage(started)).trimmed();
            PQclear(started);
            Fail(message);
        }
        PQclear(started);
        QByteArray chunk;
        bool ended = false;
        bool sent = true;
        while (sent && !in.atEnd()) {
            const QByteArray line = in.readLine();
            if (line == "\\.\n" || line == "\\.") {
                ended = true;
                break;
            }
            chunk += line;
            if (chunk.size() >= 256 * 1024) {
                sent = PQputCopyData(conn_, chunk.constData(), int(chunk.size())) == 1;
                chunk.clear();
            }
        }
        if (sent && !chunk.isEmpty())
            sent = PQputCopyData(conn_, chunk.constData(), int(chunk.size())) == 1;
        PQputCopyEnd(conn_, ended && sent ? nullptr : "the backup's rows end early");
        QString message;
        while (PGresult* result = PQgetResult(conn_)) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK && message.isEmpty())
                message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
            PQclear(result);
        }
        if (!message.isEmpty() || !ended)
            Fail(message.isEmpty() ? "The backup's rows end early" : message);
    };
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        // The script's session settings are left out: the connection keeps its own (its search path
        // above all); every name in the script is written with its schema. So are the commands the
        // tools write for their own client (a line that starts with a backslash), which no statement does.
        if (line.startsWith("SET ") || line.startsWith("SELECT pg_catalog.set_config(") || line.startsWith('\\'))
            continue;
        // Comment lines stand between statements only; a run of them alone is no statement.
        if (line.startsWith("--"))
            continue;
        if (line.startsWith("COPY ") && line.trimmed().endsWith("FROM stdin;")) {
            flush();
            copyIn(line);
            continue;
        }
        pending += LayerObjectsUnqualified(line);
    }
    flush();
}

QString PgBackend::RestoreScript(const QString& file, const QString& folder)
{
    const QString what = QString("Restore from %1 failed").arg(file);
    QStringList lines;
    const QList<TocEntry> entries = TableOfContents(file, what, &lines);
    const QString schema = QueryText("SELECT current_schema()", {});
    for (const TocEntry& entry : entries) {
        if (entry.type == "TABLE" && entry.schema != schema)
            throw EAdsDatabaseError(AdsErrorKind::BadValue,
                QString("%1: its tables are in the schema %2, the database's in %3").arg(what, entry.schema, schema));
    }
    QFile list(QDir(folder).filePath("entries.list"));
    if (!list.open(QIODevice::WriteOnly) || list.write(lines.join('\n').toUtf8()) < 0)
        throw EAdsDatabaseError(AdsErrorKind::Io, QString("%1: no room for the restore's statements").arg(what));
    list.close();
    const QString script = QDir(folder).filePath("restore.sql");
    RunTool("pg_restore", { "--no-owner", "--no-privileges", "--use-list=" + list.fileName(), "--file=" + script, file },
        what);
    return script;
}

void PgBackend::RestoreTables(const QString& script, const std::function<bool(const QString& sqlTable)>& keepLive)
{
    const QString schema = QueryText("SELECT current_schema()", {});
    // A workstation that keeps a table busy makes the restore fail with the server's message rather
    // than wait without end.
    Exec("SET LOCAL lock_timeout = '60s'");
    LockSchema();
    const QString prior = QuoteIdentifier(kPriorSchema);
    const QString live = QuoteIdentifier(schema);
    Exec(QString("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1").arg(prior));
    const QStringList before = QueryColumn(kTablesOfSchema, { schema });
    for (const QString& table : before)
        Exec(QString("ALTER TABLE %1.%2 SET SCHEMA %3").arg(live, QuoteIdentifier(table), prior));
    RunScript(script);
    if (keepLive) {
        const QStringList after = QueryColumn(kTablesOfSchema, { schema });
        QStringList names = before + after;
        const bool catalogue = before.contains("__ads_tables") && after.contains("__ads_tables");
        // Definitions of tables the archive left out count as well.
        if (catalogue) {
            for (const QString& name : QueryColumn(QString("SELECT name FROM %1.__ads_tables").arg(live)))
                names << name.toLower();
        }
        names.removeDuplicates();
        for (const QString& name : std::as_const(names)) {
            if (!keepLive(name.toUpper()))
                continue;
            Exec(QString("DROP TABLE IF EXISTS %1.%2").arg(live, QuoteIdentifier(name)));
            if (before.contains(name))
                Exec(QString("ALTER TABLE %1.%2 SET SCHEMA %3").arg(prior, QuoteIdentifier(name), live));
            if (catalogue) {
                QueryColumn(QString("DELETE FROM %1.__ads_tables WHERE lower(name) = $1").arg(live), { name });
                QueryColumn(QString("INSERT INTO %1.__ads_tables SELECT * FROM %2.__ads_tables WHERE lower(name) = $1")
                                .arg(live, prior),
                    { name });
            }
        }
    }
    Exec(QString("DROP SCHEMA %1 CASCADE").arg(prior));
    RaiseLayout();
}

void PgBackend::RestoreStaged(TAdsConnection& connection, const QString& file, const StagedRestoreSteps& steps)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw EAdsDatabaseError(AdsErrorKind::Io, QString("Restore from %1 failed: no room for its statements").arg(file));
    const QString script = RestoreScript(file, scratch.path());
    try {
        TAdsTransaction transaction(connection);
        RestoreTables(script, steps.KeepLive);
        connection.NoteWrite();
        if (steps.Prepare)
            steps.Prepare(connection);
        transaction.Commit();
    } catch (...) {
        // Rolled back: the layout version is the live database's again.
        LearnLayoutVersion();
        declared_.clear();
        throw;
    }
}

void PgBackend::Restore(const QString& file)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw EAdsDatabaseError(AdsErrorKind::Io, QString("Restore from %1 failed: no room for its statements").arg(file));
    const QString script = RestoreScript(file, scratch.path());
    try {
        Exec("BEGIN");
        RestoreTables(script, {});
        Exec("COMMIT");
    } catch (...) {
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE)
            PQclear(PQexec(conn_, "ROLLBACK"));
        LearnLayoutVersion();
        declared_.clear();
        throw;
    }
}

} // namespace ads
