/*
 * Names the string ids that the panel properties dialog loads its captions, hints and messages by,
 * grouped by tab. The values are ids, not counts or sizes. Where a comment says so, one id opens a
 * run whose further texts sit at the ids after it and are reached by adding an offset.
 */
#pragma once
// The string ids of the panel properties dialog.
namespace panelprops {

inline constexpr int kCardsTab = 1670;
inline constexpr int kProgCardsBox = 1671;
inline constexpr int kLimUseBox = 1674;
// Each Send id is followed by its hint: 1700 and 1701 for programming cards, 1702 and 1703 for
// limited use.
inline constexpr int kProgCardsSend = 1700;
inline constexpr int kProgCardsSendHint = 1701;
inline constexpr int kLimUseSend = 1702;
inline constexpr int kLimUseSendHint = 1703;
inline constexpr int kDoorTab = 1710;
inline constexpr int kCurrentDoorState = 1712;
// Five buttons, each id followed by its hint: Open at 1720 with its hint at 1721, then Unlock at
// 1722, Inactive at 1724, Normal at 1726 and Refresh at 1728, whose hint is at 1729.
inline constexpr int kOpenDoor = 1720; // Open, Unlock, Inactive, Normal, Refresh, each with its hint
inline constexpr int kDoorScheduleBox = 4118;
inline constexpr int kScheduleDisabled = 2401;
inline constexpr int kSchedule = 4237;
inline constexpr int kTimeZones = 1507;
inline constexpr int kTimeZonesHint = 1807;
inline constexpr int kHolidays = 1808;
inline constexpr int kSettingsTab = 1750;
inline constexpr int kPanelBox = 3400;
inline constexpr int kReaderBox = 3403;
inline constexpr int kFirmwareVersion = 3402;
inline constexpr int kDeviceIdLabel = 1760;
inline constexpr int kReaderIconBox = 1762;
inline constexpr int kChangeIcon = 1809; // "Change"
inline constexpr int kConfigTab = 1839;
inline constexpr int kNetworkNodeBox = 1847;
inline constexpr int kNodeRange = 1837;
inline constexpr int kTransTab = 950;
inline constexpr int kExcludeTypesBox = 4060;
inline constexpr int kUtilTab = 1810;
inline constexpr int kServiceTab = 3449;
inline constexpr int kCustomWiegand = 3441;
inline constexpr int kAdvanced = 4674;
inline constexpr int kBackupRestoreBox = 1818;
inline constexpr int kBackup = 1892;
inline constexpr int kRestore = 1894;
inline constexpr int kClose = 1896;
inline constexpr int kEdit = 4419;
inline constexpr int kCancel = 1651;
inline constexpr int kSend = 1802;
// Refresh and its hint sit next to each other in the same way.
inline constexpr int kRefresh = 1804;
inline constexpr int kRefreshHint = 1805;
inline constexpr int kGateway = 154;
inline constexpr int kChangeIconCaption = 278;
inline constexpr int kTimeZonesCaption = 427;
inline constexpr int kHolidaysCaption = 440;
inline constexpr int kDoorScheduleCaption = 4194;
inline constexpr int kSentDoorSchedule = 4244;
inline constexpr int kTo = 366;
inline constexpr int kIn = 4147;
inline constexpr int kInLocation = 4153;

// Cards tab.
inline constexpr int kProgCardsQuestion = 405; // 405 + 406 + 407 + 408
inline constexpr int kCommandSent = 409;
inline constexpr int kLimUseQuestion = 410;
inline constexpr int kRangeOver5000 = 411;
inline constexpr int kEndBelowStart = 412;
inline constexpr int kSequenceError = 424;
inline constexpr int kFormatting = 425;
inline constexpr int kInvalidZone = 429;
inline constexpr int kZoneAbove15 = 430;
inline constexpr int kReaderTimeout = 431;
inline constexpr int kCardAbove65535 = 435;
inline constexpr int kCardBelow1 = 436;
inline constexpr int kCardOver65535 = 438;
// Indexed by LimitedUseType from 0 to 5; the form's starting type of 5 gives 1225.
inline constexpr int kLimitedUseText = 1220; // + LimitedUseType, 0-5
inline constexpr int kProgrammedCards = 4186;
inline constexpr int kProgrammedLimUse = 4187;
inline constexpr int kLimUseOver4000 = 4188;
inline constexpr int kStartInvalid = 4398;
inline constexpr int kEndInvalid = 4399;
inline constexpr int kEndLessThanStart = 4400;
// %1 and %2 take the lowest and the highest value that is accepted.
inline constexpr int kNumberRange = 4895; // "Enter a whole number from %1 to %2."

// Utilities tab.
inline constexpr int kClockRam = 1812; // to 1816: Serial Eprom, RAM, Flash Eprom, System Clock
inline constexpr int kSelfTestHint = 1891;
inline constexpr int kServiceHoursLabel = 1820;
inline constexpr int kSerialLabel = 1821;
inline constexpr int kSelfTestBox = 3410;
inline constexpr int kPanelDataBox = 3411;
inline constexpr int kPanelIdLabel = 3412;
// The Edit hint comes first, then Send's hint at 3414 and Refresh's hint at 3415.
inline constexpr int kUtilEditHint = 3413; // Send 3414, Refresh 3415
inline constexpr int kNameCharacters = 274;

// Transactions tab.
inline constexpr int kTransControlBox = 1870;
inline constexpr int kStatisticsBox = 1871;
inline constexpr int kTransInMemory = 1872;
inline constexpr int kMemoryUsed = 1873;
// Each button's hint is its id plus one: 1881 for View All, 1883 for As Occur and 1885 for Clear
// All.
inline constexpr int kViewAll = 1880; // each with its hint after it
inline constexpr int kAsOccur = 1882;
inline constexpr int kClearAll = 1884;
inline constexpr int kUncheckAll = 2974;

// Service tab.
inline constexpr int kFail = 423;
inline constexpr int kPass = 422;
inline constexpr int kTotalBitsLabel = 3443;
inline constexpr int kSelectedPositions = 3445;
inline constexpr int kFacLabel = 3446;
inline constexpr int kIdLabel = 3447;
inline constexpr int kParityLabel = 3448;
inline constexpr int kUseDefault = 3442;
inline constexpr int kNoParity = 4011;
inline constexpr int kIgnoreParity = 4050;
inline constexpr int kWiegandEditHint = 3527;
inline constexpr int kWiegandSendHint = 3529;
inline constexpr int kWiegandRefreshHint = 3531;
inline constexpr int kSendToAll = 3824;
inline constexpr int kSendToAllReadersHint = 3101;
inline constexpr int kSendToAllPanelsHint = 3823;
inline constexpr int kSentWiegand = 4241;
inline constexpr int kSentWiegandToAll = 4243;
inline constexpr int kFacBox = 3440;
inline constexpr int kFacEditHint = 3521;
inline constexpr int kFacSendHint = 3523;
inline constexpr int kFacRefreshHint = 3525;
inline constexpr int kFacilityCodeLine = 442;
inline constexpr int kSentFac = 4238;
inline constexpr int kSentFacToAll = 4242;
inline constexpr int kFacNumberLabel = 3750;
inline constexpr int kValueLabel = 420;
inline constexpr int kFacAdd = 3751;
inline constexpr int kFacDelete = 3752;
inline constexpr int kTooManyFacCodes = 561;

// Texts of this program's own.
inline constexpr int kNoReplyFrom = 2961;
inline constexpr int kRequestType = 2962;
inline constexpr int kSentDoorCommand = 2963;
inline constexpr int kNodeOutOfRange = 2964;
inline constexpr int kNoRights = 2965;
inline constexpr int kFacInvalid = 2966;
inline constexpr int kFacAbove65535 = 2967;
inline constexpr int kModifyFacCaption = 2968;
// %1 is the number of readers the Send to All reaches and %2 is the location name, as
// ConfirmSendToAll asks.
inline constexpr int kSendToAllQuestion = 2969; // %1 readers, %2 the location
inline constexpr int kClearedEvents = 2971;
inline constexpr int kSentExclusions = 2973;
inline constexpr int kSentPanelData = 2972;
inline constexpr int kGatewayOn = 2975;
inline constexpr int kBatteryMonitoring = 2976;
inline constexpr int kWirelessReaders = 2977;
// The battery status texts run on consecutive ids from 2978 to 2981.
inline constexpr int kBatteryNone = 2978;
inline constexpr int kBatteryPending = 2979;
inline constexpr int kBatteryHealthy = 2980;
inline constexpr int kBatteryFailed = 2981;
inline constexpr int kRefreshing = 2982;

} // namespace panelprops
