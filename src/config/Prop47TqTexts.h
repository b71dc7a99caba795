/*
 * Ids handed to LoadLangString for the dialog's page titles, captions, hints and messages, grouped
 * by the page that uses them. The code adds its own punctuation, such as ": " after a label
 * caption or " - " in a box title, so these texts carry none of it.
 */
#pragma once
// The string ids of the Dorvelle 46TQ+ panel properties dialog.
namespace tqprops {

// Frame and pages.
inline constexpr int kCaption = 125; // "Dorvelle 46TQ+ : "
inline constexpr int kBackupQuestion = 127;
inline constexpr int kCardsSheet = 1670;
inline constexpr int kDoorSheet = 1710;
inline constexpr int kSettingsSheet = 1750;
inline constexpr int kConfigSheet = 1839;
inline constexpr int kTransSheet = 950;
inline constexpr int kUtilSheet = 1810;
inline constexpr int kServiceSheet = 3449;
inline constexpr int kHallsSheet = 3046;
inline constexpr int kClose = 1896;
// The Settings page compares its Edit button's caption with LoadLangString(kCancel) to tell a
// cancel from an edit, so this text and kCancel's must differ.
inline constexpr int kEdit = 4419;
inline constexpr int kCancel = 1651;
inline constexpr int kSend = 1802;
inline constexpr int kRefresh = 1804;
inline constexpr int kRefreshSettingsHint = 1805;
inline constexpr int kInLocation = 4153; // " in location "
inline constexpr int kNumberRange = 4895; // "Enter a whole number from %1 to %2."
inline constexpr int kNodeOutOfRange = 2964;
// Shown when Edit or Send is pressed without send rights, on both the Settings and the Service
// page.
inline constexpr int kNoRights = 2965;

// Door Controls.
inline constexpr int kDoorControlsBox = 3036;
inline constexpr int kCurrentDoorState = 1712;
inline constexpr int kOpenDoor = 1720; // Open, Unlock, Inactive, Normal, Refresh, each followed by its hint
inline constexpr int kDoorScheduleBox = 4118;
inline constexpr int kSchedule = 4237;
inline constexpr int kScheduleDisabled = 2401;
inline constexpr int kSentDoorSchedule = 3045;
inline constexpr int kTimeZonesCaption = 427; // "Time zones, reader: "
inline constexpr int kDoorScheduleCaption = 4194; // "Door Schedule, reader "
inline constexpr int kHolidaysCaption = 440;
inline constexpr int kChangeIconCaption = 278;

// Settings.
inline constexpr int kSystemSettingsBox = 3037;
inline constexpr int kTime = 1752;
inline constexpr int kTimeFormat = 3038; // "(hh:mm)"
inline constexpr int kDate = 552;
inline constexpr int kLatchTimer = 1754;
inline constexpr int kSeconds = 1755;
inline constexpr int kTimed = 1756;
inline constexpr int kAntipassback = 1757;
// Also ends the message the Settings page shows for a timed anti-passback value out of range.
inline constexpr int kMinutes = 1758;
inline constexpr int kBaudrate = 151;
inline constexpr int kTerminal = 1759;
inline constexpr int kDeviceId = 1760;
inline constexpr int kSoftwareVersion = 3039;
inline constexpr int kReaderIcon = 1762;
inline constexpr int kSettingsEditHint = 3040;
inline constexpr int kSettingsSendHint = 3041;
inline constexpr int kZones = 3042;
inline constexpr int kZonesHint = 1807;
inline constexpr int kHolidays = 1808;
inline constexpr int kChange = 1809;
// Used both by the Device ID key filter and by the check at Send.
inline constexpr int kOnlyLettersDigits = 274;
// Logged with the reader-in-location text appended right after it.
inline constexpr int kSentSettings = 4189;

// Configuration.
inline constexpr int kInputsBox = 3043;
inline constexpr int kInput = 1841;
inline constexpr int kInputChangeHint = 1867;
inline constexpr int kInputTypes = 1240; // "Disabled" .. 1247 "User Defined"
inline constexpr int kLimUseRangeBox = 1842;
inline constexpr int kStart = 1672;
inline constexpr int kEnd = 1673;
inline constexpr int kDailyRapbBox = 1843;
inline constexpr int kOff = 1844;
inline constexpr int kOn = 1845;
inline constexpr int kHour = 1846;
inline constexpr int kHourRange = 1838;
inline constexpr int kNetworkNodeBox = 1847;
inline constexpr int kNodeRange = 1837;
inline constexpr int kPrimaryTypeBox = 3044;
inline constexpr int kRemoteTypeBox = 1849;
inline constexpr int kNone = 1680;
inline constexpr int kIn = 1850;
inline constexpr int kOut = 1851;
inline constexpr int kConfigEditHint = 1861;
inline constexpr int kConfigSendHint = 1863;
inline constexpr int kConfigRefreshHint = 1865;
inline constexpr int kStartAboveEnd = 4190;
inline constexpr int kLimUseOver4000 = 4188;
inline constexpr int kSentConfig = 4191;
inline constexpr int kInReaders = 130;
inline constexpr int kOutReaders = 131;
inline constexpr int kNoGroup = 238; // "NONE"
// Together with kRange and kTo it forms the limited-use box title; the start and end values go in
// with no spaces added around the kTo text.
inline constexpr int kLimUseBox = 1674;
inline constexpr int kRange = 917;
inline constexpr int kTo = 366;

} // namespace tqprops
