// The check list loaded from a list file: the three line forms and the file's encodings.
#include "widgets/CheckList.h"

#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// "enabled state image disabled-image text" of every line.
QStringList Lines(const TRzCheckList& list)
{
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << QString("%1 %2 %3 %4 %5")
                     .arg(list.ItemEnabled(i))
                     .arg(list.ItemState(i))
                     .arg(list.ImageIndex(i))
                     .arg(list.DisabledImageIndex(i))
                     .arg(list.ItemText(i));
    return lines;
}

TEST(CheckListFileTest, LineFormsGiveFlagsStatesAndPictures)
{
    TRzCheckList list;
    // Six lines in the three forms: "@" lines carry enabled, state, image and disabled image,
    // where "---" reads as -1 and "003" as 3; "&" lines carry only enabled and state; lines with
    // no prefix are plain text.
    list.LoadFromText("@1 0 --- --- //Devices Found\r\n"
                      "@0 1 003 012 10.0.0.5: QV-LPX Gateway\r\n"
                      "&1 2 10.0.0.6: Greyed\r\n"
                      "&1 7 10.0.0.7: odd state\r\n"
                      "10.0.0.8: plain\r\n"
                      "@1 1 short\r\n");
    // A state out of range falls back to 0, as "&1 7" shows. "@1 1 short" lacks the picture
    // fields, so the whole line, prefix included, becomes the text with default flags.
    EXPECT_EQ(Lines(list),
        (QStringList { "1 0 -1 -1 //Devices Found", "0 1 3 12 10.0.0.5: QV-LPX Gateway", "1 2 -1 -1 10.0.0.6: Greyed",
            "1 0 -1 -1 10.0.0.7: odd state", "1 0 -1 -1 10.0.0.8: plain", "1 0 -1 -1 @1 1 short" }));
}

TEST(CheckListFileTest, FilesAreAnsiOrUnicodeAfterAByteOrderMark)
{
    TempFolder folder;
    const QString text = QString::fromUtf8("&1 1 10.0.0.9: Caf\u00e9 gateway\r\n");
    // Each UTF-16 buffer starts with its two-byte order mark. Every 16-bit char then follows as
    // low-high or high-low bytes; for example, the accented e (0x00E9) becomes E9 00 or 00 E9.
    QByteArray utf16le("\xFF\xFE", 2), utf16be("\xFE\xFF", 2);
    for (QChar c : text) {
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    // The same line four ways: Latin-1 with no mark, and UTF-8 behind its three-byte mark.
    const std::pair<const char*, QByteArray> files[] = {
        { "ANSI", text.toLatin1() },
        { "UTF-8", "\xEF\xBB\xBF" + text.toUtf8() },
        { "UTF-16LE", utf16le },
        { "UTF-16BE", utf16be },
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const QString path = folder.path() + "/tcpFind.txt";
        QFile file(path);
        // Every pass writes the same path, so Truncate keeps the previous encoding's bytes from
        // trailing the new ones.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        TRzCheckList list;
        ASSERT_TRUE(list.LoadFromFile(path));
        EXPECT_EQ(Lines(list), QStringList { QString::fromUtf8("1 1 -1 -1 10.0.0.9: Caf\u00e9 gateway") });
    }
    TRzCheckList list;
    list.AddItem("left over");
    // A missing file makes the load fail, yet the list is still emptied: the item added before is
    // gone.
    EXPECT_FALSE(list.LoadFromFile(folder.path() + "/missing.txt"));
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
