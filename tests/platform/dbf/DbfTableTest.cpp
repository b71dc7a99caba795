// Old tables read from files the test writes byte by byte: values of every column kind in the three
// code pages, deleted rows, memos holding any bytes, and the damaged files that must be refused with
// a message naming the file and the fault.
#include "platform/dbf/DbfCipher.h"
#include "platform/dbf/DbfTable.h"
#include "support/DbfWriter.h"
#include "support/TempFolder.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Seven columns, one of each kind the reader handles in these tables: character, whole number,
// decimal number, float, logical, date and memo; a fourth entry, where given, is the number of
// decimals.
const QList<DbfColumn> kColumns = {
    { "NAME", 'C', 12 },
    { "Card_No", 'N', 10 },
    { "AMOUNT", 'N', 8, 2 },
    { "RATE", 'F', 6, 1 },
    { "ACTIVE", 'L', 1 },
    { "SINCE", 'D', 8 },
    { "PHOTO", 'M', 10 },
};

// Returns the message of the EDbfError raised by opening or by verifying the table, or "(opened)"
// when both succeed, so each case compares one string; exceptions of other types are not caught
// here.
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
    // The length is passed explicitly because the bytes contain NULs; with it the memo holds all 9
    // bytes, control and high bytes included.
    const QByteArray memoWithControls("\x00\x1A\xFF\xD8 end\x00", 9);
    struct Case {
        const char* name;
        quint8 languageByte;
        QByteArray nameBytes;
        QString text;
    };
    // Each case gives a language byte, the raw name bytes in that code page and the text they must
    // decode to; language byte 0 must be read as 1252.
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
        // Row 1 fills every column; row 2 is marked deleted by the second argument; row 3 leaves
        // all but the logical blank; row 4 writes raw field bytes for edge spellings and a
        // 3000-byte memo.
        writer.Row({ c.nameBytes, 4711, 12.5, -3.5, true, QDate(2021, 2, 28), memoWithControls });
        writer.Row({ "gone", 1 }, true);
        writer.Row({ {}, {}, {}, {}, false, {}, {} });
        writer.Row({ "Last", -42, Raw(" 0.00"), Raw("  12.0"), Raw("?"), Raw("00000000"), QByteArray(3000, 'x') });
        dbf::TDbfTable table(writer.Save(folder.path(), "PEOPLE", ".dbf", ".fpt"));

        // Same mapping as the cases: 0x02 gives 850, 0x01 gives 437, any other byte here gives
        // 1252.
        EXPECT_EQ(table.CodePage(), c.languageByte == 0x02 ? 850 : c.languageByte == 0x01 ? 437 : 1252);
        EXPECT_EQ(table.PhysicalCount(), 4);
        // FieldNum ignores case, is 1-based and gives 0 for an unknown name, while Value takes a
        // 0-based index: Value(1) below is CARD_NO.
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
        // RecNo counts physical rows, so skipping the deleted row 2 lands on 3.
        EXPECT_EQ(table.RecNo(), 3);
        EXPECT_EQ(table.GetString("NAME"), "");
        // A blank numeric field gives an invalid QVariant, not zero.
        EXPECT_FALSE(table.Value(1).isValid()); // blank number
        EXPECT_FALSE(table.Value(2).isValid());
        // The logical of row 3 was written as false, so it stays a valid false.
        EXPECT_EQ(table.Value(4), QVariant(false));
        EXPECT_FALSE(table.GetDate("SINCE").isValid());
        EXPECT_FALSE(table.Value(5).isValid());
        EXPECT_TRUE(table.GetBlob("PHOTO").isEmpty());

        table.Next();
        EXPECT_EQ(table.RecNo(), 4);
        EXPECT_EQ(table.GetInteger("CARD_NO"), -42);
        // A raw " 0.00" is a real zero, unlike a blank field.
        EXPECT_EQ(table.Value(2), QVariant(0.0));
        // The raw "?" reads as false.
        EXPECT_FALSE(table.GetLogical("ACTIVE"));
        // A date of all zero digits reads as no date.
        EXPECT_FALSE(table.GetDate("SINCE").isValid());
        EXPECT_FALSE(table.Value(5).isValid());
        EXPECT_EQ(table.GetBlob("PHOTO"), QByteArray(3000, 'x'));

        table.Next();
        EXPECT_TRUE(table.Eof());
        EXPECT_EQ(table.GetInteger("CARD_NO"), 0); // past the last row values are blank
        // IsDeletedRecord takes the physical number, so it still reaches the row that moving
        // through the table skipped.
        EXPECT_TRUE(table.IsDeletedRecord(2));
        EXPECT_FALSE(table.IsDeletedRecord(3));
    }
}

