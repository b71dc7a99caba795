/*
 * Tests how file-style names and user-data names become SQL table names. ResolveTableName keeps a
 * file name's base name, drops its path and extension, upper-cases it, and throws
 * EAdsDatabaseError for names it cannot use. UserTableName adds a prefix for the kind of table to
 * a coded form of the user's text, so any text gives a distinct name made only of capitals,
 * digits, underscores and the $ sign.
 */
#include "platform/ads/AdsError.h"
#include "platform/ads/TableNames.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace ads;

TEST(TableNamesTest, FileStyleNamesResolveCaseBlindWithOrWithoutExtension)
{
    const struct {
        const char* name;
        const char* sql;
    } cases[] = {
        { "CARDUS2.DBF", "CARDUS2" },
        { "Cardus2.dbf", "CARDUS2" },
        { "cardus2", "CARDUS2" },
        { "BadgeLayouts.adt", "BADGELAYOUTS" },
        { "/home/x/Database/readers1.dbf", "READERS1" },
        { "C:\\Talvex\\Locations.DBF", "LOCATIONS" },
        { "ACTV_LOG", "ACTV_LOG" },
    };
    // Both kinds of path separator and the extension are dropped, so "C:\Talvex\Locations.DBF"
    // resolves to LOCATIONS.
    for (const auto& c : cases)
        EXPECT_EQ(ResolveTableName(c.name), c.sql) << c.name;
    // Rejected: an empty name, spaces, quote marks, a semicolon, names in the form of internal
    // tables, and an index file's extension.
    for (const char* bad : { "", "A B.DBF", "x\".DBF", "a;DROP", "__ads_users", "sqlite_master", "T.CDX" })
        EXPECT_THROW(ResolveTableName(bad), EAdsDatabaseError) << bad;
}

TEST(TableNamesTest, TablesNamedAfterUserDataNeverCollideNorNeedQuoting)
{
    const QString plain = UserTableName(TAdsUserTable::AnswerTable, "Main Site");
    // Leading and trailing spaces are trimmed and ASCII letters upper-cased before coding, so "
    // main site " gives the same table.
    EXPECT_EQ(plain, "ANS$MAIN_20SITE");
    EXPECT_EQ(UserTableName(TAdsUserTable::AnswerTable, " main site "), plain); // same table, as the old files
    EXPECT_NE(UserTableName(TAdsUserTable::SendArchive, "Main Site"), plain);
    EXPECT_EQ(ResolveTableName(plain), plain);

    QSet<QString> names;
    const QStringList tricky { "A_20B", "A B", "A_B", "O'Brien's", "x\" OR 1=1 --", "Ans", "é", "É", "[CARDUS2.DBF]", "a/b" };
    for (const QString& name : tricky) {
        const QString sql = UserTableName(TAdsUserTable::TransactionArchive, name);
        // Quotes, spaces, slashes and brackets all come out coded, so the name never needs quoting
        // in SQL.
        EXPECT_TRUE(QRegularExpression("^ARC\\$[A-Z0-9_]+$").match(sql).hasMatch()) << sql.toStdString();
        names.insert(sql);
    }
    EXPECT_EQ(names.size(), tricky.size());
    EXPECT_THROW(UserTableName(TAdsUserTable::AnswerTable, "   "), EAdsDatabaseError);
}

TEST(TableNamesTest, OnlyAsciiLettersAreCaseBlindSoDistinctNamesNeverShareATable)
{
    const auto answers = [](const QString& name) { return UserTableName(TAdsUserTable::AnswerTable, name); };
    // Names of existing databases keep their tables.
    const struct {
        QString name;
        const char* sql;
    } kept[] = {
        { "North Gate", "ANS$NORTH_20GATE" },
        { "\tnorth gate \r\n", "ANS$NORTH_20GATE" },
        { "a_b-7", "ANS$A_5FB_2D7" },
        { "CAFÉ", "ANS$CAF_C3_89" },
        { "東京", "ANS$_E6_9D_B1_E4_BA_AC" },
    };
    for (const auto& c : kept)
        EXPECT_EQ(answers(c.name), c.sql) << c.name.toStdString();

    // Each pair would share a name under full Unicode case folding. Only ASCII letters are folded,
    // so each pair must map to two different tables.
    const std::pair<QString, QString> different[] = {
        { "Straße", "STRASSE" },
        { "ﬁnance", "FINANCE" },
        { "ı", "i" },
        { "ı", "I" },
        { "İ", "i" },
        { "ſ", "s" },
        { "café", "CAFÉ" },
        { "\u212Aelvin", "kelvin" }, // the Kelvin sign
        { "North\u00A0", "North" }, // a no-break space is part of the name
    };
    for (const auto& [a, b] : different)
        EXPECT_NE(answers(a), answers(b)) << a.toStdString() << " / " << b.toStdString();
}
