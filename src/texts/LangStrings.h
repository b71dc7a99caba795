#pragma once
// The program's texts in seven languages. A text is found by the id of its English text plus the
// language offset: ids 0-4999 are English, 5000-9999 Dutch, then French, German, Italian, Portuguese
// and Spanish in blocks of 5000. Neither loader ever fails: a missing text is an empty string.
#include <QString>
#include <string>

class StringTable;

// The language number (0 English .. 6 Spanish) times 5000; 0 until the main window reads the
// language setting.
extern int LanguageOffset;

// The text of id + LanguageOffset, at most 149 characters; empty when there is none; "E " when the
// text could not be loaded.
QString LoadLangString(int id);
// The same text as UTF-8 with its trailing characters of code 32 and below removed; empty when there is
// none or it could not be loaded.
std::string LoadLangStringC(int id);

// The compiled-in table of one language, numbered as the blocks above; parsed on first use.
const StringTable& LanguageTable(int language);
constexpr int LanguageCount = 7;
constexpr int LanguageBlockSize = 5000;

// text without its trailing characters of code 32 and below.
QString TrimTrailingControls(const QString& text);
