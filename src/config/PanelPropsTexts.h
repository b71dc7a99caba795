#pragma once
// The string ids of the panel properties dialog.
namespace panelprops {

inline constexpr int kCardsTab = 1670;
inline constexpr int kProgCardsBox = 1671;
inline constexpr int kLimUseBox = 1674;
inline constexpr int kDaysButton = 1675; // to 1680 "None"
inline constexpr int kDisplayCardBox = 1681;
inline constexpr int kProgCardsSend = 1700;
inline constexpr int kProgCardsSendHint = 1701;
inline constexpr int kLimUseSend = 1702;
inline constexpr int kLimUseSendHint = 1703;
inline constexpr int kDisplay = 1704;
inline constexpr int kDisplayHint = 1705;
inline constexpr int kDoorTab = 1710;
inline constexpr int kCurrentDoorState = 1712;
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
inline constexpr int kConfigTab = 1839;
inline constexpr int kNetworkNodeBox = 1847;
inline constexpr int kNodeRange = 1837;
inline constexpr int kTransTab = 950;
inline constexpr int kExcludeTypesBox = 4060;
inline constexpr int kUtilTab = 1810;
inline constexpr int kServiceTab = 3449;
inline constexpr int kCustomWiegand = 3441;
inline constexpr int kAdvanced = 4674;
inline constexpr int kClose = 1896;
inline constexpr int kEdit = 4419;
inline constexpr int kCancel = 1651;
inline constexpr int kSend = 1802;
inline constexpr int kRefresh = 1804;
inline constexpr int kRefreshHint = 1805;
inline constexpr int kGateway = 154;
inline constexpr int kTypeText = 160;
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
inline constexpr int kDisplayJobCaption = 413;
inline constexpr int kRangeStart = 414;
inline constexpr int kRangeEnd = 415;
inline constexpr int kRetrieving = 416;
inline constexpr int kCardStatusCaption = 417;
inline constexpr int kCardColumn = 388;
inline constexpr int kZoneColumn = 418; // 418-421: Zone, Limited Use, Value, User Name
inline constexpr int kSequenceError = 424;
inline constexpr int kFormatting = 425;
inline constexpr int kNo = 426;
inline constexpr int kRetryQuestion = 428;
inline constexpr int kInvalidZone = 429;
inline constexpr int kZoneAbove15 = 430;
inline constexpr int kReaderTimeout = 431;
inline constexpr int kCardAbove65535 = 435;
inline constexpr int kCardBelow1 = 436;
inline constexpr int kCardOver65535 = 438;
inline constexpr int kLimitedUseText = 1220; // + LimitedUseType, 0-5
inline constexpr int kProgrammedCards = 4186;
inline constexpr int kProgrammedLimUse = 4187;
inline constexpr int kLimUseOver4000 = 4188;
inline constexpr int kStartInvalid = 4398;
inline constexpr int kEndInvalid = 4399;
inline constexpr int kEndLessThanStart = 4400;

// Texts of this program's own.
inline constexpr int kNoReplyFrom = 2961;
inline constexpr int kRequestType = 2962;
inline constexpr int kSentDoorCommand = 2963;
inline constexpr int kNodeOutOfRange = 2964;
inline constexpr int kNoRights = 2965;

} // namespace panelprops
