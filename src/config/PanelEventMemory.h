#pragma once
// The panel's event memory as both panel dialogs show it on their Transactions tab: the statistics, the
// confirmation of Clear All, and the list of event types the panel leaves out of its memory (one checkable
// line "Type N: <event text>" a type, checked when the panel leaves the type out).
#include "comm/ExclusionBitmap.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QString;
class QWidget;

// The events held and the share of the memory used, from the panel's statistics report.
void ShowEventMemory(QLabel* events, QLabel* percentUsed, int eventCount, int percent);

// Asks whether the events (their count as shown) of the reader are to be cleared; an operator who may
// not send is told so and refused.
bool ConfirmClearEvents(QWidget* parent, bool maySend, const QString& events, const QString& readerName);

// Adds the line of an event type, unchecked.
QListWidgetItem* AddEventTypeItem(QListWidget* list, int type);
void UncheckAllEventTypes(QListWidget* list);
comm::ExclusionBitmap CheckedEventTypes(const QListWidget* list);
void ShowExcludedEventTypes(QListWidget* list, const comm::ExclusionBitmap& bitmap);

// Edit opens the list and Send for changes; Cancel, the Edit button's text while editing, closes them.
bool EditingEventTypes(const QPushButton* edit);
void SetEventTypeEditing(QPushButton* edit, QListWidget* list, QPushButton* send, bool editing);
