/*
 * Describes the main window's menus, pop-up menus and tool bars as compile-time tables and hands
 * them out as spans. Each MenuRow starts with its nesting depth and kind, then the item's object
 * name, its default caption and its text in the operator's language, followed by optional flags
 * such as Checked or Hidden and an optional TQVMainForm member. A MenuTable ties a menu's object
 * name to its rows, and a ToolButtonRow describes one tool button, often with a standard style
 * icon. When the main form applies its language texts it walks these spans, so each entry's
 * caption, language text and starting state live in one row here.
 */
#include "mainwin/MainMenus.h"

#include "mainwin/MainForm.h"

namespace {

using enum RowKind;

// The caption of the sort items shows only in the operator's language.
constexpr const char* NoCaption = "";

// Rows are read in order: a Sub row's items are the rows after it one level deeper, up to the next
// row at the same or a smaller depth. Here "View2" at depth 0 owns everything from "LargeIcons2"
// to "NetworkMessagesMenu", and "Print1" closes it, so a wrong depth moves a row into or out of a
// submenu. "ImportData1" passes 0 for the flags to reach the slot after them, which holds a second
// language text. "Details1" is the Radio row that starts Checked, and "testRestAPI" is the only
// row here that names a handler and is flagged Hidden.
constexpr MenuRow FileRows[] = {
    { 0, Item, "SystemBackup1", "System &Backup...", LangDots(802) },
    { 0, Item, "SystemRestore1", "System Res&tore...", LangDots(803) },
    { 0, Item, "ImportData1", "Import Data...", Lang(4607), 0, Lang(4608) },
    { 0, Separator },
    { 0, Sub, "View2", "&View", Lang(4935) },
    { 1, Radio, "LargeIcons2", "&Large Icons", Lang(902) },
    { 1, Radio, "SmallIcons2", "S&mall Icons", Lang(903) },
    { 1, Radio, "Details1", "&Details", Lang(904), Checked },
    { 1, Separator },
    { 1, Check, "Toolbars1", "&Toolbars", Lang(830), Checked },
    { 1, Check, "StatusBars1", "Status &Bars", Lang(831), Checked },
    { 1, Separator },
    { 1, Check, "TransactionsViewMenu", "Transactions", Lang(950), Checked },
    { 1, Check, "NetworkMessagesMenu", "Network Messages", Lang(4618) },
    { 0, Item, "Print1", "&Print", Lang(980) },
    { 0, Separator },
    { 0, Sub, "Operator1", "Operator", Lang(4133) },
    { 1, Item, "NewOperator1", "Add...", LangDots(4134) },
    { 1, Item, "RemoveOperator1", "Remove...", LangDots(4135) },
    { 1, Item, "ChangePassword1", "Change Password...", LangDots(4933) },
    { 1, Item, "ViewActivityLog1", "View Activity Log...", LangDots(4136) },
    { 0, Item, "Preferences1", "Preferences...", LangDots(4014) },
    { 0, Item, "ManageConnections1", "Manage Remote Connections...", LangDots(4932) },
    { 0, Item, "testRestAPI", "Test REST API", Lang(4994), Hidden, {}, &TQVMainForm::testRestAPIClick },
    { 0, Separator },
    { 0, Item, "Exit1", "E&xit", Lang(804) },
};

// The Explorer menu and the site pane's pop-up menu carry the same entries; the explorer's actions give
// the captions, hints, enabling and commands of the items bound to them.
#define EXPLORER_ENTRIES(n, s)                                                                                       \
    { 0, Sub, "New" n, "&New", Lang(962) }, { 1, Sub, "Reader" n, "&Reader(s)", Lang(907) },                         \
        { 2, Item, "FindRdrs" n, "Find", Lang(972) }, { 2, Item, "SearchRdrs" n, "Search", Lang(4944) }, { 2, Separator },                  \
        { 2, Item, "Wireless" n, "Setup Wireless", Lang(4946) }, { 1, Item, "NewConnection" n, "&Connection Group", Lang(4492) }, \
        { 1, Item, "Group" n, "Reader &Group", Lang(908) }, { 1, Item, "UserGroup" n, "&Access Group", Lang(909) },   \
        { 1, Item, "Location" n, "&Location", Lang(910) }, { 0, Separator },                                         \
        ActionRow(0, "Connect" n, "Connect", "actConnect"), ActionRow(0, "Disconnect" n, "Disconnect", "actDisconnect"), \
        ActionRow(0, "Login" n, "Login", "actLogin"), ActionRow(0, "Logout" n, "Logout", "actLogout"), { 0, Separator }, \
        { 0, Sub, "Forgive" n, "&Forgive", Lang(915) }, { 1, Item, "All" n, "All", Lang(916) },                       \
        { 1, Sub, "User" n, "User", Lang(4260) }, { 2, Item, "SelectedUsers" n, "Selected User(s)", Lang(4478) },     \
        { 2, Item, "Range" n, "Range", Lang(917) }, { 0, Sub, "Backup" n, "&Backup", Lang(919) },                    \
        ActionRow(1, "BackupAllReaders" n, "All Readers", "actBackupAll"),                                           \
        ActionRow(1, "BackupSingleReader" n, "Single Reader", "actBckSingleReader"),                                  \
        { 0, Sub, "Restore" n, "R&estore", Lang(922) }, ActionRow(1, "RestoreAllReaders" n, "All Readers", "actRstAllReaders"), \
        ActionRow(1, "RestoreSingleReader" n, "Single Reader", "actRstSingleReader"),                                 \
        { 0, Sub, "DoorControl" n, "Door Controls", Lang(928) }, ActionRow(1, "OpenNow" n, "Open", "actOpenDoor"),    \
        ActionRow(1, "Lock" n, "Lock", "actLockDoor"), ActionRow(1, "Unlock" n, "Unlock", "actUnlockDoor"),           \
        ActionRow(1, "DisableDoorZone" n, "Disable Door Zone", "actDisableDZ"),                                       \
        ActionRow(1, "Normal" n, "Normal", "actDoorNormal"), { 0, Sub, s, "Send", Lang(1702) },                       \
        { 1, Sub, "SendTimeZones" n, "Send Time Zones", Lang(925) },                                                \
        ActionRow(2, "TZAllReaders" n, "All Readers", "actSendTZAllReaders"),                                         \
        ActionRow(2, "TZSingleReader" n, "Single Reader", "actSendTZSingleReader"),                                   \
        { 1, Sub, "SendUsers" n, "Send Users", Lang(4945) }, ActionRow(2, "SendUsersAllReaders" n, "All Readers", "actSendUsersAllReaders"), \
        ActionRow(2, "SendUsersSingleReader" n, "Single Reader", "actSendUsersSingleReader"), { 0, Separator },       \
        ActionRow(0, "Delete" n, "Delete", "actDelete"), ActionRow(0, "Rename" n, "Rename", "actRename"),             \
        ActionRow(0, "ChangeIcon" n, "Change Icon", "actChangeIcon"), ActionRow(0, "Properties" n, "Properties", "actProperties"), \
        ActionRow(0, "packExpDb" n, "Pack Explorer Database", "actPackExDatabase"),                                   \
        ActionRow(0, "RefreshDisplay" n, "Refresh Display", "actRefreshDisplay")

// Expands the shared entries with suffix "1", giving the menu bar names such as "Connect1" and
// "Backup1", while the pop-up copy below uses "2". The Send submenu's name does not follow the
// suffix pattern, so it comes from the second argument: "explorerSend" here and "ExplorerSend1" in
// the pop-up.
constexpr MenuRow ExplorerRows[] = { EXPLORER_ENTRIES("1", "explorerSend") };

// The Users menu and the users grid's pop-up menu offer the same sort orders and columns; s ends the
// names of the sort items, c those of the column items.
#define USERS_VIEW_ENTRIES(s, c)                                                             \
    { 0, Sub, "Sort" s, "&Sort", Lang(973) },                                                \
    { 1, Radio, "ByName" s, NoCaption, Lang(974) },                                          \
    { 1, Radio, "ByFirstName" s, NoCaption, Lang(4948) },                                    \
    { 1, Radio, "ByCard" s, NoCaption, Lang(975) },                                          \
    { 1, Radio, "ByAccessGroup" s, NoCaption, Lang(976) },                                   \
    { 1, Radio, "ByInOut" s, NoCaption, LangPair("%1%2", 4081, 2570) },                      \
    { 1, Radio, "ByDepartment" s, NoCaption, LangPair("%1%2", 4081, 2703) },                 \
    { 1, Radio, "ByTitle" s, NoCaption, LangPair("%1%2", 4081, 2706) },                      \
    { 1, Radio, "ByTelephoneNumber" s, NoCaption, LangPair("%1%2", 4081, 2707) },            \
    { 1, Radio, "ByEmployeeNumber" s, NoCaption, LangPair("%1%2", 4081, 3682) },             \
    { 1, Radio, "ByParkingID" s, NoCaption, LangPair("%1%2", 4081, 2572) },                  \
    { 1, Radio, "ByVehicle1" s, NoCaption, LangPair("%1%2 1", 4081, 2571) },                 \
    { 1, Radio, "ByVehicle2" s, NoCaption, LangPair("%1%2 2", 4081, 2571) },                 \
    { 1, Radio, "ByUser1" s, NoCaption, LangPair("%1%2 1", 4081, 918) },                     \
    { 1, Radio, "ByUser2" s, NoCaption, LangPair("%1%2 2", 4081, 918) },                     \
    { 1, Radio, "ByUser3" s, NoCaption, LangPair("%1%2 3", 4081, 918) },                     \
    { 0, Sub, "ViewColumns" c, "View Columns", Lang(4629) },                                 \
    { 1, Check, "ViewColCard" c, "Card", Lang(388), Checked },                               \
    { 1, Check, "ViewColLastName" c, "LastName", Lang(389), Checked },                       \
    { 1, Check, "ViewColFirstName" c, "FirstName", Lang(2701), Checked },                    \
    { 1, Check, "ViewColMI" c, "MI", Lang(2702), Checked },                                  \
    { 1, Check, "ViewColAccessGroup" c, "AccessGroup", Lang(390), Checked },                 \
    { 1, Check, "ViewColDepartment" c, "Department", {}, Checked },                          \
    { 1, Check, "ViewColTitle" c, "Title", {}, Checked },                                    \
    { 1, Check, "ViewColVehicle1" c, "Vehicle1", {}, Checked },                              \
    { 1, Check, "ViewColVehicle2" c, "Vehicle2", {}, Checked },                              \
    { 1, Check, "ViewColInOut" c, "InOut", Lang(2570), Checked },                            \
    { 1, Check, "ViewColInOutTime" c, "InOutTime", LangPair("%1 %2", 2570, 1752), Checked }, \
    { 1, Check, "ViewColTelephoneNumber" c, "TelephoneNumber", {}, Checked },                \
    { 1, Check, "ViewColEmployeeNumber" c, "EmployeeNumber", {}, Checked },                  \
    { 1, Check, "ViewColParkingID" c, "ParkingID", {}, Checked },                            \
    { 1, Check, "ViewColUser1" c, "User1", {}, Checked },                                    \
    { 1, Check, "ViewColUser2" c, "User2", {}, Checked },                                    \
    { 1, Check, "ViewColUser3" c, "User3", {}, Checked },                                    \
    { 1, Item, "ViewColShowAll" c, "Show All", Lang(387) }

// USERS_VIEW_ENTRIES("1", "1") gives both groups the suffix "1", e.g. "Sort1", "ByName1",
// "ViewColumns1" and "ViewColCard1". In the sort items, LangPair("%1%2", 4081, ...) joins text
// 4081 directly to the field's text, and patterns such as "%1%2 2" add a space and a digit so the
// numbered vehicle and user items stay distinct. Column items with {} in the language slot have no
// language text of their own.
constexpr MenuRow UsersRows[] = {
    { 0, Sub, "Add1", "Add", Lang(4134) },
    { 1, Item, "SingleUser1", "Single User", Lang(2907) },
    { 1, Item, "Range5", "Range", Lang(917) },
    { 0, Sub, "Modify1", "Modify", Lang(4476) },
    { 1, Item, "SelectedUsers3", "Selected User(s)", Lang(4478) },
    { 1, Item, "Range8", "Range", Lang(917) },
    { 0, Sub, "Void1", "Void", Lang(4477) },
    { 1, Item, "SeletedUsers1", "Selected User(s)", Lang(4478) },
    { 1, Item, "Range7", "Range", Lang(917) },
    { 0, Sub, "Delete3", "Delete", Lang(933) },
    { 1, Item, "SeletedUsers2", "Selected User(s)", Lang(4478) },
    { 1, Item, "Range6", "Range", Lang(917) },
    { 0, Sub, "Forgive3", "&Forgive", Lang(915) },
    { 1, Item, "forgiveApbSelectedUsers1", "Selected User(s)", Lang(4478) },
    { 1, Item, "forgiveApbRange1", "Range", Lang(917) },
    { 0, Separator },
    { 0, Item, "Edit3", "&Properties", Lang(969) },
    { 0, Item, "Find1", "Find", Lang(972) },
    USERS_VIEW_ENTRIES("1", "1"),
    { 0, Item, "WhosIn1", "Filter Users", Lang(2551) },
    { 0, Item, "RefreshINOUT1", "Refresh IN/OUT", Lang(979) },
    { 0, Item, "UserTransactions1", "User Transactions", LangPair("%1 %2", 918, 950) },
    { 0, Separator },
    { 0, Item, "SendUsersFull1", "Send Users (Full)", Lang(825) },
    { 0, Item, "SendUsersChanges1", "Send Users (Changes)", Lang(824) },
    { 0, Separator },
    { 0, Item, "UserReport1", "User Report", Lang(4084) },
    { 0, Item, "UserDetailReport1", "User Detail Report", Lang(4083) },
    { 0, Sub, "Badge1", "Badge", Lang(4496) },
    { 1, Item, "BadgeSelectedUsers", "Selected User(s)", Lang(4478) },
    { 1, Item, "BadgeRange", "Range", Lang(917) },
    { 0, Item, "BadgeTemplates1", "Badge Templates...", LangDots(4576) },
    { 0, Item, "PackUserDatabase", "Pac&k Database", Lang(967) },
};

// Mirrors the transactions pop-up below under mostly "1"-suffixed names, but lacks its Print and
// Pack Database items. The Video submenu is flagged Hidden. Its two aspect items are Check rows,
// not Radio rows, with only "menuAspect43" starting Checked and neither given a language text.
constexpr MenuRow TransactionsRows[] = {
    { 0, Item, "Erase1", "&Erase", Lang(951) },
    { 0, Item, "Filter1", "Fi&lter...", LangDots(952) },
    { 0, Item, "Colors1", "&Colors...", LangDots(953) },
    { 0, Sub, "Archive1", "&Archive", Lang(954) },
    { 1, Item, "ArcNewAppend1", "New/Append...", LangPair("%1/%2...", 332, 4432) },
    { 1, Item, "ArcDelete1", "Delete...", LangDots(933) },
    { 0, Item, "ZoomIn1", "Zoom In", Lang(956) },
    { 0, Item, "EditTrans", "Edit...", LangDots(1800) },
    { 0, Sub, "MenuVideo1", "Video", Lang(4413), Hidden },
    { 1, Item, "ShowAllClipsfromSelectedTransaction1", "Show All Clips from Selected Transaction",
        Lang(4738) },
    { 1, Item, "DownloadVideoClip1", "Download Clip", Lang(4739) },
    { 1, Item, "Reviewvideoclip1", "Show Clip", Lang(4740) },
    { 1, Check, "menuAspect43", "4:3", {}, Checked },
    { 1, Check, "menuAspect169", "16:9" },
};

// Three items at depth 0, so the Help menu has no submenus.
constexpr MenuRow HelpRows[] = {
    { 0, Item, "Contents1", "&Contents", Lang(833) },
    { 0, Item, "Dealer1", "Dealer Info...", LangDots(4024) },
    { 0, Item, "About1", "&About...", Lang(835) },
};

// Each entry gives the menu's object name, its default caption, its language text and its rows.
// The object name need not match the caption: "View1" carries the Explorer caption and "Tags1" the
// Users caption.
constexpr MenuTable MenuBar[] = {
    { "File1", "&File", Lang(800), FileRows },
    { "View1", "E&xplorer", Lang(900), ExplorerRows },
    { "Tags1", "Use&rs", Lang(960), UsersRows },
    { "Transactions1", "Transactions", Lang(950), TransactionsRows },
    { "Help1", "Help", Lang(832), HelpRows },
};

// ---- Pop-up menus ----

constexpr MenuRow ExplorerPopupRows[] = {
    { 0, Item, "Print2", "&Print", Lang(980) },
    { 0, Separator },
    EXPLORER_ENTRIES("2", "ExplorerSend1"),
};

#undef EXPLORER_ENTRIES

// Repeats most of the Users menu's commands under other object names, e.g. "Add2" and "Range3"
// against "Add1" and "Range5". USERS_VIEW_ENTRIES("2", "") suffixes only the sort group, making
// "Sort2" and "ByName2", while the column group keeps bare names such as "ViewColumns" and
// "ViewColCard". It has no separators and none of the Properties or Send Users items.
constexpr MenuRow UsersPopupRows[] = {
    { 0, Sub, "Add2", "Add", Lang(4134) },
    { 1, Item, "SingleUser2", "Single User", Lang(2907) },
    { 1, Item, "Range3", "Range", Lang(917) },
    { 0, Sub, "Modify2", "Modify", Lang(4476) },
    { 1, Item, "SelectedUsers5", "Selected User(s)", Lang(4478) },
    { 1, Item, "Range4", "Range", Lang(917) },
    { 0, Sub, "Void2", "Void", Lang(4477) },
    { 1, Item, "SeletedUsers4", "Selected User(s)", Lang(4478) },
    { 1, Item, "UserRange1", "Range", Lang(917) },
    { 0, Sub, "Delete4", "Delete", Lang(933) },
    { 1, Item, "SeletedUsers3", "Selected User(s)", Lang(4478) },
    { 1, Item, "Range9", "Range", Lang(917) },
    { 0, Sub, "forgiveAPB", "&Forgive", Lang(915) },
    { 1, Item, "forgiveAPBSelectedUsers", "Selected User(s)", Lang(4478) },
    { 1, Item, "forgiveAPBRange", "Range", Lang(917) },
    { 0, Item, "Find2", "Find", Lang(972) },
    USERS_VIEW_ENTRIES("2", ""),
    { 0, Item, "WhosIn2", "Filter Users", Lang(2551) },
    { 0, Item, "RefreshINOUT2", "Refresh IN/OUT", Lang(979) },
    { 0, Item, "UserTransactions2", "User Transactions", LangPair("%1 %2", 918, 950) },
    { 0, Item, "UserReport2", "User Report", Lang(4084) },
    { 0, Item, "UserDetailReport2", "User Detail Report", Lang(4083) },
    { 0, Sub, "Badges2", "Badge", Lang(4496) },
    { 1, Item, "BadgeSelectedUsers4", "Selected User(s)", Lang(4478) },
    { 1, Item, "BadgeRange2", "Range", Lang(917) },
    { 0, Item, "BadgeTemplates2", "Badge Templates...", LangDots(4576) },
    { 0, Item, "PackUserDatabase1", "Pac&k Database", Lang(967) },
};

#undef USERS_VIEW_ENTRIES

// A third copy of the report and badge items, with names of its own such as "UserReport3" and
// "BadgeRange11", for the PopupPrintUsers menu.
constexpr MenuRow PrintUsersRows[] = {
    { 0, Item, "UserReport3", "User Report", Lang(4084) },
    { 0, Item, "UserDetailReport3", "User Detail Report", Lang(4083) },
    { 0, Sub, "Badges1", "Badge", Lang(4496) },
    { 1, Item, "BadgeSelectedUsers5", "Selected User(s)", Lang(4478) },
    { 1, Item, "BadgeRange11", "Range", Lang(917) },
};

// Besides the Transactions menu's items, the grid's pop-up adds Print at the top and Pack Database
// before the Video submenu, which is flagged Hidden like the menu's copy.
constexpr MenuRow TransactionsPopupRows[] = {
    { 0, Item, "transPrintPop", "&Print", Lang(980) },
    { 0, Item, "Erase2", "&Erase", Lang(951) },
    { 0, Item, "Filter2", "Fi&lter...", LangDots(952) },
    { 0, Item, "Colors2", "&Colors...", LangDots(953) },
    { 0, Sub, "Archive2", "&Archive", Lang(954) },
    { 1, Item, "ArcNewAppend2", "New/Append...", LangPair("%1/%2...", 332, 4432) },
    { 1, Item, "ArcDelete2", "Delete...", LangDots(933) },
    { 0, Item, "ZoomIn2", "Zoom In", Lang(956) },
    { 0, Item, "EditTrans2", "Edit...", LangDots(1800) },
    { 0, Item, "TransPackDatabase2", "Pac&k Database", Lang(967) },
    { 0, Sub, "popupVideo2", "Video", Lang(4413), Hidden },
    { 1, Item, "ShowAllClipsfromSelectedTransaction2", "Show All Clips from Selected Transaction",
        Lang(4738) },
    { 1, Item, "DownloadVideoClip2", "Download Clip", Lang(4739) },
    { 1, Item, "Reviewvideoclip2", "Show Clip", Lang(4740) },
};

// Rows for PopupTransView: the Video submenu is flagged Hidden, and the user-picture item is a
// Check row that starts Checked.
constexpr MenuRow LiveTransactionsRows[] = {
    { 0, Sub, "PopUpVideo", "Video", Lang(4413), Hidden },
    { 1, Item, "ShowAllVideoClipsStartingfromSelectedTransaction1",
        "Show All Clips from Selected Transaction", Lang(4738) },
    { 1, Item, "DownloadVideoClip3", "Download Clip", Lang(4739) },
    { 1, Item, "ShowVideoClip1", "Show Clip", Lang(4740) },
    { 0, Check, "ShowUserPicture1", "Show User Picture", Lang(4947), Checked },
    { 0, Item, "Colors3", "&Colors...", LangDots(953) },
    { 0, Item, "CloseTransactionView1", "Close View", Lang(4617) },
};

// The two entries of PopupDebug; "Clear1" uses text 1884, the same id the form sets on the
// btnClearDebug tool button.
constexpr MenuRow MessagesRows[] = {
    { 0, Item, "Clear1", "Clear All", Lang(1884) },
    { 0, Item, "CloseNetworkMessageView1", "Close View", Lang(4617) },
};

// A pop-up has no title in the menu bar, so each entry passes nullptr as caption and {} as
// language text, and the entries differ only in object name and rows.
constexpr MenuTable Popups[] = {
    { "ExplPopupMenu", nullptr, {}, ExplorerPopupRows },
    { "UsersPopupMenu1", nullptr, {}, UsersPopupRows },
    { "PopupPrintUsers", nullptr, {}, PrintUsersRows },
    { "TransPopupMenu1", nullptr, {}, TransactionsPopupRows },
    { "PopupTransView", nullptr, {}, LiveTransactionsRows },
    { "PopupDebug", nullptr, {}, MessagesRows },
};

// ---- Tool bars ----

constexpr ToolButtonRow MainToolBarRows[] = {
    ActionButton("PropertiesButton", QStyle::SP_FileDialogInfoView, "actProperties"),
    ActionButton("btnConnect", QStyle::SP_DriveNetIcon, "actConnect"),
    ActionButton("btnDisconnect", QStyle::SP_BrowserStop, "actDisconnect"),
    ActionButton("btnLogin", QStyle::SP_DialogYesButton, "actLogin"),
    ActionButton("btnLogout", QStyle::SP_DialogNoButton, "actLogout"),
    ActionButton("DeleteButton", QStyle::SP_TrashIcon, "actDelete"),
    { Separator },
    ActionButton("btnOpenDoor", QStyle::SP_ArrowUp, "actOpenDoor"),
    ActionButton("btnUnlockDoor", QStyle::SP_DialogOpenButton, "actUnlockDoor"),
    ActionButton("btnLockDoor", QStyle::SP_DialogCloseButton, "actLockDoor"),
    ActionButton("btnDisableDZ", QStyle::SP_DialogCancelButton, "actDisableDZ"),
    ActionButton("btnNormalDoor", QStyle::SP_DialogApplyButton, "actDoorNormal"),
    ActionButton("btnRefresh", QStyle::SP_BrowserReload, "actRefreshDisplay"),
    { Separator },
    { Button, "btnUp1Level", NoCaption, QStyle::SP_FileDialogToParent, {}, Lang(1611) },
    { Button, "LargeIconButton", NoCaption, QStyle::SP_FileDialogContentsView, {}, Lang(1612) },
    { Button, "SmallIconButton", NoCaption, QStyle::SP_FileDialogListView, {}, Lang(1614) },
    { Button, "ListButton", NoCaption, QStyle::SP_FileDialogDetailedView, {}, Lang(1613) },
    { Button, "btnPrint", NoCaption, QStyle::SP_FileIcon, {}, Lang(1600) },
    { Separator },
    { Button, "btnSendFull", "Send Users(Full)", {}, Lang(825), Lang(825), Hidden },
    { Button, "btnSendChanges", "Send Users(Changes)", {}, Lang(824), Lang(824), Hidden },
    // Shown while a location is connected, when the door status and the location's lockdown are on.
    { Button, "btnDoorStatus", "Door Status", {}, Lang(4765), Lang(4766), Hidden },
    { Button, "btnLockdown", "Lockdown", {}, Lang(4768), Lang(4752), Hidden },
    { Spacer, "RzSpacer20", {}, {}, {}, {}, Hidden },
    // Hidden until something waits.
    { Button, "btnReminder", NoCaption, QStyle::SP_MessageBoxInformation, {}, Lang(4269), Hidden,
        &TQVMainForm::btnReminderClick },
    { Button, "btnWarning", NoCaption, QStyle::SP_MessageBoxWarning, {}, Lang(4270), Hidden,
        &TQVMainForm::btnWarningClick },
};

// "btnEraseTrans" has NoCaption and a style icon. The other buttons pass {} for the icon and a
// language caption in the fifth slot, most with a second language text in the sixth. The three
// video buttons are flagged Hidden.
constexpr ToolButtonRow TransToolBarRows[] = {
    { Button, "btnEraseTrans", NoCaption, QStyle::SP_TrashIcon, {}, Lang(2451) },
    { Button, "btnFilter", "Filter", {}, Lang(4959), Lang(2452) },
    { Button, "btnColors", "Colors", {}, Lang(953), Lang(2453) },
    { Button, "BitBtnZoomIn", "Zoom In", {}, Lang(294), Lang(1900) },
    { Button, "btnReviewClip", "Clip", {}, Lang(4955), Lang(4740), Hidden },
    { Button, "RzBtnDownloadVidClip", "Download", {}, Lang(4953), Lang(4739), Hidden },
    { Button, "btnPlayManyClips", "Clips", {}, Lang(4954), Lang(4738), Hidden },
    { Button, "ToolButton5", "User", {}, Lang(918) },
};

// Every button here has a text caption and no icon; "btnUsersDelete" builds its second text from
// ids 933 and 4478 joined by a space.
constexpr ToolButtonRow UsersToolBarRows[] = {
    { Button, "ToolButton6", "Print Users", {}, Lang(4956), Lang(905) },
    { Button, "btnWhosIn", "Filter", {}, Lang(4959), Lang(2551) },
    { Button, "btnUpldApb", "Refresh IN/OUT", {}, Lang(979), Lang(2552) },
    { Button, "btnVoid", "Void", {}, Lang(4477), Lang(2553) },
    { Button, "BitBtnFind", "Find", {}, Lang(972), Lang(2554) },
    { Button, "btnUsersDelete", "Delete", {}, Lang(933), LangPair("%1 %2", 933, 4478) },
};

// A single button; the one-element array still yields a span, so the form handles it the same way
// as the larger tool bars.
constexpr ToolButtonRow HolidaysToolBarRows[] = {
    { Button, "btnSendHolidays", "Send", {}, Lang(1802), Lang(3101) },
};

} // namespace

// Each accessor converts a namespace-scope constexpr array to a span whose size is the array's
// length. The data has static storage, so the span stays valid for the whole run, and its const
// elements cannot be changed through it.
std::span<const MenuTable> MenuBarMenus()
{
    return MenuBar;
}

// Gives the six pop-up tables in the order they appear in Popups.
std::span<const MenuTable> PopupMenus()
{
    return Popups;
}

// Views every row of the main tool bar, separators and the spacer included.
std::span<const ToolButtonRow> MainToolBarButtons()
{
    return MainToolBarRows;
}

// Views the transactions tool bar's eight buttons.
std::span<const ToolButtonRow> TransToolBarButtons()
{
    return TransToolBarRows;
}

// Views the users tool bar's six buttons.
std::span<const ToolButtonRow> UsersToolBarButtons()
{
    return UsersToolBarRows;
}

// Views the holidays tool bar's one button.
std::span<const ToolButtonRow> HolidaysToolBarButtons()
{
    return HolidaysToolBarRows;
}
