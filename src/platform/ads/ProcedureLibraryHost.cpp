/*
 * Loads procedure libraries with dlopen and runs the procedures the database's dictionary
 * registers, passing each call's parameters through temporary tables of the calling connection.
 * Execute finds the registration, loads the library once per file name (a failed load is kept with
 * its reason and not retried), creates the parameter tables, runs the library's Startup once per
 * connection, writes the input row, calls the entry and reads the output rows back, dropping the
 * tables whether the call succeeds or fails. The mutex guards the library cache and the
 * per-connection sessions; Disconnecting uses the sessions to call Shutdown, and Signal uses them
 * to reach a started module from another thread.
 */
#include "platform/ads/ProcedureLibraryHost.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Backend.h"
#include "platform/ads/FieldValues.h"
#include "platform/ads/ProcedureInterface.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"
#include "platform/ads/TableNames.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

namespace ads {

// One loaded library file, or the reason it cannot be used; the host owns it and keeps it for its
// own lifetime.
struct TAdsProcedureLibraryHost::Library {
    void* handle = nullptr;
    QString error; // why it cannot be used; empty when loaded
    ProcedureSessionFunction startup = nullptr;
    ProcedureSessionFunction shutdown = nullptr;
    // Entry points by name, each looked up at most once; a name the library lacks is kept as null.
    QHash<QString, ProcedureEntryFunction> entries;

    ProcedureEntryFunction Entry(const QString& name)
    {
        const auto known = entries.constFind(name);
        if (known != entries.constEnd())
            return *known;
        // A missing symbol is cached as null too, so LibraryOf keeps reporting it without a fresh
        // dlsym.
        auto entry = reinterpret_cast<ProcedureEntryFunction>(dlsym(handle, name.toUtf8().constData()));
        entries.insert(name, entry);
        return entry;
    }
};

namespace {

QString DlError()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString("unknown error");
}

// The three parameter tables of one call, as temporary tables of the connection.
void CreateParameterTables(TAdsConnection& connection, const TAdsProcedureDef& procedure)
{
    const auto create = [&](const char* table, const QList<TAdsFieldDef>& fields, bool numbered) {
        // The table is dropped first, so tables a failed earlier call left behind never clash with
        // this call's layout.
        connection.Execute(QString("DROP TABLE IF EXISTS %1.%2").arg(connection.Engine().TempSchema(), table));
        // Output rows are read back in the order the procedure wrote them.
        QStringList columns;
        // The record-number column lets ReadOutput sort by kRecNoColumn; the input table holds a
        // single row and needs none.
        if (numbered && !fields.isEmpty())
            columns << connection.Engine().RecNoColumnDefinition();
        for (const TAdsFieldDef& field : fields)
            columns << ColumnDefinition(field);
        // A procedure that declares no fields still gets a table with one placeholder column.
        if (columns.isEmpty())
            columns << "\"_\" INTEGER";
        connection.Execute(QString("CREATE TEMP TABLE %1(%2)").arg(table, columns.join(", ")));
    };
    create(kProcedureInputTable, ParseFieldList(procedure.input), false);
    create(kProcedureOutputTable, ParseFieldList(procedure.output), true);
    connection.Execute(QString("DROP TABLE IF EXISTS %1.%2").arg(connection.Engine().TempSchema(), kProcedureErrorTable));
    connection.Execute(QString("CREATE TEMP TABLE %1(code INTEGER, message TEXT)").arg(kProcedureErrorTable));
}

void DropParameterTables(TAdsConnection& connection)
{
    for (const char* table : { kProcedureInputTable, kProcedureOutputTable, kProcedureErrorTable })
        connection.Execute(QString("DROP TABLE IF EXISTS %1.%2").arg(connection.Engine().TempSchema(), table));
}

void FillInput(TAdsConnection& connection, const TAdsProcedureDef& procedure, const QVariantList& input)
{
    const QList<TAdsFieldDef> fields = ParseFieldList(procedure.input);
    if (fields.isEmpty())
        return;
    QStringList names, marks;
    QVariantList values;
    for (int i = 0; i < fields.size(); ++i) {
        names << QuoteIdentifier(fields[i].name);
        marks << "?";
        // Values are matched by position; when the caller passes fewer values than there are
        // fields, QList::value yields an invalid QVariant for the rest, and extra values are
        // ignored.
        values << NormalizeFieldValue(fields[i], input.value(i));
    }
    connection.Execute(QString("INSERT INTO %1.%2(%3) VALUES (%4)")
                           .arg(connection.Engine().TempSchema(), kProcedureInputTable, names.join(", "), marks.join(", ")),
        values);
}

// Raises the first "__error" row, or a plain failure when the library returned non-zero without one.
void RaiseErrors(TAdsConnection& connection, const QString& what, int returned)
{
    Statement errors(connection,
        QString("SELECT code, message FROM %1.%2 LIMIT 1").arg(connection.Engine().TempSchema(), kProcedureErrorTable));
    // An error row wins even when the library returned 0; for example, Startup returning 3 with no
    // row raises "Startup of <library> failed (3)".
    if (errors.Step())
        throw EAdsDatabaseError(AdsErrorKind::Engine, errors.Text(1), int(errors.Int(0)));
    if (returned != 0)
        throw EAdsDatabaseError(AdsErrorKind::Engine, QString("%1 failed (%2)").arg(what).arg(returned));
}

QList<QVariantList> ReadOutput(TAdsConnection& connection, const TAdsProcedureDef& procedure)
{
    const QList<TAdsFieldDef> fields = ParseFieldList(procedure.output);
    QList<QVariantList> rows;
    if (fields.isEmpty())
        return rows;
    QStringList names;
    for (const TAdsFieldDef& field : fields)
        names << QuoteIdentifier(field.name);
    Statement output(connection,
        QString("SELECT %1 FROM %2.%3 ORDER BY %4")
            .arg(names.join(", "), connection.Engine().TempSchema(), kProcedureOutputTable, kRecNoColumn));
    while (output.Step()) {
        QVariantList row;
        for (int i = 0; i < fields.size(); ++i)
            row << output.Value(i);
        rows << row;
    }
    return rows;
}

} // namespace

