/*
 * Turns an arbitrary QVariant into the value a field stores, chosen by the field's type. Null or
 * invalid input becomes EmptyFieldValue's result. ToNumber reads booleans, text and numbers for
 * the Numeric and Integer types. A value the field cannot hold raises a BadValue error that names
 * the field and its type.
 */
#include "platform/ads/FieldValues.h"

#include "platform/ads/AdsError.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace ads {

namespace {

    [[noreturn]] void Bad(const TAdsFieldDef& field, const QVariant& value)
    {
        throw EAdsDatabaseError(AdsErrorKind::BadValue,
            QString("The value \"%1\" does not fit field %2 (%3)").arg(value.toString(), field.name, FieldTypeName(field.type)));
    }

    bool IsText(const QVariant& value)
    {
        return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
    }

    double ToNumber(const TAdsFieldDef& field, const QVariant& value)
    {
        // A bool is checked first and counts as 1 or 0.
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? 1 : 0;
        if (IsText(value)) {
            const QString text = value.toString().trimmed();
            // Blank text counts as zero rather than an error.
            if (text.isEmpty())
                return 0;
            bool ok = false;
            const double number = text.toDouble(&ok);
            if (!ok)
                Bad(field, value);
            return number;
        }
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            Bad(field, value);
        return number;
    }

} // namespace

QString RightTrimmed(const QString& text)
{
    qsizetype end = text.size();
    // Only spaces are cut, not tabs or other whitespace. When nothing is cut, the same string is
    // returned.
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return end == text.size() ? text : text.left(end);
}

QVariant EmptyFieldValue(const TAdsFieldDef& field)
{
    switch (field.type) {
    case TAdsFieldType::Char:
    case TAdsFieldType::Date:
        return QString();
    case TAdsFieldType::Numeric:
    case TAdsFieldType::Integer:
    case TAdsFieldType::Logical:
        return qlonglong(0);
    case TAdsFieldType::Memo:
    case TAdsFieldType::Blob:
        return {};
    }
    return {};
}

QVariant NormalizeFieldValue(const TAdsFieldDef& field, const QVariant& value)
{
    // Both an invalid variant and a null one get the field's empty value, such as "" for Char or 0
    // for numbers.
    if (!value.isValid() || value.isNull())
        return EmptyFieldValue(field);
    switch (field.type) {
    case TAdsFieldType::Char:
        // The text is cut first and then trimmed. With width 5, "AB   CD" is cut to "AB   " and
        // stored as "AB".
        return RightTrimmed(value.toString().left(field.width));
    case TAdsFieldType::Numeric: {
        const double number = ToNumber(field, value);
        const double scale = std::pow(10.0, field.decimals);
        // Rounding to the field's decimals happens before the width check. With width 5 and 2
        // decimals, 12.346 becomes "12.35", which fits in five characters, while 123.4 becomes
        // "123.40", six characters, and is rejected.
        const double rounded = std::round(number * scale) / scale;
        // The text of the number must fit the width, sign and decimal point included.
        const QString text = QString::number(rounded, 'f', field.decimals);
        if (text.size() > field.width || !std::isfinite(rounded))
            Bad(field, value);
        // Fields without decimals hand back an integer variant.
        if (field.decimals == 0)
            return qlonglong(rounded);
        return rounded;
    }
    case TAdsFieldType::Integer: {
        const double number = ToNumber(field, value);
        // The range is checked on the full value, which is then truncated toward zero: 2.9 gives 2
        // and -2.9 gives -2.
        if (number < -2147483648.0 || number > 2147483647.0 || !std::isfinite(number))
            Bad(field, value);
        return qlonglong(std::trunc(number));
    }
    case TAdsFieldType::Logical: {
        if (IsText(value)) {
            const QString text = value.toString().trimmed().toUpper();
            // Only these spellings count as true, and case does not matter. Any other text, "F"
            // included, gives 0. A non-text value gives 1 when it is non-zero.
            return qlonglong(text == "T" || text == "Y" || text == "TRUE" || text == "YES" || text == "1" || text == ".T.");
        }
        return qlonglong(value.toDouble() != 0 ? 1 : 0);
    }
    case TAdsFieldType::Date: {
        QDate date;
        if (value.typeId() == QMetaType::QDate)
            date = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            date = value.toDateTime().date();
        else {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return QString();
            // The dashed form is tried first and the compact eight-digit form second. A date that
            // parses in neither form raises BadValue.
            date = QDate::fromString(text, "yyyy-MM-dd");
            if (!date.isValid())
                date = QDate::fromString(text, "yyyyMMdd");
        }
        if (!date.isValid())
            Bad(field, value);
        return date.toString("yyyy-MM-dd");
    }
    case TAdsFieldType::Memo:
        // Memo keeps bytes as they are and turns any other value into text, while Blob stores
        // non-byte values as their UTF-8 bytes.
        return value.typeId() == QMetaType::QByteArray ? value : QVariant(value.toString());
    case TAdsFieldType::Blob:
        return value.typeId() == QMetaType::QByteArray ? value : QVariant(value.toString().toUtf8());
    }
    return value;
}

} // namespace ads
