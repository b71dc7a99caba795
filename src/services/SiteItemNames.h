#pragma once
// The one check of a site item's final name, whichever way it was typed (the name dialog, the in-place
// editor, a paste): the text goes into the site tables, the card-send table names and the panels.
#include <QString>

// The longest location name, and the longest name of a group or reader (the panels keep 19 characters).
constexpr int MaxLocationNameLength = 27;
constexpr int MaxSiteItemNameLength = 19;

// 0 when the trimmed name may be stored for an item of that kind (ExplorerNodeKind; readers 20 and
// more), else the id of the refusal text: nothing but blanks: 4352; a character other than ASCII letters,
// digits, blanks and the signs [ ] ^ _ ` (no quotes, separators or control characters): 274; a location
// over 27 characters: 3825; any other item over 19: 257.
int SiteItemNameRefusal(const QString& name, int kind);
// Whether the character may stand in a site item's name.
bool IsSiteItemNameCharacter(QChar c);
