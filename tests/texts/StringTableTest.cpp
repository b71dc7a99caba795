/*
 * Tests StringTable::Parse on id-tab-text lines. It covers escape handling, the lines it drops,
 * which of two equal ids it keeps, and a 149-character cut that counts characters, not bytes.
 */
#include "texts/StringTable.h"

#include <gtest/gtest.h>

TEST(StringTable, ReadsIdTabTextLinesWithEscapesAndSkipsWhatIsNoTextLine)
{
    const StringTable table = StringTable::Parse("128\tVoid Users\n"
                                                 "162\tContents of : \r\n"
                                                 "200\tTab\\there\\nnext line, back\\\\slash, \\x kept\n"
                                                 "201\t\n"
                                                 "not a line\n"
                                                 "\tno id\n"
                                                 "-5\tnegative\n"
                                                 "128\trepeated by a merge\n"
                                                 "308\t items");
    EXPECT_EQ(table.Text(128), "Void Users");
    // Only the \r of a CRLF line end is removed; the blank before it stays.
    EXPECT_EQ(table.Text(162), "Contents of : ");
    EXPECT_EQ(table.Text(200), "Tab\there\nnext line, back\\slash, \\x kept");
    EXPECT_TRUE(table.Contains(201));
    EXPECT_EQ(table.Text(201), "");
    EXPECT_EQ(table.Text(308), " items");
    // Five ids remain: 128, 162, 200, 201 and 308. The lines with no tab, no id or a negative id
    // are dropped, and 128 keeps its first text.
    EXPECT_EQ(table.Count(), 5);
    EXPECT_EQ(table.Text(999), "");
}

TEST(StringTable, CutsTextsTo149Characters)
{
    const QString longText = QString(160, u'é');
    // é is two bytes in UTF-8, so the 320-byte line still keeps 149 characters; a text of exactly
    // 149 is kept whole.
    const StringTable table = StringTable::Parse(("7\t" + longText + "\n8\t" + longText.left(149)).toUtf8());
    EXPECT_EQ(table.Text(7), longText.left(149));
    EXPECT_EQ(table.Text(8), longText.left(149));
}

TEST(StringTable, NeverCutsACharacterInHalf)
{
    const QString text = QString(148, u'a') + QString::fromUtf8("\xF0\x9F\x94\x92") + "tail";
    const StringTable table = StringTable::Parse(("9\t" + text).toUtf8());
    // The character that the limit would split is dropped whole, and the text after it goes too.
    EXPECT_EQ(table.Text(9), QString(148, u'a'));
}
