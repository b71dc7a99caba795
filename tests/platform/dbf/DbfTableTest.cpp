// Old tables read from files the test writes byte by byte: values of every column kind in the three
// code pages, deleted rows, memos holding any bytes, and the damaged files that must be refused with
// a message naming the file and the fault.
#include "platform/dbf/DbfCipher.h"
#include "platform/dbf/DbfTable.h"
#include "support/DbfWriter.h"
#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QList<DbfColumn> kColumns = {
    { "NAME", 'C', 12 },
    { "Card_No", 'N', 10 },
    { "AMOUNT", 'N', 8, 2 },
    { "RATE", 'F', 6, 1 },
    { "ACTIVE", 'L', 1 },
    { "SINCE", 'D', 8 },
    { "PHOTO", 'M', 10 },
};

std::string Refusal(const QString& path)
{
    try {
        dbf::TDbfTable table(path);
        table.Verify();
    } catch (const dbf::EDbfError& error) {
        return error.what();
    }
    return "(opened)";
}

TEST(DbfTable, ValuesOfEveryKindAndCodePageRoundTrip)
{
    const QByteArray memoWithControls("\x00\x1A\xFF\xD8 end\x00", 9);
    struct Case {
        const char* name;
        quint8 languageByte;
        QByteArray nameBytes;
        QString text;
    };
    const Case cases[] = {
        { "1252", 0x03, "Ren\xE9 \x80", QString::fromUtf8("René €") },
        { "no page given is 1252", 0x00, "\xC7\xE0 \x9C", QString::fromUtf8("Çà œ") },
        { "850", 0x02, "\x80\x82\x9B\xE4", QString::fromUtf8("Çéøõ") },
        { "437", 0x01, "\x80\x82\xE1\x9B", QString::fromUtf8("Çéß¢") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        DbfWriter writer(kColumns, c.languageByte);
        writer.Row({ c.nameBytes, 4711, 12.5, -3.5, true, QDate(2021, 2, 28), memoWithControls });
        writer.Row({ "gone", 1 }, true);
        writer.Row({ {}, {}, {}, {}, false, {}, {} });
        writer.Row({ "Last", -42, Raw(" 0.00"), Raw("  12.0"), Raw("?"), Raw("00000000"), QByteArray(3000, 'x') });
        dbf::TDbfTable table(writer.Save(folder.path(), "PEOPLE", ".dbf", ".fpt"));

        EXPECT_EQ(table.CodePage(), c.languageByte == 0x02 ? 850 : c.languageByte == 0x01 ? 437 : 1252);
        EXPECT_EQ(table.PhysicalCount(), 4);
        EXPECT_EQ(table.FieldNum("card_no"), 2);
        EXPECT_EQ(table.FieldNum("MISSING"), 0);

        table.First();
        EXPECT_EQ(table.RecNo(), 1);
        EXPECT_EQ(table.GetString("name"), c.text);
        EXPECT_EQ(table.GetInteger("CARD_NO"), 4711);
        EXPECT_DOUBLE_EQ(table.GetFloat("AMOUNT"), 12.5);
        EXPECT_DOUBLE_EQ(table.GetFloat("RATE"), -3.5);
        EXPECT_TRUE(table.GetLogical("ACTIVE"));
        EXPECT_EQ(table.GetDate("SINCE"), QDate(2021, 2, 28));
        EXPECT_EQ(table.GetBlob("PHOTO"), memoWithControls);

        // The deleted row is passed over but counted in the physical numbers.
        table.Next();
        EXPECT_EQ(table.RecNo(), 3);
        EXPECT_EQ(table.GetString("NAME"), "");
        EXPECT_FALSE(table.Value(1).isValid()); // blank number
        EXPECT_FALSE(table.Value(2).isValid());
        EXPECT_EQ(table.Value(4), QVariant(false));
        EXPECT_FALSE(table.GetDate("SINCE").isValid());
        EXPECT_FALSE(table.Value(5).isValid());
        EXPECT_TRUE(table.GetBlob("PHOTO").isEmpty());

        table.Next();
        EXPECT_EQ(table.RecNo(), 4);
        EXPECT_EQ(table.GetInteger("CARD_NO"), -42);
        EXPECT_EQ(table.Value(2), QVariant(0.0));
        EXPECT_FALSE(table.GetLogical("ACTIVE"));
        EXPECT_FALSE(table.GetDate("SINCE").isValid());
        EXPECT_FALSE(table.Value(5).isValid());
        EXPECT_EQ(table.GetBlob("PHOTO"), QByteArray(3000, 'x'));

        table.Next();
        EXPECT_TRUE(table.Eof());
        EXPECT_EQ(table.GetInteger("CARD_NO"), 0); // past the last row values are blank
        EXPECT_TRUE(table.IsDeletedRecord(2));
        EXPECT_FALSE(table.IsDeletedRecord(3));
    }
}

TEST(DbfTable, BinaryMemoPointersAndMixedCaseFileNames)
{
    TempFolder folder;
    DbfWriter writer({ { "ID", 'N', 3 }, { "BLOCK", 'M', 4 } });
    writer.Row({ 1, QByteArray("\x01\x02\x00\x1A", 4) });
    const QString path = writer.Save(folder.path(), "RdrCfg", ".dbf", ".FPT");
    EXPECT_EQ(dbf::TDbfTable::FindFile(folder.path(), "RDRCFG.DBF"), path);
    EXPECT_TRUE(dbf::TDbfTable::FindFile(folder.path(), "TZONE.DBF").isEmpty());
    dbf::TDbfTable table(path);
    EXPECT_EQ(table.GetBlob("block"), QByteArray("\x01\x02\x00\x1A", 4));
}

TEST(DbfTable, DamagedFilesAreRefusedNamingFileAndFault)
{
    struct Case {
        const char* name;
        std::function<void(DbfWriter&)> build;
        std::function<void(QByteArray& dbf, QByteArray& fpt)> damage;
        std::string message;
    };
    const Case cases[] = {
        { "truncated rows", {}, [](QByteArray& dbf, QByteArray&) { dbf.chop(30); },
            "T.DBF: short file: 2 rows of 47 bytes need 223 bytes, the file has 194" },
        { "truncated header", {}, [](QByteArray& dbf, QByteArray&) { dbf.truncate(20); },
            "T.DBF: short file: 20 bytes, the header alone takes 32" },
        { "header length cuts the columns", [](DbfWriter& w) { w.OverrideHeaderLength(80); }, {},
            "T.DBF: header length 80 at odds with the column descriptors" },
        { "record length", [](DbfWriter& w) { w.OverrideRecordLength(50); }, {},
            "T.DBF: record length 50 at odds with the columns, which take 47" },
        { "memo pointer past the end", [](DbfWriter& w) { w.Row({ "x", 1, MemoBlock(500) }); }, {},
            "T.FPT: memo of row 3, column NOTE lies past the end of the file (block 500)" },
        { "memo length past the end", {}, [](QByteArray&, QByteArray& fpt) { fpt.chop(40); },
            "T.FPT: memo of row 2, column NOTE runs past the end of the file (20 bytes at block 8)" },
        { "memo file missing", {}, [](QByteArray&, QByteArray& fpt) { fpt.clear(); },
            "T.FPT: the memo file of T.DBF is missing" },
        { "unknown column kind", {}, [](QByteArray& dbf, QByteArray&) { dbf[32 + 32 + 11] = 'I'; },
            "T.DBF: unknown column kind 'I' of column NUM" },
        { "unknown code page", {}, [](QByteArray& dbf, QByteArray&) { dbf[29] = char(0xC8); },
            "T.DBF: unknown code page (language byte 0xc8)" },
        { "bad number", [](DbfWriter& w) { w.Row({ "x", Raw("12a") }); }, {},
            "T.DBF: row 3, column NUM: bad number \"12a\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        DbfWriter writer({ { "NAME", 'C', 30 }, { "NUM", 'N', 6 }, { "NOTE", 'M', 10 } });
        writer.Row({ "first", 1, {} });
        writer.Row({ "second", 2, QByteArray(20, 'n') });
        if (c.build)
            c.build(writer);
        QByteArray dbf = writer.Dbf();
        QByteArray fpt = writer.Fpt();
        if (c.damage)
            c.damage(dbf, fpt);
        folder.write("T.DBF", dbf);
        if (!fpt.isEmpty())
            folder.write("T.FPT", fpt);
        EXPECT_EQ(Refusal(folder.file("T.DBF")), c.message);
    }
}

TEST(DbfCipher, EnciphersPrintableTextReversiblyWithoutBlanks)
{
    for (const QString& text : { QString("90517"), QString("Pass word~!"), QString("zzzzzzzzzzzzzzzzzzzz") }) {
        const QString secret = dbf::Encrypt(text, "Marbled", int(text.size()));
        EXPECT_NE(secret, text);
        EXPECT_EQ(secret.size(), text.size());
        EXPECT_EQ(secret.contains(' '), text.contains(' '));
        EXPECT_EQ(dbf::Decrypt(secret, "Marbled", int(text.size())), text);
        EXPECT_NE(dbf::Decrypt(secret, "Other", int(text.size())), text);
    }
    EXPECT_EQ(dbf::Encrypt("abcdef", "Marbled", 3).mid(3), "def");
}

} // namespace
