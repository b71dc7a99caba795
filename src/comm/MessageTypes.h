#pragma once
// The one catalogue of the panel protocol's MessageType codes, with what the engine needs of each: the
// base length (ReplyLengthTable), the length rule that frame extraction applies, the back-off class of
// the transmit scheduler and whether the message carries a password field.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace comm {

// Every named code of the panel protocol, in code order: the messages the PC builds, named after their
// builders, and the reports the PC receives, named as the message pump dispatches them.
namespace MessageType {
inline constexpr std::uint8_t NodeIdUsed = 1;
inline constexpr std::uint8_t RequestTrasaction = 2;
inline constexpr std::uint8_t TransactionReport = 3;
inline constexpr std::uint8_t Ack = 4;
inline constexpr std::uint8_t PcServerStatus = 6;
inline constexpr std::uint8_t RequestConfiguration = 7;
inline constexpr std::uint8_t ConfigurationReport = 8;
inline constexpr std::uint8_t SetConfiguration = 9;
inline constexpr std::uint8_t DownloadReaderSw = 10;
inline constexpr std::uint8_t TimeSynch = 11;
inline constexpr std::uint8_t RealTimeTransaction = 12;
inline constexpr std::uint8_t PcLogonStatus = 13;
inline constexpr std::uint8_t GroupControl = 14;
inline constexpr std::uint8_t ReTransmitLastMsg = 15;
inline constexpr std::uint8_t ProgramCards = 16;
inline constexpr std::uint8_t RequestCardStatus = 17;
inline constexpr std::uint8_t CardStatusReport = 18;
inline constexpr std::uint8_t SetCardStatus = 19;
inline constexpr std::uint8_t ChangeBusAddress = 20;
inline constexpr std::uint8_t RequestReaderStatus = 21;
inline constexpr std::uint8_t ReaderStatusReport = 22;
inline constexpr std::uint8_t SetDoorMode = 23;
inline constexpr std::uint8_t RequestSelfTest = 24;
inline constexpr std::uint8_t SelfTestReport = 25;
inline constexpr std::uint8_t AntipassbackForgive = 26;
inline constexpr std::uint8_t RequestTimeZone = 27;
inline constexpr std::uint8_t TimeZoneReport = 28;
inline constexpr std::uint8_t SetTimeZone = 29;
inline constexpr std::uint8_t SetNetworkPassword = 30;
inline constexpr std::uint8_t ProgramLimitedUse = 31;
inline constexpr std::uint8_t RequestInputConfig = 32;
inline constexpr std::uint8_t InputConfigReport = 33;
inline constexpr std::uint8_t SetInputConfig = 34;
inline constexpr std::uint8_t RequestHolidays = 35;
inline constexpr std::uint8_t HolidayReport = 36;
inline constexpr std::uint8_t SetHolidays = 37;
inline constexpr std::uint8_t RequestApbConfig = 38;
inline constexpr std::uint8_t AntipassbackReport = 39;
inline constexpr std::uint8_t SetApb = 40;
inline constexpr std::uint8_t RequestTagReport = 41;
inline constexpr std::uint8_t TagReport = 42;
inline constexpr std::uint8_t RealApbStatus = 43;
inline constexpr std::uint8_t RequestPinRange = 44;
inline constexpr std::uint8_t SetPinRange = 46;
inline constexpr std::uint8_t RequestTransStats = 47;
inline constexpr std::uint8_t TransStatsReport = 48;
inline constexpr std::uint8_t ClearTransBuffer = 49;
inline constexpr std::uint8_t RequestFac = 50;
inline constexpr std::uint8_t FacReport = 51;
inline constexpr std::uint8_t SetFac = 52;
inline constexpr std::uint8_t RequestReaderId = 53;
inline constexpr std::uint8_t ReaderIdReport = 54;
inline constexpr std::uint8_t SetReaderId = 55;
inline constexpr std::uint8_t RequestTimeDate = 56;
inline constexpr std::uint8_t TimeDateReport = 57;
inline constexpr std::uint8_t RequestTimeStamp = 58;
inline constexpr std::uint8_t TimeStampReport = 59;
inline constexpr std::uint8_t SetTimeStamp = 60;
inline constexpr std::uint8_t RequestGroupReport = 61;
inline constexpr std::uint8_t GroupReport = 62;
inline constexpr std::uint8_t RequestHallReport = 63;
inline constexpr std::uint8_t HallReport = 64;
inline constexpr std::uint8_t RequestCtrlId = 65;
inline constexpr std::uint8_t PanelIdReport = 66;
inline constexpr std::uint8_t SetCtrlId = 67;
inline constexpr std::uint8_t RequestOutputConfig = 68;
inline constexpr std::uint8_t OutputConfigReport = 69;
inline constexpr std::uint8_t SetOutputConfig = 70;
inline constexpr std::uint8_t RequestInOutStatus = 71;
inline constexpr std::uint8_t InOutStatusReport = 72;
inline constexpr std::uint8_t RequestWiegand = 73;
inline constexpr std::uint8_t WiegandReport = 74;
inline constexpr std::uint8_t SetWiegand = 75;
inline constexpr std::uint8_t PassThroughText = 76;
inline constexpr std::uint8_t RequestTransactionLog = 77;
inline constexpr std::uint8_t TransactionLogReport = 78;
inline constexpr std::uint8_t SetTransactionLog = 79;
inline constexpr std::uint8_t RequestBatteryStatus = 80;
inline constexpr std::uint8_t BatteryStatusReport = 81;
inline constexpr std::uint8_t SetBatteryStatus = 82;
inline constexpr std::uint8_t RequestInputPolarity = 83;
inline constexpr std::uint8_t InputPolarityReport = 84;
inline constexpr std::uint8_t SetInputPolarity = 85;
inline constexpr std::uint8_t RequestTcpIpStatus = 86;
inline constexpr std::uint8_t TcpReport = 87;
inline constexpr std::uint8_t SetTcpIp = 88;
inline constexpr std::uint8_t RequestDeviceStatus = 89;
inline constexpr std::uint8_t DeviceStatusReport = 90;
inline constexpr std::uint8_t RequestWirelessLan = 91;
inline constexpr std::uint8_t WirelessLanReport = 92;
inline constexpr std::uint8_t SetWirelessLan = 93;
inline constexpr std::uint8_t RequestModemSetup = 94;
inline constexpr std::uint8_t ModemSetupReport = 95;
inline constexpr std::uint8_t SetModemSetup = 96;
inline constexpr std::uint8_t RequestConfiguration2 = 97;
inline constexpr std::uint8_t Configuration2Report = 98;
inline constexpr std::uint8_t SetConfiguration2 = 99;
inline constexpr std::uint8_t RequestDoorState = 100;
inline constexpr std::uint8_t DoorStateReport = 101;
inline constexpr std::uint8_t SetLockdownMode = 102;
inline constexpr std::uint8_t HighestTabled = 102; // codes 0..102 have a base length and a name text

inline constexpr std::uint8_t InputEventReport = 189;
inline constexpr std::uint8_t SetPanelConfig = 190;
inline constexpr std::uint8_t DownloadFirmware = 191;
inline constexpr std::uint8_t ModifyWirelessReaders = 192;
inline constexpr std::uint8_t RequestWirelessReaders = 193;
inline constexpr std::uint8_t WirelessReport = 194;
inline constexpr std::uint8_t RequestPanelConfig = 195;
inline constexpr std::uint8_t PanelConfigReport = 196;
inline constexpr std::uint8_t SetWirelessConfig = 197;
inline constexpr std::uint8_t SetSerialNumber = 200;
inline constexpr std::uint8_t SetServiceHours = 201;
inline constexpr std::uint8_t SetMacAddress = 202;
inline constexpr std::uint8_t SetTcpParameters = 203;
inline constexpr std::uint8_t RequestProductionParams = 204;
inline constexpr std::uint8_t ProductionParamsReport = 205;

inline constexpr std::uint8_t ResetPanel = 254;
inline constexpr std::uint8_t GatewayDisconnect = 255;
} // namespace MessageType

