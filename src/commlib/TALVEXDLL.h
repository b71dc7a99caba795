#ifndef TALVEXDLL_H
#define TALVEXDLL_H
/*
 * TALVEXDLL (libTALVEXDLL.so): the panel protocol engine for programs that drive panels without the main
 * program. Plain C; the library runs the engine on a thread of its own, so the host needs no event loop
 * and may call from any thread (calls take turns).
 *
 * Call InitNetworkCom once before anything else (a second call does nothing). Until then every function
 * does nothing and returns 0, false, no text (NULL) or, for SetupTALVEXComOpen, 0xFFFF. Then open links
 * with SetupTALVEXComOpen (handle 1..99, or 0xFFFF), send requests with the Tx functions, _queMessage and
 * _sendMessage, take received messages with GetNetMessage and close each handle with _closeTALVEXCom.
 *
 * Each function is exported under its name and the same name with a leading underscore, except the
 * functions declared below with the underscore only; TxSetFAC16 is exported as _TxSetFAC16 and TxSetFAC16_.
 * Returned texts stay valid until the next call of the same function.
 */

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char talvex_bool;
typedef unsigned char talvex_byte;
typedef unsigned short talvex_word;

/* The engine form; NULL until InitNetworkCom has run. */
extern void* QVProtocolForm;

int calc_crc16(const unsigned char* data, int length);
void InitNetworkCom(void);
talvex_bool GetNetMessage(int port, unsigned char* buffer /* at least 132 bytes */);
void _sendMessage(int port, const unsigned char* message, int length);
void _queMessage(int port, unsigned char* message, int length);
void SetBaudrate(int port, int baud);
int GetBaudrate(int port);
void SetComPort(int port, talvex_byte comNumber);
talvex_byte GetComPort(int port);
/* Whether the port reports the requested state right after the request (a socket connects later). */
talvex_bool SetComPortState(int port, talvex_bool open);
/* Whether the port object reports itself open. */
talvex_bool GetComPortState(int port);
void debugOn(talvex_bool on);
void flushInputQue(int port);
void comOutput(int port, const char* text);
void comOutputChar(int port, talvex_byte character);
int waitMultiStr(int port, const char* alternatives, int timeout /* ticks of 1/18.2 s */);
talvex_bool wait4Str(int port, const char* text, int timeout);

void TxRetransmit(int port, talvex_byte node, talvex_byte code);
void TxRequestConfig(int port, talvex_byte node);
void TxReqConfigDefPass(int port, talvex_byte node);
void TxRequestStatus(int port, talvex_byte node);
/* Set Door Mode, 10 bytes: [6] = 0, [7] = mode. */
void TxSetDoorMode(int port, talvex_byte node, talvex_byte mode);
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
void TxProgLimUse(
    int port, talvex_byte node, talvex_byte b7, talvex_word w10, talvex_word w12, talvex_word w8);
/* Set Card Status: [2] = 1 when flag is 0, else 0; bit 7 of [2] is never set. */
void TxSetCardStatus(int port, talvex_byte node, talvex_word value, talvex_word firstCard,
    talvex_word lastCard, const unsigned char* status /* two cards a byte */, talvex_byte flag);
