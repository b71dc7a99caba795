// What the card-holder engine asks of the main window: preferences, the commands it enables, and the
// Users page's grid and sort orders, handed on to the page.
#include "mainwin/MainForm.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <algorithm>

QString TQVMainForm::UserFieldLabel(int field) const
{
    // A negative field number, or one at or above UserFieldCount, gives an empty caption instead
    // of indexing past UserFieldCaptions.
    return field >= 0 && field < UserFieldCount ? UserFieldCaptions[field] : QString();
}

void TQVMainForm::SetCommandEnabled(const QString& name, bool enabled)
{
    // Lookup order is a menu of that name first, then an action, then any child widget; a name
    // that matches none of them is ignored.
    if (QMenu* menu = Menu(name))
        menu->menuAction()->setEnabled(enabled);
    else if (QAction* item = Item(name))
        item->setEnabled(enabled);
    else if (auto* control = findChild<QWidget*>(name))
        control->setEnabled(enabled);
}

void TQVMainForm::SetJobProgress(int partsDone, int totalParts)
{
    // A total of zero or less still gives the bar the range 0..1. For example, SetJobProgress(5,
    // 0) clamps to 1 of 1 and shows full, and SetJobProgress(7, 4) is clamped to 4 of 4.
    jobProgress->setRange(0, std::max(totalParts, 1));
    jobProgress->setValue(std::clamp(partsDone, 0, std::max(totalParts, 1)));
}

void TQVMainForm::ShowLastCardSend(const QString& text)
{
    // Without a child label named RzSPLastSend the text is dropped silently.
    if (auto* pane = findChild<QLabel*>("RzSPLastSend"))
        pane->setText(text);
}

void TQVMainForm::SetListCaption(const QString& text) { RzLabelListViewCap->setText(text); }

bool TQVMainForm::UsersViewShown() const { return SelectedLocation == "Users"; }

bool TQVMainForm::UsersTabShown() const
{
    // False when the page control has no current page.
    const QWidget* page = RzPageControl1->currentWidget();
    return page && page->objectName() == "TabSheetUsers";
}

// The Users grid's columns, selection, titles and sort orders belong to the Users page.
void TQVMainForm::SetUsersGridColumnVisible(const QString& field, bool visible)
{
    if (UsersPage)
        UsersPage->SetUsersGridColumnVisible(field, visible);
}

bool TQVMainForm::UsersGridColumnVisible(const QString& field) const
{
    // With no Users page, every column counts as visible.
    return !UsersPage || UsersPage->UsersGridColumnVisible(field);
}

std::optional<int> TQVMainForm::FirstSelectedUserCard() const
{
    return UsersPage ? UsersPage->FirstSelectedUserCard() : std::nullopt;
}

void TQVMainForm::SetUserFieldDisplayLabel(const QString& field, const QString& label)
{
    // The label is stored under "AplCrdUsr." plus the field name whether or not the Users page
    // exists; only the grid caption needs the page.
    fieldLabels_["AplCrdUsr." + field] = label;
    if (UsersPage)
        UsersPage->SetUsersColumnCaption(field, label);
}

void TQVMainForm::SortUsersBy(int mode)
{
    if (UsersPage)
        UsersPage->SortUsersBy(mode);
}

void TQVMainForm::Edit3Click()
{
    if (UsersPage)
        UsersPage->Edit3Click();
}
