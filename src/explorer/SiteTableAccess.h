#pragma once
// Small helpers of the site-table lookups and the reader-node builders.
#include "platform/ads/Table.h"

#include <QString>

namespace sitetables {

inline ads::TAdsTable& Opened(ads::TAdsTable& table)
{
    if (!table.Active())
        table.Open();
    return table;
}

// Sets the table's index; a table already in that order keeps its row without a new read.
inline void UseIndex(ads::TAdsTable& table, const char* index)
{
    if (!table.Active() || table.IndexName().compare(QLatin1String(index), Qt::CaseInsensitive) != 0)
        table.SetIndexName(index);
}

inline QString RightTrimmed(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// Names compare as the indexes and filters compare them: trimmed and case-blind.
inline bool SameName(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

inline QString Text(ads::TAdsDataSet& table, const char* field)
{
    return table.FieldByName(field).AsString();
}

inline int Int(ads::TAdsDataSet& table, const char* field)
{
    return static_cast<int>(table.FieldByName(field).AsInteger());
}

inline bool Bool(ads::TAdsDataSet& table, const char* field)
{
    return table.FieldByName(field).AsBool();
}

// Switches a table's filter off and empties its text when it goes out of scope.
class FilterScope {
public:
    explicit FilterScope(ads::TAdsDataSet& table)
        : table_(table)
    {
    }
    ~FilterScope()
    {
        try {
            table_.SetFiltered(false);
            table_.SetFilter(QString());
        } catch (...) {
        }
    }
    FilterScope(const FilterScope&) = delete;
    FilterScope& operator=(const FilterScope&) = delete;

private:
    ads::TAdsDataSet& table_;
};

} // namespace sitetables
