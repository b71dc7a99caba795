#pragma once
// A window of consecutive rows read from a statement: the cursor's only copy of table data, so a
// walk over any number of rows keeps at most one window in memory. Values are kept in the engine's
// own types; text and bytes live in one arena per window.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace ads {

struct Cell {
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    quint32 offset = 0;
    quint32 length = 0;
};

class RowWindow {
public:
    void Clear()
    {
        cells_.clear();
        arena_.clear();
        rows_ = 0;
    }
    void SetColumns(int columns) { columns_ = columns; }
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }

    // Appends the statement's current row (its first Columns() columns).
    void Append(sqlite3_stmt* stmt)
    {
        for (int c = 0; c < columns_; ++c) {
            Cell cell;
            cell.type = sqlite3_column_type(stmt, c);
            switch (cell.type) {
            case SQLITE_INTEGER:
                cell.integer = sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                cell.real = sqlite3_column_double(stmt, c);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const void* data = cell.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(stmt, c))
                                                            : sqlite3_column_blob(stmt, c);
                cell.length = static_cast<quint32>(sqlite3_column_bytes(stmt, c));
                cell.offset = static_cast<quint32>(arena_.size());
                if (cell.length)
                    arena_.append(static_cast<const char*>(data), cell.length);
                break;
            }
            default:
                break;
            }
            cells_.push_back(cell);
        }
        ++rows_;
    }

    // Reverses the row order (a backward read is kept in forward order).
    void Reverse()
    {
        for (int a = 0, b = rows_ - 1; a < b; ++a, --b) {
            for (int c = 0; c < columns_; ++c)
                std::swap(cells_[a * columns_ + c], cells_[b * columns_ + c]);
        }
    }

    const Cell& At(int row, int column) const { return cells_[static_cast<size_t>(row) * columns_ + column]; }
    const char* Data(const Cell& cell) const { return arena_.data() + cell.offset; }

    QString Text(const Cell& cell) const
    {
        switch (cell.type) {
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            return QString::fromUtf8(Data(cell), cell.length);
        case SQLITE_INTEGER:
            return QString::number(cell.integer);
        case SQLITE_FLOAT:
            return QString::number(cell.real, 'g', 15);
        default:
            return {};
        }
    }

    QVariant Value(const Cell& cell) const
    {
        switch (cell.type) {
        case SQLITE_INTEGER:
            return qlonglong(cell.integer);
        case SQLITE_FLOAT:
            return cell.real;
        case SQLITE_TEXT:
            return QString::fromUtf8(Data(cell), cell.length);
        case SQLITE_BLOB:
            return QByteArray(Data(cell), cell.length);
        default:
            return {};
        }
    }

    // Replaces one value (a row this cursor has just written).
    void SetCell(int row, int column, const QVariant& value)
    {
        Cell cell;
        if (!value.isValid() || value.isNull()) {
            cell.type = SQLITE_NULL;
        } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int
            || value.typeId() == QMetaType::Bool) {
            cell.type = SQLITE_INTEGER;
            cell.integer = value.toLongLong();
        } else if (value.typeId() == QMetaType::Double) {
            cell.type = SQLITE_FLOAT;
            cell.real = value.toDouble();
        } else {
            const bool blob = value.typeId() == QMetaType::QByteArray;
            const QByteArray bytes = blob ? value.toByteArray() : value.toString().toUtf8();
            cell.type = blob ? SQLITE_BLOB : SQLITE_TEXT;
            cell.offset = static_cast<quint32>(arena_.size());
            cell.length = static_cast<quint32>(bytes.size());
            arena_.append(bytes.constData(), bytes.size());
        }
        cells_[static_cast<size_t>(row) * columns_ + column] = cell;
    }

    // Binds a cell as a statement parameter.
    void Bind(sqlite3_stmt* stmt, int position, const Cell& cell) const
    {
        switch (cell.type) {
        case SQLITE_INTEGER:
            sqlite3_bind_int64(stmt, position, cell.integer);
            break;
        case SQLITE_FLOAT:
            sqlite3_bind_double(stmt, position, cell.real);
            break;
        case SQLITE_TEXT:
            sqlite3_bind_text(stmt, position, Data(cell), static_cast<int>(cell.length), SQLITE_TRANSIENT);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob(stmt, position, Data(cell), static_cast<int>(cell.length), SQLITE_TRANSIENT);
            break;
        default:
            sqlite3_bind_null(stmt, position);
        }
    }

private:
    std::vector<Cell> cells_;
    std::string arena_;
    int rows_ = 0;
    int columns_ = 0;
};

} // namespace ads
