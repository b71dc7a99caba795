#ifndef TALVEX_COM_H
#define TALVEX_COM_H
/*
 * The panel protocol engine as a flat table of C functions. The main program exports each of them
 * under its name with a leading underscore (_InitNetworkCom, _TxRequestConfig, ...).
 *
 * InitNetworkCom creates the single engine; call it once, before any other function except calc_crc16.
 * Until it has run every function does nothing and returns 0, false, no text (NULL) or, for
 * SetupTALVEXComOpen, 0xFFFF. Every call comes from the program's user-interface thread.
 *
 * Types: port is a handle 1..99 from SetupTALVEXComOpen (0 where a function says every open port);
 * node is the bus address of a panel or reader (0 broadcast). A talvex_bool argument is false when 0;
 * a talvex_bool result is 0 or 1. Returned texts point into engine storage and stay valid until the next
 * call of the same function. Byte blocks are read as far as each function states.
 */

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char talvex_bool;
typedef unsigned char talvex_byte;
typedef unsigned short talvex_word;

/* Engine, ports and raw line access. */
int calc_crc16(const unsigned char* data, int length);
void InitNetworkCom(void);
/* Copies the port's next complete message with a correct CRC into buffer (at least 132 bytes). */
talvex_bool GetNetMessage(int port, unsigned char* buffer);
void sendMessage(int port, const unsigned char* message, int length);
/* Writes the CRC into the last two bytes of message and queues it (port 0: every open port). */
void queMessage(int port, unsigned char* message, int length);
void SetBaudrate(int port, int baud);
int GetBaudrate(int port);
void SetComPort(int port, talvex_byte comNumber);
talvex_byte GetComPort(int port);
talvex_bool SetComPortState(int port, talvex_bool open);
talvex_bool GetComPortState(int port);
void debugOn(talvex_bool on);
void flushInputQue(int port);
void comOutput(int port, const char* text);
void comOutputChar(int port, talvex_byte character);
/* Time-outs in ticks of 1/18.2 s; alternatives separated by '^'; result 1-based, 0 at time-out. */
int waitMultiStr(int port, const char* alternatives, int timeout);
talvex_bool wait4Str(int port, const char* text, int timeout);

/* Message builders: each builds one message with the channel's network password value and queues it. */
void TxRetransmit(int port, talvex_byte node, talvex_byte code);
void TxRequestConfig(int port, talvex_byte node);
void TxReqConfigDefPass(int port, talvex_byte node);
void TxRequestRdrState(int port, talvex_byte node);
void TxRequestStatus(int port, talvex_byte node);
void TxRequestStatusSN(int port, talvex_byte node, const char* serial);
void TxSetDoorMode(int port, talvex_byte node, talvex_byte mode, talvex_byte parameter);
void TxLockdownMode(int port, talvex_byte node, talvex_byte b6, talvex_word w8, talvex_word w10,
    talvex_byte b2, talvex_byte b7);
void TxSetPanelConfig(int port, talvex_byte node, const char* panelSerial, talvex_byte b14, talvex_word w16,
    talvex_word w18, talvex_byte b15, int i20);
void TxRequestTrans(int port, talvex_byte node, talvex_byte code);
void TxRequestTags(int port, talvex_byte node);
void TxRequestSelfTest(int port, talvex_byte node, talvex_byte code);
void TxSetSerialNumber(int port, talvex_byte node, const unsigned char* serial /* 10 */);
void TxSetServiceHours(int port, talvex_byte node, talvex_word hours);
void TxSetConfig(int port, talvex_byte node, talvex_byte flags, const unsigned char* configuration /* 12 */);
void TxAck(int port, talvex_byte node, talvex_byte type);
void TxRTTransControl(int port, talvex_bool hold);
void TxProgCards(int port, talvex_byte node, talvex_word firstCard, talvex_word lastCard, talvex_byte code,
    talvex_bool setBit7);
