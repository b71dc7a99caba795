/*
 * Shows a data set's rows in a QTableWidget by copying them into items, and maps grid rows back to
 * records through recNos_, the record numbers in load order. Reload walks the data set from first
 * to end, fills the table, then puts the cursor back and selects its row. loading_ and a signal
 * blocker keep that fill from counting as edits or row changes. A typed cell goes CellChanged,
 * GoToRow, Edit, then the field's SetString. A change of row goes through GoToRow, which posts a
 * pending edit before leaving its record. Navigate applies navigator buttons to the data set and
 * reloads afterwards, except for Edit and Insert.
 */
#include "widgets/DBGrid.h"

#include "platform/ads/DataSet.h"
#include "platform/vcl/AppExceptions.h"

#include <QHeaderView>
#include <QLocale>
#include <QSignalBlocker>

TDBGrid::TDBGrid(const QString& name, QWidget* parent)
    : QTableWidget(parent)
{
    setObjectName(name);
    // Whole-row, single selection: the grid's current row stands for the data set's one current
    // record.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QTableWidget::cellChanged, this, &TDBGrid::CellChanged);
    // Moving between columns of the same row does not touch the cursor.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (row != previousRow)
            CurrentRowChanged(row);
    });
}

void TDBGrid::SetColumns(const QList<Column>& columns)
{
    // Only the header changes here; rows are filled from columns_ on the next Reload.
    columns_ = columns;
    setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const Column& column : columns)
        titles << column.Title;
    setHorizontalHeaderLabels(titles);
}

void TDBGrid::Reload()
{
    // While the data set's controls are disabled the grid keeps its old content.
    if (dataSet_ && dataSet_->ControlsDisabled())
        return;
    // setRowCount and setItem would otherwise emit cellChanged and currentCellChanged for every
    // cell filled.
    const QSignalBlocker blocker(this);
    // CellChanged and CurrentRowChanged ignore any call made while this is set.
    loading_ = true;
    recNos_.clear();
    // Cleared before the open check, so a closed data set leaves an empty grid.
    setRowCount(0);
    if (dataSet_ && dataSet_->Active()) {
        const qint64 current = dataSet_->RecNo();
        // Walking the view moves the cursor; the current row is made current again afterwards.
        for (dataSet_->First(); !dataSet_->Eof(); dataSet_->Next()) {
            const int row = rowCount();
            insertRow(row);
            // recNos_[row] is the record of grid row row; GoToRow and SelectCurrent rely on this
            // pairing.
            recNos_ << dataSet_->RecNo();
            for (int c = 0; c < columns_.size(); ++c) {
                const ads::TAdsField& field = dataSet_->FieldByName(columns_[c].FieldName);
                auto* item = new QTableWidgetItem(DisplayText(field));
                if (columns_[c].ReadOnly)
                    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                // A yes/no field that is only shown reads as the ticked or empty box of the dialog that sets it.
                if (columns_[c].ReadOnly && field.DataType() == ads::TAdsFieldType::Logical) {
                    // The check box replaces the text, and clearing ItemIsUserCheckable keeps it
                    // from being toggled.
                    item->setText(QString());
                    item->setCheckState(field.AsBool() ? Qt::Checked : Qt::Unchecked);
                    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
                }
                setItem(row, c, item);
            }
        }
        // A RecNo above 0 is returned to; otherwise the cursor goes to the first row.
        if (current > 0)
            dataSet_->GotoRecord(current);
        else
            dataSet_->First();
    }
    loading_ = false;
    // Runs after loading_ is cleared; SelectCurrent blocks signals itself.
    SelectCurrent();
}

QString TDBGrid::DisplayText(const ads::TAdsField& field)
{
    if (field.DataType() == ads::TAdsFieldType::Date)
        return field.IsNull() ? QString() : QLocale().toString(field.AsDate(), QLocale::ShortFormat);
    // trimmed() removes leading as well as trailing whitespace.
    return field.AsString().trimmed();
}

