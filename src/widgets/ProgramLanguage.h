#pragma once
// The chosen language for the texts the string table does not hand out one by one: Qt's own dialogs and
// buttons (the print dialog, the standard buttons) speak it through Qt's translations of that language,
// and the message boxes take their captions and buttons from the string table.
#include <QString>

// Makes language (0 English .. 6 Spanish, as the string table numbers them) the program's; English
// removes Qt's translations again. Call it after LanguageOffset is set.
void ApplyProgramLanguage(int language);

// The base name of Qt's translation file of a language, "qtbase_fr"; empty for English.
QString QtTranslationName(int language);
