// What the card-holder engine asks of the main window: preferences, the Users page's controls, the
// commands it enables and the card-holder sort orders.
#include "mainwin/MainForm.h"

#include "data/DataModule.h"
#include "widgets/DataSetGridModel.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>

namespace {

// The grid column showing a field (its header's Qt::UserRole), or -1.
int FieldColumn(const QTableView* grid, const QString& field)
{
    const QAbstractItemModel* model = grid ? grid->model() : nullptr;
    if (!model)
        return -1;
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal, Qt::UserRole).toString() == field)
            return column;
    return -1;
}

} // namespace

QString TQVMainForm::UserFieldLabel(int field) const
{
    return field >= 0 && field < UserFieldCount ? UserFieldCaptions[field] : QString();
}

void TQVMainForm::SetCommandEnabled(const QString& name, bool enabled)
{
    if (QMenu* menu = Menu(name))
        menu->menuAction()->setEnabled(enabled);
    else if (QAction* item = Item(name))
        item->setEnabled(enabled);
    else if (auto* control = findChild<QWidget*>(name))
        control->setEnabled(enabled);
}

void TQVMainForm::SetJobProgress(int partsDone, int totalParts)
{
    jobProgress->setRange(0, std::max(totalParts, 1));
    jobProgress->setValue(std::clamp(partsDone, 0, std::max(totalParts, 1)));
}

void TQVMainForm::ShowLastCardSend(const QString& text)
{
    if (auto* pane = findChild<QLabel*>("RzSPLastSend"))
        pane->setText(text);
}

void TQVMainForm::SetListCaption(const QString& text) { RzLabelListViewCap->setText(text); }

bool TQVMainForm::UsersViewShown() const { return SelectedLocation == "Users"; }

bool TQVMainForm::UsersTabShown() const
{
    const QWidget* page = RzPageControl1->currentWidget();
    return page && page->objectName() == "TabSheetUsers";
}

void TQVMainForm::SetUsersGridColumnVisible(const QString& field, bool visible)
{
    if (visible)
        HiddenUserColumns.remove(field);
    else
        HiddenUserColumns.insert(field);
    auto* grid = findChild<QTableView*>("RzDBUsersGrid");
    if (const int column = FieldColumn(grid, field); column >= 0)
        grid->setColumnHidden(column, !visible);
}

bool TQVMainForm::UsersGridColumnVisible(const QString& field) const { return !HiddenUserColumns.contains(field); }

std::optional<int> TQVMainForm::FirstSelectedUserCard() const
{
    const auto* grid = findChild<QTableView*>("RzDBUsersGrid");
    const int column = FieldColumn(grid, "USERNUM");
    if (column < 0 || !grid->selectionModel())
        return std::nullopt;
    QModelIndexList rows = grid->selectionModel()->selectedRows(column);
    if (rows.isEmpty())
        return std::nullopt;
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    bool ok = false;
    const int card = rows.first().data().toInt(&ok);
    return ok ? std::optional<int>(card) : std::nullopt;
}

void TQVMainForm::SetUserFieldDisplayLabel(const QString& field, const QString& label)
{
    fieldLabels_["AplCrdUsr." + field] = label;
    if (UsersGridModel)
        UsersGridModel->SetCaption(UsersGridModel->ColumnOf(field), label);
}

