#pragma once
// One language's texts, keyed by English id, read from lines "id<TAB>text" (UTF-8). In a text, "\t",
// "\n" and "\\" stand for a tab, a line break and a backslash. A text longer than MaxTextLength
// characters is cut to that length. Lines that do not start with an id and a tab are skipped; when an
// id occurs twice, the first line wins (the files are merged line by line and may repeat a line).
#include <QByteArray>
#include <QHash>
#include <QString>

class StringTable {
public:
    static constexpr int MaxTextLength = 149;

    static StringTable Parse(const QByteArray& utf8);
    // The text of id, or an empty string when there is none.
    QString Text(int id) const { return texts_.value(id); }
    bool Contains(int id) const { return texts_.contains(id); }
    QList<int> Ids() const { return texts_.keys(); }
    int Count() const { return static_cast<int>(texts_.size()); }

private:
    QHash<int, QString> texts_;
};
