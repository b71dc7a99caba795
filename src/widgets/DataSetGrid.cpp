/*
 * Keeps a read-only QTableView over a TDataSetGridModel in step with the data set: selection,
 * current row and column widths. A click moves the cursor through the current-row handler; a
 * cursor move arrives as the model's CurrentRecordChanged and selects the row. syncing_ marks the
 * grid's own changes so they are not sent back. The selection is kept as record numbers in
 * selected_, updated by SelectionChanged and applied again by RestoreSelection after each model
 * reset. ApplyColumnWidths sets designed widths and FitColumnsToContents measured ones, both
 * skipping the columns in sizedByOperator_; sizing_ tells the grid's own resizes apart from the
 * operator's.
 */
#include "widgets/DataSetGrid.h"

#include "platform/ads/DataSet.h"
#include "widgets/DataSetGridModel.h"

#include <QHeaderView>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

namespace {
// Caps how many rows sizeHintForColumn looks at, so sizing to contents stays cheap on large data
// sets.
constexpr int FitMeasuredRows = 200;
} // namespace

TDataSetGrid::TDataSetGrid(const QString& name, QWidget* parent)
    : QTableView(parent)
{
    setObjectName(name);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    // Rows get a fixed height of the font height plus 4 pixels, so no row is measured.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Only so many rows are measured when columns are sized to their contents: those on screen first.
    horizontalHeader()->setResizeContentsPrecision(FitMeasuredRows);
    // Hiding and showing a column resize it from or to 0: that is no width of the operator's.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int oldSize, int newSize) {
        // For example, dragging a column from 80 to 120 records it; hiding it (80 to 0) does not,
        // nor does any resize the grid makes while sizing_ is set.
        if (!sizing_ && oldSize > 0 && newSize > 0)
            sizedByOperator_.insert(column);
    });
}

void TDataSetGrid::SetGridModel(TDataSetGridModel* model)
{
    model_ = model;
    setModel(model);
    // The record numbers belong to the old model.
    selected_.clear();
    if (!model)
        return;
    connect(model, &TDataSetGridModel::CurrentRecordChanged, this, &TDataSetGrid::CurrentRecordChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &TDataSetGrid::RestoreSelection);
    connect(model, &QAbstractItemModel::modelReset, this, &TDataSetGrid::FitColumnsSoon);
    // A title set later (the window's own label, another language) widens its column as the first did.
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation orientation, int, int) {
        if (orientation == Qt::Horizontal)
            ApplyColumnWidths();
    });
    // setModel gives the view a new selection model, so these connections can only be made after
    // it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TDataSetGrid::SelectionChanged);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // Changes the grid makes itself (syncing_) must not move the cursor back.
        if (syncing_ || !current.isValid())
            return;
        const qint64 recNo = model_->RecordOfRow(current.row());
        ads::TAdsDataSet& dataSet = model_->DataSet();
        // Moves only to a different record; a RecordOfRow of 0 means the row could not be read.
        if (recNo > 0 && dataSet.Active() && dataSet.RecNo() != recNo)
            dataSet.GotoRecord(recNo);
    });
    ApplyColumnWidths();
    RestoreSelection();
    FitColumnsToContents();
}

void TDataSetGrid::ApplyColumnWidths()
{
    if (!model_)
        return;
    // sizing_ is true for the rest of the function and then goes back to its earlier value.
    const QScopedValueRollback<bool> sizing(sizing_, true);
    QHeaderView* header = horizontalHeader();
    for (int c = 0; c < model_->Columns().size() && c < header->count(); ++c) {
        // The designed width (or the present one where none is designed), or the title's when that is wider,
        // unless the operator has sized the column.
        if (sizedByOperator_.contains(c))
            continue;
        const int designed = model_->Columns()[c].Width > 0 ? model_->Columns()[c].Width : columnWidth(c);
        // For example, designed 60 with a title hint of 90 gives 90; no designed width, a present
        // width of 100 and a hint of 90 gives 100.
        setColumnWidth(c, std::max(designed, header->sectionSizeHint(c)));
    }
}

void TDataSetGrid::SetColumnsFollowContents(bool follow)
{
    followContents_ = follow;
    // Turning follow on fits at once; turning it off leaves widths as they are, since the fit
    // returns early.
    FitColumnsToContents();
}

void TDataSetGrid::FitColumnsSoon()
{
    // fitDue_ merges the resets of one pass: three resets in a row start one timer and one fit.
    if (!followContents_ || fitDue_)
        return;
    fitDue_ = true;
    QTimer::singleShot(0, this, [this] {
        // A fit that ran directly in the meantime cleared fitDue_, so the timer then does nothing.
        if (fitDue_)
            FitColumnsToContents();
    });
}