void TxProgPINRange(int port, talvex_byte node, talvex_bool clearAll, talvex_word firstCard,
    talvex_word lastCard, const unsigned char* pins /* 4 a card, at most 28 cards */, talvex_bool secondMode);
void TxProgLimUse(
    int port, talvex_byte node, talvex_byte b7, talvex_word w10, talvex_word w12, talvex_word w8);
void TxSetCardStatus(int port, talvex_byte node, talvex_word value, talvex_word firstCard,
    talvex_word lastCard, const unsigned char* status /* two cards a byte */, talvex_bool clearBit0,
    talvex_bool setBit7);
void TxRequestCardStatus(int port, talvex_byte node, talvex_word firstCard, talvex_word lastCard);
void TxRequestInputConfig(int port, talvex_byte node);
void TxSetInputConfig(
    int port, talvex_byte node, const unsigned char* data /* 86, extended 114 */, talvex_bool extended);
void TxTimeSynch(int port, talvex_byte node, const unsigned char* dateTime /* 7 */);
void TxRequestTransStats(int port, talvex_byte node);
void TxClearTransBuff(int port, talvex_byte node);
void TxApbForgive(int port, talvex_byte node, talvex_word firstCard, talvex_word lastCard);
void TxRequestTimeZone(int port, talvex_byte node, talvex_byte zone);
void TxSetTimeZone(int port, talvex_byte node, talvex_byte zone, const unsigned char* block /* 68 */);
void TxRequestApb(int port, talvex_byte node);
void TxSetApb(int port, talvex_byte node, const unsigned char* data /* 10 */, talvex_byte flags);
void TxRequestFAC(int port, talvex_byte node);
void TxRequestBatteryStatus(int port, talvex_byte node);
void TxRequestInputPolarity(int port, talvex_byte node);
void TxRequestTCP(int port, talvex_byte node, talvex_bool extended);
void TxSetFAC(int port, talvex_byte node, const unsigned char* codes /* 6 */);
void TxSetFAC16(int port, talvex_byte node, talvex_byte count, const unsigned char* codes /* 32 */);
void TxReqHoliday(int port, talvex_byte node, int block);
void TxSetHolidays(int port, talvex_byte node, int count, const unsigned char* holidays /* 3 * count + 2 */);
void TxSetHolidayMem(int port, talvex_byte node, int block, int count, const unsigned char* holidays);
void TxSetNwPassword(int port, talvex_byte node, talvex_word currentValue, const char* newPassword);
void TxRequestRdrId(int port, talvex_byte node);
void TxSetRdrId(int port, talvex_byte node, const unsigned char* name /* 20 */);
void TxRequestTimeDate(int port, talvex_byte node);
void TxPCServerStatus(
    int port, talvex_byte node, talvex_bool setBit7, talvex_bool setBit6, const char* serial);
void TxGroupControl(int port, talvex_byte node, talvex_byte command, talvex_bool markNode);
void TxChgBusAddr(int port, talvex_byte node, const char* text, talvex_byte newAddress);
void TxReqTimeStamp(int port, talvex_byte node, int code);
void TxSetTimeStamp(int port, talvex_byte node, int code, const unsigned char* stamp /* 8 */);
void TxRequestGrpRpt(int port, talvex_byte node);
void TxRequestHallRpt(int port, talvex_byte node);
void TxRequestCtrlID(int port, talvex_byte node);
void TxRequestCtrlID2(int port, talvex_byte node);
void TxRequestCtrlID3(int port, talvex_byte node);
void TxSetBatteryStatus(int port, talvex_byte node, talvex_bool on);
void TxSetInputPolarity(int port, talvex_byte node, const unsigned char* settings /* 2 */);
void TxSetTCP(int port, talvex_byte node, talvex_byte flags, const unsigned char* settings /* 66 or 64 */);
void TxSetCtrlID(int port, talvex_byte node, const unsigned char* id /* 20 */);
void TxSetCtrlIDEx(int port, talvex_byte node, const unsigned char* id /* 20 */, talvex_byte flags);
void TxRequestOutputCfg(int port, talvex_byte node, talvex_byte output);
void TxSetOutputCfg(int port, talvex_byte node, talvex_byte output, const unsigned char* settings /* 10 */);
void TxSetOutput2Cfg(
    int port, talvex_byte node, talvex_byte count, const unsigned char* settings /* 12 each */);
