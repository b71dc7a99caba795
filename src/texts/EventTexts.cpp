#include "texts/EventTexts.h"

#include "texts/LangStrings.h"
#include "texts/StringTable.h"

namespace {

constexpr int FirstEventText = 1000;
constexpr int StoredLength = 40; // STR_TRANS is Char 40

} // namespace

QString ShownEventText(int type, const QString& stored)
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
