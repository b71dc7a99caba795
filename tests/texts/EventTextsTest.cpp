#include "texts/EventTexts.h"

#include "texts/LangStrings.h"

#include <gtest/gtest.h>

namespace {

class EventTexts : public ::testing::Test {
protected:
    void TearDown() override { LanguageOffset = 0; }
};

} // namespace

// The shown texts are kept between rows: a change of the operator's language shows the new language,
// also for a text shown before it.
TEST_F(EventTexts, AKeptTextFollowsTheOperatorsLanguage)
{
    struct Case {
        int languageOffset;
        QString stored;
        QString shown;
    };
    const Case cases[] {
        { 0, "Valid Entry", "Valid Entry" },
        { 0, "Geldige toegang", "Valid Entry" },
        { 1 * LanguageBlockSize, "Valid Entry", "Geldige toegang" },
        { 1 * LanguageBlockSize, "Valid Entry, Main", "Geldige toegang, Main" },
        { 0, "Valid Entry, Main", "Valid Entry, Main" },
        { 1 * LanguageBlockSize, "Geldige toegang", "Geldige toegang" },
        { 0, "Valid Entry", "Valid Entry" },
    };
    for (const Case& c : cases) {
        LanguageOffset = c.languageOffset;
        EXPECT_EQ(ShownEventText(0, c.stored), c.shown) << c.languageOffset << " " << c.stored.toStdString();
    }
    // A reader's own text is no type's text: it stands as stored.
    EXPECT_EQ(ShownEventText(0, "Door forced by hand"), "Door forced by hand");
}
