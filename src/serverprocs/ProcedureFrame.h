#pragma once
// The frame every procedure of the library runs in: find the connection's module, read the input row,
// do the work, append the output row; any error becomes one "__error" row (code 1, the message) and
// the result 1, also for a connection that has no module.
#include "serverprocs/SessionMgr.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <utility>

namespace ads {
class TAdsConnection;
}

// The input row's values by column name (case-blind).
class ProcedureInput {
public:
    explicit ProcedureInput(ads::TAdsConnection& connection);
    QVariant Value(const QString& column) const;

private:
    QList<std::pair<QString, QVariant>> values_;
};

using ProcedureOutput = QList<std::pair<QString, QVariant>>;
void WriteOutput(ads::TAdsConnection& connection, const ProcedureOutput& row);

// Runs work on the module of connectionId inside the frame; handle is the client's connection, or null
// for a signal from another thread. Returns the procedure's result (0, or 1 after an "__error" row).
int RunProcedure(TAdsAEPSessionMgr* registry, std::uint32_t connectionId, void* handle,
    const std::function<void(TDM1&)>& work);

// Inserts the error row; never raises.
void WriteErrorRow(ads::TAdsConnection& connection, const QString& message);
