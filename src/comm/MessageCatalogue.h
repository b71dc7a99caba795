/*
 * Names the type codes the message builders put in byte [3], from plain requests up to the
 * configuration, firmware and reset messages above 102. Many settings come in families of three
 * codes: a request at n, the panel's report at n + 1 (named in MessageTypes.h) and the set message
 * at n + 2. RequestTimeZone 27, TimeZoneReport 28 and SetTimeZone 29 are one such family.
 */
#pragma once
// The MessageType codes of the messages the PC builds, named as the builders of TQVProtocolForm use them
// (MessageTypes.h names those the engine core itself refers to).
#include "comm/MessageTypes.h"

#include <cstdint>

namespace comm::MessageType {

// ReplyLength gives 8 for this code: header, password value and CRC, with no data.
inline constexpr std::uint8_t RequestTrasaction = 2;
inline constexpr std::uint8_t PcServerStatus = 6;
inline constexpr std::uint8_t RequestConfiguration = 7;
inline constexpr std::uint8_t SetConfiguration = 9;
// This is back-off class 2. MessageLengthRule reads its length as base 12 plus byte [2], while
// LibraryMessageLengthRule fixes it at 8.
inline constexpr std::uint8_t DownloadReaderSw = 10;
inline constexpr std::uint8_t TimeSynch = 11;
inline constexpr std::uint8_t GroupControl = 14;
inline constexpr std::uint8_t ProgramCards = 16;
inline constexpr std::uint8_t RequestCardStatus = 17;
// Its length depends on bytes [8] to [11]: a count at [8] and a first card number at [10..11],
// unless bit 0 of byte [9] is set.
inline constexpr std::uint8_t SetCardStatus = 19;
inline constexpr std::uint8_t ChangeBusAddress = 20;
inline constexpr std::uint8_t RequestReaderStatus = 21;
inline constexpr std::uint8_t SetDoorMode = 23;
inline constexpr std::uint8_t RequestSelfTest = 24;
inline constexpr std::uint8_t AntipassbackForgive = 26;
inline constexpr std::uint8_t RequestTimeZone = 27;
inline constexpr std::uint8_t SetTimeZone = 29;
inline constexpr std::uint8_t SetNetworkPassword = 30;
inline constexpr std::uint8_t ProgramLimitedUse = 31;
inline constexpr std::uint8_t RequestInputConfig = 32;
inline constexpr std::uint8_t SetInputConfig = 34;
inline constexpr std::uint8_t RequestHolidays = 35;
inline constexpr std::uint8_t SetHolidays = 37;
inline constexpr std::uint8_t RequestApbConfig = 38;
inline constexpr std::uint8_t SetApb = 40;
inline constexpr std::uint8_t RequestTagReport = 41;
// LibraryMessageLengthRule fixes this at 8. MessageLengthRule gives 12, plus four bytes per number
// in the range when bits 0 and 7 of byte [2] are clear.
inline constexpr std::uint8_t SetPinRange = 46;
inline constexpr std::uint8_t RequestTransStats = 47;
inline constexpr std::uint8_t ClearTransBuffer = 49;
inline constexpr std::uint8_t RequestFac = 50;
// With byte [2] = 3 the message is 42 bytes long, otherwise 14.
inline constexpr std::uint8_t SetFac = 52;
inline constexpr std::uint8_t RequestReaderId = 53;
inline constexpr std::uint8_t SetReaderId = 55;
inline constexpr std::uint8_t RequestTimeDate = 56;
inline constexpr std::uint8_t RequestTimeStamp = 58;
inline constexpr std::uint8_t SetTimeStamp = 60;
inline constexpr std::uint8_t RequestGroupReport = 61;
inline constexpr std::uint8_t RequestHallReport = 63;
inline constexpr std::uint8_t RequestCtrlId = 65;
inline constexpr std::uint8_t SetCtrlId = 67;
inline constexpr std::uint8_t RequestOutputConfig = 68;
inline constexpr std::uint8_t SetOutputConfig = 70;
inline constexpr std::uint8_t RequestInOutStatus = 71;
inline constexpr std::uint8_t RequestWiegand = 73;
inline constexpr std::uint8_t SetWiegand = 75;
inline constexpr std::uint8_t RequestTransactionLog = 77;
inline constexpr std::uint8_t SetTransactionLog = 79;
inline constexpr std::uint8_t RequestBatteryStatus = 80;
inline constexpr std::uint8_t SetBatteryStatus = 82;
inline constexpr std::uint8_t RequestInputPolarity = 83;
inline constexpr std::uint8_t SetInputPolarity = 85;
inline constexpr std::uint8_t RequestTcpIpStatus = 86;
inline constexpr std::uint8_t SetTcpIp = 88;
inline constexpr std::uint8_t RequestDeviceStatus = 89;
inline constexpr std::uint8_t RequestConfiguration2 = 97;
inline constexpr std::uint8_t SetConfiguration2 = 99;
inline constexpr std::uint8_t RequestDoorState = 100;
inline constexpr std::uint8_t SetLockdownMode = 102;
// Codes from 190 on lie above HighestTabled, so ReplyLength gives 0. MessageLengthRule gives them
// fixed lengths, 60 for this one.
inline constexpr std::uint8_t SetPanelConfig = 190;
// Its length is byte [2] + 20.
inline constexpr std::uint8_t DownloadFirmware = 191;
inline constexpr std::uint8_t ModifyWirelessReaders = 192;
inline constexpr std::uint8_t RequestWirelessReaders = 193;
inline constexpr std::uint8_t RequestPanelConfig = 195;
inline constexpr std::uint8_t SetWirelessConfig = 197;
inline constexpr std::uint8_t SetSerialNumber = 200;
inline constexpr std::uint8_t SetServiceHours = 201;
inline constexpr std::uint8_t SetMacAddress = 202;
inline constexpr std::uint8_t SetTcpParameters = 203;
// MessageLengthRule has no case for 254 or 255, so a received message with either code is BadType.
inline constexpr std::uint8_t ResetPanel = 254;
inline constexpr std::uint8_t GatewayDisconnect = 255;

} // namespace comm::MessageType
