// Text compared without regard to case follows one rule on both backends: every script's letters
// match their other case, accents still count, and case-blind indexes keep the same order.
#include "AdsFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/CaseBlindText.h"
#include "platform/ads/Query.h"
#include "platform/ads/TableNames.h"

#include <QRandomGenerator>
#include <algorithm>
#include <unicode/ucol.h>

using namespace ads;

namespace {

// One test name: the text stored as a reader's location, and a spelling that differs from it only
// in an accent, which every search must reject.
struct Name {
    const char* stored;
    const char* otherAccent; // the same letters with an accent changed: never found
};

// Nine names across Latin scripts, each differing from all the others within its first three
// letters, so a three-letter LIKE prefix finds only its own row.
const Name kNames[] = {
    { "Entrepôt d'Orsay", "Entrepot d'Orsay" },
    { "Loading Bay Süd", "Loading Bay Sud" },
    { "Łucja Pawłowska", "Lucja Pawłowska" },
    { "Núñez", "Nuñez" },
    { "Ærøskøbing", "Ærøskobing" },
    { "Ÿvonne", "Yvonne" },
    { "Bureau Élodie", "Bureau Elodie" },
    { "O'Brien", "Ó'Brien" },
    { "plain ascii", "plain àscii" },
};

// Each name is tried as stored, fully upper-cased and fully lower-cased, so "Núñez" is also tried
// as "NÚÑEZ" and "núñez".
QStringList Spellings(const QString& name) { return { name, UpperCaseText(name), LowerCaseText(name) }; }

QStringList StoredNames()
{
    QStringList names;
    for (const Name& name : kNames)
        names << QString::fromUtf8(name.stored);
    return names;
}

// Sorts with CompareCaseBlind to give the order that both the case-blind index and a NOCASE ORDER
// BY are expected to produce.
QStringList InCaseBlindOrder(QStringList names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return CompareCaseBlind(a, b) < 0; });
    return names;
}

class CaseBlindTextTest : public AdsFixture {
protected:
    // Fills READERS with the nine stored names as locations, on nodes 1 to 9 with reader ids R1 to
    // R9; a skipped fixture adds nothing.
    void SetUp() override
    {
        AdsFixture::SetUp();
        if (IsSkipped())
            return;
        TAdsTable readers(connection, "READERS.DBF");
        readers.Open();
        int node = 0;
        for (const QString& name : StoredNames()) {
            ++node;
            AddReader(readers, node, "R" + QString::number(node), name);
        }
    }

    // The locations a filter on READERS lets through.
    QStringList Filtered(const QString& filter, const QVariantList& params = {}, bool caseInsensitive = false)
    {
        // Opens a new table for each call, so filters never build on one another, and uses the
        // RDRLR index so rows come back in index order; the filter and its case setting are set
        // before Open.
        TAdsTable readers(connection, "READERS.DBF");
        readers.SetIndexName("RDRLR");
        readers.SetFilterCaseInsensitive(caseInsensitive);
        readers.SetFilter(filter, params);
        readers.SetFiltered(true);
        readers.Open();
        return Walk(readers, "LOCATION");
    }

    // Runs the SQL with positional parameters and returns each row's LOCATION in the order the
    // query yields the rows.
    QStringList Selected(const QString& sql, const QVariantList& params)
    {
        TAdsQuery query(connection);
        query.SetSQL(sql);
        query.SetParams(params);
        query.Open();
        return Walk(query, "LOCATION");
    }
};

TEST_P(CaseBlindTextTest, EveryNameIsFoundInEveryCaseByEveryWayOfLooking)
{
    TAdsTable readers(connection, "READERS.DBF");
    readers.SetIndexName("RDRLR");
    readers.Open();
    for (const QString& stored : StoredNames()) {
        for (const QString& spelling : Spellings(stored)) {
            SCOPED_TRACE(spelling.toStdString());
            const QStringList found { stored };
            // ASSERT rather than EXPECT, because the next check reads the row that FindKey lands
            // on.
            ASSERT_TRUE(readers.FindKey({ spelling }));
            EXPECT_EQ(readers.FieldByName("LOCATION").AsString(), stored);
            EXPECT_TRUE(readers.Locate("LOCATION", { spelling }, { .caseInsensitive = true }));
            EXPECT_EQ(Filtered("LOCATION = ?", { spelling }, true), found);
            EXPECT_EQ(Filtered("UPPER(LOCATION) = UPPER(?)", { spelling }), found);
            // The parameter is upper-cased here rather than in the filter, so UpperCaseText must
            // agree with the filter's UPPER for every script.
            EXPECT_EQ(Filtered("UPPER(LOCATION) = ?", { UpperCaseText(spelling) }), found);
            // A trailing asterisk matches as a prefix under a case-blind filter: "NÚÑEZ" becomes
            // "NÚÑ*", which still matches only "Núñez".
            EXPECT_EQ(Filtered("LOCATION = ?", { spelling.left(spelling.size() - 2) + "*" }, true), found);
            EXPECT_EQ(Selected("SELECT LOCATION FROM READERS WHERE LOCATION = ? COLLATE NOCASE", { spelling }), found);
            EXPECT_EQ(Selected("SELECT LOCATION FROM READERS WHERE UPPER(LOCATION) = UPPER(?)", { spelling }), found);
            // LIKE takes the first three letters plus %, as "ent%" for the lower spelling of
            // "Entrepôt d'Orsay"; the names already differ within three letters, so exactly one
            // row matches.
            EXPECT_EQ(Selected("SELECT LOCATION FROM READERS WHERE LOCATION LIKE ?", { spelling.left(3) + "%" }), found);
        }
    }
}

