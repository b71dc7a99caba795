#pragma once
// A table of an old installation, read only: a dBase/FoxPro ".dbf" file with its memo columns in the
// ".fpt" file of the same base name.
//
//     dbf::TDbfTable readers(folder + "/READERS.DBF");     // raises EDbfError for a damaged file
//     for (readers.First(); !readers.Eof(); readers.Next())
//         int node = readers.GetInteger("NODE_ID");
//
// Column kinds C (character), N and F (number), L (logical), D (date), M (memo), and the binary kinds
// of FoxPro-style tables: I (4-byte integer), B (8-byte double), Y (currency: an 8-byte integer of
// ten-thousandths) and T (date-time: a 4-byte Julian day and 4-byte milliseconds since midnight).
// A nullable column (field flag 0x02) is null where its bit in the hidden "_NullFlags" column is set;
// a binary character column (flag 0x04) is read byte for byte, not through the code page. Column names
// compare case-blind. Rows marked deleted are skipped by the walk; RecNo is the physical row number
// (1 for the first row of the file, deleted rows counted). Text is decoded from the table's code page
// (1252, 437 or 850). A value that cannot be read raises EDbfError naming file, row and column.
#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <stdexcept>

namespace dbf {

class EDbfError : public std::runtime_error {
public:
    explicit EDbfError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString Message() const { return QString::fromUtf8(what()); }
};

struct TDbfField {
    QString name; // upper case, as stored
    char type = 'C'; // C N F L D M I B Y T
    int width = 0;
    int decimals = 0;
    int offset = 0; // within the row, after the deleted flag
    bool binary = false; // C: bytes kept as they are
    int nullBit = -1; // its bit in the null flags; -1 when the column cannot be null
};

class TDbfTable {
public:
    // The most a table or memo file of the format can hold (2 GiB): a larger file is refused unread.
    static constexpr qint64 kMaxFileSize = qint64(1) << 31;

    // Opens the file and checks its header, its size and its memo file. A file larger than maxFileSize
    // (or a header that claims more rows than the file holds) is refused before any row is read.
    explicit TDbfTable(const QString& path, qint64 maxFileSize = kMaxFileSize);
    ~TDbfTable();
    TDbfTable(const TDbfTable&) = delete;
    TDbfTable& operator=(const TDbfTable&) = delete;

    // The file named name in folder, the name compared case-blind; empty when there is none.
    static QString FindFile(const QString& folder, const QString& name);

    const QString& Path() const { return path_; }
    const QList<TDbfField>& Fields() const { return fields_; }
    // 1-based number of the column, 0 when the table has none of that name.
    int FieldNum(const QString& name) const;
    int CodePage() const { return codePage_; }
    // Rows in the file, deleted ones included.
    qint64 PhysicalCount() const { return recordCount_; }
    bool IsDeletedRecord(qint64 recNo) const;

    // The walk over the rows that are not deleted.
    void First();
    void Next();
    bool Eof() const { return recNo_ > recordCount_; }
    qint64 RecNo() const { return recNo_; }
    // Makes a physical row current (deleted or not); false when there is none.
    bool Go(qint64 recNo);

    // Values of the current row; past the last row every value is blank (0, false, empty).
    qint64 GetInteger(const QString& field) const;
    double GetFloat(const QString& field) const;
    bool GetLogical(const QString& field) const;
    QString GetString(const QString& field) const;
    QDate GetDate(const QString& field) const; // invalid for an empty date; T: the date part
    QByteArray GetBlob(const QString& field) const; // a memo's bytes
    // By 0-based column: text for C, a whole number for N/F without decimals and a double with them
    // (invalid when blank), bool for L, QDate for D (invalid when empty), QByteArray for M, a whole
    // number for I, a double for B and Y, a QDateTime in UTC for T (invalid when empty). A null value
    // is an invalid QVariant.
    QVariant Value(int column) const;

    // Reads every value of every row that is not deleted, so that a damaged value or memo shows now.
    void Verify();

private:
    const TDbfField& Field(const QString& name) const;
    const char* Cell(const TDbfField& field) const;
    [[noreturn]] void Fail(const QString& fault) const;
    [[noreturn]] void FailValue(const TDbfField& field, const QString& fault) const;
    std::optional<qint64> Whole(const TDbfField& field) const;
    std::optional<double> Number(const TDbfField& field) const;
    bool IsNull(const TDbfField& field) const;
    QVariant BinaryValue(const TDbfField& field, const char* cell) const;
    void ReadColumns();
    QByteArray Memo(const TDbfField& field) const;
    void OpenMemoFile();

    QString path_;
    QString name_;
    QFile file_;
    const uchar* data_ = nullptr;
    qint64 size_ = 0;
    QByteArray fallback_; // the file's bytes when it cannot be mapped
    std::unique_ptr<QFile> memoFile_;
    const uchar* memo_ = nullptr;
    qint64 memoSize_ = 0;
    QByteArray memoFallback_;
    QString memoName_;
    quint32 blockSize_ = 0;

    QList<TDbfField> fields_; // the hidden null flags column not among them
    int nullFlagsOffset_ = -1;
    int nullFlagsWidth_ = 0;
    int codePage_ = 1252;
    qint64 recordCount_ = 0;
    int headerLength_ = 0;
    int recordLength_ = 0;
    qint64 recNo_ = 1;
};

} // namespace dbf
