/*
 * Stands in for the main window in the card tests by implementing both host interfaces with plain
 * fields. Tests set fields beforehand to choose what the engine sees: privileges in state, the
 * cloud and PIN switches, the stored sort, field labels, which views are shown and the selected
 * card. Afterwards they read the collections to see what the engine did. Menu items are made on
 * first request and start checked, and the same name gives back the same action for the host's
 * life. Commands, grid columns and labels are kept by name, and messages are appended in call
 * order.
 */
#pragma once
// A main window for the card-holder engine: its run-time state, preferences, menu items (created on
// demand, checked), the Users grid's columns, and a record of warnings, net messages and captions. It
// also hosts a job dialog.
#include "services/CardHolderHostServices.h"
#include "services/UserSortModes.h"
#include "widgets/JobDialog.h"

#include <QAction>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

struct RecordingHost : CardHolderHostServices, JobDialogHost {
    TMainFormState state;
    bool cloudOn = false;
    bool pins = false;
    int sortBy = 1;
    // Read through at(), so a field number outside 0 to 9 throws std::out_of_range instead of
    // reading past the array.
    std::array<QString, 10> labels;
    // Parent of every action Item makes, so Qt deletes those actions together with the host.
    QObject owner;
    // Mutable because Item is const but still creates and stores an action the first time a name
    // is asked for.
    mutable QHash<QString, QAction*> items;
    QSet<QString> disabled;
    QSet<QString> hiddenColumns;
    QHash<QString, QString> displayLabels;
    QStringList warnings, reminders, netMessages, sorts;
    // Starts with a marker text, so a test can tell that ShowLastCardSend was never called apart
    // from a call with an empty text.
    QString lastSend = "(untouched)";
    QString caption;
    bool usersView = true;
    bool usersTab = true;
    std::optional<int> selectedCard;
    std::function<void(int done, int total)> onProgress;
    int progressShown = 0;

    TMainFormState& RunState() override { return state; }
    bool CloudAccessOn() const override { return cloudOn; }
    bool PinSendOn() const override { return pins; }
    int StoredUserSortBy() const override { return sortBy; }
    QString UserFieldLabel(int field) const override { return labels.at(field); }
    QAction* Item(const QString& name) const override
    {
        // operator[] inserts a null pointer for a new name, and the reference lets the new action
        // be stored straight into the hash.
        QAction*& item = items[name];
        if (!item) {
            // The const_cast is needed because the method is const while QAction takes a non-const
            // parent.
            item = new QAction(name, const_cast<QObject*>(&owner));
            // Checked from the start, so any option the engine reads from a menu item counts as on
            // unless a test unchecks it.
            item->setCheckable(true);
            item->setChecked(true);
        }
        return item;
    }
    void SetCommandEnabled(const QString& name, bool enabled) override
    {
        if (enabled)
            disabled.remove(name);
        else
            disabled.insert(name);
    }
    void AddWarning(const QString& text, bool isReminder) override { (isReminder ? reminders : warnings) << text; }
    void AddNetMessage(const QString& text) override { netMessages << text; }
    // Only counts the calls; a test compares the count with the number of jobs it started.
    void ShowJobProgress() override { ++progressShown; }
    void SetJobProgress(int done, int total) override
    {
        if (onProgress)
            onProgress(done, total);
    }
    void HideJobProgress() override { }
    void ShowLastCardSend(const QString& text) override { lastSend = text; }
    void SetListCaption(const QString& text) override { caption = text; }
    bool UsersViewShown() const override { return usersView; }
    bool UsersTabShown() const override { return usersTab; }
    void SetUsersGridColumnVisible(const QString& field, bool visible) override
    {
        if (visible)
            hiddenColumns.remove(field);
        else
            hiddenColumns.insert(field);
    }
    bool UsersGridColumnVisible(const QString& field) const override { return !hiddenColumns.contains(field); }
    std::optional<int> FirstSelectedUserCard() const override { return selectedCard; }
    void SetUserFieldDisplayLabel(const QString& field, const QString& label) override { displayLabels[field] = label; }
    // Records each requested mode as text, in call order.
    void SortUsersBy(int mode) override { sorts << QString::number(mode); }

    // JobDialogHost
    void SetStatusPaneBlinking(bool) override { }
    void SetMainWindowEnabled(bool) override { }
    void FocusSiteTree() override { }
};
