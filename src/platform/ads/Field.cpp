/*
 * Converts a cursor field's current value into the requested C++ or Qt type, reading through the
 * owning TAdsDataSet by the field's index. Writes go back to the data set through StoreValue.
 * AsString and AsInteger first try the data set's fresh cell for stored fields, avoiding a
 * QVariant, and fall back to Value().
 */
#include "platform/ads/Field.h"

#include "platform/ads/DataSet.h"

#include <cmath>

namespace ads {

TAdsField::TAdsField(TAdsDataSet& dataSet, int index, const TAdsFieldDef& def, bool calculated)
    : dataSet_(dataSet)
    , index_(index)
    , def_(def)
    , calculated_(calculated)
{
}

QVariant TAdsField::Value() const { return dataSet_.CurrentValue(index_); }

QString TAdsField::AsString() const
{
    // The common case of a walk: a Char field of a row the window holds.
    if (def_.type == TAdsFieldType::Char && !calculated_) {
        if (const Cell* cell = dataSet_.FreshCell(index_))
            return dataSet_.CellText(*cell);
    }
    if (def_.type == TAdsFieldType::Logical && !calculated_)
        return AsBool() ? "True" : "False";
    if (def_.type == TAdsFieldType::Char || def_.type == TAdsFieldType::Memo || calculated_)
        return dataSet_.CurrentText(index_);
    const QVariant value = Value();
    if (value.typeId() == QMetaType::Double) {
        const double number = value.toDouble();
        // Numeric fields with decimals use fixed notation, so 3.5 with 2 decimals gives "3.50";
        // other doubles keep up to 15 significant digits.
        if (def_.type == TAdsFieldType::Numeric && def_.decimals > 0)
            return QString::number(number, 'f', def_.decimals);
        return QString::number(number, 'g', 15);
    }
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

qint64 TAdsField::AsInteger() const
{
    // The common case of a walk, without a QVariant: a whole number read from the table.
    if (!calculated_) {
        if (const Cell* cell = dataSet_.FreshCell(index_); cell && cell->type == kValueInteger)
            return cell->integer;
    }
    // Next comes the current cell, but only in Browse state. Any other state, or a non-integer
    // cell, falls through to the QVariant.
    if (!calculated_ && dataSet_.State() == TAdsDataSetState::Browse) {
        const CellValue cell = dataSet_.CurrentCell(index_);
        if (cell.type == kValueInteger)
            return cell.integer;
    }
    const QVariant value = Value();
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        return value.toLongLong();
    case QMetaType::Double:
        // Truncates toward zero, so -2.7 gives -2. Text that does not parse as a number gives 0.
        return static_cast<qint64>(std::trunc(value.toDouble()));
    default: {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? static_cast<qint64>(std::trunc(number)) : 0;
    }
    }
}

double TAdsField::AsFloat() const
{
    const QVariant value = Value();
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed().toDouble();
    return value.toDouble();
}

bool TAdsField::AsBool() const
{
    const QVariant value = Value();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toUpper();
        // Text is compared after trimming and upper-casing, so " yes" is true; any other type is
        // true when its numeric value is not 0.
        return text == "T" || text == "Y" || text == "TRUE" || text == "YES" || text == "1";
    }
    return value.toDouble() != 0;
}

QDate TAdsField::AsDate() const
{
    const QVariant value = Value();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    // Only the first 10 characters in yyyy-MM-dd form are read; any other text gives an invalid
    // QDate.
    return QDate::fromString(value.toString().left(10), "yyyy-MM-dd");
}

QDateTime TAdsField::AsDateTime() const
{
    const QVariant value = Value();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString text = value.toString();
    // Text longer than a date is read as a date and time from its first 19 characters. Shorter
    // text becomes its date at midnight, or an invalid QDateTime.
    if (text.size() > 10)
        return QDateTime::fromString(text.left(19), "yyyy-MM-dd HH:mm:ss");
    const QDate date = AsDate();
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

QByteArray TAdsField::AsBlob() const
{
    const QVariant value = Value();
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return value.isNull() ? QByteArray() : value.toString().toUtf8();
}

bool TAdsField::IsNull() const
{
    const QVariant value = Value();
    if (!value.isValid() || value.isNull())
        return true;
    // For Char and Date fields an empty text counts as null, as well as a missing value.
    if (def_.type == TAdsFieldType::Char || def_.type == TAdsFieldType::Date)
        return value.toString().isEmpty();
    return false;
}

void TAdsField::SetValue(const QVariant& value) { dataSet_.StoreValue(index_, value); }

} // namespace ads
