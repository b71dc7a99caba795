#pragma once
// The string ids of the Advanced Settings dialog.
namespace tcpconfig {

inline constexpr int kEdit = 1800;
inline constexpr int kEditHint = 1861;
inline constexpr int kSend = 1802;
inline constexpr int kSendHint = 1863;
inline constexpr int kRefresh = 1804;
inline constexpr int kRefreshHint = 1865;
inline constexpr int kClose = 1896;
inline constexpr int kViewModeEdit = 4419;
inline constexpr int kCancel = 1651;
inline constexpr int kIn = 4147;
inline constexpr int kSentTcp = 4647;
inline constexpr int kFirmwareCaption = 4648; // "Firmware Updates - Current Panel Version: "
inline constexpr int kUpToDate = 4649;
inline constexpr int kFileNotFound = 4650;
inline constexpr int kAvailable = 4651;
inline constexpr int kNotAvailable = 4652;
inline constexpr int kSentBias = 4653;
inline constexpr int kJobCaption = 4654;
inline constexpr int kOpeningFile = 4655;
inline constexpr int kReadBytes = 4656; // "Read " ... 4657 " bytes from file."
inline constexpr int kBytesFromFile = 4657;
inline constexpr int kSendingPacket = 4658; // "Sending firmware packet" ... 4659 " to the panel."
inline constexpr int kToThePanel = 4659;
inline constexpr int kUnableToSend = 4660;
inline constexpr int kRetryPacket = 4661;
inline constexpr int kSendAborted = 4662;
inline constexpr int kSendComplete = 4663;
inline constexpr int kFileOperations = 4664;
inline constexpr int kNoLoadFile = 4665;
inline constexpr int kSendVersion = 4666; // 4666 version "(" 4667 date ") " 4668 device 4669
inline constexpr int kReleased = 4667;
inline constexpr int kToThe = 4668;
inline constexpr int kControlPanelNow = 4669;
inline constexpr int kMacAddress = 4670;
inline constexpr int kBiasBox = 4671;
inline constexpr int kFirmwareBox = 4672;
inline constexpr int kAdvancedCaption = 4673;
inline constexpr int kNotValidIpIn = 4856; // %1 the caption of the address edit
inline constexpr int kPortRange = 2921;
inline constexpr int kReaderModule = 2922;
inline constexpr int kNotLoadable = 2923;
inline constexpr int kSendAnyway = 2924;
inline constexpr int kLoadingDevice = 2925;
inline constexpr int kLoadComplete = 2926;
inline constexpr int kLoadIncomplete = 2927;
inline constexpr int kImageEmpty = 2928;
inline constexpr int kImageTooLarge = 2929; // %1 the largest image in bytes
inline constexpr int kImageMismatch = 2930;
// "This is not a regular file and was not read: " (the file follows)
inline constexpr int kNotRegularFile = 4837;
inline constexpr int kImageNoDigest = 2931; // %1 size, %2 SHA-256
inline constexpr int kSendCancelled = 2932;
inline constexpr int kNow = 2933;

} // namespace tcpconfig
