/*
 * Keeps the operator's preferences in the registry through one list of values, VisitValues, that
 * both reading and writing walk, so a value's section and name cannot drift apart between the two.
 * ReadPreferences hands each member to the registry as its own default, so the constructor's
 * values and SetTextDefaults must already be in place, and absent values keep them.
 * WritePreferences walks a copy and ends with a flush whose result it returns. The last location
 * and the data-folder paths are written by their own functions, each flushing at once.
 */
#include "services/Preferences.h"

#include "texts/LangStrings.h"
#include "services/SecretSetting.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Registry.h"

#include <QDir>
#include <functional>

namespace {
// The section names used by both reading and writing, so a value is read from the same place it
// was written.
const QString Administration = "Administration";
const QString Com = "Com";
const QString Prefs = "Preferences";
const QString Visibility = "Visibility";

// Indexed by UserViewColumn: VisitValues and UserViewColumnName read slot i as the name of column
// i, so the entries keep the enum's order.
const char* const ViewColumnNames[UserViewColumnCount] = { "ViewColCard", "ViewColLastName", "ViewColFirstName",
    "ViewColMI", "ViewColAccessGroup", "ViewColDepartment", "ViewColTitle", "ViewColVehicle1", "ViewColVehicle2",
    "ViewColInOut", "ViewColInOutTime", "ViewColTelephoneNumber", "ViewColEmployeeNumber", "ViewColParkingID",
    "ViewColUser1", "ViewColUser2", "ViewColUser3" };

// Indexed by UserField, so UserFieldNames[ufDept] is the stored name of the department caption;
// the entries keep the enum's order.
const char* const UserFieldNames[UserFieldCount] = { "User field 1", "User field 2", "User field 3", "Dept field",
    "Title field", "TelExt field", "Emp Num field", "Park field", "Veh field 1", "Veh field 2" };

// The value names of each door state: colour, bold, italic (spelled as they are stored).
struct DoorStateNames {
    const char* color;
    const char* bold;
    const char* italic;
};
// One row per DoorState, in the enum's order. The three names of a row do not always share a stem
// (DSIncativeInpOpenClr beside DSIncativeInpBold), so each is listed whole and none is built from
// a prefix.
const DoorStateNames DoorStateValueNames[DoorStateCount] = {
    { "DSREXClr", "DSREXBold", "DSREXItalic" },
    { "DSHeldOpenClr", "DSHeldOpenBold", "DSHeldOpenItalic" },
    { "DSForcedOpenClr", "DSForcedOpenBold", "DSForcedOpenItalic" },
    { "DSOpenClr", "DSOpenBold", "DSOpenItalic" },
    { "DSRemoteOpenClr", "DSRemoteOpenBold", "DSRemoteOpenItalic" },
    { "DSActiveClr", "DSActiveBold", "DSActiveItalic" },
    { "DSInactiveUnlClr", "DSInactiveUnlBold", "DSInactiveUnlItalic" },
    { "DSIncativeInpOpenClr", "DSIncativeInpBold", "DSIncativeInpItalic" },
    { "DSInactiveLockOpenClr", "DSIncativeLockBold", "DSIncativeLockItalic" },
    { "DSFACClr", "DSFACBold", "DSFACItalic" },
    { "DSScheduleOpenClr", "DSScheduleOpenBold", "DSScheduleOpenItalic" },
    { "DSLockdownL1SelectedClr", "DSLockdownL1Bold", "DSLockdownL1Italic" },
    { "DSLockdownL2SelectedClr", "DSLockdownL2Bold", "DSLockdownL2Italic" },
    { "DSLockdownL3SelectedClr", "DSLockdownL3Bold", "DSLockdownL3Italic" },
};

// Visits every value that the close writes and the first show reads, with its section and name.
struct ValueVisitor {
    // Each callback gets the section, the value name and the member by reference: the reading
    // visitor assigns to the member, the writing one only reads it.
    std::function<void(const QString&, const QString&, QString&)> text;
    std::function<void(const QString&, const QString&, int&)> integer;
    std::function<void(const QString&, const QString&, bool&)> boolean;
    // Values that go through SecretSetting instead of the plain registry calls; the mobile-access
    // password is the only one.
    std::function<void(const QString&, const QString&, QString&)> secret;
};

// Every stored preference appears here once; what this list leaves out, such as lastLocation, is
// neither read by ReadPreferences's walk nor written by WritePreferences.
void VisitValues(TPreferences& p, const ValueVisitor& v)
{
    v.text(Administration, "Operator", p.Operator);

    v.integer(Com, "Check Interval", p.CheckInterval);
    v.integer(Com, "Day Number", p.AutoSendDay);
    v.boolean(Com, "VideoAutoCon", p.VideoAutoCon);
    v.text(Com, "Day Date", p.AutoSendDate);

    v.integer(Prefs, "VideoSecPreClip", p.VideoSecPreClip);
    v.integer(Prefs, "VideoSecPostClip", p.VideoSecPostClip);
    v.integer(Prefs, "dbUtilCount", p.DbUtilCount);
    v.text(Prefs, "TransArcFile", p.TransArcFile);
    v.text(Prefs, "TransArcDir", p.TransArcDir);
    v.text(Prefs, "TransQuerryStr", p.TransQuerryStr);
    v.text(Prefs, "TransFilterText", p.TransFilterText);
    // Colours are stored as ints in 0x00BBGGRR form; the defaults ClrRed, ClrGreen and ClrBlack
    // are of that form.
    v.integer(Prefs, "TransAlertClr", p.TransAlertClr);
    v.integer(Prefs, "TransValidClr", p.TransValidClr);
    v.integer(Prefs, "TransInfoClr", p.TransInfoClr);
    v.integer(Prefs, "lastMessagePane", p.LastMessagePane);
    v.boolean(Prefs, "dontAskBackup", p.DontAskBackup);
    v.boolean(Prefs, "dontFlashTaskBar", p.DontFlashTaskBar);
    v.boolean(Prefs, "turnOnConRout", p.ConnectionRouting);
    v.boolean(Prefs, "turnOffShading", p.TurnOffShading);
    v.boolean(Prefs, "turnOnEmailNotify", p.EmailNotifyOn);
    v.boolean(Prefs, "skipTimeStampCheck", p.SkipTimeStampCheck);
    v.boolean(Prefs, "cfgLogoutOnSend", p.LogoutOnCardSend);
    v.boolean(Prefs, "PINisOn", p.PINisOn);
    // Ten captions, stored under the names of UserFieldNames in UserField order.
    for (int i = 0; i < UserFieldCount; ++i)
        v.text(Prefs, UserFieldNames[i], p.UserFieldCaptions[i]);
    v.integer(Prefs, "User sortBy", p.UserSortBy);
    v.integer(Prefs, "ExplorerListView", p.ExplorerListView);
    v.text(Prefs, "DVRType", p.DvrType);
    v.boolean(Prefs, "transInvBold", p.TransInvBold);
    v.boolean(Prefs, "transInvItalic", p.TransInvItalic);
    v.boolean(Prefs, "transUseBold", p.TransUseBold);
    v.boolean(Prefs, "transUseItalic", p.TransUseItalic);
    v.boolean(Prefs, "transSysBold", p.TransSysBold);
    v.boolean(Prefs, "transSysItalic", p.TransSysItalic);
    // Three values per door state: with 14 states that is 42 values, each row's names taken from
    // DoorStateValueNames.
    for (int i = 0; i < DoorStateCount; ++i) {
        v.integer(Prefs, DoorStateValueNames[i].color, p.DoorStateStyles[i].Color);
        v.boolean(Prefs, DoorStateValueNames[i].bold, p.DoorStateStyles[i].Bold);
        v.boolean(Prefs, DoorStateValueNames[i].italic, p.DoorStateStyles[i].Italic);
    }
    v.boolean(Prefs, "DSFunctionOn", p.DSFunctionOn);
    v.integer(Prefs, "LockdownOvrStartCard", p.LockdownOvrStartCard);
    v.integer(Prefs, "LockdownOvrEndCard", p.LockdownOvrEndCard);
    v.boolean(Prefs, "mobileAccessOn", p.MobileAccessOn);
    v.secret(Prefs, "mobileAccessPassword", p.MobileAccessPassword);
    v.text(Prefs, "MobileLastName", p.MobileLastName);
    v.text(Prefs, "MobileFirstName", p.MobileFirstName);
    v.text(Prefs, "MobilePhone", p.MobilePhone);
    v.text(Prefs, "MobileeMail", p.MobileeMail);
    v.text(Prefs, "MobileCity", p.MobileCity);
    v.text(Prefs, "MobileStreet", p.MobileStreet);
    v.text(Prefs, "MobileState", p.MobileState);
    v.text(Prefs, "MobileZip", p.MobileZip);
    v.text(Prefs, "MobileCompany", p.MobileCompany);

    // Here the stored names differ from the members: DebugVisible holds ShowNetMessages and
    // TransViewOn holds ShowTransView.
    v.boolean(Visibility, "DebugVisible", p.ShowNetMessages);
    v.boolean(Visibility, "TransViewOn", p.ShowTransView);
    v.boolean(Visibility, "ToolBar", p.ToolBarVisible);
    v.boolean(Visibility, "StatusBar", p.StatusBarVisible);
    v.boolean(Visibility, "NoAskTransArc", p.NoAskTransArc);
    v.integer(Visibility, "TransArcCount", p.TransArcCount);
    v.integer(Visibility, "savedSpliterPos", p.SavedSplitterPos);
    v.boolean(Visibility, "splitHotSpotClosed", p.SplitHotSpotClosed);
    v.integer(Visibility, "debugHeight", p.DebugHeight);
    v.boolean(Visibility, "debugHotSpotClosed", p.DebugHotSpotClosed);
    v.text(Visibility, "lastListView", p.LastListView);
    v.text(Visibility, "windowGeometry", p.WindowGeometry);
    // The card-holder list's last location and filter settings, kept in UserListView.
    v.text(Visibility, "lastUserViewLocation", p.UserListView.Location);
    v.text(Visibility, "lastUserViewFilter", p.UserListView.Filter);
    v.text(Visibility, "lastUserViewFilterString", p.UserListView.FilterString);
    v.text(Visibility, "lastUserViewFilterUserGrp", p.UserListView.FilterUserGroup);
    v.text(Visibility, "lastUserViewFilterDept", p.UserListView.FilterDept);
    v.text(Visibility, "lastUserViewFilterInOut", p.UserListView.FilterInOut);
    v.boolean(Visibility, "lastUserViewFilterInOutOn", p.UserListView.FilterInOutOn);
    v.boolean(Visibility, "lastUserViewFilterUserGrpOn", p.UserListView.FilterUserGroupOn);
    v.boolean(Visibility, "lastUserViewFilterDeptOn", p.UserListView.FilterDeptOn);
    // One shown-or-hidden flag for each of the 17 card-holder grid columns.
    for (int i = 0; i < UserViewColumnCount; ++i)
        v.boolean(Visibility, ViewColumnNames[i], p.ViewColumns[i]);
    v.boolean(Visibility, "menuAspect43", p.MenuAspect43);
    v.boolean(Visibility, "menuAspect169", p.MenuAspect169);
    v.boolean(Visibility, "viewPictureOn", p.ViewPictureOn);
    v.boolean(Visibility, "showWarningsReminders", p.ShowWarningsReminders);
}
} // namespace

