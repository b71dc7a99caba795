#pragma once
// What the main window asks of its Users page, which lives in the card-holder folder and implements
// this: the grid's columns, the card of its first selected row, the sort orders and the properties
// command. Start-up builds the page and hands it to the window.
#include <QList>
#include <QString>
#include <optional>

class UsersPageServices {
public:
    virtual ~UsersPageServices() = default;

    // The grid's column on that field is shown or hidden; its title.
    virtual void SetUsersGridColumnVisible(const QString& field, bool visible) = 0;
    virtual bool UsersGridColumnVisible(const QString& field) const = 0;
    virtual void SetUsersColumnCaption(const QString& field, const QString& caption) = 0;
    // The records of the selected rows in the order of the selection; empty unless two or more are.
    virtual QList<qint64> SelectedUserRecords() const = 0;
    // The card number of the first selected row.
    virtual std::optional<int> FirstSelectedUserCard() const = 0;
    // The Users sort command of the mode: the card-holder index, the status text and the stored mode.
    virtual void SortUsersBy(int mode) = 0;
    // Users > Properties: the card-holder editor on the current card holder.
    virtual void Edit3Click() = 0;
};
