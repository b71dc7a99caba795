#pragma once
// An SQL query in the program's dialect (see SqlDialect.h) with bound parameters.
//
//     TAdsQuery query(connection);
//     query.SetSQL("UPDATE [READERS.DBF] SET PC_LOGIN = false WHERE (UPPER(LOCATION) = UPPER(?));");
//     query.SetParams({ location });
//     query.ExecSQL();                     // raises EAdsDatabaseError with the database's message
//     int changed = query.RowsAffected();
//
// Open() runs a SELECT (or a procedure) and shows its rows as a read-only navigational cursor; the
// rows are kept in a temporary table of the connection, so a large result does not fill memory.
#include "platform/ads/DataSet.h"

#include <QHash>

namespace ads {

class TAdsQuery : public TAdsDataSet {
public:
    explicit TAdsQuery(TAdsConnection& connection, const QString& sql = {});
    ~TAdsQuery() override;

    void SetSQL(const QString& sql);
    QString SQL() const { return sql_; }
    // Values for "?" placeholders in order, and for ":name" placeholders by name.
    void SetParams(const QVariantList& params) { params_ = params; }
    void SetParam(int index, const QVariant& value);
    void SetParam(const QString& name, const QVariant& value) { named_.insert(name, value); }
    void ClearParams();

    void ExecSQL();
    int RowsAffected() const { return rowsAffected_; }

    // Called now and then while a statement runs (every few thousand engine steps), for a progress
    // display that keeps the message loop alive; returning false stops the statement, which then
    // raises and changes nothing.
    std::function<bool()> OnProgress;

protected:
    void DoOpen(QString& sqlTable, QList<TAdsFieldDef>& fields) override;
    void DoClose() override;

private:
    void BindAll(class Statement& statement) const;
    QVariantList ProcedureInput(const struct TAdsStatement& statement) const;
    QList<QVariantList> RunProcedure(const TAdsStatement& statement, QList<TAdsFieldDef>& outputFields);

    QString sql_;
    QVariantList params_;
    QHash<QString, QVariant> named_;
    int rowsAffected_ = 0;
    QString resultTable_;
};

} // namespace ads