// Gives an empty string for any column outside 0 to UserViewColumnCount-1, negative ones included;
// 0 gives ViewColCard, 17 gives empty.
QString UserViewColumnName(int column)
{
    return column >= 0 && column < UserViewColumnCount ? QString(ViewColumnNames[column]) : QString();
}

// Sets every door state explicitly: forced open and the three lockdown levels red, bold and
// italic; held open maroon and bold; REX, open, remote open, inactive unlocked and schedule open
// green and bold; the rest black and plain.
std::array<DoorStateStyle, DoorStateCount> TPreferences::DefaultDoorStateStyles()
{
    std::array<DoorStateStyle, DoorStateCount> s;
    s[dsREX] = { ClrGreen, true, false };
    s[dsHeldOpen] = { ClrMaroon, true, false };
    s[dsForcedOpen] = { ClrRed, true, true };
    s[dsOpen] = { ClrGreen, true, false };
    s[dsRemoteOpen] = { ClrGreen, true, false };
    s[dsActive] = { ClrBlack, false, false };
    s[dsInactiveUnl] = { ClrGreen, true, false };
    s[dsInactiveInp] = { ClrBlack, false, false };
    s[dsInactiveLock] = { ClrBlack, false, false };
    s[dsFAC] = { ClrBlack, false, false };
    s[dsScheduleOpen] = { ClrGreen, true, false };
    s[dsLockdownL1] = { ClrRed, true, true };
    s[dsLockdownL2] = { ClrRed, true, true };
    s[dsLockdownL3] = { ClrRed, true, true };
    return s;
}

