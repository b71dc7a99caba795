#pragma once
// TUsersPage: the main window's Users page, handed its grid RzDBUsersGrid, its navigator
// RzUsersDBNavigator1 and the page control RzPageControl1 that holds it. The card holders of the user
// list's location, read a screen at a time from the card-holder table, with multi-row selection, keys,
// the navigator, the user dialog, filter, find, in/out refresh, the jump to a card holder's transactions,
// the commands on card holders, the sort orders and the column views. The list's state and dialogs
// belong to the card-holder engine, reached through the card-holder services; the window's menus, panes,
// preferences and run-time state through its host services.
#include "services/UsersPageServices.h"
#include "widgets/Navigator.h"

#include <QList>
#include <QSet>
#include <QString>
#include <memory>

class CardHolderHostServices;
class MainShell;
class QAction;
class QObject;
class QTabWidget;
class TDataSetGrid;
class TDataSetGridModel;

class TUsersPage : public UsersPageServices {
public:
    // host and shell: the main window that holds the page's controls, its menus and panes.
    TUsersPage(CardHolderHostServices& host, MainShell& shell, TDataSetGrid& grid, TNavigator& navigator,
        QTabWidget& pages);
    // The controls no longer run the page.
    ~TUsersPage() override;
    TUsersPage(const TUsersPage&) = delete;
    TUsersPage& operator=(const TUsersPage&) = delete;

    TDataSetGrid* RzDBUsersGrid;
    TDataSetGridModel* UsersGridModel = nullptr;
    // The grid's columns hidden by field; a column's field is its header's Qt::UserRole.
    QSet<QString> HiddenUserColumns;

    // ---- UsersPageServices ----
    void SetUsersGridColumnVisible(const QString& field, bool visible) override;
    bool UsersGridColumnVisible(const QString& field) const override;
    void SetUsersColumnCaption(const QString& field, const QString& caption) override;
    std::optional<int> FirstSelectedUserCard() const override;
    void SortUsersBy(int mode) override;
    void Edit3Click() override;

    // Several rows selected (at least two): their record numbers; otherwise empty.
    QList<qint64> SelectedUserRecords() const override;
    // Ctrl held on a press or release turns multi-row selection on, a plain one turns it off.
    void RzDBUsersGridMouseDown(Qt::KeyboardModifiers shift);
    // True when the key was handled here.
    bool RzDBUsersGridKeyDown(int key, Qt::KeyboardModifiers shift);
    void RzDBUsersGridExit();
    void RzDBUsersGridDblClick();
    void RzUsersDBNavigator1Click(TNavigator::Button button);
    void btnWhosInClick();
    void BitBtnFindClick();
    void btnUpldApbClick();
    void UserTransactions2Click();
    // " Contents of : <title>, <count>  items".
    QString UsersListCaption() const;
    // The commands on card holders.
    void SingleUser2Click();
    void Range5Click();
    void btnVoidClick();
    void Range7Click();
    void SelectedUsers3Click();
    void Range8Click();
    void forgiveApbSelectedUsers1Click();
    void forgiveApbRange1Click();
    void btnUsersDeleteClick();
    void SeletedUsers2Click();
    void Range6Click();
    void UsersGridDeleteKey();
    void PackUserDatabaseClick();
    void SendUsersFull1Click();
    void SendUsersChanges1Click();
    // Sort orders and column views.
    void RzDBUsersGridTitleClick(int column);
    void ViewColCard1Click(QAction* sender);
    void ViewColShowAll1Click();

private:
    void BuildUsersModel();
    void BindUsersPage();
    bool MayChangeUsers() const;
    enum class UserDeletePath { ToolBar, Menu, Key };
    void DeleteUsers(UserDeletePath path);
    void LogUsers(const QString& line);
    void RefreshUsersCaption();
    QAction* Item(const QString& name) const;
    void AddWarning(const QString& text, bool isReminder);

    CardHolderHostServices& host_;
    MainShell& shell_;
    TNavigator* RzUsersDBNavigator1;
    QTabWidget* RzPageControl1;
    // The context of the page's connections: they end with the page.
    std::unique_ptr<QObject> bindings_;
};
