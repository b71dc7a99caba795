/*
 * Tests the INI file class. Section and key names match regardless of case, and values are trimmed
 * and unquoted. A write changes only the affected line and keeps comments and line endings. A new
 * key goes to the end of its section and a new section to the end of the file. A missing file is
 * created, and every call rereads the file, so edits made by others are seen.
 */
#include "platform/vcl/IniFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace vcl;

TEST(TIniFile, ReadsAHandWrittenFileCaseBlind)
{
    TempFolder dir;
    const QString path = dir.write("autoCmds.ini", "; written by hand\r\n[Send]\r\n  Location = Main Site \r\n"
                                                   "Count=12\r\nFlag=1\r\n\r\n[Other]\r\nX=\"quoted\"\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("SEND", "location", "none"), "Main Site");
    EXPECT_EQ(ini.ReadInteger("Send", "Count", 0), 12);
    // A value that is not a number gives the default.
    EXPECT_EQ(ini.ReadInteger("Send", "Location", -1), -1);
    EXPECT_TRUE(ini.ReadBool("Send", "Flag", false));
    EXPECT_EQ(ini.ReadString("Other", "X", ""), "quoted");
    EXPECT_EQ(ini.ReadString("Missing", "X", "dflt"), "dflt");
    // Keys come back in file order with their spelling from the file.
    EXPECT_EQ(ini.ReadSection("Send"), (QStringList{"Location", "Count", "Flag"}));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Send", "Other"}));
}

TEST(TIniFile, WritingAKeyChangesOnlyItsLine)
{
    TempFolder dir;
    const QByteArray original = "; comment\r\n[Send]\r\nLocation=Main\r\nCount=12\r\n\r\n[Other]\r\nX=1";
    const QString path = dir.write("autoCmds.ini", original);
    TIniFile ini(path);

    ASSERT_TRUE(ini.WriteInteger("send", "COUNT", 13));
    QByteArray expected = original;
    // The rewritten line takes the caller's spelling of the key.
    expected.replace("Count=12", "COUNT=13");
    EXPECT_EQ(dir.read("autoCmds.ini"), expected);

    ASSERT_TRUE(ini.WriteString("Send", "Result", "OK"));
    // A new key goes after the section's last key, ahead of the blank line that separates
    // sections.
    expected.replace("COUNT=13\r\n", "COUNT=13\r\nResult=OK\r\n");
    EXPECT_EQ(dir.read("autoCmds.ini"), expected);

    ASSERT_TRUE(ini.WriteString("New", "K", "v"));
    expected += "\r\n[New]\r\nK=v\r\n";
    EXPECT_EQ(dir.read("autoCmds.ini"), expected);
}

TEST(TIniFile, CreatesAMissingFileAndSeesChangesMadeByOthers)
{
    TempFolder dir;
    TIniFile ini(dir.file("qv_language.ini"));
    EXPECT_EQ(ini.ReadInteger("Language", "Value", 0), 0);
    ASSERT_TRUE(ini.WriteInteger("Language", "Value", 2));
    // The first write creates the file with CRLF endings.
    EXPECT_EQ(dir.read("qv_language.ini"), "[Language]\r\nValue=2\r\n");

    dir.write("qv_language.ini", "[Language]\nValue=3\nOther=x\n");
    ASSERT_TRUE(ini.DeleteKey("Language", "Other"));
    // The file now uses LF only, and the deletion keeps LF: line endings follow the file's own.
    EXPECT_EQ(dir.read("qv_language.ini"), "[Language]\nValue=3\n");
    ASSERT_TRUE(ini.EraseSection("Language"));
    // Erasing the only section leaves an empty file.
    EXPECT_EQ(dir.read("qv_language.ini"), "");
}