TEST(DbfTable, BinaryMemoPointersAndMixedCaseFileNames)
{
    TempFolder folder;
    DbfWriter writer({ { "ID", 'N', 3 }, { "BLOCK", 'M', 4 } });
    writer.Row({ 1, QByteArray("\x01\x02\x00\x1A", 4) });
    // Saved with a mixed-case base name and an upper-case memo extension, so the reader must match
    // file names without regard to case.
    const QString path = writer.Save(folder.path(), "RdrCfg", ".dbf", ".FPT");
    // FindFile returns the path as it is stored, or an empty string when no file matches.
    EXPECT_EQ(dbf::TDbfTable::FindFile(folder.path(), "RDRCFG.DBF"), path);
    EXPECT_TRUE(dbf::TDbfTable::FindFile(folder.path(), "TZONE.DBF").isEmpty());
    dbf::TDbfTable table(path);
    // The memo's binary bytes, NUL included, come back unchanged through a lower-case column name.
    EXPECT_EQ(table.GetBlob("block"), QByteArray("\x01\x02\x00\x1A", 4));
}

TEST(DbfTable, DamagedFilesAreRefusedNamingFileAndFault)
{
    // A case may change the writer before the bytes are taken (build) and may corrupt the raw
    // table or memo bytes afterwards (damage); either may be empty.
    struct Case {
        const char* name;
        std::function<void(DbfWriter&)> build;
        std::function<void(QByteArray& dbf, QByteArray& fpt)> damage;
        std::string message;
    };
    // Worked numbers: a row takes 1 + 30 + 6 + 10 = 47 bytes, and 223 - 2 × 47 leaves a 129-byte
    // header, 32 + 3 × 32 + 1; chopping 30 leaves 194, so the written file held 224 bytes.
    // Offsets: the language byte sits at 29, each 32-byte column descriptor follows the 32-byte
    // header, byte 11 of one is its kind and byte 18 its flags, so 32 + 32 + 11 is the kind of NUM
    // and 32 + 18 the flags of NAME.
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
        { "general (OLE) column", {}, [](QByteArray& dbf, QByteArray&) { dbf[32 + 32 + 11] = 'G'; },
            "T.DBF: unknown column kind 'G' of column NUM" },
        { "nullable column without null flags", {}, [](QByteArray& dbf, QByteArray&) { dbf[32 + 18] = 0x02; },
            "T.DBF: 1 nullable columns, but the null flags hold 0" },
        { "unknown code page", {}, [](QByteArray& dbf, QByteArray&) { dbf[29] = char(0xC8); },
            "T.DBF: unknown code page (language byte 0xc8)" },
        { "bad number", [](DbfWriter& w) { w.Row({ "x", Raw("12a") }); }, {},
            "T.DBF: row 3, column NUM: bad number \"12a\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // Rows 1 and 2 exist before build adds any third row; row 1 has no memo and row 2 a
        // 20-byte one, which the memo cases damage.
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
        // An emptied memo image means no memo file is written at all, which is how the
        // missing-memo case arises.
        if (!fpt.isEmpty())
            folder.write("T.FPT", fpt);
        // Each message starts with the upper-case name of the file that holds the fault, T.DBF or
        // T.FPT.
        EXPECT_EQ(Refusal(folder.file("T.DBF")), c.message);
    }
}

