/*
 * Appends rows to a table through one prepared INSERT built from the given layout. The constructor
 * maps each upper-cased column name to its parameter position and starts a blank row. Put fills
 * one column of that row, and Post binds and executes it. The destructor releases the statement
 * and tells the connection of any write.
 */
#include "migration/NewTableRows.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/FieldValues.h"
#include "platform/ads/TableNames.h"

#include <QStringList>

TNewTableRows::TNewTableRows(
    ads::TAdsConnection& connection, const QString& table, const QList<ads::TAdsFieldDef>& fields)
    : connection_(connection)
    , fields_(fields)
{
    QStringList columns, marks;
    for (int i = 0; i < fields_.size(); ++i) {
        // Names are keyed upper-case, so Put finds "tagnum" and "TAGNUM" alike.
        index_.insert(fields_[i].name.toUpper(), i);
        columns << ads::QuoteIdentifier(fields_[i].name);
        marks << "?";
    }
    insert_ = std::make_unique<ads::Statement>(connection_,
        QString("INSERT INTO %1(%2) VALUES (%3)")
            .arg(ads::QuoteIdentifier(ads::ResolveTableName(table)), columns.join(", "), marks.join(", ")));
    // A row exists from the start, so Put may come before any AppendBlank.
    AppendBlank();
}

TNewTableRows::~TNewTableRows()
{
    insert_.reset();
    if (posted_ > 0)
        connection_.NoteWrite();
}

void TNewTableRows::AppendBlank()
{
    row_.clear();
    for (const ads::TAdsFieldDef& field : fields_)
        row_ << ads::EmptyFieldValue(field);
}

void TNewTableRows::Put(const QString& field, const QVariant& value)
{
    const auto found = index_.constFind(field.toUpper());
    if (found == index_.constEnd())
        throw ads::EAdsDatabaseError(
            ads::AdsErrorKind::FieldNotFound, QString("Field %1 does not exist").arg(field));
    row_[*found] = ads::NormalizeFieldValue(fields_[*found], value);
}

// Post leaves row_ as it was, so the next row keeps these values until AppendBlank resets them.
void TNewTableRows::Post()
{
    for (int i = 0; i < row_.size(); ++i)
        insert_->Bind(i + 1, row_[i]);
    insert_->Execute(false);
    ++posted_;
}
