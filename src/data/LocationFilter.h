#pragma once
// The filter that keeps one location's rows of a table with a LOCATION column: the name compared
// without regard to case or trailing blanks, bound as the filter's one value.
#include <QString>

inline constexpr const char* kLocationFilter = "UPPER(LOCATION)=UPPER(Padr(?,30,' '))";

// A name as the location filter and the case-blind indexes compare it: trailing blanks dropped, ASCII
// letters in upper case. Appended to key, so a key of several names takes one buffer.
inline void AppendFoldedName(QString& key, const QString& name)
{
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1).isSpace())
        --end;
    const qsizetype start = key.size();
    key.append(QStringView(name).left(end));
    for (QChar* c = key.data() + start, *last = key.data() + key.size(); c != last; ++c) {
        if (*c >= QLatin1Char('a') && *c <= QLatin1Char('z'))
            *c = QChar(c->unicode() - 'a' + 'A');
    }
}

inline QString FoldedName(const QString& name)
{
    QString key;
    AppendFoldedName(key, name);
    return key;
}
