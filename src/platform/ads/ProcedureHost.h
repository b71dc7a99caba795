#pragma once
// The place of stored procedures: a host that runs the procedures a procedure library exports.
// "EXECUTE PROCEDURE name(args)" in a query reaches the host installed on the connection; the rows it
// returns are the query's result, with the columns the procedure's registration names.
#include <QList>
#include <QString>
#include <QVariantList>

namespace ads {

class TAdsConnection;

class TAdsProcedureHost {
public:
    virtual ~TAdsProcedureHost() = default;
    virtual bool HasProcedure(const QString& name) = 0;
    // Runs the procedure with one input row; returns its output rows. Raises EAdsDatabaseError with
    // the procedure's error text when it fails.
    virtual QList<QVariantList> Execute(TAdsConnection& connection, const QString& name, const QVariantList& input) = 0;
    // Why a procedure the dictionary names cannot run (empty when nothing is known).
    virtual QString UnavailableReason(const QString& /*name*/) { return {}; }
    // Told by a connection that has this host before it closes.
    virtual void Disconnecting(TAdsConnection& /*connection*/) { }
};

} // namespace ads
