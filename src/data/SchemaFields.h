#pragma once
// Short builders for the table definitions, so that each table reads like its layout.
#include "platform/ads/FieldDefs.h"

#include <QString>

namespace schema {

using ads::TAdsFieldDef;
using ads::TAdsFieldType;
using ads::TAdsIndexDef;

inline constexpr int kSmallWholeWidth = 5;
inline constexpr int kNumberWidth = 10;

inline TAdsFieldDef Char(const QString& name, int width)
{
    return { name, TAdsFieldType::Char, width, 0 };
}
inline TAdsFieldDef Numeric(const QString& name, int width, int decimals = 0)
{
    return { name, TAdsFieldType::Numeric, width, decimals };
}
// "Numeric (small whole number)".
inline TAdsFieldDef SmallWhole(const QString& name)
{
    return Numeric(name, kSmallWholeWidth);
}
// "Numeric (number)".
inline TAdsFieldDef Number(const QString& name)
{
    return Numeric(name, kNumberWidth);
}
inline TAdsFieldDef Integer(const QString& name)
{
    return { name, TAdsFieldType::Integer, 0, 0 };
}
inline TAdsFieldDef Logical(const QString& name)
{
    return { name, TAdsFieldType::Logical, 0, 0 };
}
inline TAdsFieldDef Date(const QString& name)
{
    return { name, TAdsFieldType::Date, 0, 0 };
}
inline TAdsFieldDef Memo(const QString& name)
{
    return { name, TAdsFieldType::Memo, 0, 0 };
}

// An index by name and key fields ("LOCATION;READER_ID").
inline TAdsIndexDef Index(const QString& name, const QString& key)
{
    return { name, key, false };
}

} // namespace schema
