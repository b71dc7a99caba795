#pragma once
// A window of consecutive rows read from a statement: the cursor's only copy of table data, so a
// walk over any number of rows keeps at most one window in memory. A window holds the columns it
// was asked to read (plus a few single values set later, such as the key values of its boundary
// rows); values are kept in the engine's own types, with text and bytes in one arena per window.
#include "platform/ads/Backend.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <string>
#include <vector>

namespace ads {

// A cell of a column the window did not read has type kNotRead.
inline constexpr int kNotRead = 0;

// One value of a row wherever it is held (a window, or a statement still on the row): its kind, with
// the integer, real or data/length filled as the kind says. Data stays valid while its holder keeps
// the row.
struct CellValue {
    int type = kNotRead;
    qint64 integer = 0;
    double real = 0;
    const char* data = nullptr;
    int length = 0;

    QString Text() const
    {
        switch (type) {
        case kValueText:
        case kValueBlob:
            return QString::fromUtf8(data, length);
        case kValueInteger:
            return QString::number(integer);
        case kValueReal:
            return QString::number(real, 'g', 15);
        default:
            return {};
        }
    }

    QVariant Value() const
    {
        switch (type) {
        case kValueInteger:
            return qlonglong(integer);
        case kValueReal:
            return real;
        case kValueText:
            return QString::fromUtf8(data, length);
        case kValueBlob:
            return QByteArray(data, length);
        default:
            return {};
        }
    }
};

class RowWindow {
public:
    // The window's columns (all of them) and the ones each statement row fills, in statement order.
    void SetColumns(int columns, const std::vector<int>& selected)
    {
        columns_ = columns;
        slotOf_.assign(columns, -1);
        for (size_t i = 0; i < selected.size(); ++i)
            slotOf_[selected[i]] = static_cast<int>(i);
        width_ = static_cast<int>(selected.size());
    }
    // Empties the window; its buffers keep their size for the next rows.
    void Clear()
    {
        extras_.clear();
        arena_.clear();
        rows_ = 0;
    }
    void Reserve(int rows) { Grow(static_cast<size_t>(rows) * width_); }
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    // The statement column that fills a window column; -1 for a column the statement does not read.
    int SlotOf(int column) const { return slotOf_[column]; }

    // Appends the statement's current row, each column taken as the engine's value once.
    void Append(const BackendStatement& stmt)
    {
        const size_t first = static_cast<size_t>(rows_) * width_;
        if (first + width_ > cells_.size())
            Grow(std::max(first + width_, cells_.size() * 2));
        stmt.ReadColumns(width_, cells_.data() + first, arena_);
        ++rows_;
    }

    // Drops the rows whose record number (in column recNoColumn) is in drop. Single values set with
    // SetCell are dropped too.
    template <typename Set>
    void RemoveRows(const Set& drop, int recNoColumn)
    {
        extras_.clear();
        int kept = 0;
        for (int row = 0; row < rows_; ++row) {
            if (drop.contains(At(row, recNoColumn).integer))
                continue;
            if (kept != row)
                std::copy_n(cells_.begin() + static_cast<size_t>(row) * width_, width_,
                    cells_.begin() + static_cast<size_t>(kept) * width_);
            ++kept;
        }
        rows_ = kept;
    }

    // Reverses the row order (a backward read is kept in forward order).
    void Reverse()
    {
        extras_.clear();
        for (int a = 0, b = rows_ - 1; a < b; ++a, --b) {
            for (int c = 0; c < width_; ++c)
                std::swap(cells_[static_cast<size_t>(a) * width_ + c], cells_[static_cast<size_t>(b) * width_ + c]);
        }
    }

    const Cell& At(int row, int column) const
    {
        const int slot = slotOf_[column];
        if (slot >= 0)
            return cells_[static_cast<size_t>(row) * width_ + slot];
        const auto it = extras_.constFind(Key(row, column));
        static const Cell notRead;
        return it == extras_.constEnd() ? notRead : *it;
    }
    const char* Data(const Cell& cell) const { return arena_.data() + cell.offset; }

    CellValue ValueAt(int row, int column) const { return View(At(row, column)); }
    CellValue View(const Cell& cell) const
    {
        CellValue value;
        value.type = cell.type;
        if (cell.type == kValueText || cell.type == kValueBlob) {
            value.data = Data(cell);
            value.length = static_cast<int>(cell.length);
        } else if (cell.type == kValueReal) {
            value.real = cell.real;
        } else {
            value.integer = cell.integer;
        }
        return value;
    }
    QString Text(const Cell& cell) const
    {
        return cell.type == kValueText ? QString::fromUtf8(Data(cell), cell.length) : View(cell).Text();
    }
    QVariant Value(const Cell& cell) const { return View(cell).Value(); }

    // Replaces one value (a row this cursor has just written, a key value read later).
    void SetCell(int row, int column, const QVariant& value)
    {
        Cell cell;
        if (!value.isValid() || value.isNull()) {
            cell.type = kValueNull;
        } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int
            || value.typeId() == QMetaType::Bool) {
            cell.type = kValueInteger;
            cell.integer = value.toLongLong();
        } else if (value.typeId() == QMetaType::Double) {
            cell.type = kValueReal;
            cell.real = value.toDouble();
        } else {
            const bool blob = value.typeId() == QMetaType::QByteArray;
            const QByteArray bytes = blob ? value.toByteArray() : value.toString().toUtf8();
            cell.type = blob ? kValueBlob : kValueText;
            cell.offset = arena_.size();
            cell.length = static_cast<quint32>(bytes.size());
            arena_.append(bytes.constData(), bytes.size());
        }
        const int slot = slotOf_[column];
        if (slot >= 0)
            cells_[static_cast<size_t>(row) * width_ + slot] = cell;
        else
            extras_.insert(Key(row, column), cell);
    }

    // Binds a cell as a statement parameter.
    void Bind(BackendStatement& stmt, int position, const Cell& cell) const
    {
        switch (cell.type) {
        case kValueInteger:
            return stmt.BindInt(position, cell.integer);
        case kValueReal:
            return stmt.BindDouble(position, cell.real);
        case kValueText:
            return stmt.BindText(position, Data(cell), static_cast<int>(cell.length));
        case kValueBlob:
            return stmt.BindBlob(position, Data(cell), static_cast<int>(cell.length));
        default:
            return stmt.BindNull(position);
        }
    }

private:
    qint64 Key(int row, int column) const { return qint64(row) * columns_ + column; }
    void Grow(size_t cells)
    {
        if (cells > cells_.size())
            cells_.resize(cells);
    }

    std::vector<Cell> cells_; // rows_ x width_, then room for more rows
    QHash<qint64, Cell> extras_;
    std::string arena_;
    std::vector<int> slotOf_;
    int rows_ = 0;
    int columns_ = 0;
    int width_ = 0;
};

} // namespace ads