void TxRequestInOut(int port, talvex_byte node, talvex_word card);
void TxReqPanelConfig(int port, talvex_byte node, const char* panelSerial);
void TxRequestWiegand(int port, talvex_byte node);
void TxSetWiegand(int port, talvex_byte node, talvex_byte b6, talvex_byte b7);
void TxRequestDeviceStatus(int port, talvex_byte node);
void TxRequestTransLog(int port, talvex_byte node);
void TxSetTransLog(int port, talvex_byte node, const unsigned char* bitmap /* 12 */);
void TxResetPanel(int port, talvex_byte node);
void TxGatewayDiscn(int port, talvex_byte node);
void TxRapbStatus(int port, int sourcePort, const unsigned char* data /* 3 */);
void TxInputEventRpt(int port, int sourcePort, const unsigned char* message /* 40 */);
void TxRealTimeTrans(int port, int sourcePort, const unsigned char* data /* 26 */);
void TxSetMACAddr(int port, talvex_byte node, const unsigned char* address /* 18 */);
void TxSetTCPParams(int port, talvex_byte node, const unsigned char* parameters /* 66 */);
void TxRequestConfig2Params(int port, talvex_byte node);
void TxSetConfig2(int port, talvex_byte node, const unsigned char* settings /* 2 */);
void TxDownloadFirmware(int port, talvex_byte node, const unsigned char* data, int length, talvex_byte phase,
    talvex_word blockNumber, talvex_byte deviceKind);
void TxDownloadFirmwareNoNode(int port, talvex_byte node, const unsigned char* data, int length,
    talvex_byte phase, talvex_word blockNumber, talvex_byte deviceKind, const char* panelSerial);
void TxReqWirelessRdrs(int port, talvex_byte node, const char* panelSerial, talvex_byte code);
void TxModifyWirelessRdrs(
    int port, talvex_byte node, int id, const char* panelSerial, const char* secondSerial, talvex_byte code);
void TxSetWirelessConfig(int port, talvex_byte node, int id, const char* panelSerial, talvex_byte code);
void TxTestPassThrough(int port);

/* Link set-up, gateway, modem and status. */
talvex_bool connect2Gateway(int port);
void shutdownGateway(int port);
talvex_bool txQueEmpty(int port);
/* The port handle 1..99, or 0xFFFF when no channel is free or the port could not be opened. */
int SetupTALVEXComOpen(const char* password, talvex_byte comNumber, int baud, const char* tcpAddress,
    const char* tcpPort, talvex_bool useTcp, talvex_bool openNow);
void closeTALVEXCom(int port);
int getModemStatus(int port);
talvex_bool getTCPError(void);
talvex_bool dialModem(int port, const char* phoneNumber);
void cancelModem(int port);
void hangUpModem(int port);
talvex_bool defaultPass(int port);
const char* getAsciiPassStr(int port);
int gatwayType(int port);
const char* gatewayVersion(int port);
const char* gatewaySerialNumber(int port);
talvex_bool gatwayOn(int port);
void setGwConnInProg(int port, talvex_bool on);
talvex_bool gwConnInProg(int port);
const char* getNextDebugStr(void);
talvex_bool getRxLightStatus(void);
talvex_bool getTxLightStatus(void);
const char* getTcpAddr(int port);
const char* getTcpPort(int port);
talvex_bool getTcpConnectState(int port);

#ifdef __cplusplus
}
#endif

#endif /* TALVEX_COM_H */