void TDataSetGrid::FitColumnsToContents()
{
    // Cleared before the early return, so a queued timer finds nothing to do even when follow is
    // off.
    fitDue_ = false;
    if (!followContents_ || !model_)
        return;
    const QScopedValueRollback<bool> sizing(sizing_, true);
    QHeaderView* header = horizontalHeader();
    // A last column that takes the free width keeps it.
    int stretched = -1;
    // For example, logical columns in visual order 2, 0, 1 with 1 hidden: visual 2 is hidden,
    // visual 1 is logical 0, so column 0 is left alone.
    for (int visual = header->count() - 1; header->stretchLastSection() && visual >= 0 && stretched < 0; --visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            stretched = header->logicalIndex(visual);
    for (int c = 0; c < model_->Columns().size() && c < header->count(); ++c) {
        if (sizedByOperator_.contains(c) || isColumnHidden(c) || c == stretched)
            continue;
        // The widest of the contents (over at most FitMeasuredRows rows), the title and the
        // designed width; contents 70, title 50, designed 80 give 80.
        const int needed = std::max(sizeHintForColumn(c), header->sectionSizeHint(c));
        setColumnWidth(c, std::max(needed, model_->Columns()[c].Width));
    }
}

void TDataSetGrid::ClearSelectedRecords()
{
    selected_.clear();
    // There is no selection model before a model is set.
    if (selectionModel())
        selectionModel()->clearSelection();
}

bool TDataSetGrid::GoToRow(int row)
{
    if (!model_ || row < 0 || row >= model_->rowCount())
        return false;
    // The view's setCurrentIndex selects according to the selection mode, and the current-row
    // handler then moves the cursor.
    setCurrentIndex(model_->index(row, std::max(0, currentIndex().column())));
    return true;
}

void TDataSetGrid::AddRowToSelection(int row)
{
    if (!model_ || row < 0 || row >= model_->rowCount())
        return;
    const QModelIndex index = model_->index(row, std::max(0, currentIndex().column()));
    // Select with Rows adds the row without clearing the others; the current index moves as well,
    // so the cursor follows.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TDataSetGrid::SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // Selections the grid makes itself set selected_ directly.
    if (syncing_)
        return;
    for (const QItemSelectionRange& range : deselected) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            // A row may leave one range yet stay selected through another, so it is dropped only
            // when no longer selected at all.
            if (!selectionModel()->isRowSelected(row, {}))
                selected_.removeOne(model_->RecordOfRow(row));
        }
    }
    for (const QItemSelectionRange& range : selected) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const qint64 recNo = model_->RecordOfRow(row);
            // Rows that cannot be read give 0 and are not kept; duplicates are skipped so the
            // order of first selection holds.
            if (recNo > 0 && !selected_.contains(recNo))
                selected_ << recNo;
        }
    }
}

// The cursor moved (a command, a find, a new row): its row becomes the grid's current row; with one
// row selected it is also the selected row.
void TDataSetGrid::CurrentRecordChanged(qint64 recNo)
{
    if (!model_)
        return;
    // A record outside the view gives -1; a row already current needs nothing, which also ends the
    // echo of a click that moved the cursor.
    const int row = model_->RowOfRecord(recNo);
    const QModelIndex current = currentIndex();
    if (row < 0 || (current.isValid() && current.row() == row))
        return;
    syncing_ = true;
    const QModelIndex index = model_->index(row, std::max(0, current.column()));
    // With single selection the row becomes the only selected one; otherwise only the current
    // index moves and the selection stays.
    if (selectionMode() == QAbstractItemView::SingleSelection) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selected_ = { recNo };
    } else {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    // Cleared before scrolling, since scrolling changes no selection.
    syncing_ = false;
    scrollTo(index);
}

// After the model is reset: the kept records that are still in view are selected again.
void TDataSetGrid::RestoreSelection()
{
    if (!model_ || !selectionModel())
        return;
    // Set so these select calls neither pass through SelectionChanged nor move the cursor.
    syncing_ = true;
    QList<qint64> kept;
    QItemSelection selection;
    for (qint64 recNo : std::as_const(selected_)) {
        const int row = model_->RowOfRecord(recNo);
        if (row < 0)
            continue;
        kept << recNo;
        // A kept record is selected across every column of its new row; records no longer in view
        // are dropped from selected_.
        selection.select(model_->index(row, 0), model_->index(row, model_->columnCount() - 1));
    }
    selected_ = kept;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const ads::TAdsDataSet& dataSet = model_->DataSet();
    const int row = dataSet.Active() ? model_->RowOfRecord(dataSet.RecNo()) : -1;
    // The cursor's row becomes current in column 0, and with single selection also the selected
    // row.
    if (row >= 0)
        selectionModel()->setCurrentIndex(model_->index(row, 0),
            selectionMode() == QAbstractItemView::SingleSelection ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                                 : QItemSelectionModel::NoUpdate);
    // With single selection selected_ is only the cursor's record, whatever was kept above.
    if (selectionMode() == QAbstractItemView::SingleSelection && row >= 0)
        selected_ = { dataSet.RecNo() };
    syncing_ = false;
}
