/*
 * Runs the statements of TAdsQuery in the program's dialect. ExecSQL translates the SQL and then
 * creates a table, runs a procedure, or prepares, binds and executes the translated statement
 * while holding shared table locks and the query's progress callback. DoOpen translates in the
 * same way and copies the rows into a new temporary result table, named __RESULTn. Rows of a
 * SELECT go in with a single INSERT ... SELECT, and procedure rows go in one insert each; the
 * table and its field list are then handed to the data set. DoClose drops that table again.
 * BindAll and ProcedureInput both draw on the same positional values params_, and BindAll also
 * uses the named values named_.
 */
#include "platform/ads/Query.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Backend.h"
#include "platform/ads/Backup.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/ProcedureHost.h"
#include "platform/ads/Schema.h"
#include "platform/ads/SqlDialect.h"
#include "platform/ads/Statement.h"
#include "platform/ads/TableLocks.h"
#include "platform/ads/TableNames.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <memory>

namespace ads {

namespace {

    // A process-wide counter that gives each opened result its own table name. It is atomic so
    // that opens on different threads each get a distinct number.
    std::atomic<int> resultCounter { 0 };

    // Holds a shared open of every table a statement names while it runs, so a statement fails
    // like a table open does while another user has one of them exclusively.
    class StatementLocks {
    public:
        // If a guard's constructor raises part way through, the guards already taken are released
        // when guards_ is destroyed during the unwinding.
        StatementLocks(TAdsConnection& connection, const QStringList& tables)
        {
            for (const QString& table : tables)
                guards_.push_back(std::make_unique<TableLockGuard>(connection.Locks(), table, TAdsLockMode::Shared));
        }

    private:
        std::vector<std::unique_ptr<TableLockGuard>> guards_;
    };

    // Installs a query's progress callback on the engine for the time one statement runs.
    class ProgressScope {
    public:
        // installed_ records whether this scope set a handler, so the destructor clears only a
        // handler it installed; an empty callback leaves the engine's handler untouched.
        ProgressScope(Backend& backend, const std::function<bool()>& callback)
            : backend_(backend)
            , installed_(static_cast<bool>(callback))
        {
            if (installed_)
                backend_.SetProgressHandler(callback);
        }
        ~ProgressScope()
        {
            if (installed_)
                backend_.SetProgressHandler({});
        }

    private:
        Backend& backend_;
        bool installed_;
    };

