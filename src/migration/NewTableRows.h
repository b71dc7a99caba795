#pragma once
// Rows appended to a newly created table through one prepared statement: each row starts blank (0,
// false, empty) and takes its values column by column, by name, fitted to the column as the data layer
// fits them; Post writes it. Raises ads::EAdsDatabaseError for a column the table lacks or a value that
// does not fit.
#include "platform/ads/FieldDefs.h"
#include "platform/ads/Statement.h"

#include <QHash>
#include <QVariantList>
#include <memory>

namespace ads {
class TAdsConnection;
}

class TNewTableRows {
public:
    TNewTableRows(
        ads::TAdsConnection& connection, const QString& table, const QList<ads::TAdsFieldDef>& fields);
    ~TNewTableRows();

    void AppendBlank();
    void Put(const QString& field, const QVariant& value);
    void Post();
    qint64 Posted() const { return posted_; }

private:
    ads::TAdsConnection& connection_;
    QList<ads::TAdsFieldDef> fields_;
    QHash<QString, int> index_; // upper-case names
    QVariantList row_;
    std::unique_ptr<ads::Statement> insert_;
    qint64 posted_ = 0;
};