void TxRequestCardStatus(int port, talvex_byte node, talvex_word firstCard, talvex_word lastCard);
void TxRequestInputConfig(int port, talvex_byte node);
/* Always the 94-byte Set Input Config: [2] = 0, [6..91] the data. */
void TxSetInputConfig(int port, talvex_byte node, const unsigned char* data /* 86 */);
void TxTimeSynch(int port, talvex_byte node, const unsigned char* dateTime /* 7 */);
void TxRequestTransStats(int port, talvex_byte node);
void TxClearTransBuff(int port, talvex_byte node);
void TxApbForgive(int port, talvex_byte node, talvex_word firstCard, talvex_word lastCard);
void TxRequestTimeZone(int port, talvex_byte node, talvex_byte zone);
void TxSetTimeZone(int port, talvex_byte node, talvex_byte zone, const unsigned char* block /* 68 */);
void TxRequestApb(int port, talvex_byte node);
void TxSetApb(int port, talvex_byte node, const unsigned char* data /* 10 */, talvex_byte flags);
void TxRequestFAC(int port, talvex_byte node);
void TxSetFAC(int port, talvex_byte node, const unsigned char* codes /* 6 */);
void _TxSetFAC16(int port, talvex_byte node, talvex_byte count, const unsigned char* codes /* 32 */);
void TxSetFAC16_(int port, talvex_byte node, talvex_byte count, const unsigned char* codes /* 32 */);
void TxReqHoliday(int port, talvex_byte node, int block);
void TxSetHolidays(int port, talvex_byte node, int count, const unsigned char* holidays /* 3 * count + 2 */);
void TxSetHolidayMem(int port, talvex_byte node, int block, int count, const unsigned char* holidays);
void TxSetNwPassword(int port, talvex_byte node, talvex_word currentValue, const char* newPassword);
void TxRequestRdrId(int port, talvex_byte node);
void TxSetRdrId(int port, talvex_byte node, const unsigned char* name /* 20 */);
void TxRequestTimeDate(int port, talvex_byte node);
/* PC Server Status, 10 bytes: [6] = 0x80 when a is not 0, OR 0x40 when b is not 0; [7] = 0. */
void TxPCServerStatus(int port, talvex_byte node, talvex_byte a, talvex_byte b);
void TxGroupControl(int port, talvex_byte node, talvex_byte command, talvex_bool markNode);
void TxChgBusAddr(int port, talvex_byte node, const char* text, talvex_byte newAddress);
void TxReqTimeStamp(int port, talvex_byte node, int code);
void TxSetTimeStamp(int port, talvex_byte node, int code, const unsigned char* stamp /* 8 */);
void TxRequestGrpRpt(int port, talvex_byte node);
void TxRequestHallRpt(int port, talvex_byte node);
void TxRequestCtrlID(int port, talvex_byte node);
void TxSetCtrlID(int port, talvex_byte node, const unsigned char* id /* 20 */);
void TxRequestOutputCfg(int port, talvex_byte node, talvex_byte output);
void TxSetOutputCfg(int port, talvex_byte node, talvex_byte output, const unsigned char* settings /* 10 */);
/* Set Output Config, always 20 bytes: [2] = n OR 0x80, [6..17] one 12-byte output block. */
void TxSetOutput2Cfg(int port, talvex_byte node, talvex_byte n, const unsigned char* settings /* 12 */);
void TxRequestInOut(int port, talvex_byte node, talvex_word card);
void TxRequestWiegand(int port, talvex_byte node);
void TxSetWiegand(int port, talvex_byte node, talvex_byte b6, talvex_byte b7);
void TxRequestTransLog(int port, talvex_byte node);
void TxSetTransLog(int port, talvex_byte node, const unsigned char* bitmap /* 12 */);
/* Written at once when the line falls quiet within 1 s, else queued. */
void TxGatewayDiscn(int port, talvex_byte node);
void _TxRapbStatus(int port, int sourcePort, const unsigned char* data /* 3 */);
void _TxRealTimeTrans(int port, int sourcePort, const unsigned char* data /* 26 */);
void TxTestPassThrough(int port);

talvex_bool connect2Gateway(int port);
void shutdownGateway(int port);
talvex_bool txQueEmpty(int port);
/* The TCP port text must be a port number 1..65535 when useTcp is set. */
int SetupTALVEXComOpen(const char* password, talvex_byte comNumber, int baud, const char* tcpAddress,
    const char* tcpPort, talvex_bool useTcp, talvex_bool openNow);
void _closeTALVEXCom(int port);
int getModemStatus(int port);
talvex_bool getTCPError(void);
talvex_bool dialModem(int port, const char* phoneNumber);
/* May be called from another thread while a dial or gateway logon runs. */
void cancelModem(int port);
void hangUpModem(int port);
talvex_bool defaultPass(int port);
const char* getAsciiPassStr(int port);
talvex_bool gatwayOn(int port);
void setGwConnInProg(int port, talvex_bool on);
talvex_bool gwConnInProg(int port);
const char* getNextDebugStr(void);
talvex_bool getRxLightStatus(void);
talvex_bool getTxLightStatus(void);
const char* _getTcpAddr(int port);
const char* _getTcpPort(int port);
talvex_bool getTcpConnectState(int port);

#ifdef __cplusplus
}
#endif

#endif /* TALVEXDLL_H */
