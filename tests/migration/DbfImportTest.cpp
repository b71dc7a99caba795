// Old tables with the binary column kinds of FoxPro-style files imported into the data layer: each kind
// gets today's column kind and its values, null cells come across empty.
#include "migration/DbfImport.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Table.h"
#include "platform/dbf/DbfTable.h"
#include "support/DbfWriter.h"
#include "support/TempFolder.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Column specs give name, type letter, width, then decimals and a flag: 'I' is a 4-byte integer,
// 'B' an 8-byte double, 'Y' currency, 'T' a datetime; COUNT is marked nullable and CODE binary.
TEST(DbfImport, BinaryKindsBecomeTodaysColumnsWithTheirValues)
{
    // The DBF is written into source, while the connection below opens database, so the import has
    // to create OLD.DBF there itself.
    TempFolder source;
    TempFolder database;
    DbfWriter writer({ { "DL_MODE", 'I', 4 }, { "RATE", 'B', 8, 2 }, { "FEE", 'Y', 8, 4 }, { "SEEN", 'T', 8 },
        { "COUNT", 'N', 6, 0, kDbfNullable }, { "CODE", 'C', 4, 0, kDbfBinary } });
    // -2147483647 - 1 yields the smallest 32-bit int without a literal that overflows int; the
    // byte array gets an explicit length of 3 so it holds exactly those bytes.
    writer.Row({ -2147483647 - 1, 1234.5, 922337203685.4775, QDateTime(QDate(2020, 2, 29), QTime(13, 5), Qt::UTC),
        12, QByteArray("\xE9t\xE9", 3) });
    // SEEN and CODE get empty values and COUNT an explicit null, the cases the second row reads
    // back as blanks.
    writer.Row({ 2147483647, -0.25, -0.0001, {}, DbfNull(), {} });
    dbf::TDbfTable table(writer.Save(source.path(), "OLD"));

    ads::TAdsConnection connection;
    connection.SetConnectPath(database.path());
    connection.Connect();
    // The import returns the number of rows it copied, here both written rows.
    EXPECT_EQ(ImportDbfTable(table, connection, "OLD.DBF"), 2);

    const ads::TAdsTableStructure structure = ads::ReadStructure(connection, "OLD.DBF");
    // ASSERT rather than EXPECT, so that fields[0..5] below are never indexed past the end.
    ASSERT_EQ(structure.fields.size(), 6);
    EXPECT_EQ(structure.fields[0], (ads::TAdsFieldDef { "DL_MODE", ads::TAdsFieldType::Integer }));
    // Both 'B' and 'Y' arrive as Numeric of width 21 and keep their own decimals, 2 for RATE and 4
    // for FEE.
    EXPECT_EQ(structure.fields[1], (ads::TAdsFieldDef { "RATE", ads::TAdsFieldType::Numeric, 21, 2 }));
    EXPECT_EQ(structure.fields[2], (ads::TAdsFieldDef { "FEE", ads::TAdsFieldType::Numeric, 21, 4 }));
    // 'T' becomes a Date, so row 1 reads back only 2020-02-29 and the 13:05 time is dropped.
    EXPECT_EQ(structure.fields[3], (ads::TAdsFieldDef { "SEEN", ads::TAdsFieldType::Date }));
    EXPECT_EQ(structure.fields[4], (ads::TAdsFieldDef { "COUNT", ads::TAdsFieldType::Numeric, 6, 0 }));
    // The binary flag is not carried over: CODE becomes a plain Char of width 4.
    EXPECT_EQ(structure.fields[5], (ads::TAdsFieldDef { "CODE", ads::TAdsFieldType::Char, 4 }));

    ads::TAdsTable rows(connection, "OLD.DBF");
    rows.Open();
    rows.First();
    // Compared as a 64-bit value, so a sign or width slip in the import would show as a mismatch.
    EXPECT_EQ(rows.FieldByName("DL_MODE").AsInteger(), -2147483648LL);
    EXPECT_DOUBLE_EQ(rows.FieldByName("RATE").AsFloat(), 1234.5);
    EXPECT_DOUBLE_EQ(rows.FieldByName("FEE").AsFloat(), 922337203685.4775);
    EXPECT_EQ(rows.FieldByName("SEEN").AsDate(), QDate(2020, 2, 29));
    EXPECT_EQ(rows.FieldByName("COUNT").AsInteger(), 12);
    // The stored bytes read back as the same Latin-1 characters.
    EXPECT_EQ(rows.FieldByName("CODE").AsString(), QString::fromLatin1("\xE9t\xE9"));
    rows.Next();
    EXPECT_EQ(rows.FieldByName("DL_MODE").AsInteger(), 2147483647);
    EXPECT_DOUBLE_EQ(rows.FieldByName("RATE").AsFloat(), -0.25);
    EXPECT_DOUBLE_EQ(rows.FieldByName("FEE").AsFloat(), -0.0001);
    // An empty datetime arrives as an empty date, which reads as an invalid QDate.
    EXPECT_FALSE(rows.FieldByName("SEEN").AsDate().isValid());
    EXPECT_EQ(rows.FieldByName("COUNT").AsInteger(), 0); // null: blank
}

} // namespace
