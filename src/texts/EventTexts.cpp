#include "texts/EventTexts.h"

#include "texts/LangStrings.h"
#include "texts/StringTable.h"

#include <QHash>
#include <utility>

namespace {

constexpr int FirstEventText = 1000;
constexpr int StoredLength = 40; // STR_TRANS is Char 40

QString MatchEventText(int type, const QString& stored)
{
    const int id = FirstEventText + type;
    const QString text = TrimTrailingControls(stored);
    if (type < 0 || text.isEmpty())
        return stored;
    for (int language = 0; language < LanguageCount; ++language) {
        const QString base = TrimTrailingControls(LanguageTable(language).Text(id));
        if (base.isEmpty())
            continue;
        const QString own = LoadLangString(id);
        if (text == base || (text.size() == StoredLength && base.startsWith(text)))
            return own;
        // A detail follows the type's text after a comma.
        if (text.startsWith(base + ','))
            return own + text.mid(base.size());
    }
    return stored;
}

} // namespace

// A screen of rows repeats a few event texts, and matching one against every language's texts costs
// more than reading its row: the texts shown are kept per language of the operator (a bounded number,
// the tables themselves never change).
QString ShownEventText(int type, const QString& stored)
{
    constexpr qsizetype KeptTexts = 1024;
    static thread_local struct {
        int languageOffset = -1;
        QHash<std::pair<int, QString>, QString> shown;
    } kept;
    if (kept.languageOffset != LanguageOffset || kept.shown.size() >= KeptTexts) {
        kept.shown.clear();
        kept.languageOffset = LanguageOffset;
    }
    const std::pair<int, QString> key { type, stored };
    const auto found = kept.shown.constFind(key);
    if (found != kept.shown.constEnd())
        return *found;
    return *kept.shown.insert(key, MatchEventText(type, stored));
}
