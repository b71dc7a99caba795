/*
 * Loads the wizards' own tables the same way as the main tables, once per language.
 * LoadWizardString prefers them and falls back to LoadLangString.
 */
#include "texts/WizardStrings.h"

#include "texts/LangStrings.h"
#include "texts/StringTable.h"

#include <QFile>
#include <array>
#include <mutex>

namespace {

const char* const WizardFiles[LanguageCount] = {
    ":/wizard-strings/en.txt",
    ":/wizard-strings/nl.txt",
    ":/wizard-strings/fr.txt",
    ":/wizard-strings/de.txt",
    ":/wizard-strings/it.txt",
    ":/wizard-strings/pt.txt",
    ":/wizard-strings/es.txt",
};

const StringTable& WizardTable(int language)
{
    static std::array<StringTable, LanguageCount> tables;
    static std::array<std::once_flag, LanguageCount> parsed;
    std::call_once(parsed.at(language), [language] {
        QFile file(QString::fromLatin1(WizardFiles[language]));
        // If the resource cannot be opened, the table stays empty, so every id falls through to
        // the main table.
        if (file.open(QIODevice::ReadOnly))
            tables[language] = StringTable::Parse(file.readAll());
    });
    return tables[language];
}

} // namespace

QString LoadWizardString(int id)
{
    // Example: offset 15000 gives language 3. The range check keeps the array index valid before
    // WizardTable is called.
    const int language = LanguageOffset / LanguageBlockSize;
    if (language >= 0 && language < LanguageCount && WizardTable(language).Contains(id))
        return WizardTable(language).Text(id);
    return LoadLangString(id);
}