    // The match ignores case, so "SP_BACKUPDATABASE" is also handled by the layer itself rather
    // than by the procedure host.
    bool IsBackupProcedure(const QString& name) { return name.compare("sp_BackupDatabase", Qt::CaseInsensitive) == 0; }

} // namespace

TAdsQuery::TAdsQuery(TAdsConnection& connection, const QString& sql)
    : TAdsDataSet(connection)
    , sql_(sql)
{
    // The rows live in a temporary copy of the result, so the cursor has nothing to write back to.
    SetReadOnly(true);
}

TAdsQuery::~TAdsQuery()
{
    // Close can raise a database error, which must not escape a destructor, so the error is
    // dropped.
    try {
        Close();
    } catch (...) {
    }
}

void TAdsQuery::SetSQL(const QString& sql)
{
    // Closing first drops the result of the old statement before sql_ is changed.
    Close();
    sql_ = sql;
}

void TAdsQuery::SetParam(int index, const QVariant& value)
{
    // Pads with null values, so SetParam(3, x) on an empty list gives [null, null, null, x]; slots
    // that were never set bind as null.
    while (params_.size() <= index)
        params_ << QVariant();
    params_[index] = value;
}

void TAdsQuery::ClearParams()
{
    params_.clear();
    named_.clear();
}

void TAdsQuery::BindAll(Statement& statement) const
{
    // Positions run from 1. A named placeholder takes its value from named_, and each unnamed one
    // takes the next positional value. For "a = :x AND b = ? AND c = ?" this binds :x, then
    // params_[0], then params_[1]. Extra positional values are ignored.
    int next = 0;
    const int count = statement.ParameterCount();
    for (int position = 1; position <= count; ++position) {
        const QString name = statement.ParameterName(position);
        if (!name.isEmpty()) {
            if (!named_.contains(name))
                throw EAdsDatabaseError(AdsErrorKind::BadValue, QString("No value for parameter %1").arg(name));
            statement.Bind(position, named_.value(name));
        } else {
            if (next >= params_.size())
                throw EAdsDatabaseError(AdsErrorKind::BadValue, "The statement has more parameters than values");
            statement.Bind(position, params_[next++]);
        }
    }
}

QVariantList TAdsQuery::ProcedureInput(const TAdsStatement& statement) const
{
    // Arguments start as the literal values from translation. An argumentParams entry of 0 or more
    // selects that positional value instead: {-1, 0} keeps the first argument as written and takes
    // params_[0] for the second.
    QVariantList input = statement.arguments;
    for (int i = 0; i < input.size(); ++i) {
        const int param = statement.argumentParams[i];
        if (param >= 0) {
            if (param >= params_.size())
                throw EAdsDatabaseError(AdsErrorKind::BadValue, "The statement has more parameters than values");
            input[i] = params_[param];
        }
    }
    return input;
}

QList<QVariantList> TAdsQuery::RunProcedure(const TAdsStatement& statement, QList<TAdsFieldDef>& outputFields)
{
    TAdsConnection& connection = Connection();
    const QVariantList input = ProcedureInput(statement);
    // The backup is checked before the host lookup, so it works even on a connection that has no
    // procedure host.
    if (IsBackupProcedure(statement.procedure)) {
        if (input.isEmpty() || input[0].toString().trimmed().isEmpty())
            throw EAdsDatabaseError(AdsErrorKind::BadValue, "sp_BackupDatabase needs a backup file");
        // A folder receives the backup under the name a backup of this database has.
        const QString target = input[0].toString().trimmed();
        // An existing folder receives BackupFileName(connection) inside it; any other target is
        // used as the file path itself.
        BackupDatabase(connection, QFileInfo(target).isDir() ? QDir(target).filePath(BackupFileName(connection)) : target);
        return {};
    }
    TAdsProcedureHost* host = connection.ProcedureHost();
    // When there is no host or no such procedure, this raises NotSupported, with the host's reason
    // appended if it gives one.
    if (!host || !host->HasProcedure(statement.procedure)) {
        const QString reason = host ? host->UnavailableReason(statement.procedure) : QString();
        throw EAdsDatabaseError(AdsErrorKind::NotSupported,
            QString("The procedure %1 is not installed").arg(statement.procedure) + (reason.isEmpty() ? "" : ": " + reason));
    }
    // Output fields come from the dictionary registration; without a registration, outputFields
    // keeps what the caller passed in.
    if (const auto registration = connection.Dictionary().Procedure(statement.procedure))
        outputFields = ParseFieldList(registration->output);
    return host->Execute(connection, statement.procedure, input);
}

void TAdsQuery::ExecSQL()
{
    Close();
    TAdsConnection& connection = Connection();
    const TAdsStatement statement = TranslateStatement(sql_);
    switch (statement.kind) {
    case TAdsStatement::CreateTable:
        CreateTable(connection, statement.table, statement.fields);
        rowsAffected_ = 0;
        return;
    case TAdsStatement::ExecuteProcedure: {
        QList<TAdsFieldDef> ignored;
        // For a procedure, RowsAffected counts the rows the procedure returned.
        rowsAffected_ = static_cast<int>(RunProcedure(statement, ignored).size());
        return;
    }
    case TAdsStatement::Sql:
        break;
    }
    // Locals are destroyed in reverse order, so the progress handler is removed first, then the
    // statement is finished, and the locks are released last.
    StatementLocks locks(connection, statement.tables);
    Statement prepared(connection, statement.sql);
    BindAll(prepared);
    ProgressScope progress(connection.Engine(), OnProgress);
    rowsAffected_ = prepared.Execute();
}

void TAdsQuery::DoOpen(QString& sqlTable, QList<TAdsFieldDef>& fields)
{
    TAdsConnection& connection = Connection();
    const TAdsStatement statement = TranslateStatement(sql_);
    // Each open takes a new name before any check, so even a failed open uses up a number.
    resultTable_ = QString("__RESULT%1").arg(++resultCounter);
    if (statement.kind == TAdsStatement::CreateTable)
        throw EAdsDatabaseError(AdsErrorKind::BadState, "CREATE TABLE returns no rows; run it with ExecSQL");

    QList<TAdsFieldDef> columns;
    QStringList storage; // per column: the engine's type of an expression, or empty
    QList<QVariantList> procedureRows;
    std::unique_ptr<Statement> select;
    std::unique_ptr<StatementLocks> locks;
    if (statement.kind == TAdsStatement::ExecuteProcedure) {
        procedureRows = RunProcedure(statement, columns);
        // If nothing is registered but rows exist, the width of the first row gives memo columns
        // COLUMN1..n. If there are neither rows nor columns, a single RESULT column is used so the
        // table still has one.
        if (columns.isEmpty() && !procedureRows.isEmpty()) {
            for (int i = 0; i < procedureRows.first().size(); ++i)
                columns << TAdsFieldDef { QString("COLUMN%1").arg(i + 1), TAdsFieldType::Memo, 0, 0 };
        }
        if (columns.isEmpty())
            columns << TAdsFieldDef { "RESULT", TAdsFieldType::Memo, 0, 0 };
    } else {
        locks = std::make_unique<StatementLocks>(connection, statement.tables);
        select = std::make_unique<Statement>(connection, statement.sql);
        if (select->ColumnCount() == 0)
            throw EAdsDatabaseError(AdsErrorKind::BadState, "The statement returns no rows; run it with ExecSQL");
        // Names starting with "__" or empty names become COLUMNn. Duplicate names, compared
        // without case, get a suffix: three "ID" columns become ID, ID_1 and ID_2.
        QStringList seen;
        for (int i = 0; i < select->ColumnCount(); ++i) {
            QString name = select->ColumnName(i);
            if (name.startsWith("__") || name.isEmpty())
                name = QString("COLUMN%1").arg(i + 1);
            QString unique = name;
            for (int n = 1; seen.contains(unique, Qt::CaseInsensitive); ++n)
                unique = QString("%1_%2").arg(name).arg(n);
            seen << unique;
            // A column with no usable declared type (an expression) becomes a memo field, but it
            // keeps the engine's storage type for its column in the temporary table.
            auto field = FieldFromDeclaredType(unique, select->ColumnDeclaredType(i));
            columns << (field ? *field : TAdsFieldDef { unique, TAdsFieldType::Memo, 0, 0 });
            storage << (field ? QString() : select->ColumnStorageType(i));
        }
    }

    const QString temp = connection.Engine().TempSchema() + ".";
    // The record-number column and a deleted flag of 0 come ahead of the result columns. names and
    // marks list only the result columns, so these two take their defaults.
    QStringList definitions { connection.Engine().RecNoColumnDefinition(),
        QString("%1 INTEGER NOT NULL DEFAULT 0").arg(kDeletedColumn) };
    QStringList names, marks;
    for (int i = 0; i < columns.size(); ++i) {
        const TAdsFieldDef& column = columns[i];
        const QString type = storage.value(i);
        definitions << QuoteIdentifier(column.name) + " " + (type.isEmpty() ? DeclaredType(column) : type);
        names << QuoteIdentifier(column.name);
        marks << "?";
    }
    const QString table = QuoteIdentifier(resultTable_);
    // Once the table exists, resultTable_ already names it, so the catch below can drop it through
    // DoClose.
    connection.Execute(QString("CREATE TEMP TABLE %1(%2)").arg(table, definitions.join(", ")));
    try {
        if (select) {
            // The rows go straight from the statement into the result table, in the statement's order.
            select.reset();
            Statement fill(connection, QString("INSERT INTO %1%2(%3) %4").arg(temp, table, names.join(", "), statement.sql));
            BindAll(fill);
            fill.Execute();
        } else {
            Statement insert(
                connection, QString("INSERT INTO %1%2(%3) VALUES (%4)").arg(temp, table, names.join(", "), marks.join(", ")));
            // row.value(i) binds null for missing trailing values; values beyond the column count
            // are dropped.
            for (const QVariantList& row : procedureRows) {
                for (int i = 0; i < columns.size(); ++i)
                    insert.Bind(i + 1, row.value(i));
                insert.Execute();
            }
        }
    } catch (...) {
        // Drops the partly filled table and raises the original error again.
        DoClose();
        throw;
    }
    sqlTable = resultTable_;
    fields = columns;
}

void TAdsQuery::DoClose()
{
    // There is nothing to drop when the query was never opened or is already closed, so closing
    // twice does no harm.
    if (resultTable_.isEmpty())
        return;
    try {
        Connection().Execute(
            QString("DROP TABLE IF EXISTS %1.%2").arg(Connection().Engine().TempSchema(), QuoteIdentifier(resultTable_)));
    } catch (const EAdsDatabaseError&) {
        // the connection is already closing
    }
    resultTable_.clear();
}

} // namespace ads
