#pragma once
// The operator's preferences and the window layout, kept in the program's registry key (vcl::Registry)
// in the sections "Administration", "Access", "Config", "Com", "Preferences" and "Visibility". Every value
// is stored as text: integers in decimal, booleans as "1" and "0". Reading takes each member's current
// value as the default, so a missing section, a missing value or text that is no integer leaves the
// member as it was.
#include "services/CardHolderServices.h"

#include <QString>
#include <array>

// Windows colour values (blue, green, red from the most significant byte down).
constexpr int ClrRed = 255;
constexpr int ClrGreen = 32768;
constexpr int ClrMaroon = 128;
constexpr int ClrBlack = 0;

// How the site list draws a door state.
struct DoorStateStyle {
    int Color = ClrBlack;
    bool Bold = false;
    bool Italic = false;
};

enum DoorState {
    dsREX, dsHeldOpen, dsForcedOpen, dsOpen, dsRemoteOpen, dsActive, dsInactiveUnl, dsInactiveInp,
    dsInactiveLock, dsFAC, dsScheduleOpen, dsLockdownL1, dsLockdownL2, dsLockdownL3, DoorStateCount
};

// The card-holder grid's column items, in the order of their registry values and menu items.
enum UserViewColumn {
    vcCard, vcLastName, vcFirstName, vcMI, vcAccessGroup, vcDepartment, vcTitle, vcVehicle1, vcVehicle2,
    vcInOut, vcInOutTime, vcTelephoneNumber, vcEmployeeNumber, vcParkingID, vcUser1, vcUser2, vcUser3,
    UserViewColumnCount
};
// "ViewColCard", ... : the registry value and the pop-up menu item of each column.
QString UserViewColumnName(int column);

// The ten labels of the card holders' free fields, in this order.
enum UserField {
    ufUser1, ufUser2, ufUser3, ufDept, ufTitle, ufTelExt, ufEmpNum, ufPark, ufVeh1, ufVeh2, UserFieldCount
};

struct TPreferences {
    // Sets the defaults that come from the string table (call once the language is set) and the
    // current day of the week.
    void SetTextDefaults();

    // "Administration"
    QString Operator = "ADMIN";

    // "Com"
    int CheckInterval = 30;
    int AutoSendDay = 1;           // 1 Sunday .. 7 Saturday; 8 = the send time changed
    QString LastLocation;          // written on its own (WriteLastLocation), not by WritePreferences
    bool VideoAutoCon = false;
    QString AutoSendDate;          // yyyy-MM-dd of the last daily send, beside its weekday

    // "Preferences"
    int VideoSecPreClip = 10;
    int VideoSecPostClip = 10;
    int DbUtilCount = 0;
    QString TransArcFile = "QVTransArc.dbf";
    QString TransArcDir;
    QString TransQuerryStr;
    QString TransFilterText;
    int TransAlertClr = ClrRed;
    int TransValidClr = ClrGreen;
    int TransInfoClr = ClrBlack;
    int LastMessagePane = 0;       // 0 the transactions tab, else the messages tab
    bool DontAskBackup = false;
    bool DontFlashTaskBar = false;
    bool ConnectionRouting = false;
    bool TurnOffShading = false;
    bool EmailNotifyOn = false;
    bool SkipTimeStampCheck = false;
    bool LogoutOnCardSend = true;
    bool PINisOn = false;
    std::array<QString, UserFieldCount> UserFieldCaptions;
    int UserSortBy = 1;
    int ExplorerListView = 3;      // 0 large icons, 1 small icons, 2 list, 3 details
    QString DvrType;
    bool TransInvBold = false, TransInvItalic = false;
    bool TransUseBold = false, TransUseItalic = false;
    bool TransSysBold = false, TransSysItalic = false;
    std::array<DoorStateStyle, DoorStateCount> DoorStateStyles = DefaultDoorStateStyles();
    bool DSFunctionOn = false;
    int LockdownOvrStartCard = 0;
    int LockdownOvrEndCard = 0;
    bool MobileAccessOn = false;
    QString MobileAccessPassword;  // kept enciphered, never as clear text (SecretSetting)
    QString MobileLastName, MobileFirstName, MobilePhone, MobileeMail, MobileCity, MobileStreet, MobileState,
        MobileZip, MobileCompany;

    // "Visibility"
    bool ShowNetMessages = false;
    bool ShowTransView = true;
    bool ToolBarVisible = true;
    bool StatusBarVisible = true;
    bool NoAskTransArc = false;
    int TransArcCount = 0;
    int SavedSplitterPos = 285;
    bool SplitHotSpotClosed = false;
    int DebugHeight = 197;
    bool DebugHotSpotClosed = false;
    QString LastListView = "List View";
    QString WindowGeometry; // the main window's size, position and state, encoded; empty for the designed size
    UserListViewState UserListView;
    std::array<bool, UserViewColumnCount> ViewColumns = DefaultViewColumns();
    bool MenuAspect43 = true;
    bool MenuAspect169 = false;
    bool ViewPictureOn = true;
    bool ShowWarningsReminders = true;

    static std::array<DoorStateStyle, DoorStateCount> DefaultDoorStateStyles();
    static std::array<bool, UserViewColumnCount> DefaultViewColumns();
};

// Reads "Administration" "Operator" and every value of "Com" (but "lastLocation"), "Preferences" and
// "Visibility" into the members.
void ReadPreferences(TPreferences& prefs);
// Reads "Com" "lastLocation".
void ReadLastLocation(TPreferences& prefs);
// Writes "Administration" "Operator", "Com" (all but "lastLocation"), "Preferences" and "Visibility";
// false when they could not be written.
bool WritePreferences(const TPreferences& prefs);
bool WriteLastLocation(const QString& location);
// "Access" "dbPathAdv" := the database folder (every start).
void WriteDatabasePath(const QString& databaseFolder);
// "Config" paths of the data folders under the database folder (when the folder was just created).
void WriteDataFolderPaths(const QString& databaseFolder);
