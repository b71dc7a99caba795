#pragma once
// A grid bound to a data set: one row per row of the data set's view, in its order, and the columns
// given. Selecting a grid row makes that row the data set's current row; typing into an editable cell
// puts the data set into Edit and writes the field; leaving the row posts the edit. A navigator's
// buttons act on the data set through Navigate.
#include "widgets/Navigator.h"

#include <QList>
#include <QString>
#include <QTableWidget>

namespace ads {
class TAdsDataSet;
class TAdsField;
} // namespace ads

class TDBGrid : public QTableWidget {
    Q_OBJECT
public:
    struct Column {
        QString FieldName;
        QString Title;
        bool ReadOnly = true;
    };

    explicit TDBGrid(const QString& name, QWidget* parent = nullptr);

    void SetDataSet(ads::TAdsDataSet* dataSet) { dataSet_ = dataSet; }
    ads::TAdsDataSet* DataSet() const { return dataSet_; }
    void SetColumns(const QList<Column>& columns);
    const QList<Column>& Columns() const { return columns_; }

    // Reads the rows of the data set again and selects its current row. Does nothing while the data
    // set's controls are disabled or it is closed (the grid is then emptied).
    void Reload();
    // The text shown in a cell.
    QString CellText(int row, int column) const;
    // Makes the data set's row shown in the grid's row current; false when there is no such row.
    bool GoToRow(int row);
    // Writes text into an editable cell as typing would (edit, then the field).
    void EditCell(int row, int column, const QString& text);

    // A field's value as grids and printed tables show it: dates in the operator's short date format,
    // text without its trailing blanks.
    static QString DisplayText(const ads::TAdsField& field);

    // A navigator button: moves, edit, post, cancel, insert, delete, refresh.
    void Navigate(TNavigator::Button button);
    // Connects a navigator's clicks to Navigate.
    void Bind(TNavigator& navigator);

private:
    void SelectCurrent();
    void CellChanged(int row, int column);
    void CurrentRowChanged(int row);

    ads::TAdsDataSet* dataSet_ = nullptr;
    QList<Column> columns_;
    QList<qint64> recNos_;
    bool loading_ = false;
};
