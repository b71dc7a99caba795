#pragma once
// A database folder of an installation of version 3.00 or later, written as DBF and FPT files: every
// table of the copy in today's columns (Integer columns as FoxPro-style 4-byte integers), but the
// reader and reader-configuration columns that older layouts keep narrower (READERS.RDR_NUM and RDR_TYPE N 1, RDRCFG.RDR_TYPE, BAUDRATE N 1 and RELAY_TIME
// N 2). Rows hold accents, blank numbers and dates, memos with 0x00 and 0x1A, and a deleted row each.
// The test reads back what it wrote through Expected.
#include "data/TalvexSchema.h"
#include "support/DbfWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMap>

struct OldTable {
    QString file; // as written in the folder
    QList<DbfColumn> columns;
    QList<QVariantList> rows; // the rows that are not deleted
};

inline DbfColumn OldColumn(const ads::TAdsFieldDef& field)
{
    switch (field.type) {
    case ads::TAdsFieldType::Char:
        return { field.name, 'C', field.width };
    case ads::TAdsFieldType::Numeric:
        return { field.name, 'N', field.width, field.decimals };
    case ads::TAdsFieldType::Integer:
        return { field.name, 'I', 4 };
    case ads::TAdsFieldType::Logical:
        return { field.name, 'L', 1 };
    case ads::TAdsFieldType::Date:
        return { field.name, 'D', 8 };
    default:
        return { field.name, 'M', 10 };
    }
}

// A value of column c for row r that fits the column.
inline QVariant OldValue(const DbfColumn& c, int r, int columnIndex)
{
    const int seed = r * 31 + columnIndex * 7;
    switch (c.type) {
    case 'C': {
        if (r == 1 && columnIndex % 3 == 0)
            return QVariant(); // blank text
        const QString text = QString::fromUtf8("%1é%2").arg(c.name.left(3)).arg(seed);
        return text.left(c.width);
    }
    case 'N': {
        if (r == 1)
            return QVariant(); // blank number
        const int digits = std::min(c.width - c.decimals - (c.decimals ? 1 : 0), 6);
        int limit = 1;
        for (int i = 0; i < digits; ++i)
            limit *= 10;
        return seed % limit;
    }
    case 'I':
        return r == 1 ? 0 : seed * 70001 + 3; // beyond what a 6-digit number column holds
    case 'L':
        return seed % 2 == 0;
    case 'D':
        return r == 1 ? QVariant() : QVariant(QDate(2019, 1, 1).addDays(seed));
    default:
        return r == 1 ? QByteArray() : QByteArray("\xFF\xD8\x00\x1A", 4) + QByteArray::number(seed) + QByteArray(1, '\0');
    }
}

inline QList<OldTable> WriteOldInstallation(const QString& folder, const QStringList& skip = {})
{
    const QStringList names = { "TZONE", "HOLIDAYS", "LOCATIONS", "GROUPS", "CARDUS2", "READERS", "RdrCfg",
        "QVTRANS", "grp_rdr", "usrGroups", "usrGrpRdr", "ACTV_LOG", "ARC_LIST", "OPGRPPRIV", "VideoCom" };
    const QMap<QString, int> narrow = { { "READERS.RDR_NUM", 1 }, { "READERS.RDR_TYPE", 1 },
        { "RDRCFG.RDR_TYPE", 1 }, { "RDRCFG.BAUDRATE", 1 }, { "RDRCFG.RELAY_TIME", 2 } };
    QList<OldTable> tables;
    for (const QString& name : names) {
        if (skip.contains(name))
            continue;
        OldTable table;
        table.file = name + ".dbf";
        const ads::TAdsTableDef definition = *TalvexTableDefinition(name);
        for (const ads::TAdsFieldDef& field : definition.fields) {
            DbfColumn column = OldColumn(field);
            const QString key = name.toUpper() + '.' + field.name;
            if (narrow.contains(key)) {
                column.type = 'N';
                column.width = narrow[key];
            }
            table.columns << column;
        }
        DbfWriter writer(table.columns);
        const int rows = name == "ARC_LIST" ? 1 : 3;
        for (int r = 0; r < rows; ++r) {
            QVariantList row;
            for (int i = 0; i < table.columns.size(); ++i)
                row << OldValue(table.columns[i], r, i);
            if (name == "ARC_LIST")
                row[0] = "QVTransArc";
            if (name == "OPGRPPRIV") {
                row[0] = r == 0 ? "Administrators" : QString("Group %1").arg(r);
                for (int i = 1; i < row.size(); ++i)
                    if (table.columns[i].type == 'N')
                        row[i] = 0;
            }
            writer.Row(row);
            table.rows << row;
            if (r == 0)
                writer.Row(row, true); // a deleted copy, never migrated
        }
        writer.Save(folder, name, ".dbf", ".fpt");
        tables << table;
    }
    // The archive ARC_LIST names, in the archive layout.
    OldTable archive;
    archive.file = "QVTransArc.dbf";
    archive.columns = { { "NODE_ID", 'N', 3 }, { "READER_ID", 'C', 20 }, { "TRANSDATE", 'D', 8 } };
    archive.rows = { { 1, "Front", QDate(2018, 3, 4) }, { 2, "Back", QVariant() } };
    DbfWriter arc(archive.columns);
    for (const QVariantList& row : archive.rows)
        arc.Row(row);
    arc.Save(folder, "QVTransArc", ".dbf");
    tables << archive;
    return tables;
}

// One text per value, the same from the fixture and from the database.
inline QString Canonical(char type, const QVariant& value)
{
    switch (type) {
    case 'C':
        return value.toString();
    case 'N':
    case 'I':
        return QString::number(value.toLongLong());
    case 'L':
        return value.toBool() ? "T" : "F";
    case 'D':
        return value.toDate().isValid() ? value.toDate().toString("yyyyMMdd") : QString();
    default:
        return QString::fromLatin1(value.toByteArray().toHex());
    }
}

inline QByteArray Checksum(const QList<DbfColumn>& columns, const QList<QVariantList>& rows)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QVariantList& row : rows)
        for (int i = 0; i < columns.size(); ++i)
            hash.addData((Canonical(columns[i].type, row.value(i)) + '\x1F').toUtf8());
    return hash.result().toHex();
}