TAdsProcedureLibraryHost::TAdsProcedureLibraryHost(
    const QList<TAdsProcedureDef>& procedures, const QStringList& folders)
    : procedures_(procedures)
    , folders_(folders)
{
}

TAdsProcedureLibraryHost::~TAdsProcedureLibraryHost()
{
    // Libraries stay loaded: code of theirs may still be on a stack of a thread being torn down.
    for (Library* library : std::as_const(libraries_))
        delete library;
}

std::shared_ptr<TAdsProcedureLibraryHost> TAdsProcedureLibraryHost::ForDatabase(
    TAdsConnection& connection, const QStringList& folders)
{
    TAdsDictionary& dictionary = connection.Dictionary();
    QList<TAdsProcedureDef> procedures;
    for (const QString& name : dictionary.Procedures()) {
        // Names for which the dictionary yields no definition are skipped.
        if (const auto procedure = dictionary.Procedure(name))
            procedures << *procedure;
    }
    return std::make_shared<TAdsProcedureLibraryHost>(procedures, folders);
}

const TAdsProcedureDef* TAdsProcedureLibraryHost::Find(const QString& name) const
{
    for (const TAdsProcedureDef& procedure : procedures_) {
        // Matching ignores case; when two registrations differ only by case, the first one wins.
        if (procedure.name.compare(name, Qt::CaseInsensitive) == 0)
            return &procedure;
    }
    return nullptr;
}

TAdsProcedureLibraryHost::Library* TAdsProcedureLibraryHost::Load(const QString& file)
{
    // Failed loads are cached as well, so every later lookup reports the same stored error.
    if (Library* known = libraries_.value(file))
        return known;
    auto* library = new Library;
    libraries_.insert(file, library);
    QString path = file;
    // A bare file name is tried in each folder in order; when none has it, the bare name goes to
    // dlopen, which then applies its own search path.
    if (!file.contains('/')) {
        for (const QString& folder : std::as_const(folders_)) {
            const QString candidate = QDir(folder).filePath(file);
            if (QFileInfo::exists(candidate)) {
                path = candidate;
                break;
            }
        }
    }
    // RTLD_NOW resolves all of the library's symbols here, so unresolved dependencies fail at load
    // time; RTLD_LOCAL keeps its symbols from resolving other libraries' references.
    library->handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library->handle) {
        library->error = DlError();
        return library;
    }
    const auto version
        = reinterpret_cast<ProcedureVersionFunction>(dlsym(library->handle, "GetInterfaceVersion"));
    library->startup = reinterpret_cast<ProcedureSessionFunction>(dlsym(library->handle, "Startup"));
    library->shutdown = reinterpret_cast<ProcedureSessionFunction>(dlsym(library->handle, "Shutdown"));
    // All three session functions must be exported before the version is even asked for.
    if (!version || !library->startup || !library->shutdown)
        library->error = QString("%1 is not a procedure library").arg(file);
    else if (const int found = version(); found != kProcedureInterfaceVersion)
        library->error = QString("%1 follows interface version %2, not %3")
                             .arg(file)
                             .arg(found)
                             .arg(kProcedureInterfaceVersion);
    return library;
}

