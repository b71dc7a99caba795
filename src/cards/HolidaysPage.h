#pragma once
// THolidaysPage: the main window's Holidays page, handed its grid DBGridHol, its navigator RzDBHolidayNav
// and the Send button of its tool bar. The holidays of one location, edited through the Holiday Entry
// dialog by operators with full explorer rights, and sent to every reader of the connected location.
// The table, its rules and the send job belong to the holidays form, reached through the card-holder
// services.
#include <QMetaObject>
#include <QString>

class MainShell;
class QToolButton;
class TDBGrid;
class TNavigator;

class THolidaysPage {
public:
    // shell: the main window that holds the page's controls; send may be null (no Send button).
    THolidaysPage(MainShell& shell, TDBGrid& grid, TNavigator& navigator, QToolButton* send);
    // The controls no longer run the page.
    ~THolidaysPage();
    THolidaysPage(const THolidaysPage&) = delete;
    THolidaysPage& operator=(const THolidaysPage&) = delete;

    void ShowHolidaysPage();
    // Run by the navigator after each button press.
    void RzDBHolidayNavClick(int button);
    void btnSendHolidaysClick();
    // The list caption of the Holidays page: " Contents of : <location>/Holidays, <count>  items".
    QString HolidaysCaption();

private:
    MainShell& shell_;
    TDBGrid* DBGridHol;
    TNavigator* RzDBHolidayNav;
    QMetaObject::Connection navigatorClicked_;
    QMetaObject::Connection sendClicked_;
};
