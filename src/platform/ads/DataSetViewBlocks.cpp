// Reading blocks of a cursor's view for display, without moving the cursor.
#include "platform/ads/Connection.h"
#include "platform/ads/DataSet.h"
#include "platform/ads/KeyLevels.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"
#include "platform/ads/TableNames.h"

#include <QSet>

namespace ads {

namespace {

    // Column positions in a RowWindow's full layout: record number, deleted mark, then data field
    // i at kFirstField + i. ReadViewBlock gives the window kFirstField + dataFieldCount_ columns.
    constexpr int kRecNo = 0;
    constexpr int kDeletedMark = 1;
    constexpr int kFirstField = 2;
    // A block this close to the previous one is sought from its keys, the rows between read and dropped;
    // a farther one is counted from the nearer end of the view.
    constexpr qint64 kNearRows = 1024;

    // Removes the first rows of the window by collecting their record numbers and removing by
    // kRecNo. If rows exceeds the window's size, every row is taken. For example, with a gap of 10
    // and 10 + count rows read, count rows remain.
    void DropLeading(RowWindow& window, int rows)
    {
        QSet<qint64> drop;
        for (int row = 0; row < rows && row < window.Rows(); ++row)
            drop.insert(window.At(row, kRecNo).integer);
        if (!drop.isEmpty())
            window.RemoveRows(drop, kRecNo);
    }

} // namespace

// Rows after (before, going backward) the anchor row in view order: those with the anchor's key and
// a later record number, then those with a later key (KeyLevels.h); index seeks, as for the cursor's
// windows.
void TAdsDataSet::ReadViewFrom(RowWindow& into, const RowWindow& anchor, int anchorRow, Direction direction,
    bool inclusive, int limit, const std::vector<int>& selection)
{
    const bool backward = direction == Direction::Backward;
    const Conditions view = ViewConditions(true);
    // Binding follows the placeholder order of the SQL: first the view's own parameters, then the
    // anchor row's first anchorKeys key values, then optionally its record number, and last the
    // LIMIT. Every row stepped is appended to into.
    const auto run = [&](const QStringList& conditions, int anchorKeys, bool bindRecNo, int wanted) {
        Statement statement(connection_, SelectList(selection) + Where(conditions) + OrderBy(direction) + " LIMIT ?");
        BackendStatement& stmt = statement.Handle();
        int position = 1;
        for (const QVariant& param : view.params)
            statement.Bind(position++, param);
        for (int k = 0; k < anchorKeys; ++k)
            anchor.Bind(stmt, position++, anchor.At(anchorRow, kFirstField + keyColumns_[k]));
        if (bindRecNo)
            anchor.Bind(stmt, position++, anchor.At(anchorRow, kRecNo));
        stmt.BindInt(position, wanted);
        while (statement.Step())
            into.Append(stmt);
    };
    // The same-key condition requires every key column to equal the anchor's value and compares
    // the record number; with no key columns it is the record-number test alone.
    QStringList same = view.sql;
    QStringList keyNames;
    for (int key : keyColumns_) {
        keyNames << QuoteIdentifier(fields_[key]->FieldName());
        same << keyNames.back() + " = ?";
    }
    // Inclusive forward uses ">=", so the anchor row is the first row read; exclusive backward
    // uses "<", which starts just before the anchor.
    const char* recNoOp = backward ? (inclusive ? "<=" : "<") : (inclusive ? ">=" : ">");
    same << QString("%1 %2 ?").arg(kRecNoColumn, recNoOp);
    run(same, static_cast<int>(keyNames.size()), true, limit);
    // After the same-key rows come rows with a later key, one level at a time, each asking only
    // for the rows still missing. For example, with limit 50 and 20 rows from the first query, the
    // next level asks for 30.
    for (const KeyLevel& level : KeyLevels(keyNames, !backward)) {
        if (into.Rows() >= limit)
            break;
        run(view.sql + QStringList { level.condition }, level.anchorKeys, false, limit - into.Rows());
    }
}

// Rows counted from the nearer end of the view.
void TAdsDataSet::ReadViewCounted(
    RowWindow& into, qint64 first, int count, qint64 viewCount, const std::vector<int>& selection)
{
    // Counts the rows after the block to pick the nearer end. For example, with viewCount 10000,
    // first 9000 and count 100, fromEnd is 900, which is less than 9000, so the read goes backward
    // with OFFSET 900 and LIMIT 100.
    const qint64 fromEnd = viewCount - (first + count);
    const bool backward = fromEnd < first;
    const Conditions view = ViewConditions(true);
    Statement statement(connection_, SelectList(selection) + Where(view.sql)
            + OrderBy(backward ? Direction::Backward : Direction::Forward) + " LIMIT ? OFFSET ?");
    int position = 1;
    for (const QVariant& param : view.params)
        statement.Bind(position++, param);
    statement.BindInt(position++, count);
    // The max with 0 covers a block reaching past the view's end, where fromEnd would be negative.
    statement.BindInt(position, backward ? std::max<qint64>(fromEnd, 0) : first);
    while (statement.Step())
        into.Append(statement.Handle());
    // A backward read arrives last row first, so reversing restores view order.
    if (backward)
        into.Reverse();
}

void TAdsDataSet::ReadViewBlock(
    TAdsViewBlock& block, qint64 first, int count, const std::vector<int>& fieldIndexes, qint64 viewCount)
{
    CheckActive();
    // The record number is always selected, and the key columns too, because ReadViewFrom binds an
    // anchor row's keys and record number. select skips duplicates, and field indexes outside the
    // data fields are ignored.
    std::vector<int> selection { kRecNo };
    if (TAdsConnection::ShowDeleted())
        selection.push_back(kDeletedMark);
    const auto select = [&selection](int column) {
        if (std::find(selection.begin(), selection.end(), column) == selection.end())
            selection.push_back(column);
    };
    for (int key : keyColumns_)
        select(kFirstField + key);
    for (int field : fieldIndexes) {
        if (field >= 0 && field < dataFieldCount_)
            select(kFirstField + field);
    }
    first = std::max<qint64>(first, 0);
    // Clamps count to the rows left in the view. For example, viewCount 120, first 100 and count
    // 50 give 20; a first past the end gives 0.
    count = static_cast<int>(std::clamp<qint64>(viewCount - first, 0, count));

    // The old block can only serve as an anchor when neither the view nor any write has changed
    // since it was read, its columns match, and it holds rows. Otherwise the block is read by
    // counting.
    const bool current = block.viewGeneration_ == viewGeneration_ && block.writeGeneration_ == connection_.WriteGeneration()
        && block.columns_ == selection && block.Rows() > 0;
    RowWindow next;
    next.SetColumns(kFirstField + dataFieldCount_, selection);
    next.Reserve(count);
    if (count > 0) {
        const qint64 from = block.first_;
        const qint64 to = from + block.Rows(); // past the block's last row
        const qint64 end = first + count;
        // The block holds the new first row, so the read seeks forward from it. For example, with
        // a block from 100 and first 120, the anchor is row 20.
        if (current && block.Holds(first)) {
            ReadViewFrom(next, block.window_, static_cast<int>(first - from), Direction::Forward, true, count, selection);
        } else if (current && first >= to && first - to <= kNearRows) {
            const int gap = static_cast<int>(first - to);
            ReadViewFrom(next, block.window_, block.Rows() - 1, Direction::Forward, false, gap + count, selection);
            DropLeading(next, gap);
        } else if (current && block.Holds(end - 1)) {
            // The block's last wanted row is held, so the read goes backward from it and is
            // reversed into view order.
            ReadViewFrom(next, block.window_, static_cast<int>(end - 1 - from), Direction::Backward, true, count, selection);
            next.Reverse();
        } else if (current && end <= from && from - end <= kNearRows) {
            const int gap = static_cast<int>(from - end);
            // The read goes backward from the old block's first row, so the nearest rows come
            // first. The gap rows must be dropped before the reverse, while they still lead the
            // window.
            ReadViewFrom(next, block.window_, 0, Direction::Backward, false, gap + count, selection);
            DropLeading(next, gap);
            next.Reverse();
        } else {
            ReadViewCounted(next, first, count, viewCount, selection);
        }
    }
    // The block is overwritten even when count is 0, and the generations recorded here are what
    // the next call's currency test compares.
    block.window_ = std::move(next);
    block.first_ = first;
    block.columns_ = std::move(selection);
    block.viewGeneration_ = viewGeneration_;
    block.writeGeneration_ = connection_.WriteGeneration();
}

// Returns the zero-based position of recNo in the view, or -1 when the row is not in the view. The
// position is the number of view rows ordered before it.
qint64 TAdsDataSet::ViewPosition(qint64 recNo)
{
    CheckActive();
    const Conditions view = ViewConditions(true);
    QStringList keyNames;
    for (int key : keyColumns_)
        keyNames << QuoteIdentifier(fields_[key]->FieldName());
    QVariantList keys;
    {
        QStringList conditions = view.sql;
        conditions << QString("%1 = ?").arg(kRecNoColumn);
        // Selects a constant first so that key k lands at column k + 1. With no key columns the
        // list and its comma are left out. The inner scope ends this statement before the counts
        // run.
        Statement statement(connection_,
            QString("SELECT 1%1%2 FROM %3").arg(keyNames.isEmpty() ? "" : ", ", keyNames.join(", "), QuoteIdentifier(sqlTable_))
                + Where(conditions));
        int position = 1;
        for (const QVariant& param : view.params)
            statement.Bind(position++, param);
        statement.BindInt(position, recNo);
        if (!statement.Step())
            return -1;
        for (int k = 0; k < keyNames.size(); ++k)
            keys << statement.Value(k + 1);
    }
    // Rows with the same key and a smaller record number, then rows with a smaller key (KeyLevels.h).
    const auto count = [&](const QString& condition, int boundKeys, bool withRecNo) {
        QStringList conditions = view.sql;
        conditions << condition;
        Statement statement(connection_, "SELECT count(*) FROM " + QuoteIdentifier(sqlTable_) + Where(conditions));
        int position = 1;
        for (const QVariant& param : view.params)
            statement.Bind(position++, param);
        for (int k = 0; k < boundKeys; ++k)
            statement.Bind(position++, keys[k]);
        if (withRecNo)
            statement.BindInt(position, recNo);
        statement.Step();
        return statement.Int(0);
    };
    QStringList same;
    for (const QString& name : keyNames)
        same << name + " = ?";
    same << QString("%1 < ?").arg(kRecNoColumn);
    // Rows with the same key and a smaller record number, plus rows in each smaller-key level. For
    // example, 3 and 40 give position 43. The conditions are joined with AND because count takes a
    // single condition.
    qint64 before = count(same.join(" AND "), static_cast<int>(keys.size()), true);
    for (const KeyLevel& level : KeyLevels(keyNames, false))
        before += count(level.condition, level.anchorKeys, false);
    return before;
}

} // namespace ads