// Every card-holder grid column starts visible.
std::array<bool, UserViewColumnCount> TPreferences::DefaultViewColumns()
{
    std::array<bool, UserViewColumnCount> columns;
    columns.fill(true);
    return columns;
}

// Overwrites these members outright, so it belongs before ReadPreferences, whose reads keep a
// member only where the registry has no value. The day conversion: a Wednesday is 3 in Qt, 3 % 7 +
// 1 = 4, Wednesday counted from Sunday; a Sunday is 7, 7 % 7 + 1 = 1.
void TPreferences::SetTextDefaults()
{
    // Qt counts Monday as 1 and Sunday as 7; the stored day counts Sunday as 1 and Saturday as 7.
    AutoSendDay = vcl::Now().date().dayOfWeek() % 7 + 1;
    // The default transaction filter caption joins two language strings with " - ".
    TransFilterText = LoadLangString(3) + " - " + LoadLangString(4);
    // The three user-field captions share one language string with 1, 2 or 3 appended; the vehicle
    // captions below do the same.
    const QString user = LoadLangString(918);
    UserFieldCaptions[ufUser1] = user + " 1";
    UserFieldCaptions[ufUser2] = user + " 2";
    UserFieldCaptions[ufUser3] = user + " 3";
    UserFieldCaptions[ufDept] = LoadLangString(2703);
    UserFieldCaptions[ufTitle] = LoadLangString(2706);
    UserFieldCaptions[ufTelExt] = LoadLangString(2707);
    UserFieldCaptions[ufEmpNum] = LoadLangString(3682);
    UserFieldCaptions[ufPark] = LoadLangString(2572);
    const QString vehicle = LoadLangString(2571);
    UserFieldCaptions[ufVeh1] = vehicle + " 1";
    UserFieldCaptions[ufVeh2] = vehicle + " 2";
    DvrType = LoadLangString(1680);
}

