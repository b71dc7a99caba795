/*
 * Loads each language's string table from a compiled-in resource the first time it is needed, and
 * looks up texts by adding LanguageOffset to an English id, so the offset chooses the language
 * block. LoadText splits a full id into a language index and an id within that block.
 * LanguageLocale maps the same language numbers to a locale.
 */
#include "texts/LangStrings.h"
#include "texts/LanguageLocale.h"

#include "texts/StringTable.h"

#include <QFile>
#include <array>
#include <mutex>

int LanguageOffset = 0;

namespace {

const char* const LanguageFiles[LanguageCount] = {
    ":/strings/en.txt",
    ":/strings/nl.txt",
    ":/strings/fr.txt",
    ":/strings/de.txt",
    ":/strings/it.txt",
    ":/strings/pt.txt",
    ":/strings/es.txt",
};

StringTable ReadTable(int language)
{
    QFile file(QString::fromLatin1(LanguageFiles[language]));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return StringTable::Parse(file.readAll());
}

// The text of a full id (English id + language block), as the string table holds it.
QString LoadText(long long fullId)
{
    // Ids below 0, or at or above 7 × 5000 = 35000, give an empty text before any division, so the
    // table index stays within 0-6.
    if (fullId < 0 || fullId >= static_cast<long long>(LanguageCount) * LanguageBlockSize)
        return {};
    // Example: full id 10123 gives language 2 (French) and id 123 within its block.
    const int language = static_cast<int>(fullId / LanguageBlockSize);
    return LanguageTable(language).Text(static_cast<int>(fullId % LanguageBlockSize));
}

} // namespace

const StringTable& LanguageTable(int language)
{
    static std::array<StringTable, LanguageCount> tables;
    static std::array<std::once_flag, LanguageCount> parsed;
    // call_once parses each language only once, even when first calls race. A resource that cannot
    // be opened leaves that table empty, so every lookup in it is empty.
    std::call_once(parsed.at(language), [language] { tables[language] = ReadTable(language); });
    return tables[language];
}

QString TrimTrailingControls(const QString& text)
{
    qsizetype length = text.size();
    // Spaces count as well as control characters. Example: "Main \r\n" becomes "Main".
    while (length > 0 && text[length - 1].unicode() <= 32)
        --length;
    return text.left(length);
}

QString LoadLangString(int id)
{
    try {
        // The sum is taken in long long, so a large id cannot overflow int. Any exception from the
        // lookup becomes "E ".
        return LoadText(static_cast<long long>(id) + LanguageOffset);
    } catch (...) {
        return QStringLiteral("E ");
    }
}

std::string LoadLangStringC(int id)
{
    try {
        return TrimTrailingControls(LoadText(static_cast<long long>(id) + LanguageOffset)).toStdString();
    } catch (...) {
        return {};
    }
}

QLocale LanguageLocale(int language)
{
    switch (language) {
    case 1:
        return QLocale(QLocale::Dutch, QLocale::Netherlands);
    case 2:
        return QLocale(QLocale::French, QLocale::France);
    case 3:
        return QLocale(QLocale::German, QLocale::Germany);
    case 4:
        return QLocale(QLocale::Italian, QLocale::Italy);
    case 5:
        return QLocale(QLocale::Portuguese, QLocale::Portugal);
    case 6:
        return QLocale(QLocale::Spanish, QLocale::Spain);
    default:
        return QLocale::system();
    }
}
