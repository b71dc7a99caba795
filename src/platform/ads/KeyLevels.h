#pragma once
// The rows after (or before) an anchor row in key order, asked for as index seeks. A row-value
// comparison "(a, b, c) > (?, ?, ?)" finds its first row by a seek but then compares every row it
// reads with the anchor; the same rows asked for as one condition per key column, "a = ? AND b = ?
// AND c > ?", then "a = ? AND b > ?", then "a > ?", are each read by a seek and a plain walk of the
// index.
#include <QString>
#include <QStringList>
#include <vector>

namespace ads {

struct KeyLevel {
    QString condition; // on the key columns only
    int anchorKeys = 0; // how many of the anchor's key values it binds, in key order
};

// The levels for key columns (quoted names, in index order), from the last key column to the
// first: each level's rows come after (before) the previous level's in key order. after chooses
// rows after the anchor's key (">"), or else before it ("<").
inline std::vector<KeyLevel> KeyLevels(const QStringList& keyNames, bool after)
{
    std::vector<KeyLevel> levels;
    for (int level = static_cast<int>(keyNames.size()) - 1; level >= 0; --level) {
        QStringList parts;
        for (int k = 0; k < level; ++k)
            parts << keyNames[k] + " = ?";
        parts << keyNames[level] + (after ? " > ?" : " < ?");
        levels.push_back({ parts.join(" AND "), level + 1 });
    }
    return levels;
}

} // namespace ads
