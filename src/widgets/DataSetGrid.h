#pragma once
// A read-only grid over a TDataSetGridModel: whole-row selection, the columns' widths, and the
// cursor's current row kept in step both ways (a click makes the row current; a move of the cursor
// selects its row). The selected rows are kept as record numbers, so they survive a change of
// order, filter or row count.
#include <QList>
#include <QSet>
#include <QItemSelection>
#include <QTableView>

class TDataSetGridModel;

class TDataSetGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDataSetGrid(const QString& name, QWidget* parent = nullptr);

    void SetGridModel(TDataSetGridModel* model);
    TDataSetGridModel* GridModel() const { return model_; }
    // Applies the columns' designed widths (after the columns change).
    void ApplyColumnWidths();
    // With follow set, a column the operator has not sized (by dragging, or through a saved layout that
    // resized it) is as wide as its title and its rows need, and never narrower than designed; it is
    // sized again when the rows are read anew: once for a run of reloads in one pass of the event loop
    // (events arriving in a burst each reload the rows), before the grid is painted again.
    void SetColumnsFollowContents(bool follow);

    // Record numbers of the selected rows, in the order they were selected.
    const QList<qint64>& SelectedRecords() const { return selected_; }
    void ClearSelectedRecords();
    // Selects the view row as a click would (the cursor moves to it); false when there is none.
    bool GoToRow(int row);
    // Selects a row in addition to the others, as a Ctrl-click does in multi-row selection.
    void AddRowToSelection(int row);

private:
    void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void CurrentRecordChanged(qint64 recNo);
    void RestoreSelection();
    void FitColumnsToContents();
    void FitColumnsSoon();

    TDataSetGridModel* model_ = nullptr;
    bool followContents_ = false;
    bool fitDue_ = false;
    // Set while the grid sizes its own columns: other resizes are the operator's.
    bool sizing_ = false;
    QSet<int> sizedByOperator_;
    QList<qint64> selected_;
    bool syncing_ = false;
};