// Base length of a code 0..102 (total message length of its fixed form); 0 for any other code.
std::size_t ReplyLength(std::uint8_t type);

// Back-off class 1..4 of a code (every code above 102 is class 4).
int BackoffClass(std::uint8_t type);

// False for the messages that carry data from byte [4] on instead of the password value: Ack,
// Re-Transmit Last Msg, the pass-through text and the three relayed messages.
bool HasPasswordField(std::uint8_t type);

// Outcome of the length rules for a frame whose first bytes are in the receive ring.
struct LengthVerdict {
    enum Kind {
        Length, // the message is `length` bytes long
        WaitAtOnce, // too few bytes to apply the rule: wait for more, with no time-out handling
        BadType, // the type has no length rule
    };
    Kind kind;
    std::size_t length = 0;
};

// Applies the length rules to a frame of which frameAvail bytes (preamble included) are present.
// messageByte(k) returns byte [k] of the message (the frame's byte 4 + k); it is only asked for bytes
// the rule needs, which lie within the message's base length.
LengthVerdict MessageLengthRule(
    const std::function<std::uint8_t(std::size_t)>& messageByte, std::size_t frameAvail);

// The longest message the length rules accept (type 70 with byte [2] = 0xFF).
inline constexpr std::size_t MaxReceivedMessageLength = 1532;

} // namespace comm
