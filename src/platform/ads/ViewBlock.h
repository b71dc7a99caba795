#pragma once
// Consecutive rows of a cursor's view read for display without moving the cursor: the rows from
// one view position on, with their record numbers and the fields asked for, held in one window.
// TAdsDataSet::ReadViewBlock fills it; a block read next to the previous one is sought from that
// one's keys, so a scroll through the whole view keeps one block in memory and costs one index
// seek per block.
#include "platform/ads/RowWindow.h"

#include <vector>

namespace ads {

class TAdsViewBlock {
public:
    // View position of the block's first row.
    qint64 First() const { return first_; }
    int Rows() const { return window_.Rows(); }
    bool Holds(qint64 position) const { return position >= first_ && position < first_ + Rows(); }
    void Clear()
    {
        window_.Clear();
        first_ = 0;
    }

    // Rows are counted from the block's first row; fields by their index in the cursor.
    qint64 RecNo(int row) const { return window_.At(row, kRecNoSlot).integer; }
    bool Deleted(int row) const { return window_.At(row, kDeletedSlot).integer != 0; }
    QVariant Value(int row, int fieldIndex) const { return window_.Value(window_.At(row, kFieldSlot + fieldIndex)); }
    QString Text(int row, int fieldIndex) const { return window_.Text(window_.At(row, kFieldSlot + fieldIndex)); }

private:
    friend class TAdsDataSet;
    static constexpr int kRecNoSlot = 0; // the cursor's window columns
    static constexpr int kDeletedSlot = 1;
    static constexpr int kFieldSlot = 2;

    RowWindow window_;
    qint64 first_ = 0;
    std::vector<int> columns_;
    quint64 viewGeneration_ = 0;
    quint64 writeGeneration_ = 0;
};

} // namespace ads
