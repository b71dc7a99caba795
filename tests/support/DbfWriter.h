#pragma once
// Writes dBase/FoxPro tables for tests: a ".dbf" file and, when the table has memo columns, its
// ".fpt" file, laid out byte by byte from the file format (not through the program's reader).
//
//     DbfWriter w({ { "NAME", 'C', 20 }, { "NUM", 'N', 5 }, { "PHOTO", 'M', 10 } });
//     w.Row({ "Lee", 42, QByteArray("\xFF\xD8", 2) });
//     w.Save(folder, "CARDUS2");            // CARDUS2.DBF and CARDUS2.FPT
//
// Cell values: C takes QString (written as Latin-1) or QByteArray (raw bytes, for other code pages);
// N and F take numbers, written right-aligned with the column's decimals; L takes bool; D takes QDate;
// M takes QByteArray, the memo's bytes (empty: no memo block) or a DbfMemoBlock naming a block
// number as it is. The binary kinds of FoxPro-style tables: I takes a whole number (4 bytes), B a
// double, Y a number stored in ten-thousandths, T a QDateTime (Julian day and milliseconds). An
// invalid QVariant leaves the cell blank (zero bytes for the binary kinds); a DbfRaw value is written
// as it stands. A column with the nullable flag gets its bit in a "_NullFlags" column added after the
// others; DbfNull() sets that bit.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

struct DbfColumn {
    QString name;
    char type = 'C';
    int width = 10;
    int decimals = 0;
    quint8 flags = 0; // kDbfNullable, kDbfBinary
};

constexpr quint8 kDbfNullable = 0x02;
constexpr quint8 kDbfBinary = 0x04;

struct DbfRaw {
    QByteArray bytes;
};
struct DbfMemoBlock {
    quint64 block;
};
struct DbfNullValue { };
Q_DECLARE_METATYPE(DbfRaw)
Q_DECLARE_METATYPE(DbfMemoBlock)
Q_DECLARE_METATYPE(DbfNullValue)

inline QVariant Raw(const QByteArray& bytes) { return QVariant::fromValue(DbfRaw { bytes }); }
// A memo block number; a text memo pointer (width 10) may name any number of 64 bits.
inline QVariant MemoBlock(quint64 block) { return QVariant::fromValue(DbfMemoBlock { block }); }
inline QVariant DbfNull() { return QVariant::fromValue(DbfNullValue {}); }

class DbfWriter {
public:
    explicit DbfWriter(QList<DbfColumn> columns, quint8 languageByte = 0x03);

    DbfWriter& Row(const QVariantList& cells, bool deleted = false);

    // Header fields as written; tests change them to build damaged files.
    int HeaderLength() const;
    int RecordLength() const;
    void OverrideHeaderLength(int length) { headerLength_ = length; }
    void OverrideRecordLength(int length) { recordLength_ = length; }
    void SetMemoBlockSize(int size) { blockSize_ = size; }
    bool HasMemo() const;

    QByteArray Dbf() const;
    QByteArray Fpt() const;
    // Writes <base>.DBF (and <base>.FPT with memo columns) into folder; returns the DBF's path.
    QString Save(const QString& folder, const QString& base, const QString& dbfSuffix = ".DBF",
        const QString& fptSuffix = ".FPT") const;

private:
    QByteArray Cell(const DbfColumn& column, const QVariant& value);
    QList<DbfColumn> StoredColumns() const; // with the null flags column when there is one
    int NullableCount() const;

    QList<DbfColumn> columns_;
    quint8 languageByte_;
    QList<QByteArray> rows_;
    QByteArray memo_; // the blocks after the 512-byte header
    int blockSize_ = 64;
    int headerLength_ = -1;
    int recordLength_ = -1;
};
