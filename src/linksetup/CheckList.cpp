/*
 * Implements TRzCheckList on a QListWidget. Each line's full text, enabled flag, three-way state
 * and image indexes live in user data roles. ApplyFlags derives the widget's flags and check box
 * from them, and SetItemText sets the bold font. A text starting with "//" makes a group line:
 * shown bold without the prefix, with no check box and not checkable. The setters raise updating_
 * while they change an item, so the itemChanged handler reacts only to checks made by the user,
 * and then emits Change with the row and its new state.
 */
#include "linksetup/CheckList.h"

#include "linksetup/CheckListAccessible.h"

#include <QAccessible>
#include <QFont>

namespace {

// These roles hold the list's own values; Qt's display and check-state roles only mirror them.
constexpr int TextRole = Qt::UserRole;
constexpr int EnabledRole = Qt::UserRole + 1;
constexpr int StateRole = Qt::UserRole + 2;
constexpr int ImageRole = Qt::UserRole + 3;
constexpr int DisabledImageRole = Qt::UserRole + 4;

const QString GroupPrefix = QStringLiteral("//");

// Anything other than Checked or Greyed shows as unchecked.
Qt::CheckState ToCheckState(int state)
{
    return state == TRzCheckList::Checked ? Qt::Checked
        : state == TRzCheckList::Greyed   ? Qt::PartiallyChecked
                                          : Qt::Unchecked;
}

int FromCheckState(Qt::CheckState state)
{
    return state == Qt::Checked ? TRzCheckList::Checked
        : state == Qt::PartiallyChecked ? TRzCheckList::Greyed
                                        : TRzCheckList::Unchecked;
}

} // namespace

TRzCheckList::TRzCheckList(QWidget* parent) : QListWidget(parent)
{
    // A static local, so the accessibility factory is installed once per process however many
    // lists are built.
    static const bool accessibilityInstalled = [] {
        QAccessible::installFactory(CheckListAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibilityInstalled);
    connect(this, &QListWidget::itemChanged, this, &TRzCheckList::OnItemChanged);
}

int TRzCheckList::AddItem(const QString& text)
{
    // Raised so that inserting the item and writing its roles do not reach OnItemChanged.
    updating_ = true;
    auto* line = new QListWidgetItem(this);
    line->setData(EnabledRole, true);
    line->setData(StateRole, int(Unchecked));
    // -1 means no image.
    line->setData(ImageRole, -1);
    line->setData(DisabledImageRole, -1);
    updating_ = false;
    // Going through SetItemText sets the flags and check box, so a "//" text is a group line at
    // once. Returns the new row.
    SetItemText(count() - 1, text);
    return count() - 1;
}

void TRzCheckList::Clear()
{
    updating_ = true;
    clear();
    updating_ = false;
}

QString TRzCheckList::ItemText(int index) const
{
    // The stored text keeps its "//" prefix, unlike the displayed one.
    return item(index)->data(TextRole).toString();
}

void TRzCheckList::SetItemText(int index, const QString& text)
{
    QListWidgetItem* line = item(index);
    updating_ = true;
    line->setData(TextRole, text);
    // Example: "//Devices Found" shows "Devices Found" in bold and has no check box.
    const bool group = text.startsWith(GroupPrefix);
    line->setText(group ? text.mid(GroupPrefix.size()) : text);
    QFont font = line->font();
    font.setBold(group);
    line->setFont(font);
    ApplyFlags(*line);
    updating_ = false;
}

bool TRzCheckList::ItemEnabled(int index) const
{
    return item(index)->data(EnabledRole).toBool();
}

void TRzCheckList::SetItemEnabled(int index, bool enabled)
{
    updating_ = true;
    item(index)->setData(EnabledRole, enabled);
    ApplyFlags(*item(index));
    updating_ = false;
}

int TRzCheckList::ItemState(int index) const
{
    return item(index)->data(StateRole).toInt();
}

void TRzCheckList::SetItemState(int index, int state)
{
    updating_ = true;
    item(index)->setData(StateRole, state);
    ApplyFlags(*item(index));
    updating_ = false;
}

int TRzCheckList::ImageIndex(int index) const
{
    return item(index)->data(ImageRole).toInt();
}

int TRzCheckList::DisabledImageIndex(int index) const
{
    return item(index)->data(DisabledImageRole).toInt();
}

bool TRzCheckList::IsGroup(int index) const
{
    return ItemText(index).startsWith(GroupPrefix);
}

void TRzCheckList::ApplyFlags(QListWidgetItem& line) const
{
    const bool group = line.data(TextRole).toString().startsWith(GroupPrefix);
    // Every line stays selectable; a disabled line loses ItemIsEnabled.
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (line.data(EnabledRole).toBool())
        flags |= Qt::ItemIsEnabled;
    if (!group)
        flags |= Qt::ItemIsUserCheckable;
    line.setFlags(flags);
    // Clearing the check-state role removes a check box the line may have had before its text
    // became a group text.
    if (group)
        line.setData(Qt::CheckStateRole, QVariant());
    else
        line.setCheckState(ToCheckState(line.data(StateRole).toInt()));
}

void TRzCheckList::OnItemChanged(QListWidgetItem* line)
{
    // Ignores changes made by the setters and any change on a group line, such as its text or
    // font.
    if (updating_ || !(line->flags() & Qt::ItemIsUserCheckable))
        return;
    const int state = FromCheckState(line->checkState());
    // itemChanged also fires for changes that leave the check state alone; those emit no Change.
    if (state == line->data(StateRole).toInt())
        return;
    updating_ = true;
    line->setData(StateRole, state);
    updating_ = false;
    // Emitted after the new state is stored, so a slot that calls ItemState sees it.
    emit Change(row(line), state);
}