TAdsProcedureLibraryHost::Library* TAdsProcedureLibraryHost::LibraryOf(
    const TAdsProcedureDef& procedure, QString* reason)
{
    std::lock_guard lock(mutex_);
    Library* library = Load(procedure.library);
    QString why = library->error;
    // A library that loads can still lack this procedure's entry, which is reported per procedure.
    if (why.isEmpty() && !library->Entry(procedure.entry))
        why = QString("%1 does not export %2").arg(procedure.library, procedure.entry);
    if (reason)
        *reason = why;
    // The reason is written even on success, where it is empty.
    return why.isEmpty() ? library : nullptr;
}

bool TAdsProcedureLibraryHost::HasProcedure(const QString& name)
{
    const TAdsProcedureDef* procedure = Find(name);
    return procedure && LibraryOf(*procedure, nullptr);
}

QString TAdsProcedureLibraryHost::UnavailableReason(const QString& name)
{
    const TAdsProcedureDef* procedure = Find(name);
    if (!procedure)
        return QString("the dictionary does not register %1").arg(name);
    QString reason;
    LibraryOf(*procedure, &reason);
    return reason;
}

QList<QVariantList> TAdsProcedureLibraryHost::Execute(
    TAdsConnection& connection, const QString& name, const QVariantList& input)
{
    // Procedures run on the connection's own thread, which the interface requires.
    connection.CheckThread();
    const TAdsProcedureDef* procedure = Find(name);
    QString reason;
    Library* library = procedure ? LibraryOf(*procedure, &reason) : nullptr;
    if (!library)
        throw EAdsDatabaseError(AdsErrorKind::NotSupported,
            QString("The procedure %1 is not installed: %2")
                .arg(name, procedure ? reason : UnavailableReason(name)));

    // This runs before the try, so tables are not dropped if creating them throws.
    CreateParameterTables(connection, *procedure);
    try {
        std::uint32_t id = 0;
        bool start = false;
        {
            std::lock_guard lock(mutex_);
            // Sessions are keyed by the connection's address; an id of 0 means the connection has
            // none yet, and an id is kept until Disconnecting removes the session.
            Session& session = sessions_[&connection];
            if (session.id == 0)
                session.id = nextId_++;
            id = session.id;
            start = !session.started.contains(library);
            // The library is recorded before Startup runs, outside the lock; a non-zero result
            // removes it again, so the next call retries Startup and Disconnecting never shuts it
            // down.
            if (start)
                session.started << library;
        }
        if (start) {
            const int started = library->startup(id, &connection);
            if (started != 0) {
                std::lock_guard lock(mutex_);
                sessions_[&connection].started.removeAll(library);
            }
            // An error row makes this throw even when Startup returned 0, and in that case the
            // library stays recorded as started.
            RaiseErrors(connection, QString("Startup of %1").arg(procedure->library), started);
        }
        FillInput(connection, *procedure, input);
        std::uint32_t rowCount = 0;
        // rowCount is passed to the library but not read; the result rows come only from the
        // output table.
        const int returned = library->Entry(procedure->entry)(id, &connection, &rowCount);
        RaiseErrors(connection, procedure->name, returned);
        QList<QVariantList> rows = ReadOutput(connection, *procedure);
        // The tables are dropped before returning, so later queries on the connection never see
        // this call's parameter tables.
        DropParameterTables(connection);
        return rows;
    } catch (...) {
        DropParameterTables(connection);
        throw;
    }
}

void TAdsProcedureLibraryHost::Disconnecting(TAdsConnection& connection)
{
    std::lock_guard lock(mutex_);
    const auto session = sessions_.find(&connection);
    if (session == sessions_.end())
        return;
    // Shutdown runs under the mutex for every library this connection started; its results are
    // ignored.
    for (Library* library : std::as_const(session->started))
        library->shutdown(session->id, &connection);
    sessions_.erase(session);
}

bool TAdsProcedureLibraryHost::Signal(const TAdsConnection& target, const QString& name)
{
    const TAdsProcedureDef* procedure = Find(name);
    // Loading may happen here, on the signalling thread, under the same lock as in Execute.
    Library* library = procedure ? LibraryOf(*procedure, nullptr) : nullptr;
    if (!library)
        return false;
    // Held for the call, so that the target's module cannot be shut down meanwhile.
    std::lock_guard lock(mutex_);
    const auto session = sessions_.constFind(&target);
    // A module is signalled only after its Startup has run for the target connection; otherwise
    // the result is false.
    if (session == sessions_.constEnd() || !session->started.contains(library))
        return false;
    std::uint32_t rowCount = 0;
    // The null handle tells the entry it must touch only its module; true only when the entry
    // returns 0.
    return library->Entry(procedure->entry)(session->id, nullptr, &rowCount) == 0;
}

} // namespace ads
