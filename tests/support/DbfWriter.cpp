/*
 * Builds a dBase/FoxPro table in memory. Row turns each cell into fixed-width bytes through Cell
 * and appends memo data to memo_ as it goes; Dbf and Fpt later lay the headers around the stored
 * rows and memo blocks. StoredColumns adds the hidden null-flags column, and HeaderLength and
 * RecordLength derive their sizes from it unless overridden. The record count and the memo block
 * numbers come from what has been appended, so rows go in before Dbf or Fpt is called.
 */
#include "support/DbfWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <bit>
#include <cmath>

namespace {

// Writes the least significant byte first, as the DBF header and the binary cells need; PutBig
// writes the most significant byte first, as the FPT file does.
void PutLittle(QByteArray& bytes, int at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

void PutBig(QByteArray& bytes, int at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * (size - 1 - i))) & 0xFF);
}

QByteArray Little(quint64 value, int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Cuts to width or pads with spaces: "42" at width 5 gives "   42" right-aligned and "42   "
// left-aligned.
QByteArray Fitted(QByteArray bytes, int width, bool rightAligned)
{
    if (bytes.size() > width)
        bytes.truncate(width);
    const QByteArray pad(width - bytes.size(), ' ');
    return rightAligned ? pad + bytes : bytes + pad;
}

} // namespace

DbfWriter::DbfWriter(QList<DbfColumn> columns, quint8 languageByte)
    : columns_(std::move(columns))
    , languageByte_(languageByte)
{
}

bool DbfWriter::HasMemo() const
{
    for (const DbfColumn& c : columns_)
        if (c.type == 'M')
            return true;
    return false;
}

int DbfWriter::NullableCount() const
{
    int count = 0;
    for (const DbfColumn& c : columns_)
        count += (c.flags & kDbfNullable) ? 1 : 0;
    return count;
}

QList<DbfColumn> DbfWriter::StoredColumns() const
{
    QList<DbfColumn> columns = columns_;
    // Takes one bit per nullable column, rounded up to whole bytes: 9 nullable columns give a
    // 2-byte column.
    if (const int nullable = NullableCount())
        columns << DbfColumn { "_NullFlags", '0', (nullable + 7) / 8, 0, 0x05 };
    return columns;
}

int DbfWriter::HeaderLength() const
{
    // Adds a 32-byte file header, a 32-byte descriptor for each stored column, and the 0x0D
    // terminator: three columns give 129.
    return headerLength_ >= 0 ? headerLength_ : 32 + 32 * int(StoredColumns().size()) + 1;
}

int DbfWriter::RecordLength() const
{
    if (recordLength_ >= 0)
        return recordLength_;
    // Starts at 1 for the deletion-marker byte that leads each record.
    int length = 1;
    for (const DbfColumn& c : StoredColumns())
        length += c.width;
    return length;
}

QByteArray DbfWriter::Cell(const DbfColumn& column, const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<DbfRaw>())
        return Fitted(value.value<DbfRaw>().bytes, column.width, false);
    const bool binaryKind = QByteArray("IBYT").contains(column.type);
    // A DbfNull cell is written blank too; Row sets its bit in the null flags.
    if (!value.isValid() || value.metaType() == QMetaType::fromType<DbfNullValue>())
        return QByteArray(column.width, binaryKind ? '\0' : ' ');
    switch (column.type) {
    case 'I':
        return Little(quint32(qint32(value.toLongLong())), 4);
    case 'B':
        return Little(std::bit_cast<quint64>(value.toDouble()), 8);
    case 'Y':
        // Stores currency in ten-thousandths, rounded: 12.345 is stored as 123450.
        return Little(quint64(qint64(std::llround(value.toDouble() * 10000.0))), 8);
    case 'T': {
        const QDateTime stamp = value.toDateTime();
        return Little(quint32(stamp.date().toJulianDay()), 4) + Little(quint32(stamp.time().msecsSinceStartOfDay()), 4);
    }
    case 'C':
        return Fitted(value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toLatin1(),
            column.width, false);
    case 'N':
    case 'F':
        return Fitted(QByteArray::number(value.toDouble(), 'f', column.decimals), column.width, true);
    case 'L':
        return QByteArray(1, value.toBool() ? 'T' : 'F');
    case 'D':
        return Fitted(value.toDate().toString("yyyyMMdd").toLatin1(), column.width, false);
    case 'M': {
        quint64 block = 0;
        if (value.metaType() == QMetaType::fromType<DbfMemoBlock>()) {
            block = value.value<DbfMemoBlock>().block;
        } else if (!value.toByteArray().isEmpty()) {
            const QByteArray data = value.toByteArray();
            // memo_ starts right after the 512-byte header, so with 64-byte blocks the first memo
            // is block 8. Each entry is an 8-byte big-endian head (type 1, then the length) plus
            // the data, padded to whole blocks: 10 bytes of data fill one 64-byte block.
            block = quint32((512 + memo_.size()) / blockSize_);
            QByteArray entry(8, '\0');
            PutBig(entry, 0, 1, 4);
            PutBig(entry, 4, quint32(data.size()), 4);
            entry += data;
            const int padded = (int(entry.size()) + blockSize_ - 1) / blockSize_ * blockSize_;
            entry.append(padded - entry.size(), '\0');
            memo_ += entry;
        }
        // A 4-byte column holds the block number in binary. A wider column holds it as
        // right-aligned text, and block 0 leaves that cell blank.
        if (column.width == 4) {
            QByteArray binary(4, '\0');
            PutLittle(binary, 0, quint32(block), 4);
            return binary;
        }
        return block == 0 ? QByteArray(column.width, ' ') : Fitted(QByteArray::number(block), column.width, true);
    }
    default:
        return Fitted(value.toString().toLatin1(), column.width, false);
    }
}

