#pragma once
// What the Transactions page asks of the main window that holds its controls, which lives in a higher
// folder and implements this: the run-time state (rights, operator group, program folder), menu items,
// field labels, the row styles and the bottom pane's preferences, and the card-holder editor.
#include "services/TransactionStylePreferences.h"

#include <QString>

class QAction;
class QWidget;
struct TMainFormState;

class TransactionWindowServices {
public:
    virtual ~TransactionWindowServices() = default;

    virtual TMainFormState& RunState() = 0;
    // The window: the parent of the page's message boxes, and the holder of its named controls.
    virtual QWidget* DialogParent() = 0;
    // A menu item by name; nullptr when there is none.
    virtual QAction* Item(const QString& name) const = 0;
    // The display label of a data field ("USER_ID" of "ApllTrans" ...) in the operator's language.
    virtual QString FieldDisplayLabel(const QString& table, const QString& field) const = 0;
    // The row colours and styles of the preferences; the colours are the preferences dialog's live ones.
    virtual TransactionStylePreferences TransactionStyle() const = 0;
    // The menu Transactions1.
    virtual void SetTransactionsMenuVisible(bool visible) = 0;

    // The bottom live view is on, and the bottom pane's tabs by the preferences and the operator's rights.
    virtual bool TransViewShown() const = 0;
    virtual void SetPaneVisibility() = 0;
    // The large-table offer's preferences ("TransArcCount", "NoAskTransArc").
    virtual int ArchiveOfferStarts() const = 0;
    virtual void SetArchiveOfferStarts(int count) = 0;
    virtual bool ArchiveOfferRefused() const = 0;
    virtual void SetArchiveOfferRefused(bool noAsk) = 0;

    // Users > Properties: the card-holder editor on the current card holder.
    virtual void Edit3Click() = 0;
};