void TDBGrid::SelectCurrent()
{
    if (!dataSet_ || !dataSet_->Active())
        return;
    // A record not in recNos_ (one appended since the last Reload, say) gives -1 and leaves the
    // selection as it is.
    const int row = static_cast<int>(recNos_.indexOf(dataSet_->RecNo()));
    if (row < 0)
        return;
    const QSignalBlocker blocker(this);
    // Keeps the current column, or column 0 when there is none (currentColumn() is -1); signals
    // are blocked so selecting does not move the cursor again.
    setCurrentCell(row, std::max(0, currentColumn()));
}

QString TDBGrid::CellText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

bool TDBGrid::GoToRow(int row)
{
    if (!dataSet_ || row < 0 || row >= recNos_.size())
        return false;
    // A pending edit is posted only when leaving for another record; staying on the same record
    // keeps it open.
    if (dataSet_->RecNo() != recNos_[row] && dataSet_->State() != ads::TAdsDataSetState::Browse)
        dataSet_->Post();
    return dataSet_->GotoRecord(recNos_[row]);
}

void TDBGrid::EditCell(int row, int column, const QString& text)
{
    // Moving first makes the row current (and the cursor follows); setText then emits cellChanged,
    // which writes the field.
    setCurrentCell(row, column);
    item(row, column)->setText(text);
}

void TDBGrid::CurrentRowChanged(int row)
{
    // Row -1 means no current row.
    if (loading_ || row < 0)
        return;
    // Worked out before GoToRow, since GoToRow posts and so changes State; afterwards the grid is
    // reloaded to show the data set after the post.
    const bool posted = dataSet_ && dataSet_->State() != ads::TAdsDataSetState::Browse && row < recNos_.size()
        && dataSet_->RecNo() != recNos_[row];
    GoToRow(row);
    if (posted)
        Reload();
}

void TDBGrid::CellChanged(int row, int column)
{
    // Changes made during a load and edits of read-only or unknown columns are not written.
    if (loading_ || !dataSet_ || column < 0 || column >= columns_.size() || columns_[column].ReadOnly)
        return;
    // Moving to the row also posts any edit pending on another record.
    if (!GoToRow(row))
        return;
    // Only a browsing data set is put into Edit; one already editing keeps its edit.
    if (dataSet_->State() == ads::TAdsDataSetState::Browse)
        dataSet_->Edit();
    dataSet_->FieldByName(columns_[column].FieldName).SetString(item(row, column)->text());
}

void TDBGrid::Navigate(TNavigator::Button button)
{
    if (!dataSet_ || !dataSet_->Active())
        return;
    switch (button) {
    case TNavigator::nbFirst:
        dataSet_->First();
        break;
    case TNavigator::nbPrior:
        dataSet_->Prior();
        break;
    case TNavigator::nbNext:
        dataSet_->Next();
        break;
    case TNavigator::nbLast:
        dataSet_->Last();
        break;
    case TNavigator::nbEdit:
        // Edit and Insert return without reloading, so the grid keeps its rows; an appended record
        // has no grid row until the next Reload.
        if (dataSet_->State() == ads::TAdsDataSetState::Browse && !dataSet_->IsEmpty())
            dataSet_->Edit();
        return;
    case TNavigator::nbPost:
        if (dataSet_->State() != ads::TAdsDataSetState::Browse)
            dataSet_->Post();
        break;
    case TNavigator::nbCancel:
        if (dataSet_->State() != ads::TAdsDataSetState::Browse)
            dataSet_->Cancel();
        break;
    case TNavigator::nbInsert:
        dataSet_->Append();
        return;
    case TNavigator::nbDelete:
        if (!dataSet_->IsEmpty())
            dataSet_->Delete();
        break;
    case TNavigator::nbRefresh:
        dataSet_->Refresh();
        break;
    // ButtonCount is no button.
    case TNavigator::ButtonCount:
        return;
    }
    // Every other button reloads, so the grid shows the data set's new position and content.
    Reload();
}

void TDBGrid::Bind(TNavigator& navigator)
{
    connect(&navigator, &TNavigator::Clicked, this, [this](TNavigator::Button button) {
        vcl::Application::Run(this, [this, button] { Navigate(button); });
    });
}
