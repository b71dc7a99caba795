#pragma once
// The languages the operator-visible texts are checked in, the choice of one of them for a scope, and
// whether a text shows whole in a width of a font as the machine renders it.
#include "texts/LangStrings.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

struct CheckedLanguage {
    const char* name;
    int number; // as the string table numbers them: 0 English, 2 French, 3 German
};
inline constexpr CheckedLanguage CheckedLanguages[] = { { "English", 0 }, { "French", 2 }, { "German", 3 } };

// The language of LoadLangString while it lives; the one before afterwards.
class ChosenLanguage {
public:
    explicit ChosenLanguage(int language)
        : saved_(LanguageOffset)
    {
        LanguageOffset = language * LanguageBlockSize;
    }
    ~ChosenLanguage() { LanguageOffset = saved_; }
    ChosenLanguage(const ChosenLanguage&) = delete;
    ChosenLanguage& operator=(const ChosenLanguage&) = delete;

private:
    int saved_;
};

// The width text takes in font.
inline int TextWidth(const QFont& font, const QString& text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}
