#pragma once
// The filter that keeps one location's rows of a table with a LOCATION column: the name compared
// without regard to case or trailing blanks, bound as the filter's one value.
#include "platform/ads/CaseBlindText.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <map>

inline constexpr const char* kLocationFilter = "UPPER(LOCATION)=UPPER(Padr(?,30,' '))";

// A name as the location filter and the case-blind indexes see it: without its trailing blanks.
inline QStringView SignificantName(const QString& name)
{
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1).isSpace())
        --end;
    return QStringView(name).left(end);
}

// Numbers names (locations, groups, readers) as the location filter and the case-blind indexes match
// them: trailing blanks dropped, then compared by the program's case-blind rule (letters of every script
// match their other case, "ENTREPÔT D'ORSAY" is "Entrepôt d'Orsay"). Names that match get one number, so
// rows can be kept by number. A spelling seen before is found again through one hash lookup: the rule
// is asked once per spelling, not once per row.
class CaseBlindNames {
public:
    // The number of the name, a new one when no name seen so far matches it.
    int Id(const QString& name)
    {
        if (const auto seen = bySpelling_.constFind(name); seen != bySpelling_.constEnd())
            return *seen;
        const QByteArray significant = SignificantName(name).toUtf8();
        const auto [it, added] = byRule_.try_emplace(significant, int(byRule_.size()));
        bySpelling_.insert(name, it->second);
        return it->second;
    }
    // The number of the name when a name seen so far matches it, else -1.
    int Find(const QString& name) const
    {
        if (const auto seen = bySpelling_.constFind(name); seen != bySpelling_.constEnd())
            return *seen;
        const auto it = byRule_.find(SignificantName(name).toUtf8());
        if (it == byRule_.end())
            return -1;
        bySpelling_.insert(name, it->second);
        return it->second;
    }
    int Count() const { return int(byRule_.size()); }

private:
    struct RuleLess {
        bool operator()(const QByteArray& a, const QByteArray& b) const
        {
            return ads::CompareCaseBlind(a.constData(), int(a.size()), b.constData(), int(b.size())) < 0;
        }
    };
    std::map<QByteArray, int, RuleLess> byRule_;
    mutable QHash<QString, int> bySpelling_;
};
