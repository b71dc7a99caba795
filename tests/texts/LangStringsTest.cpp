/*
 * Checks the language text lookup. LanguageOffset picks a language block, and that block is added
 * to the id LoadLangString is given. LoadLangStringC trims trailing blanks and control characters.
 * The per-language tables read from the :/strings resources are checked to be complete and to
 * agree with English. The wizard lookup is checked to prefer its own texts and to fall back to the
 * main table. Each test may change the global LanguageOffset, so TearDown sets it back to zero for
 * the next test.
 */
#include "texts/LangStrings.h"

#include "texts/StringTable.h"
#include "texts/WizardStrings.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class LangStrings : public ::testing::Test {
protected:
    void TearDown() override { LanguageOffset = 0; }
};

// Resource file names by language number, so index 3 is "de", the block the wizard case with 3 *
// LanguageBlockSize reads.
const char* const LanguageNames[LanguageCount] = { "en", "nl", "fr", "de", "it", "pt", "es" };

} // namespace

TEST_F(LangStrings, TheLanguageOffsetChoosesTheLanguage)
{
    EXPECT_EQ(LoadLangString(981), "This Location");
    LanguageOffset = 2 * LanguageBlockSize;
    EXPECT_EQ(LoadLangString(981), "Cette Place");
    EXPECT_EQ(LoadLangStringC(5), "Déconnecté");
    LanguageOffset = 0;
    // Offset and id are summed: with the offset back at zero, id 10981 reads the same French text
    // as 981 at twice the block size.
    EXPECT_EQ(LoadLangString(10981), "Cette Place");
}

TEST_F(LangStrings, AMissingTextIsEmptyNeverAMarker)
{
    // The first, a middle and the last language, one block past the last (LanguageCount is seven)
    // and a negative offset; each id here has no text, so both forms must give an empty string
    // rather than a placeholder.
    for (int offset : { 0, 3 * LanguageBlockSize, 6 * LanguageBlockSize, 7 * LanguageBlockSize, -5000 }) {
        LanguageOffset = offset;
        for (int id : { 4999, 0, -1, 62400 }) {
            EXPECT_EQ(LoadLangString(id), "") << "offset " << offset << " id " << id;
            EXPECT_EQ(LoadLangStringC(id), "") << "offset " << offset << " id " << id;
        }
    }
}

TEST_F(LangStrings, TheCharacterArrayFormLosesTrailingBlanksOnly)
{
    // The stored text keeps its trailing blanks; only the character-array form drops them, and a
    // leading blank as in " items" survives.
    EXPECT_EQ(LoadLangString(328), "Sort by: Name   ");
    EXPECT_EQ(LoadLangStringC(328), "Sort by: Name");
    EXPECT_EQ(LoadLangStringC(162), "Contents of :");
    EXPECT_EQ(LoadLangStringC(308), " items");

    const struct {
        QString text, trimmed;
    } cases[] = {
        { "Done \t\r\n", "Done" },
        { " \t ", "" },
        { "", "" },
        { "a b", "a b" },
        { QString("x") + QChar(1) + QChar(31), "x" },
        { QString("y") + QChar(0xA0), QString("y") + QChar(0xA0) },
    };
    // Trailing control characters below 32 go, but a non-breaking space (0xA0) at the end is kept,
    // and inner blanks are untouched.
    for (const auto& c : cases)
        EXPECT_EQ(TrimTrailingControls(c.text), c.trimmed) << c.text.toStdString();
}

// Every text exists in all seven languages, once per file, under an id inside the language block, and keeps
// the blanks it is joined by.
TEST_F(LangStrings, EveryLanguageHasEveryEnglishText)
{
    const StringTable& english = LanguageTable(0);
    // Guards against a table that failed to load: with zero texts every later loop would pass
    // without checking anything.
    ASSERT_GT(english.Count(), 500);
    for (int language = 0; language < LanguageCount; ++language) {
        const StringTable& table = LanguageTable(language);
        const char* name = LanguageNames[language];
        EXPECT_EQ(table.Count(), english.Count()) << name;

        // Reads the raw resource because the table keeps one text per id and would hide a repeated
        // line; the id is the text before the first tab, and a line that does not start with a
        // number counts under id 0.
        QFile file(QString(":/strings/%1.txt").arg(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        QMap<int, int> lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                ++lines[line.left(line.indexOf('\t')).toInt()];
        for (auto it = lines.cbegin(); it != lines.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << name << " has id " << it.key() << " more than once";

        for (int id : english.Ids()) {
            // An id at or above the block size would be read as another language's text.
            EXPECT_LT(id, LanguageBlockSize) << "id " << id << " lies outside the language block";
            const QString en = english.Text(id);
            const QString text = table.Text(id);
            // A text may be empty only where the English one is.
            EXPECT_FALSE(text.isEmpty() && !en.isEmpty()) << name << " lacks id " << id;
            // Texts are joined to others, so a leading or trailing blank must match English in
            // every language.
            EXPECT_EQ(text.startsWith(u' '), en.startsWith(u' ')) << name << " id " << id;
            EXPECT_EQ(text.endsWith(u' '), en.endsWith(u' ')) << name << " id " << id;
        }
    }
}

// Default names of locations, groups and access groups go into the database and the site tree, where
// a rename accepts only letters, digits and blanks.
TEST_F(LangStrings, DefaultNamesUseOnlyCharactersARenameAccepts)
{
    // ASCII letters only, so an accented letter fails, and the + rejects an empty name.
    const QRegularExpression typeable("^[A-Za-z0-9 ]+$");
    for (int language = 0; language < LanguageCount; ++language)
        for (int id : { 128, 129, 130, 131, 132, 141, 145, 174, 981, 4109 })
            EXPECT_TRUE(typeable.match(LanguageTable(language).Text(id)).hasMatch())
                << LanguageNames[language] << " id " << id;
}

// Ids 4521, 4500, 4525 and 4540 have wizard texts of their own; 2503 has none, so the wizard
// lookup must return the main table's text for it.
TEST_F(LangStrings, TheWizardsReadTheirOwnTextsAndTheMainTableForTheRest)
{
    struct Case {
        int offset;
        int id;
        const char* wizardText;
    };
    for (const Case& c : { Case { 0, 4521, "TALVEX 5 Database Migration Utility" },
             Case { 0, 4500, "Could not find existing TALVEX data base files in the specified \nfolder." },
             Case { 3 * LanguageBlockSize, 4525, "Weiter" }, Case { 0, 4540, "Destination folder contains" } }) {
        LanguageOffset = c.offset;
        EXPECT_TRUE(LoadWizardString(c.id).startsWith(QString::fromUtf8(c.wizardText))) << c.id;
        // Proves the text came from the wizard's table and not from a fallback to the main one.
        EXPECT_NE(LoadWizardString(c.id), LoadLangString(c.id)) << c.id;
    }
    LanguageOffset = 2 * LanguageBlockSize;
    EXPECT_EQ(LoadWizardString(2503), LoadLangString(2503));
    EXPECT_FALSE(LoadWizardString(2503).isEmpty());
}