DbfWriter& DbfWriter::Row(const QVariantList& cells, bool deleted)
{
    QByteArray row(1, deleted ? '*' : ' ');
    QByteArray nullFlags((NullableCount() + 7) / 8, '\0');
    int nullBit = 0;
    for (int i = 0; i < columns_.size(); ++i) {
        // A trailing cell that was not given reads as an invalid QVariant and is written blank.
        const QVariant cell = cells.value(i);
        row += Cell(columns_[i], cell);
        // The n-th nullable column, counted in column order, owns bit n of the flag bytes.
        if (columns_[i].flags & kDbfNullable) {
            if (cell.metaType() == QMetaType::fromType<DbfNullValue>())
                nullFlags[nullBit / 8] = char(nullFlags[nullBit / 8] | (1 << (nullBit % 8)));
            ++nullBit;
        }
    }
    rows_ << row + nullFlags;
    return *this;
}

QByteArray DbfWriter::Dbf() const
{
    QByteArray header(32, '\0');
    const QList<DbfColumn> columns = StoredColumns();
    bool foxPro = false;
    for (const DbfColumn& c : columns)
        foxPro = foxPro || c.flags != 0 || QByteArray("IBYT").contains(c.type);
    header[0] = char(foxPro ? 0x30 : HasMemo() ? 0xF5 : 0x03);
    header[1] = char(124);
    header[2] = 5;
    header[3] = 17;
    PutLittle(header, 4, quint32(rows_.size()), 4);
    PutLittle(header, 8, quint32(HeaderLength()), 2);
    PutLittle(header, 10, quint32(RecordLength()), 2);
    header[29] = char(languageByte_);
    int offset = 1;
    for (const DbfColumn& c : columns) {
        QByteArray d(32, '\0');
        const QByteArray name = c.name.toLatin1().left(10);
        d.replace(0, name.size(), name);
        d[11] = c.type;
        // Gives each field's offset inside the record, counted after the one deletion byte.
        PutLittle(d, 12, quint32(offset), 4);
        d[16] = char(c.width);
        d[17] = char(c.decimals);
        d[18] = char(c.flags);
        header += d;
        offset += c.width;
    }
    header += char(0x0D);
    QByteArray file = header;
    for (const QByteArray& row : rows_)
        file += row;
    // 0x1A ends the file after the last record.
    file += char(0x1A);
    return file;
}

QByteArray DbfWriter::Fpt() const
{
    QByteArray header(512, '\0');
    // Writes the next free block number, big-endian, at byte 0, and the block size at byte 6.
    PutBig(header, 0, quint32((512 + memo_.size()) / blockSize_), 4);
    PutBig(header, 6, quint32(blockSize_), 2);
    return header + memo_;
}

QString DbfWriter::Save(const QString& folder, const QString& base, const QString& dbfSuffix,
    const QString& fptSuffix) const
{
    // The path is returned whether or not the files could be opened.
    const QString path = QDir(folder).filePath(base + dbfSuffix);
    QFile dbf(path);
    if (dbf.open(QIODevice::WriteOnly))
        dbf.write(Dbf());
    if (HasMemo()) {
        QFile fpt(QDir(folder).filePath(base + fptSuffix));
        if (fpt.open(QIODevice::WriteOnly))
            fpt.write(Fpt());
    }
    return path;
}