TEST_P(CaseBlindTextTest, ANameWithAnotherAccentIsNotFound)
{
    TAdsTable readers(connection, "READERS.DBF");
    readers.SetIndexName("RDRLR");
    readers.Open();
    for (const Name& name : kNames) {
        const QString other = QString::fromUtf8(name.otherAccent);
        for (const QString& spelling : Spellings(other)) {
            SCOPED_TRACE(spelling.toStdString());
            // Each spelling differs from its stored name in one accent only, as "Lucja Pawłowska"
            // does from "Łucja Pawłowska", so every case of it must miss by key, by case-blind
            // filter, by UPPER on both sides and by NOCASE.
            EXPECT_FALSE(readers.FindKey({ spelling }));
            EXPECT_TRUE(Filtered("LOCATION = ?", { spelling }, true).isEmpty());
            EXPECT_TRUE(Filtered("UPPER(LOCATION) = UPPER(?)", { spelling }).isEmpty());
            EXPECT_TRUE(Selected("SELECT LOCATION FROM READERS WHERE LOCATION = ? COLLATE NOCASE", { spelling }).isEmpty());
        }
    }
}

TEST_P(CaseBlindTextTest, ACaseBlindIndexKeepsTheRulesOrderAndRangesFollowIt)
{
    TAdsTable readers(connection, "READERS.DBF");
    readers.SetIndexName("RDRLR");
    readers.Open();
    const QStringList ordered = InCaseBlindOrder(StoredNames());
    EXPECT_EQ(Walk(readers, "LOCATION"), ordered);
    EXPECT_EQ(Selected("SELECT LOCATION FROM READERS ORDER BY LOCATION COLLATE NOCASE", {}), ordered);
    // The fifth of the nine names in case-blind order, with four names on each side of it.
    const QString middle = ordered[4];
    // The bound is upper-cased for < and lower-cased for >, and both results leave out the middle
    // name itself, which shows that its other case counts as equal and is not ordered by case.
    EXPECT_EQ(Filtered("LOCATION < ?", { UpperCaseText(middle) }, true), ordered.mid(0, 4));
    EXPECT_EQ(Filtered("LOCATION > ?", { LowerCaseText(middle) }, true), ordered.mid(5));
}

ADS_ON_BOTH_BACKENDS(CaseBlindTextTest);

// The quick comparison of ASCII texts answers as the collation does, over every printable and
// control character, and texts that hold a character beyond ASCII anywhere are still ordered as the
// collation orders them.
TEST(CaseBlindOrderTest, TextsCompareAsTheCollationOrdersThem)
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU's root collation at level-2 strength ignores case but keeps accents, which is the rule
    // CompareCaseBlind must reproduce.
    UCollator* collator = ucol_open("und-u-ks-level2", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    QRandomGenerator random(77);
    // The characters beyond ASCII include a lone combining acute accent and a no-break space, so
    // the comparison also meets marks and spaces outside ASCII.
    const QList<char32_t> beyondAscii { U'é', U'É', U'Ł', U'ß', U'\u0301', U'\u00A0', U'Ÿ', U'æ' };
    const auto text = [&](bool ascii) {
        QString t;
        // The upper end of bounded is exclusive, so texts have 0 to 5 characters; in a non-ASCII
        // text each character has a one-in-four chance of coming from beyondAscii.
        const int length = random.bounded(0, 6);
        for (int i = 0; i < length; ++i) {
            if (!ascii && random.bounded(4) == 0)
                t += QString::fromUcs4(&beyondAscii[random.bounded(int(beyondAscii.size()))], 1);
            else
                t += QChar(random.bounded(i % 3 == 0 ? 0 : 32, 128));
        }
        return t.toUtf8();
    };
    // Even rounds compare two ASCII-only texts and odd rounds may include characters beyond ASCII;
    // the fixed seed makes every run draw the same pairs.
    for (int i = 0; i < 300000; ++i) {
        const bool ascii = i % 2 == 0;
        QByteArray a = text(ascii), b = text(ascii);
        // Every fifth round b begins with all of a, so one text is a prefix of the other and the
        // comparison has to decide on length.
        if (i % 5 == 0)
            b.prepend(a); // a shared beginning
        const int expected = ucol_strcollUTF8(collator, a.constData(), int(a.size()), b.constData(), int(b.size()), &status);
        const int got = CompareCaseBlind(a.constData(), int(a.size()), b.constData(), int(b.size()));
        // ucol_strcollUTF8 returns -1, 0 or 1, so CompareCaseBlind's result is reduced to its sign
        // before the comparison, and a failing pair is printed in hex.
        ASSERT_EQ((got > 0) - (got < 0), expected) << a.toHex().toStdString() << " " << b.toHex().toStdString();
    }
    ucol_close(collator);
}

TEST(CaseBlindOrderTest, LikeMatchesEveryCaseWithItsWildcardsAndEscape)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } const cases[] = {
        { "ENTREPÔT%", "Entrepôt d'Orsay", true },
        { "entrepot%", "Entrepôt d'Orsay", false },
        { "%SÜD", "Loading Bay Süd", true },
        { "_UCJA%", "Łucja Pawłowska", true },
        { "ŁUCJA PAWŁOWSKA", "łucja pawłowska", true },
        { "100\\%", "100%", true },
        { "100\\%", "1000", false },
        { "a\\_b", "axb", false },
        { "%%x%", "abxcd", true },
        { "", "", true },
        { "_", "", false },
    };
    // Each pattern runs with backslash as its escape: _ takes exactly one character, so "_UCJA%"
    // matches past the two-byte Ł and "_" fails on empty text, an escaped % or _ matches only
    // itself, and an accentless pattern misses an accented text.
    for (const Case& c : cases)
        EXPECT_EQ(LikeCaseBlind(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text), '\\'), c.matches)
            << c.pattern << " / " << c.text;
}

} // namespace
