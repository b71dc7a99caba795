#pragma once
// The string ids of the Dorvelle panel dialog's Cards, Transactions, Utilities, Service and Halls pages
// (the frame's and the other pages' ids are in Prop47TqTexts.h).

namespace tqprops {

// ---- Cards ----
inline constexpr int kProgCardsBox = 1671;
inline constexpr int kTimeZone = 157;
inline constexpr int kValue = 420;
inline constexpr int kProgCardsSend = 1700; // each Send with its hint after it
inline constexpr int kLimUseSend = 1702;
inline constexpr int kProgCardsQuestion = 405; // 405 + 406 + 407 + 408
inline constexpr int kCommandSent = 409;
inline constexpr int kNotConfirmed = 3118; // %1 the reader
inline constexpr int kLimUseQuestion = 410;
inline constexpr int kRangeOver5000 = 411;
inline constexpr int kEndBelowStart = 412;
inline constexpr int kSequenceError = 424;
inline constexpr int kFormatting = 425;
inline constexpr int kInvalidZone = 429;
inline constexpr int kZoneAbove15 = 430;
inline constexpr int kReaderTimeout = 431;
inline constexpr int kCardAbove65503 = 434;
inline constexpr int kCardBelow1 = 436;
inline constexpr int kCardAboveTop = 437;
inline constexpr int kInPanel = 4147; // " in "
inline constexpr int kProgrammedCards = 4186;
inline constexpr int kProgrammedLimUse = 4187;
inline constexpr int kStartInvalid = 4398;
inline constexpr int kEndInvalid = 4399;
inline constexpr int kEndLessThanStart = 4400;

// ---- Transactions ----
inline constexpr int kTransControlBox = 1870;
inline constexpr int kStatisticsBox = 1871;
inline constexpr int kTransInMemory = 1872;
inline constexpr int kMemoryUsed = 1873;
inline constexpr int kViewAll = 1880; // View All, As Occur, Clear All, each with its hint after it
inline constexpr int kExcludeTypesBox = 4060;
inline constexpr int kSentLogTypes = 4193;

// ---- Utilities ----
inline constexpr int kSelfTestBox = 1811;
inline constexpr int kClockRam = 1812; // to 1817 "Sens/Hall Test"
inline constexpr int kSelfTestHint = 1891;
inline constexpr int kPass = 422;
inline constexpr int kFail = 423;
inline constexpr int kBackupRestoreBox = 1818;
inline constexpr int kBackup = 1892; // Backup, Restore, each with its hint after it
inline constexpr int kReaderDataBox = 1819;
inline constexpr int kServiceHours = 1820;
inline constexpr int kSerialNumber = 1821;

// ---- Service ----
inline constexpr int kNoCode = 238; // "NONE"
inline constexpr int kFacInvalid = 2966;
inline constexpr int kServiceHoursInvalid = 3119;

} // namespace tqprops