TEST(DbfTable, FoxProKindsNullsAndBinaryTextRoundTrip)
{
    TempFolder folder;
    // The milliseconds let the date-time kind show that it keeps them.
    const QDateTime stamp(QDate(2019, 12, 31), QTime(23, 59, 58, 250), Qt::UTC);
    DbfWriter writer({ { "MODE", 'I', 4 }, { "RATE", 'B', 8, 3 }, { "FEE", 'Y', 8, 4 }, { "SEEN", 'T', 8 },
        { "NAME", 'C', 6, 0, kDbfNullable }, { "CODE", 'C', 4, 0, kDbfBinary }, { "NODE", 'I', 4, 0, kDbfNullable },
        { "NOTE", 'M', 4, 0, kDbfNullable } });
    // -2147483647 - 1 spells the smallest 32-bit int without negating 2147483648, which does not
    // fit in int; NODE gets the largest one.
    writer.Row({ -2147483647 - 1, 1234.125, -922337203685.4775, stamp, QString::fromUtf8("Zoë"),
        QByteArray("\x80\x00\xFF", 3), 2147483647, QByteArray("memo") });
    // The second row leaves the non-nullable columns empty and sets the three nullable ones to
    // null.
    writer.Row({ 0, {}, {}, {}, DbfNull(), {}, DbfNull(), DbfNull() });
    dbf::TDbfTable table(writer.Save(folder.path(), "KINDS"));

    ASSERT_EQ(table.Fields().size(), 8); // the null flags column is not one of them
    EXPECT_EQ(table.GetInteger("MODE"), -2147483648LL);
    // Integer columns come back as 64-bit values.
    EXPECT_EQ(table.Value(0).typeId(), QMetaType::LongLong);
    EXPECT_DOUBLE_EQ(table.GetFloat("RATE"), 1234.125);
    EXPECT_EQ(table.Fields()[1].decimals, 3);
    EXPECT_DOUBLE_EQ(table.GetFloat("FEE"), -922337203685.4775);
    EXPECT_EQ(table.Value(3).toDateTime(), stamp);
    EXPECT_EQ(table.GetDate("SEEN"), QDate(2019, 12, 31));
    // The text form drops the 250 milliseconds that Value keeps.
    EXPECT_EQ(table.GetString("SEEN"), "2019-12-31T23:59:58Z");
    EXPECT_EQ(table.GetString("NAME"), QString::fromUtf8("Zoë"));
    // A binary character column is read byte for byte as Latin-1, not through the code page, so
    // NUL and high bytes survive.
    EXPECT_EQ(table.GetString("CODE"), QString::fromLatin1("\x80\x00\xFF", 3));
    EXPECT_EQ(table.GetInteger("NODE"), 2147483647);
    EXPECT_EQ(table.GetBlob("NOTE"), "memo");

    table.Next();
    EXPECT_EQ(table.Value(0), QVariant(0LL));
    EXPECT_EQ(table.Value(1), QVariant(0.0));
    EXPECT_FALSE(table.Value(3).isValid()); // an empty date-time
    for (int column : { 4, 6, 7 })
        EXPECT_FALSE(table.Value(column).isValid()) << column; // null
    // Through the typed getters a null reads as an empty string, 0 and an empty blob.
    EXPECT_EQ(table.GetString("NAME"), "");
    EXPECT_EQ(table.GetInteger("NODE"), 0);
    EXPECT_TRUE(table.GetBlob("NOTE").isEmpty());
}

