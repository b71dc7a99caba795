/*
 * Reads a FoxPro-style table file held read-only in memory. The constructor opens and maps the
 * file, checks the header and the column descriptors, opens the .fpt memo file when a column of
 * kind M exists, and moves to the first row not marked deleted. Every problem throws EDbfError
 * through Fail, naming the table and, for a value, its row and column. The current row is recNo_,
 * 1-based; Cell computes a pointer into the mapping, and the Get functions and Value decode it by
 * column kind, consulting the null flags column for nullable columns. Text is decoded in the code
 * page named by the header.
 */
#include "platform/dbf/DbfTable.h"

#include "platform/dbf/CodePages.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <bit>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbf {

namespace {

constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr quint8 kHeaderEnd = 0x0D;
constexpr int kMemoHeaderSize = 512;
constexpr const char* kKnownKinds = "CNFLDMIBYT";
// The hidden column of FoxPro-style tables that holds one bit per nullable column.
constexpr char kNullFlagsKind = '0';
constexpr const char* kNullFlagsName = "_NULLFLAGS";
// These are bits of descriptor byte 18: nullable columns get a bit in the null flags, and the
// binary flag matters only for kind C.
constexpr quint8 kNullableFlag = 0x02;
constexpr quint8 kBinaryFlag = 0x04;
constexpr int kMillisecondsPerDay = 86'400'000;

// The width a column of a binary kind must have; 0 for the kinds of any width.
int FixedWidth(char kind)
{
    switch (kind) {
    case 'I':
        return 4;
    case 'B':
    case 'Y':
    case 'T':
        return 8;
    default:
        return 0;
    }
}

bool IsBinaryKind(char kind) { return FixedWidth(kind) != 0; }

// A double that a whole number of 64 bits can hold.
bool FitsWhole(double value) { return value >= -9223372036854775808.0 && value < 9223372036854775808.0; }

// p[3] is widened before its shift by 24, so a high byte at or above 0x80 cannot shift into the
// sign bit of int.
quint32 Little32(const uchar* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24); }
quint16 Little16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }
quint32 Big32(const uchar* p) { return (quint32(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
quint16 Big16(const uchar* p) { return quint16((p[0] << 8) | p[1]); }
quint64 Little64(const uchar* p) { return Little32(p) | (quint64(Little32(p + 4)) << 32); }

// Opens the file for reading when it is a regular file of at most maxSize bytes, else says why not. It is
// opened without waiting: a FIFO put in the place of a table or its memo file would hold the program in
// an ordinary open.
QString OpenRegularFile(QFile& file, const QString& path, qint64 maxSize)
{
    // ENXIO and EISDIR read as not a regular file; a FIFO that does open is caught by the fstat
    // check below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENXIO || errno == EISDIR
            ? QString("is not a regular file")
            : QString("cannot be opened (%1)").arg(QString::fromLocal8Bit(::strerror(errno)));
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return "is not a regular file";
    }
    if (info.st_size > maxSize) {
        ::close(fd);
        return QString("is larger than %1 bytes: %2 bytes").arg(maxSize).arg(qint64(info.st_size));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return "cannot be opened (" + file.errorString() + ")";
    }
    return {};
}

// Maps the file, or reads it whole where mapping is not possible; never more than the size it had when
// it was opened (and checked against its limit).
const uchar* MapWhole(QFile& file, QByteArray& fallback, qint64& size)
{
    size = file.size();
    if (size == 0)
        return reinterpret_cast<const uchar*>("");
#ifndef TALVEX_DBF_READ_WHOLE // the fuzz build reads into memory, where a read past the end is seen
    if (uchar* mapped = file.map(0, size))
        return mapped;
#endif
    // size is replaced by what was really read, so a file that shrank since the check is seen as
    // short.
    fallback = file.read(size);
    size = fallback.size();
    return reinterpret_cast<const uchar*>(fallback.constData());
}

bool IsBlank(const char* p, int width)
{
    for (int i = 0; i < width; ++i)
        if (p[i] != ' ' && p[i] != '\0')
            return false;
    return true;
}

// The cell without leading and trailing blanks and NUL bytes.
std::pair<const char*, const char*> Trimmed(const char* p, int width)
{
    const char* begin = p;
    const char* end = p + width;
    while (begin < end && (*begin == ' ' || *begin == '\0'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\0'))
        --end;
    return { begin, end };
}

} // namespace

TDbfTable::TDbfTable(const QString& path, qint64 maxFileSize)
    : path_(path)
    , name_(QFileInfo(path).fileName())
    , file_(path)
{
    // Fail throws, so each later step runs only when every check before it passed.
    if (const QString fault = OpenRegularFile(file_, path, maxFileSize); !fault.isEmpty())
        Fail(fault);
    data_ = MapWhole(file_, fallback_, size_);
    if (size_ < kHeaderSize)
        Fail(QString("short file: %1 bytes, the header alone takes %2").arg(size_).arg(kHeaderSize));
    // In the header, the row count is at byte 4, the header length at 8 and the row length at 10,
    // all little-endian; the language byte is at 29.
    recordCount_ = Little32(data_ + 4);
    headerLength_ = Little16(data_ + 8);
    recordLength_ = Little16(data_ + 10);
    const auto codePage = CodePageOfLanguageByte(data_[29]);
    if (!codePage)
        Fail(QString("unknown code page (language byte 0x%1)").arg(data_[29], 2, 16, QChar('0')));
    codePage_ = *codePage;

    ReadColumns();
    // Example: a 97-byte header and 3 rows of 50 bytes need 247 bytes; bytes past that are
    // allowed, and only a shorter file fails.
    const qint64 needed = qint64(headerLength_) + recordCount_ * recordLength_;
    if (size_ < needed)
        Fail(QString("short file: %1 rows of %2 bytes need %3 bytes, the file has %4")
                 .arg(recordCount_)
                 .arg(recordLength_)
                 .arg(needed)
                 .arg(size_));
    for (const TDbfField& field : fields_)
        if (field.type == 'M') {
            OpenMemoFile();
            break;
        }
    First();
}

TDbfTable::~TDbfTable() = default;

void TDbfTable::ReadColumns()
{
    // The column descriptors run to the end mark, which lies inside the header.
    qint64 pos = kHeaderSize;
    // Each row starts with one deletion byte, so widths add from 1 and offsets count from after
    // it: a first column of width 10 gets offset 0, and a second of width 10 gets offset 10,
    // leaving rowWidth 21.
    int rowWidth = 1;
    bool ended = false;
    int nullable = 0;
    while (pos < headerLength_ && pos < size_) {
        if (data_[pos] == kHeaderEnd) {
            ended = true;
            break;
        }
        // A descriptor cut off by the header length or the file end stops the loop without the end
        // mark, which fails below.
        if (pos + kDescriptorSize > headerLength_ || pos + kDescriptorSize > size_)
            break;
        const uchar* d = data_ + pos;
        TDbfField field;
        const char* nameBytes = reinterpret_cast<const char*>(d);
        field.name = QString::fromLatin1(nameBytes, int(strnlen(nameBytes, 11))).trimmed().toUpper();
        field.type = char(d[11]);
        field.width = d[16];
        field.decimals = d[17];
        field.offset = rowWidth - 1;
        const quint8 flags = d[18];
        if (field.width == 0)
            Fail(QString("column %1 has no width").arg(field.name));
        rowWidth += field.width;
        pos += kDescriptorSize;
        // The null flags column counts in the row width but is kept out of fields_, so no name
        // lookup finds it.
        if (field.type == kNullFlagsKind && field.name == kNullFlagsName) {
            nullFlagsOffset_ = field.offset;
            nullFlagsWidth_ = field.width;
            continue;
        }
        if (!QByteArrayView(kKnownKinds).contains(field.type))
            Fail(QString("unknown column kind '%1' of column %2").arg(QChar::fromLatin1(field.type), field.name));
        if (const int width = FixedWidth(field.type); width != 0 && field.width != width)
            Fail(QString("column %1 of kind '%2' is %3 bytes wide, not %4")
                     .arg(field.name, QChar::fromLatin1(field.type))
                     .arg(field.width)
                     .arg(width));
        field.binary = field.type == 'C' && (flags & kBinaryFlag);
        // Nullable columns get bits 0, 1, 2, ... in descriptor order.
        if (flags & kNullableFlag)
            field.nullBit = nullable++;
        fields_ << field;
    }
    if (pos >= size_ && !ended)
        Fail(QString("short file: %1 bytes end inside the header").arg(size_));
    if (!ended || fields_.isEmpty())
        Fail(QString("header length %1 at odds with the column descriptors").arg(headerLength_));
    if (rowWidth != recordLength_)
        Fail(QString("record length %1 at odds with the columns, which take %2").arg(recordLength_).arg(rowWidth));
    // Example: 9 nullable columns need a null flags column of at least 2 bytes, since 1 byte holds
    // 8 bits; with no such column its width is 0, and any nullable column fails.
    if (nullable > nullFlagsWidth_ * 8)
        Fail(QString("%1 nullable columns, but the null flags hold %2").arg(nullable).arg(nullFlagsWidth_ * 8));
}

void TDbfTable::OpenMemoFile()
{
    const QFileInfo info(path_);
    // The memo file has the table's base name with suffix .fpt, matched without regard to case;
    // when it is missing, the name in the message follows the case of the table's suffix, so
    // DATA.DBF reports DATA.FPT.
    const QString memoPath = FindFile(info.absolutePath(), info.completeBaseName() + ".fpt");
    const bool upper = info.suffix() == info.suffix().toUpper();
    memoName_ = memoPath.isEmpty() ? info.completeBaseName() + (upper ? ".FPT" : ".fpt") : QFileInfo(memoPath).fileName();
    if (memoPath.isEmpty())
        throw EDbfError(memoName_ + ": the memo file of " + name_ + " is missing");
    memoFile_ = std::make_unique<QFile>(memoPath);
    if (const QString fault = OpenRegularFile(*memoFile_, memoPath, kMaxFileSize); !fault.isEmpty())
        throw EDbfError(memoName_ + ": " + fault);
    memo_ = MapWhole(*memoFile_, memoFallback_, memoSize_);
    if (memoSize_ < kMemoHeaderSize)
        throw EDbfError(QString("%1: short file: %2 bytes, the header alone takes %3")
                            .arg(memoName_)
                            .arg(memoSize_)
                            .arg(kMemoHeaderSize));
    // The block size is big-endian at byte 6; 0 is refused because Memo divides by it.
    blockSize_ = Big16(memo_ + 6);
    if (blockSize_ == 0)
        throw EDbfError(memoName_ + ": memo block size 0");
}

QString TDbfTable::FindFile(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    // The exact name is tried first; otherwise the first entry, in listing order, that matches
    // ignoring case is used.
    if (dir.exists(name))
        return dir.filePath(name);
    // Entries of every kind, as for the exact name: a directory by that name is the file found, for its
    // reader to refuse by name rather than report missing.
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

int TDbfTable::FieldNum(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

const TDbfField& TDbfTable::Field(const QString& name) const
{
    const int n = FieldNum(name);
    if (n == 0)
        throw EDbfError(name_ + ": no column " + name);
    return fields_[n - 1];
}

bool TDbfTable::IsDeletedRecord(qint64 recNo) const
{
    // A '*' as the first byte of a row marks it deleted; numbers outside 1..recordCount_ are never
    // deleted.
    return recNo >= 1 && recNo <= recordCount_
        && data_[headerLength_ + (recNo - 1) * recordLength_] == '*';
}

void TDbfTable::First()
{
    recNo_ = 0;
    Next();
}

void TDbfTable::Next()
{
    // recordCount_ + 1 is the place past the last row, and once there Next does nothing. Example:
    // with 3 rows and row 2 deleted, First gives 1, then Next gives 3, then 4.
    if (recNo_ > recordCount_)
        return;
    do
        ++recNo_;
    while (recNo_ <= recordCount_ && IsDeletedRecord(recNo_));
}

bool TDbfTable::Go(qint64 recNo)
{
    // Go does not skip deleted rows, unlike First and Next.
    if (recNo < 1 || recNo > recordCount_)
        return false;
    recNo_ = recNo;
    return true;
}

const char* TDbfTable::Cell(const TDbfField& field) const
{
    if (Eof())
        return nullptr;
    // The +1 skips the row's deletion byte; nullptr at the end tells every reader the row is
    // missing.
    return reinterpret_cast<const char*>(data_ + headerLength_ + (recNo_ - 1) * recordLength_ + 1 + field.offset);
}

void TDbfTable::Fail(const QString& fault) const
{
    throw EDbfError(name_ + ": " + fault);
}

void TDbfTable::FailValue(const TDbfField& field, const QString& fault) const
{
    Fail(QString("row %1, column %2: %3").arg(recNo_).arg(field.name, fault));
}

std::optional<qint64> TDbfTable::Whole(const TDbfField& field) const
{
    // For kind I, the column index is taken from the field's place in fields_, so the field passed
    // must be one of its elements; nulls come back as nullopt.
    if (field.type == 'I') {
        const QVariant value = Value(int(&field - fields_.constData()));
        return value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
    }
    const std::optional<double> number = Number(field);
    if (!number)
        return std::nullopt;
    if (!FitsWhole(*number)) {
        const auto [begin, end] = Trimmed(Cell(field), field.width);
        // Binary kinds hold no digits, so their value is printed with 17 significant digits.
        const QString text = IsBinaryKind(field.type) ? QString::number(*number, 'g', 17)
                                                      : QString::fromLatin1(begin, int(end - begin));
        FailValue(field, "bad number \"" + text + "\", beyond a whole number of 64 bits");
    }
    // The conversion drops the fraction toward zero: 12.7 gives 12, and −12.7 gives −12.
    return qint64(*number);
}

std::optional<double> TDbfTable::Number(const TDbfField& field) const
{
    const char* cell = Cell(field);
    if (!cell || IsNull(field))
        return std::nullopt;
    if (field.type == 'I' || field.type == 'B' || field.type == 'Y')
        return BinaryValue(field, cell).toDouble();
    if (field.type != 'N' && field.type != 'F')
        FailValue(field, "not a number column");
    const auto [begin, end] = Trimmed(cell, field.width);
    if (begin == end)
        return std::nullopt;
    // A leading '+' is skipped because from_chars does not take it, so " +3.5 " gives 3.5; a lone
    // '+' leaves digits equal to end and fails.
    const char* digits = *begin == '+' ? begin + 1 : begin;
    double value = 0;
    const auto result = std::from_chars(digits, end, value, std::chars_format::general);
    // from_chars takes "nan" and "inf" too, which no number column holds.
    if (result.ec != std::errc() || result.ptr != end || digits == end || !std::isfinite(value))
        FailValue(field, "bad number \"" + QString::fromLatin1(begin, int(end - begin)) + '"');
    return value;
}

bool TDbfTable::IsNull(const TDbfField& field) const
{
    if (field.nullBit < 0 || Eof())
        return false;
    const uchar* flags = data_ + headerLength_ + (recNo_ - 1) * recordLength_ + 1 + nullFlagsOffset_;
    // Example: nullBit 10 is bit 2 of byte 1 of the null flags, mask 4.
    return flags[field.nullBit / 8] & (1 << (field.nullBit % 8));
}

// A cell of kind I, B, Y or T, whose width was checked when the table was opened.
QVariant TDbfTable::BinaryValue(const TDbfField& field, const char* cell) const
{
    const auto* p = reinterpret_cast<const uchar*>(cell);
    switch (field.type) {
    case 'I':
        return qlonglong(qint32(Little32(p)));
    case 'B': {
        const double value = std::bit_cast<double>(Little64(p));
        if (!std::isfinite(value))
            FailValue(field, "bad number (not finite)");
        return value;
    }
    case 'Y':
        // Kind Y is a signed 64-bit count of ten-thousandths: 12345 gives 1.2345.
        return double(qint64(Little64(p))) / 10000.0;
    default: { // T
        // Kind T holds a Julian day number and the milliseconds since midnight: day 2451545 with
        // 43200000 ms is 2000-01-01 12:00 UTC. An all-blank cell is null, and a day of 0 or less
        // fails.
        const qint32 day = qint32(Little32(p));
        const qint32 milliseconds = qint32(Little32(p + 4));
        if (IsBlank(cell, field.width))
            return QVariant();
        const QDate date = day > 0 ? QDate::fromJulianDay(day) : QDate();
        if (!date.isValid() || milliseconds < 0 || milliseconds >= kMillisecondsPerDay)
            FailValue(field, QString("bad date-time (day %1, millisecond %2)").arg(day).arg(milliseconds));
        return QDateTime(date, QTime::fromMSecsSinceStartOfDay(milliseconds), Qt::UTC);
    }
    }
}

qint64 TDbfTable::GetInteger(const QString& name) const
{
    return Whole(Field(name)).value_or(0);
}

double TDbfTable::GetFloat(const QString& name) const
{
    return Number(Field(name)).value_or(0);
}

bool TDbfTable::GetLogical(const QString& name) const
{
    return Value(int(&Field(name) - fields_.constData())).toBool();
}

QString TDbfTable::GetString(const QString& name) const
{
    const TDbfField& field = Field(name);
    // Memo text is decoded in the table's code page; for other kinds a null cell gives an empty
    // string.
    if (field.type == 'M')
        return DecodeText(Memo(field), codePage_);
    const char* cell = Cell(field);
    if (!cell || IsNull(field))
        return {};
    if (IsBinaryKind(field.type)) {
        const QVariant value = BinaryValue(field, cell);
        return field.type == 'T' ? value.toDateTime().toString(Qt::ISODate) : value.toString();
    }
    if (field.type != 'C') {
        const auto [begin, end] = Trimmed(cell, field.width);
        return QString::fromLatin1(begin, int(end - begin));
    }
    // Kind C loses only trailing blanks and NULs and keeps leading ones; binary C maps each byte
    // to one character unchanged.
    int width = field.width;
    while (width > 0 && (cell[width - 1] == ' ' || cell[width - 1] == '\0'))
        --width;
    return field.binary ? QString::fromLatin1(cell, width) : DecodeText(cell, width, codePage_);
}

QDate TDbfTable::GetDate(const QString& name) const
{
    const QVariant value = Value(int(&Field(name) - fields_.constData()));
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
}

QByteArray TDbfTable::GetBlob(const QString& name) const
{
    return Memo(Field(name));
}

QByteArray TDbfTable::Memo(const TDbfField& field) const
{
    const char* cell = Cell(field);
    if (!cell || IsNull(field))
        return {};
    if (field.type != 'M')
        FailValue(field, "not a memo column");
    // The block pointer is 4 little-endian bytes in a column 4 wide, and decimal text otherwise; 0
    // or blank means no memo.
    quint64 block = 0;
    if (field.width == 4) {
        block = Little32(reinterpret_cast<const uchar*>(cell));
    } else {
        const auto [begin, end] = Trimmed(cell, field.width);
        if (begin != end) {
            const auto result = std::from_chars(begin, end, block);
            if (result.ec != std::errc() || result.ptr != end)
                FailValue(field, "bad memo block number \"" + QString::fromLatin1(begin, int(end - begin)) + '"');
        }
    }
    if (block == 0)
        return {};
    // Compared by division first, so that no product or sum can wrap.
    if (block > quint64(memoSize_) / blockSize_ || block * blockSize_ < kMemoHeaderSize
        || block * blockSize_ > quint64(memoSize_) - 8)
        throw EDbfError(QString("%1: memo of row %2, column %3 lies past the end of the file (block %4)")
                            .arg(memoName_)
                            .arg(recNo_)
                            .arg(field.name)
                            .arg(block));
    // Here start is at least 512 and at most memoSize_ − 8. With block size 64 in a 1024-byte
    // file, block 8 starts at 512 and passes; block 7 (448, inside the header) and block 16 (1024)
    // fail above.
    const quint64 start = block * blockSize_;
    // The block's length is big-endian at start + 4 and its data begins at start + 8. The check
    // below keeps it within the file, so a block at 512 of a 1024-byte file holds at most 504
    // bytes.
    const quint64 length = Big32(memo_ + start + 4);
    if (length > quint64(memoSize_) - start - 8)
        throw EDbfError(QString("%1: memo of row %2, column %3 runs past the end of the file (%4 bytes at block %5)")
                            .arg(memoName_)
                            .arg(recNo_)
                            .arg(field.name)
                            .arg(length)
                            .arg(block));
    return QByteArray(reinterpret_cast<const char*>(memo_ + start + 8), qsizetype(length));
}

QVariant TDbfTable::Value(int column) const
{
    const TDbfField& field = fields_.at(column);
    const char* cell = Cell(field);
    // IsNull is false at the end, so a missing row falls through to the cell checks of each kind.
    if (IsNull(field))
        return QVariant();
    if (IsBinaryKind(field.type))
        return cell ? BinaryValue(field, cell) : QVariant();
    switch (field.type) {
    case 'C':
        return GetString(field.name);
    case 'N':
    case 'F':
        if (field.decimals == 0) {
            const auto whole = Whole(field);
            return whole ? QVariant(qlonglong(*whole)) : QVariant();
        } else {
            const auto number = Number(field);
            return number ? QVariant(*number) : QVariant();
        }
    case 'L':
        if (!cell)
            return false;
        // '?' and blank count as false; FailValue throws, so no case falls through into D.
        switch (cell[0]) {
        case 'T': case 't': case 'Y': case 'y':
            return true;
        case 'F': case 'f': case 'N': case 'n': case '?': case ' ': case '\0':
            return false;
        default:
            FailValue(field, QString("bad logical byte 0x%1").arg(uchar(cell[0]), 2, 16, QChar('0')));
        }
    case 'D': {
        // A blank date or all zeros is null; a width other than 8 fails even when the text parses.
        if (!cell || IsBlank(cell, field.width) || QByteArrayView(cell, field.width) == "00000000")
            return QVariant();
        const QDate date = QDate::fromString(QString::fromLatin1(cell, field.width), "yyyyMMdd");
        if (field.width != 8 || !date.isValid())
            FailValue(field, "bad date \"" + QString::fromLatin1(cell, field.width) + '"');
        return date;
    }
    // Only kind M reaches here, because every other known kind has its own case or is binary.
    default:
        return Memo(field);
    }
}

void TDbfTable::Verify()
{
    // Reads every cell of every undeleted row so that the first bad value raises EDbfError, then
    // restores the current row.
    const qint64 current = recNo_;
    for (First(); !Eof(); Next())
        for (int column = 0; column < fields_.size(); ++column)
            Value(column);
    recNo_ = current;
}

} // namespace dbf
