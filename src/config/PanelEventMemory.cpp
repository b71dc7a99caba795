/*
 * Widget helpers for the Transactions tab's event memory, each working only on the widgets passed
 * in. Every event type line keeps its type number under EventTypeRole, so CheckedEventTypes and
 * ShowExcludedEventTypes translate between check states and a comm::ExclusionBitmap by that
 * number, not by row. Edit mode is read back from the Edit button's caption, so EditingEventTypes
 * and SetEventTypeEditing must agree on the kCancel string.
 */
#include "config/PanelEventMemory.h"

#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QString>

namespace {

constexpr int kTypeText = 160;
// String ids run from here by type: type 7 reads string 1007.
constexpr int kEventTypeText = 1000; // + the event type
constexpr int kEdit = 4419;
constexpr int kCancel = 1651;
constexpr int kNoRights = 2965;
constexpr int kClearAllQuestion = 2970; // %1 events, %2 the reader
constexpr int EventTypeRole = Qt::UserRole;

} // namespace

void ShowEventMemory(QLabel* events, QLabel* percentUsed, int eventCount, int percent)
{
    events->setText(QString::number(eventCount));
    percentUsed->setText(QString::number(percent) + "%");
}

bool ConfirmClearEvents(QWidget* parent, bool maySend, const QString& events, const QString& readerName)
{
    if (!maySend) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, parent);
        return false;
    }
    // The panel's events are gone for good: the operator confirms, knowing how many.
    return vcl::MessageDlg(LoadLangString(kClearAllQuestion).arg(events, readerName), vcl::MsgKind::Warning,
               vcl::mbYesNo, parent)
        == vcl::mrYes;
}

QListWidgetItem* AddEventTypeItem(QListWidget* list, int type)
{
    // Type 12 becomes the kTypeText string, " 12: " and string 1012.
    auto* item = new QListWidgetItem(LoadLangString(kTypeText) + " " + QString::number(type) + ": "
        + LoadLangString(kEventTypeText + type));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(EventTypeRole, type);
    list->addItem(item);
    return item;
}

void UncheckAllEventTypes(QListWidget* list)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
}

comm::ExclusionBitmap CheckedEventTypes(const QListWidget* list)
{
    comm::ExclusionBitmap bitmap;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        // Every listed type is set either way, so an unchecked line clears its type; types without
        // a line keep the bitmap's initial state.
        bitmap.SetExcluded(item->data(EventTypeRole).toInt(), item->checkState() == Qt::Checked);
    }
    return bitmap;
}

void ShowExcludedEventTypes(QListWidget* list, const comm::ExclusionBitmap& bitmap)
{
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        item->setCheckState(bitmap.Excluded(item->data(EventTypeRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
}

bool EditingEventTypes(const QPushButton* edit)
{
    return edit->text() == LoadLangString(kCancel);
}

void SetEventTypeEditing(QPushButton* edit, QListWidget* list, QPushButton* send, bool editing)
{
    edit->setText(LoadLangString(editing ? kCancel : kEdit));
    list->setEnabled(editing);
    send->setEnabled(editing);
}