TEST(DbfTable, MalformedFoxProColumnsAndValuesAreRefused)
{
    struct Case {
        const char* name;
        DbfColumn column;
        QVariant value;
        std::string message;
    };
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    // Each case builds a table of one column and one row, and the column's width, kind or value is
    // the fault; the millisecond 86400000 in one message is a full day, one past the last
    // millisecond a day holds.
    const Case cases[] = {
        { "integer of 2 bytes", { "MODE", 'I', 2 }, 1, "T.DBF: column MODE of kind 'I' is 2 bytes wide, not 4" },
        { "integer of 8 bytes", { "MODE", 'I', 8 }, 1, "T.DBF: column MODE of kind 'I' is 8 bytes wide, not 4" },
        { "double of 4 bytes", { "RATE", 'B', 4 }, 1, "T.DBF: column RATE of kind 'B' is 4 bytes wide, not 8" },
        { "currency of 10 bytes", { "FEE", 'Y', 10 }, 1, "T.DBF: column FEE of kind 'Y' is 10 bytes wide, not 8" },
        { "date-time of 4 bytes", { "SEEN", 'T', 4 }, 1, "T.DBF: column SEEN of kind 'T' is 4 bytes wide, not 8" },
        { "general column", { "PIC", 'G', 4 }, 1, "T.DBF: unknown column kind 'G' of column PIC" },
        { "varchar column", { "TXT", 'V', 10 }, 1, "T.DBF: unknown column kind 'V' of column TXT" },
        { "double not a number", { "RATE", 'B', 8 }, notANumber,
            "T.DBF: row 1, column RATE: bad number (not finite)" },
        { "double infinite", { "RATE", 'B', 8 }, -std::numeric_limits<double>::infinity(),
            "T.DBF: row 1, column RATE: bad number (not finite)" },
        { "date-time past midnight", { "SEEN", 'T', 8 },
            Raw(QByteArray("\x8C\x84\x25\x00\x00\x5C\x26\x05", 8)),
            "T.DBF: row 1, column SEEN: bad date-time (day 2458764, millisecond 86400000)" },
        { "date-time of a negative day", { "SEEN", 'T', 8 }, Raw(QByteArray("\xFF\xFF\xFF\xFF\x00\x00\x00\x00", 8)),
            "T.DBF: row 1, column SEEN: bad date-time (day -1, millisecond 0)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        DbfWriter writer({ c.column });
        writer.Row({ c.value });
        // Rows count from 1, so value faults are reported in row 1.
        EXPECT_EQ(Refusal(writer.Save(folder.path(), "T")), c.message);
    }
}

TEST(DbfTable, DamagedMemoPointersAndNumbersAreTheReadersError)
{
    struct Case {
        const char* name;
        int blockSize;
        QVariant note;
        QVariant count;
        std::string message;
    };
    // Every case writes a deleted first row with a memo and puts the fault in row 2, so the
    // deleted row is still read past. 512 + 40 - 7 evaluates to 545, the block the message
    // repeats; COUNT is 20 characters wide, so the numbers fit as text but not as 64-bit integers,
    // whose largest value has 19 digits.
    const Case cases[] = {
        { "block times size wraps to 0", 1, MemoBlock(18446744073709551608ULL), 1,
            "T.FPT: memo of row 2, column NOTE lies past the end of the file (block 18446744073709551608)" },
        { "block times size wraps past the header", 64, MemoBlock(288230376151711745ULL), 1,
            "T.FPT: memo of row 2, column NOTE lies past the end of the file (block 288230376151711745)" },
        { "block just past the end", 1, MemoBlock(512 + 40 - 7), 1,
            "T.FPT: memo of row 2, column NOTE lies past the end of the file (block 545)" },
        { "number beyond 64 bits of digits", 64, {}, Raw("99999999999999999999"),
            "T.DBF: row 2, column COUNT: bad number \"99999999999999999999\", beyond a whole number of 64 bits" },
        { "number beyond 64 bits by exponent", 64, {}, Raw("1e30"),
            "T.DBF: row 2, column COUNT: bad number \"1e30\", beyond a whole number of 64 bits" },
        { "nan", 64, {}, Raw("nan"), "T.DBF: row 2, column COUNT: bad number \"nan\"" },
        { "minus infinity", 64, {}, Raw("-inf"), "T.DBF: row 2, column COUNT: bad number \"-inf\"" },
        { "plus infinity", 64, {}, Raw("+infinity"), "T.DBF: row 2, column COUNT: bad number \"+infinity\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        DbfWriter writer({ { "NOTE", 'M', 20 }, { "COUNT", 'N', 20 } });
        writer.SetMemoBlockSize(c.blockSize);
        writer.Row({ QByteArray(30, 'm'), 1 }, true); // a memo of 40 bytes after the header
        writer.Row({ c.note, c.count });
        EXPECT_EQ(Refusal(writer.Save(folder.path(), "T")), c.message);
    }
}

TEST(DbfCipher, EnciphersPrintableTextReversiblyWithoutBlanks)
{
    // Digits, a blank with punctuation, and one repeated letter, each enciphered over its full
    // length.
    for (const QString& text : { QString("90517"), QString("Pass word~!"), QString("zzzzzzzzzzzzzzzzzzzz") }) {
        const QString secret = dbf::Encrypt(text, "Marbled", int(text.size()));
        EXPECT_NE(secret, text);
        EXPECT_EQ(secret.size(), text.size());
        // Blanks stay only where they were: none appear and none vanish.
        EXPECT_EQ(secret.contains(' '), text.contains(' '));
        EXPECT_EQ(dbf::Decrypt(secret, "Marbled", int(text.size())), text);
        // A different key must not recover the text.
        EXPECT_NE(dbf::Decrypt(secret, "Other", int(text.size())), text);
    }
    // The third argument limits enciphering to the leading characters: with 3, "def" comes back
    // unchanged.
    EXPECT_EQ(dbf::Encrypt("abcdef", "Marbled", 3).mid(3), "def");
}

} // namespace
