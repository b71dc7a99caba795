// The main window's texts in the operator's language: every caption, hint, status-pane text and
// data-field label the operator sees comes from the string table.
#include "texts/LangStrings.h"
#include "mainwin/MainForm.h"
#include "widgets/Navigator.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <initializer_list>

namespace {
QString T(int id)
{
    return LoadLangString(id);
}
} // namespace

void TQVMainForm::ApplyLanguageTexts()
{
    auto caption = [this](std::initializer_list<const char*> names, const QString& text) {
        for (const char* name : names) {
            if (QMenu* menu = Menu(name))
                menu->setTitle(text);
            else if (QAction* action = Item(name))
                action->setText(text);
            else if (auto* button = findChild<QAbstractButton*>(name))
                button->setText(text);
            else if (auto* label = findChild<QLabel*>(name))
                label->setText(text);
            else if (auto* box = findChild<QGroupBox*>(name))
                box->setTitle(text);
            else if (QWidget* page = findChild<QWidget*>(name)) {
                for (QTabWidget* pages : { RzPageControl1, RzPageControl2 })
                    if (pages->indexOf(page) >= 0)
                        pages->setTabText(pages->indexOf(page), text);
            }
        }
    };
    auto hint = [this](const char* name, const QString& text) {
        // A hint of the form "short | long": the short part is the tool tip, the long one the status tip.
        const int bar = text.indexOf('|');
        const QString shortHint = bar < 0 ? text : text.left(bar).trimmed();
        const QString longHint = bar < 0 ? text : text.mid(bar + 1).trimmed();
        if (QWidget* widget = findChild<QWidget*>(name)) {
            widget->setToolTip(shortHint);
            widget->setStatusTip(longHint);
        } else if (QAction* action = Item(name)) {
            action->setToolTip(shortHint);
            action->setStatusTip(longHint);
        }
    };
    const QString dots = "...";

    // Menus and tool-bar captions.
    caption({ "File1" }, T(800));
    caption({ "SystemBackup1" }, T(802) + dots);
    caption({ "SystemRestore1" }, T(803) + dots);
    caption({ "Exit1" }, T(804));
    caption({ "Preferences1" }, T(4014) + dots);
    caption({ "SendUsersChanges1", "btnSendChanges" }, T(824));
    hint("btnSendChanges", T(824));
    caption({ "SendUsersFull1", "btnSendFull" }, T(825));
    hint("btnSendFull", T(825));
    caption({ "Toolbars1" }, T(830));
    caption({ "StatusBars1" }, T(831));
    caption({ "Help1" }, T(832));
    caption({ "Contents1" }, T(833));
    caption({ "About1" }, T(835));
    caption({ "Dealer1" }, T(4024) + dots);
    caption({ "Operator1" }, T(4133));
    caption({ "NewOperator1" }, T(4134) + dots);
    caption({ "RemoveOperator1" }, T(4135) + dots);
    caption({ "ViewActivityLog1" }, T(4136) + dots);
    caption({ "View1" }, T(900));
    caption({ "LargeIcons2" }, T(902));
    caption({ "SmallIcons2" }, T(903));
    caption({ "Details1" }, T(904));
    hint("ToolButton6", T(905));
    caption({ "New2" }, T(906));
    caption({ "Reader1", "Reader2" }, T(907));
    caption({ "Group2" }, T(908));
    caption({ "UserGroup1", "UserGroup2" }, T(909));
    caption({ "Location1", "Location2" }, T(910));
    caption({ "NewConnection1", "NewConnection2" }, T(4492));
    caption({ "Forgive1", "Forgive2", "Forgive3", "forgiveAPB" }, T(915));
    caption({ "All1", "All2" }, T(916));
    caption({ "Range1", "Range2", "Range3", "Range4", "Range5", "Range6", "Range7", "Range8", "Range9", "UserRange1",
                "forgiveAPBRange", "forgiveApbRange1", "BadgeRange", "BadgeRange2", "BadgeRange11" },
        T(917));
    caption({ "Backup1", "Backup2" }, T(919));
    caption({ "Restore1", "Restore2" }, T(922));
    caption({ "SendTimeZones1" }, T(925));
    caption({ "explorerSend", "ExplorerSend1" }, T(1702));
    caption({ "SendUsers1", "SendUsers2" }, T(1502));
    caption({ "DoorControl1", "DoorControl2" }, T(928));
    caption({ "FindRdrs1", "FindRdrs2" }, T(4107));
    caption({ "Connect1" }, T(911));
    caption({ "Disconnect1" }, T(912));
    caption({ "Transactions1", "TransactionsViewMenu", "TSTrans" }, T(950));
    caption({ "Erase1", "Erase2" }, T(951));
    caption({ "Filter1", "Filter2" }, T(952) + dots);
    caption({ "Colors1", "Colors2" }, T(953) + dots);
    caption({ "Archive1", "Archive2" }, T(954));
    caption({ "ZoomIn1", "ZoomIn2" }, T(956));
    caption({ "ArcNewAppend1", "ArcNewAppend2" }, T(332) + "/" + T(4432) + dots);
    caption({ "ArcDelete1", "ArcDelete2" }, T(933) + dots);
    caption({ "PackDatabase1", "TransPackDatabase2", "PackUserDatabase", "PackUserDatabase1" }, T(967));
    caption({ "EditTrans", "EditTrans2" }, T(1800) + dots);
    caption({ "Tags1" }, T(960));
    caption({ "New1" }, T(962));
    caption({ "Delete1" }, T(965));
    caption({ "Edit", "Edit3" }, T(969));
    caption({ "Find1", "Find2" }, T(972));
    caption({ "Sort1", "Sort2" }, T(973));
    caption({ "WhosIn1", "WhosIn2" }, T(2551));
    hint("btnWhosIn", T(2551));
    caption({ "RefreshINOUT1", "RefreshINOUT2" }, T(979));
    caption({ "Print1", "Print2" }, T(980));
    caption({ "ByName1", "ByName2" }, T(974));
    caption({ "ByFirstName1", "ByFirstName2" }, "By First Name");
    caption({ "ByCard1", "ByCard2" }, T(975));
    caption({ "ByAccessGroup1", "ByAccessGroup2" }, T(976));
    caption({ "ByInOut1", "ByInOut2" }, T(4081) + T(2570));
    caption({ "ViewColCard", "ViewColCard1" }, T(388));
    caption({ "ViewColLastName", "ViewColLastName1" }, T(389));
    caption({ "ViewColFirstName", "ViewColFirstName1" }, T(2701));
    caption({ "ViewColMI", "ViewColMI1" }, T(2702));
    caption({ "ViewColAccessGroup", "ViewColAccessGroup1" }, T(390));
    caption({ "ViewColInOut", "ViewColInOut1" }, T(2570));
    caption({ "ViewColInOutTime", "ViewColInOutTime1" }, T(2570) + " " + T(1752));
    caption({ "ViewColShowAll", "ViewColShowAll1" }, T(387));
    caption({ "ViewColumns", "ViewColumns1" }, T(4629));
    caption({ "UserDetailReport1", "UserDetailReport2", "UserDetailReport3" }, T(4083));
    caption({ "UserReport1", "UserReport2", "UserReport3" }, T(4084));
    caption({ "User1", "User2" }, T(4260));
    caption({ "Modify1", "Modify2" }, T(4476));
    caption({ "Delete3", "Delete4" }, T(933));
    caption({ "Void1", "Void2" }, T(4477));
    caption({ "Add1", "Add2" }, T(4134));
    caption({ "SingleUser1", "SingleUser2" }, T(2907));
    caption({ "SelectedUsers1", "SelectedUsers2", "SelectedUsers3", "SeletedUsers1", "SeletedUsers2", "SeletedUsers3",
                "forgiveAPBSelectedUsers", "forgiveApbSelectedUsers1", "BadgeSelectedUsers", "BadgeSelectedUsers4",
                "BadgeSelectedUsers5" },
        T(4478));
    caption({ "RefreshDisplay1", "RefreshDisplay2" }, T(4264));
    caption({ "Badge1", "Badges1", "Badges2" }, T(4496));
    caption({ "BadgeTemplates1", "BadgeTemplates2" }, T(4576) + dots);
    caption({ "ImportData1" }, T(4607));
    hint("ImportData1", T(4608));
    caption({ "CloseTransactionView1", "CloseNetworkMessageView1" }, T(4617));
    caption({ "Clear1", "btnClearDebug" }, T(1884));
    caption({ "NetworkMessagesMenu" }, T(4618));
    caption({ "TSDebug" }, T(4561));
    caption({ "UserTransactions1", "UserTransactions2" }, T(918) + " " + T(950));
    caption({ "ShowAllClipsfromSelectedTransaction1", "ShowAllClipsfromSelectedTransaction2",
                "ShowAllVideoClipsStartingfromSelectedTransaction1" },
        T(4738));
    hint("btnPlayManyClips", T(4738));
    caption({ "DownloadVideoClip1", "DownloadVideoClip2", "DownloadVideoClip3" }, T(4739));
    hint("RzBtnDownloadVidClip", T(4739));
    caption({ "Reviewvideoclip1", "Reviewvideoclip2", "ShowVideoClip1" }, T(4740));
    hint("btnReviewClip", T(4740));
    caption({ "btnLockdown" }, T(4768));
    hint("btnLockdown", T(4752));
    caption({ "btnDoorStatus" }, T(4765));
    hint("btnDoorStatus", T(4766));
    caption({ "btnSendHolidays" }, T(1802));
    hint("btnSendHolidays", T(3101));

    // Hints of tool-bar buttons.
    hint("btnReminder", T(4269));
    hint("btnWarning", T(4270));
    hint("btnPrint", T(1600));
    hint("btnUp1Level", T(1611));
    hint("LargeIconButton", T(1612));
    hint("ListButton", T(1613));
    hint("SmallIconButton", T(1614));
    hint("btnEraseTrans", T(2451));
    hint("btnFilter", T(2452));
    hint("BitBtnZoomIn", T(1900));
    hint("btnColors", T(2453));
    hint("btnUpldApb", T(2552));
    hint("btnVoid", T(2553));
    hint("BitBtnFind", T(2554));
    hint("btnUsersDelete", T(933) + " " + T(4478));

    // Navigator hints.
    using N = TNavigator;
    RzUsersDBNavigator1->SetHints({ N::nbFirst, N::nbPrior, N::nbNext, N::nbLast, N::nbInsert, N::nbDelete, N::nbRefresh },
        { T(2555), T(2556), T(2557), T(2558), T(2559), T(2560), T(1804) });
    RzDBHolidayNav->SetHints({ N::nbFirst, N::nbPrior, N::nbNext, N::nbLast, N::nbInsert, N::nbDelete, N::nbEdit,
                                 N::nbPost, N::nbCancel },
        { T(3110), T(3111), T(3112), T(3113), T(3114), T(3115), T(3116), T(3117), T(3076) });
    DBNavigator1->SetHints(
        { N::nbFirst, N::nbPrior, N::nbNext, N::nbLast }, { T(2455), T(2456), T(2457), T(2458) });

    // Labels and panes.
    RzStatusPane1->clear();
    RzStatusPane2->clear();
    RzStatusPane3->setText(T(1510));
    RzVersionInfoStatus1->setText(T(12) + QApplication::applicationVersion());
    RzLabelTreeViewCap->setText(" " + T(1615));
    RzLabelListViewCap->setText(" " + T(162));
    caption({ "lblEventTime" }, T(2440));
    caption({ "lblEventDate" }, T(2441));
    caption({ "lblEventType" }, T(2205));
    caption({ "lblEventUserName" }, T(421));
    caption({ "lblEventUserNumber" }, T(2442));
    caption({ "lblEventReaderLocation" }, T(2443));
    caption({ "grpBxDetails" }, T(4098));
    cBoxTransSel->clear();
    cBoxTransSel->addItem(T(4201));

    // Display labels of the data fields.
    fieldLabels_.clear();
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
    fieldLabels_["AplCrdUsr.USERNUM"] = T(388);
    fieldLabels_["AplCrdUsr.LASTNAME"] = T(389);
    fieldLabels_["AplCrdUsr.FIRSTNAME"] = T(2701);
    fieldLabels_["AplCrdUsr.MI"] = T(2702);
    fieldLabels_["AplCrdUsr.USRGRP_ID"] = T(390);
    fieldLabels_["AplCrdUsr.USER_6"] = T(2570);
}
