#pragma once
// The locale whose dates, month names and numbers go with a language of the string table: the
// system's for English (0), else the language's own.
#include <QLocale>

QLocale LanguageLocale(int language);