void ReadPreferences(TPreferences& prefs)
{
    using vcl::Registry;
    // Earlier versions kept the card-send log-out switch under another name; it is read once from there.
    if (!Registry::ValueExists(Prefs, "cfgLogoutOnSend"))
        prefs.LogoutOnCardSend = Registry::ReadBool(Prefs, "cfgLogoutOnCardSend", prefs.LogoutOnCardSend);
    // Runs after the legacy read: while cfgLogoutOnSend is absent its read returns the value just
    // taken from cfgLogoutOnCardSend, and once WritePreferences has stored cfgLogoutOnSend the old
    // name is no longer read.
    VisitValues(prefs,
        { [](const QString& s, const QString& n, QString& value) { value = Registry::ReadString(s, n, value); },
            [](const QString& s, const QString& n, int& value) { value = Registry::ReadInteger(s, n, value); },
            [](const QString& s, const QString& n, bool& value) { value = Registry::ReadBool(s, n, value); },
            [](const QString& s, const QString& n, QString& value) { value = SecretSetting::Read(s, n, value); } });
    // A saved filter of "0" means no saved filter.
    if (prefs.TransQuerryStr == "0")
        prefs.TransQuerryStr.clear();
}

// Touches only LastLocation; when the value is missing the member keeps its current value.
void ReadLastLocation(TPreferences& prefs)
{
    prefs.LastLocation = vcl::Registry::ReadString(Com, "lastLocation", prefs.LastLocation);
}

// VisitValues needs a mutable TPreferences, since its callbacks take members by reference, so the
// walk runs over a copy and the caller's preferences stay as given. Single writes are not checked;
// the result is that of the final Registry::Flush.
bool WritePreferences(const TPreferences& prefs)
{
    using vcl::Registry;
    TPreferences copy = prefs;
    VisitValues(copy,
        { [](const QString& s, const QString& n, QString& value) { Registry::WriteString(s, n, value); },
            [](const QString& s, const QString& n, int& value) { Registry::WriteInteger(s, n, value); },
            [](const QString& s, const QString& n, bool& value) { Registry::WriteBool(s, n, value); },
            [](const QString& s, const QString& n, QString& value) { SecretSetting::Write(s, n, value); } });
    return Registry::Flush();
}

// Flushes at once on its own, so the location is stored without a full WritePreferences.
bool WriteLastLocation(const QString& location)
{
    vcl::Registry::WriteString(Com, "lastLocation", location);
    return vcl::Registry::Flush();
}

// Flushes at once; the flush's result is not passed back to the caller.
void WriteDatabasePath(const QString& databaseFolder)
{
    vcl::Registry::WriteString("Access", "dbPathAdv", databaseFolder);
    vcl::Registry::Flush();
}

// Each path is the database folder joined with a fixed sub-folder name by QDir::filePath, so a
// folder D:/QV gives D:/QV/Backup and D:/QV/Video Clips; only the registry values are written, no
// folder is created.
void WriteDataFolderPaths(const QString& databaseFolder)
{
    const QDir folder(databaseFolder);
    vcl::Registry::WriteString("Config", "Backup path", folder.filePath("Backup"));
    vcl::Registry::WriteString("Config", "Video clip path", folder.filePath("Video Clips"));
    vcl::Registry::WriteString("Config", "photos path", folder.filePath("User_photos"));
    vcl::Registry::WriteString("Config", "firmware path", folder.filePath("Device_firmware"));
    vcl::Registry::Flush();
}
