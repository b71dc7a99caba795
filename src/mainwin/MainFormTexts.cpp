// The main window's texts in the operator's language: every caption, hint, status-pane text and
// data-field label the operator sees comes from the string table.
#include "mainwin/MainForm.h"
#include "mainwin/MainMenus.h"
#include "texts/LangStrings.h"
#include "widgets/Navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <initializer_list>
#include <utility>

namespace {
// Shorthand that returns the string table's text for an id, so the lists of ids below stay short
// and readable.
QString T(int id)
{
    return LoadLangString(id);
}
} // namespace

// Works in three stages: the shared menu and tool-bar tables are applied first, then tab, pane and
// label texts are set by object name, and last the field-label map is rebuilt. Status panes, the
// selection combo box and fieldLabels_ are cleared before being filled, so running this again
// after a language change replaces their texts instead of adding to them.
void TQVMainForm::ApplyLanguageTexts()
{
    for (const MenuTable& menu : MenuBarMenus())
        ApplyMenuTexts(*this, menu);
    for (const MenuTable& menu : PopupMenus())
        ApplyMenuTexts(*this, menu);
    // The braced list holds the four spans returned by the accessors, and each is passed on in
    // turn; every row names its own button, so the order of the tool bars here does not matter.
    for (auto buttons :
        { MainToolBarButtons(), TransToolBarButtons(), UsersToolBarButtons(), HolidaysToolBarButtons() })
        ApplyToolButtonTexts(*this, buttons);

    // Pages, panes and labels.
    RzPageControl2->setTabText(RzPageControl2->indexOf(TSTrans), T(950));
    RzPageControl2->setTabText(RzPageControl2->indexOf(TSDebug), T(4561));
    findChild<QToolButton*>("btnClearDebug")->setText(T(1884));

    // The contents pages and the bottom panes' pictures, lights and hints.
    const std::pair<const char*, int> pages[] = { { "TabSheetListView", 4957 }, { "TabSheetTransactions", 950 },
        { "TabSheetUsers", 822 }, { "TabSheetHolidays", 440 }, { "TabSheetTimeDate", 4958 }, { "TabSheetVideo", 4413 } };
    // Pages are found by object name; a name with no matching child is skipped, and that tab keeps
    // its old text.
    for (const auto& [name, id] : pages)
        if (QWidget* page = RzPageControl1->findChild<QWidget*>(name))
            RzPageControl1->setTabText(RzPageControl1->indexOf(page), T(id));
    // Same lookup as above, for the two pages of the transactions page control.
    const std::pair<const char*, int> transPages[] = { { "tsTransMain", 950 }, { "tsTransDetail", 4952 } };
    for (const auto& [name, id] : transPages)
        if (QWidget* page = RzPageControlTrans->findChild<QWidget*>(name))
            RzPageControlTrans->setTabText(RzPageControlTrans->indexOf(page), T(id));
    if (auto* picture = findChild<QGroupBox*>("pnlUserPicture"))
        picture->setTitle(T(4951));
    for (const auto& [name, id] : { std::pair { "pnlRx", 4949 }, std::pair { "pnlTx", 4950 } })
        if (auto* light = findChild<QLabel*>(name))
            light->setText(T(id));
    if (auto* liveGrid = findChild<QWidget*>("RzTransViewDBGrid2"))
        liveGrid->setToolTip(T(4995));

    // Navigator hints.
    using N = TNavigator;
    // The texts are listed in the same order as the navigator buttons they belong to, so a new
    // button needs its text at the same position.
    RzUsersDBNavigator1->SetHints(
        { N::nbFirst, N::nbPrior, N::nbNext, N::nbLast, N::nbInsert, N::nbDelete, N::nbRefresh },
        { T(2555), T(2556), T(2557), T(2558), T(2559), T(2560), T(1804) });
    RzDBHolidayNav->SetHints({ N::nbFirst, N::nbPrior, N::nbNext, N::nbLast, N::nbInsert, N::nbDelete,
                                 N::nbEdit, N::nbPost, N::nbCancel },
        { T(3110), T(3111), T(3112), T(3113), T(3114), T(3115), T(3116), T(3117), T(3076) });
    DBNavigator1->SetHints(
        { N::nbFirst, N::nbPrior, N::nbNext, N::nbLast }, { T(2455), T(2456), T(2457), T(2458) });

    // Labels and panes.
    RzStatusPane1->clear();
    RzStatusPane2->clear();
    RzStatusPane3->setText(T(1510));
    // The version string is appended directly after the text; no separator is added here.
    RzVersionInfoStatus1->setText(T(12) + QApplication::applicationVersion());
    // The leading space is part of the caption.
    RzLabelTreeViewCap->setText(" " + T(1615));
    RzLabelListViewCap->setText(" " + T(162));
    const std::pair<const char*, int> eventLabels[] = { { "lblEventTime", 2440 }, { "lblEventDate", 2441 },
        { "lblEventType", 2205 }, { "lblEventUserName", 421 }, { "lblEventUserNumber", 2442 },
        { "lblEventReaderLocation", 2443 }, { "lblEventAccessGroup", 390 } };
    for (const auto& [name, id] : eventLabels)
        grpBxDetails->findChild<QLabel*>(name)->setText(T(id));
    grpBxDetails->setTitle(T(4098));
    // Cleared first so the combo box ends with exactly one item, the text for 4201, however often
    // this runs.
    cBoxTransSel->clear();
    cBoxTransSel->addItem(T(4201));

    // Display labels of the data fields.
    fieldLabels_.clear();
    // The three transaction tables share six fields. On AdsTransView the USERNAME field gets the
    // combined label, e.g. "AdsTransView.USERNAME" maps to T(421) + " - " + T(390), while the
    // other two tables give that label to USR_AGRP and plain T(421) to USERNAME.
    for (const char* table : { "ApllTrans", "AdsTblTransArc", "AdsTransView" }) {
        const QString t = table;
        fieldLabels_[t + ".USER_ID"] = T(388);
        fieldLabels_[t + ".TIME"] = T(1752);
        fieldLabels_[t + ".TRANSDATE"] = T(552);
        fieldLabels_[t + ".STR_TRANS"] = T(2791);
        fieldLabels_[t + ".RDR_LOC_STR"] = T(2443);
        fieldLabels_[t + ".READER_ID"] = T(1760);
        if (t == "AdsTransView") {
            fieldLabels_[t + ".USERNAME"] = T(421) + " - " + T(390);
        } else {
            fieldLabels_[t + ".USR_AGRP"] = T(421) + " - " + T(390);
            fieldLabels_[t + ".USERNAME"] = T(421);
        }
    }
    // The card-user table's labels follow; its LAST_IO label joins two texts with a single space.
    fieldLabels_["AplCrdUsr.USERNUM"] = T(388);
    fieldLabels_["AplCrdUsr.LASTNAME"] = T(389);
    fieldLabels_["AplCrdUsr.FIRSTNAME"] = T(2701);
    fieldLabels_["AplCrdUsr.MI"] = T(2702);
    fieldLabels_["AplCrdUsr.USRGRP_ID"] = T(390);
    fieldLabels_["AplCrdUsr.USER_6"] = T(2570);
    fieldLabels_["AplCrdUsr.LAST_IO"] = T(2570) + " " + T(1752);
}
