/*
 * Checks a site item's name after trimming: first for emptiness, then each character against a
 * fixed ASCII set, then its length by kind, returning 0 or a refusal text id.
 */
#include "services/SiteItemNames.h"

#include "services/SiteTreeNodes.h"

namespace {

constexpr int BadCharactersText = 274;
constexpr int EmptyNameText = 4352;
constexpr int LocationTooLongText = 3825;
constexpr int NameTooLongText = 257;

} // namespace

bool IsSiteItemNameCharacter(QChar c)
{
    const char16_t code = c.unicode();
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')
        || code == ' ' || code == '[' || code == ']' || code == '^' || code == '_' || code == '`';
}

int SiteItemNameRefusal(const QString& name, int kind)
{
    // Outer blanks are neither refused nor counted: "  Door 1  " is checked as "Door 1", 6
    // characters.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return EmptyNameText;
    // Characters are checked before length, so a long name holding a quote gets the bad-characters
    // text.
    for (QChar c : trimmed)
        if (!IsSiteItemNameCharacter(c))
            return BadCharactersText;
    // A 20-character name is refused for a group (257) but accepted for a location.
    if (kind == LocationNodeKind)
        return trimmed.size() > MaxLocationNameLength ? LocationTooLongText : 0;
    return trimmed.size() > MaxSiteItemNameLength ? NameTooLongText : 0;
}
