/*
 * Gives each exported procedure its input, output and error handling over the client's connection.
 * ProcedureInput copies the first row of the temp input table as name/value pairs. WriteOutput
 * inserts one row into the temp output table with quoted names and bound values. RunProcedure
 * looks up the connection's module, runs the work, and turns any exception into an error row and
 * result 1.
 */
#include "serverprocs/ProcedureFrame.h"

#include "platform/ads/Connection.h"
#include "platform/ads/ProcedureInterface.h"
#include "platform/ads/Statement.h"
#include "platform/ads/TableNames.h"

#include <QStringList>

ProcedureInput::ProcedureInput(ads::TAdsConnection& connection)
{
    ads::Statement row(connection, QString("SELECT * FROM temp.%1 LIMIT 1").arg(ads::kProcedureInputTable));
    // With no input row, values_ stays empty and every lookup returns an invalid QVariant.
    if (!row.Step())
        return;
    for (int i = 0; i < row.ColumnCount(); ++i)
        values_ << std::pair { row.ColumnName(i), row.Value(i) };
}

QVariant ProcedureInput::Value(const QString& column) const
{
    // A linear, case-blind search; on duplicate names the first column wins.
    for (const auto& [name, value] : values_) {
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void WriteOutput(ads::TAdsConnection& connection, const ProcedureOutput& row)
{
    QStringList names, marks;
    QVariantList values;
    for (const auto& [name, value] : row) {
        names << ads::QuoteIdentifier(name);
        marks << "?";
        values << value;
    }
    // {{"result","T"}} becomes one INSERT with the quoted column "result" and a single bound "?"
    // taking "T".
    connection.Execute(QString("INSERT INTO temp.%1(%2) VALUES (%3)")
                           .arg(ads::kProcedureOutputTable, names.join(", "), marks.join(", ")),
        values);
}

void WriteErrorRow(ads::TAdsConnection& connection, const QString& message)
{
    try {
        // The message is a value: quotes in it need no doubling.
        connection.Execute(
            QString("INSERT INTO temp.%1 VALUES (1, ?)").arg(ads::kProcedureErrorTable), { message });
    } catch (...) {
        // The result 1 still tells the host that the call failed.
    }
}

int RunProcedure(TAdsAEPSessionMgr* registry, std::uint32_t connectionId, void* handle,
    const std::function<void(TDM1&)>& work)
{
    // A null handle still runs the work; failures then return 1 without an error row.
    auto* client = static_cast<ads::TAdsConnection*>(handle);
    TDM1* module = registry ? registry->GetDM(connectionId) : nullptr;
    if (!module) {
        if (client)
            WriteErrorRow(*client, "Session not found.");
        return 1;
    }
    try {
        work(*module);
        return 0;
    } catch (const std::exception& error) {
        if (client)
            WriteErrorRow(*client, QString::fromUtf8(error.what()));
    } catch (...) {
        if (client)
            WriteErrorRow(*client, "Unknown error");
    }
    return 1;
}
