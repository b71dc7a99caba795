// The C functions of TalvexCom.h: each forwards to the engine method of the same name. Byte blocks
// become spans of the size each function reads, texts become strings; with no engine a function does
// nothing and returns its failure value.
#include "comm/TalvexCom.h"

#include "comm/CArguments.h"
#include "comm/Crc16.h"
#include "comm/QtEngineHost.h"
#include "comm/TalvexComEngine.h"

#include <QCoreApplication>
#include <algorithm>
#include <memory>
#include <span>
#include <string>

using comm::PortHandle;
using namespace comm::capi;

namespace {

comm::TQVProtocolForm* engine = nullptr;
comm::QtEngineHost* ownHost = nullptr;
comm::TQVProtocolForm* ownEngine = nullptr;

} // namespace

namespace comm {

TQVProtocolForm* TalvexComEngine()
{
    return engine;
}

void UseTalvexComEngine(TQVProtocolForm* instance)
{
    engine = instance;
}

} // namespace comm

extern "C" {

int calc_crc16(const unsigned char* data, int length)
{
    return data && length > 0 ? comm::calc_crc16(data, static_cast<std::size_t>(length)) : 0;
}

void InitNetworkCom(void)
{
    if (engine)
        return; // one engine for the life of the program
    ownHost = new comm::QtEngineHost;
    ownEngine = new comm::TQVProtocolForm(*ownHost);
    ownEngine->InitNetworkCom();
    engine = ownEngine;
    qAddPostRoutine([] {
        if (engine == ownEngine)
            engine = nullptr;
        delete ownEngine;
        delete ownHost;
        ownEngine = nullptr;
        ownHost = nullptr;
    });
}

talvex_bool GetNetMessage(int port, unsigned char* buffer)
{
    return engine && buffer && engine->GetNetMessage(Handle(port), buffer, 132);
}

void sendMessage(int port, const unsigned char* message, int length)
{
    if (engine && message && length > 0)
        engine->sendMessage(Handle(port), message, static_cast<std::size_t>(length));
}

void queMessage(int port, unsigned char* message, int length)
{
    if (engine && message && length > 0)
        engine->queMessage(Handle(port), message, static_cast<std::size_t>(length));
}

void SetBaudrate(int port, int baud)
{
    if (engine)
        engine->SetBaudrate(Handle(port), baud);
}

int GetBaudrate(int port)
{
    return engine ? engine->GetBaudrate(Handle(port)) : 0;
}

void SetComPort(int port, talvex_byte comNumber)
{
    if (engine)
        engine->SetComPort(Handle(port), comNumber);
}

talvex_byte GetComPort(int port)
{
    return engine ? static_cast<talvex_byte>(engine->GetComPort(Handle(port))) : 0;
}

talvex_bool SetComPortState(int port, talvex_bool open)
{
    return engine && engine->SetComPortState(Handle(port), open);
}

talvex_bool GetComPortState(int port)
{
    return engine && engine->GetComPortState(Handle(port));
}

void debugOn(talvex_bool on)
{
    if (engine)
        engine->debugOn(on);
}

void flushInputQue(int port)
{
    if (engine)
        engine->flushInputQue(Handle(port));
}

void comOutput(int port, const char* text)
{
    if (engine)
        engine->comOutput(Handle(port), Text(text));
}

void comOutputChar(int port, talvex_byte character)
{
    if (engine)
        engine->comOutputChar(Handle(port), character);
}

int waitMultiStr(int port, const char* alternatives, int timeout)
{
    return engine ? engine->waitMultiStr(Handle(port), Text(alternatives), timeout) : 0;
}

talvex_bool wait4Str(int port, const char* text, int timeout)
{
    return engine && engine->wait4Str(Handle(port), Text(text), timeout);
}

// ---- Message builders ----

void TxRetransmit(int port, talvex_byte node, talvex_byte code)
{
    if (engine)
        engine->TxRetransmit(Handle(port), node, code);
}

void TxRequestConfig(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestConfig(Handle(port), node);
}

void TxReqConfigDefPass(int port, talvex_byte node)
{
    if (engine)
        engine->TxReqConfigDefPass(Handle(port), node);
}

void TxRequestRdrState(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestRdrState(Handle(port), node);
}

void TxRequestStatus(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestStatus(Handle(port), node);
}

void TxRequestStatusSN(int port, talvex_byte node, const char* serial)
{
    if (engine)
        engine->TxRequestStatusSN(Handle(port), node, Text(serial));
}

void TxSetDoorMode(int port, talvex_byte node, talvex_byte mode, talvex_byte parameter)
{
    if (engine)
        engine->TxSetDoorMode(Handle(port), node, mode, parameter);
}

void TxLockdownMode(int port, talvex_byte node, talvex_byte b6, talvex_word w8, talvex_word w10,
    talvex_byte b2, talvex_byte b7)
{
    if (engine)
        engine->TxLockdownMode(Handle(port), node, b6, w8, w10, b2, b7);
}

void TxSetPanelConfig(int port, talvex_byte node, const char* panelSerial, talvex_byte b14, talvex_word w16,
    talvex_word w18, talvex_byte b15, int i20)
{
    if (engine)
        engine->TxSetPanelConfig(Handle(port), node, Text(panelSerial), b14, w16, w18, b15, i20);
}

void TxRequestTrans(int port, talvex_byte node, talvex_byte code)
{
    if (engine)
        engine->TxRequestTrans(Handle(port), node, code);
}

void TxRequestTags(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestTags(Handle(port), node);
}

void TxRequestSelfTest(int port, talvex_byte node, talvex_byte code)
{
    if (engine)
        engine->TxRequestSelfTest(Handle(port), node, code);
}

void TxSetSerialNumber(int port, talvex_byte node, const unsigned char* serial)
{
    if (engine)
        engine->TxSetSerialNumber(Handle(port), node, Block(serial, 10));
}

void TxSetServiceHours(int port, talvex_byte node, talvex_word hours)
{
    if (engine)
        engine->TxSetServiceHours(Handle(port), node, hours);
}

void TxSetConfig(int port, talvex_byte node, talvex_byte flags, const unsigned char* configuration)
{
    if (engine)
        engine->TxSetConfig(Handle(port), node, flags, Block(configuration, 12));
}

void TxAck(int port, talvex_byte node, talvex_byte type)
{
    if (engine)
        engine->TxAck(Handle(port), node, type);
}

void TxRTTransControl(int port, talvex_bool hold)
{
    if (engine)
        engine->TxRTTransControl(Handle(port), hold);
}

void TxProgCards(int port, talvex_byte node, talvex_word firstCard, talvex_word lastCard, talvex_byte code,
    talvex_bool setBit7)
{
    if (engine)
        engine->TxProgCards(Handle(port), node, firstCard, lastCard, code, setBit7 != 0);
}

void TxProgPINRange(int port, talvex_byte node, talvex_bool clearAll, talvex_word firstCard,
    talvex_word lastCard, const unsigned char* pins, talvex_bool secondMode)
{
    if (engine)
        engine->TxProgPINRange(Handle(port), node, clearAll != 0, firstCard, lastCard,
            Block(pins, 4 * std::min<std::size_t>(Cards(firstCard, lastCard), 28)), secondMode != 0);
}

void TxProgLimUse(
    int port, talvex_byte node, talvex_byte b7, talvex_word w10, talvex_word w12, talvex_word w8)
{
    if (engine)
        engine->TxProgLimUse(Handle(port), node, b7, w10, w12, w8);
}

void TxSetCardStatus(int port, talvex_byte node, talvex_word value, talvex_word firstCard,
    talvex_word lastCard, const unsigned char* status, talvex_bool clearBit0, talvex_bool setBit7)
{
    if (engine)
        engine->TxSetCardStatus(Handle(port), node, value, firstCard, lastCard,
            Block(status, StatusBytes(firstCard, lastCard)), clearBit0 != 0, setBit7 != 0);
}

void TxRequestCardStatus(int port, talvex_byte node, talvex_word firstCard, talvex_word lastCard)
{
    if (engine)
        engine->TxRequestCardStatus(Handle(port), node, firstCard, lastCard);
}

void TxRequestInputConfig(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestInputConfig(Handle(port), node);
}

void TxSetInputConfig(int port, talvex_byte node, const unsigned char* data, talvex_bool extended)
{
    if (engine)
        engine->TxSetInputConfig(Handle(port), node, Block(data, extended ? 114 : 86), extended != 0);
}

void TxTimeSynch(int port, talvex_byte node, const unsigned char* dateTime)
{
    if (engine)
        engine->TxTimeSynch(Handle(port), node, Block(dateTime, 7));
}

void TxRequestTransStats(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestTransStats(Handle(port), node);
}

void TxClearTransBuff(int port, talvex_byte node)
{
    if (engine)
        engine->TxClearTransBuff(Handle(port), node);
}

void TxApbForgive(int port, talvex_byte node, talvex_word firstCard, talvex_word lastCard)
{
    if (engine)
        engine->TxApbForgive(Handle(port), node, firstCard, lastCard);
}

void TxRequestTimeZone(int port, talvex_byte node, talvex_byte zone)
{
    if (engine)
        engine->TxRequestTimeZone(Handle(port), node, zone);
}

void TxSetTimeZone(int port, talvex_byte node, talvex_byte zone, const unsigned char* block)
{
    if (engine)
        engine->TxSetTimeZone(Handle(port), node, zone, Block(block, 68));
}

void TxRequestApb(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestApb(Handle(port), node);
}

void TxSetApb(int port, talvex_byte node, const unsigned char* data, talvex_byte flags)
{
    if (engine)
        engine->TxSetApb(Handle(port), node, Block(data, 10), flags);
}

void TxRequestFAC(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestFAC(Handle(port), node);
}

void TxRequestBatteryStatus(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestBatteryStatus(Handle(port), node);
}

void TxRequestInputPolarity(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestInputPolarity(Handle(port), node);
}

void TxRequestTCP(int port, talvex_byte node, talvex_bool extended)
{
    if (engine)
        engine->TxRequestTCP(Handle(port), node, extended != 0);
}

void TxSetFAC(int port, talvex_byte node, const unsigned char* codes)
{
    if (engine)
        engine->TxSetFAC(Handle(port), node, Block(codes, 6));
}

void TxSetFAC16(int port, talvex_byte node, talvex_byte count, const unsigned char* codes)
{
    if (engine)
        engine->TxSetFAC16(Handle(port), node, count, Block(codes, 32));
}

void TxReqHoliday(int port, talvex_byte node, int block)
{
    if (engine)
        engine->TxReqHoliday(Handle(port), node, block);
}

void TxSetHolidays(int port, talvex_byte node, int count, const unsigned char* holidays)
{
    if (engine)
        engine->TxSetHolidays(Handle(port), node, count, Block(holidays, 3 * std::clamp(count, 0, 32) + 2));
}

void TxSetHolidayMem(int port, talvex_byte node, int block, int count, const unsigned char* holidays)
{
    if (engine)
        engine->TxSetHolidayMem(
            Handle(port), node, block, count, Block(holidays, 3 * std::clamp(count, 0, 32) + 2));
}

void TxSetNwPassword(int port, talvex_byte node, talvex_word currentValue, const char* newPassword)
{
    if (engine)
        engine->TxSetNwPassword(Handle(port), node, currentValue, Text(newPassword));
}

void TxRequestRdrId(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestRdrId(Handle(port), node);
}

void TxSetRdrId(int port, talvex_byte node, const unsigned char* name)
{
    if (engine)
        engine->TxSetRdrId(Handle(port), node, Block(name, 20));
}

void TxRequestTimeDate(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestTimeDate(Handle(port), node);
}

void TxPCServerStatus(
    int port, talvex_byte node, talvex_bool setBit7, talvex_bool setBit6, const char* serial)
{
    if (engine)
        engine->TxPCServerStatus(Handle(port), node, setBit7 != 0, setBit6 != 0, Text(serial));
}

void TxGroupControl(int port, talvex_byte node, talvex_byte command, talvex_bool markNode)
{
    if (engine)
        engine->TxGroupControl(Handle(port), node, command, markNode != 0);
}

void TxChgBusAddr(int port, talvex_byte node, const char* text, talvex_byte newAddress)
{
    if (engine)
        engine->TxChgBusAddr(Handle(port), node, Text(text), newAddress);
}

void TxReqTimeStamp(int port, talvex_byte node, int code)
{
    if (engine)
        engine->TxReqTimeStamp(Handle(port), node, code);
}

void TxSetTimeStamp(int port, talvex_byte node, int code, const unsigned char* stamp)
{
    if (engine)
        engine->TxSetTimeStamp(Handle(port), node, code, Block(stamp, 8));
}

void TxRequestGrpRpt(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestGrpRpt(Handle(port), node);
}

void TxRequestHallRpt(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestHallRpt(Handle(port), node);
}

void TxRequestCtrlID(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestCtrlID(Handle(port), node);
}

void TxRequestCtrlID2(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestCtrlID2(Handle(port), node);
}

void TxRequestCtrlID3(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestCtrlID3(Handle(port), node);
}

void TxSetBatteryStatus(int port, talvex_byte node, talvex_bool on)
{
    if (engine)
        engine->TxSetBatteryStatus(Handle(port), node, on != 0);
}

void TxSetInputPolarity(int port, talvex_byte node, const unsigned char* settings)
{
    if (engine)
        engine->TxSetInputPolarity(Handle(port), node, Block(settings, 2));
}

void TxSetTCP(int port, talvex_byte node, talvex_byte flags, const unsigned char* settings)
{
    if (engine)
        engine->TxSetTCP(Handle(port), node, flags, Block(settings, (flags & 0x80) ? 66 : 64));
}

void TxSetCtrlID(int port, talvex_byte node, const unsigned char* id)
{
    if (engine)
        engine->TxSetCtrlID(Handle(port), node, Block(id, 20));
}

void TxSetCtrlIDEx(int port, talvex_byte node, const unsigned char* id, talvex_byte flags)
{
    if (engine)
        engine->TxSetCtrlIDEx(Handle(port), node, Block(id, 20), flags);
}

void TxRequestOutputCfg(int port, talvex_byte node, talvex_byte output)
{
    if (engine)
        engine->TxRequestOutputCfg(Handle(port), node, output);
}

void TxSetOutputCfg(int port, talvex_byte node, talvex_byte output, const unsigned char* settings)
{
    if (engine)
        engine->TxSetOutputCfg(Handle(port), node, output, Block(settings, 10));
}

void TxSetOutput2Cfg(int port, talvex_byte node, talvex_byte count, const unsigned char* settings)
{
    if (engine)
        engine->TxSetOutput2Cfg(
            Handle(port), node, count, Block(settings, 12 * std::min<std::size_t>(count, 9)));
}

void TxRequestInOut(int port, talvex_byte node, talvex_word card)
{
    if (engine)
        engine->TxRequestInOut(Handle(port), node, card);
}

void TxReqPanelConfig(int port, talvex_byte node, const char* panelSerial)
{
    if (engine)
        engine->TxReqPanelConfig(Handle(port), node, Text(panelSerial));
}

void TxRequestWiegand(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestWiegand(Handle(port), node);
}

void TxSetWiegand(int port, talvex_byte node, talvex_byte b6, talvex_byte b7)
{
    if (engine)
        engine->TxSetWiegand(Handle(port), node, b6, b7);
}

void TxRequestDeviceStatus(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestDeviceStatus(Handle(port), node);
}

void TxRequestTransLog(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestTransLog(Handle(port), node);
}

void TxSetTransLog(int port, talvex_byte node, const unsigned char* bitmap)
{
    if (engine)
        engine->TxSetTransLog(Handle(port), node, Block(bitmap, 12));
}

void TxResetPanel(int port, talvex_byte node)
{
    if (engine)
        engine->TxResetPanel(Handle(port), node);
}

void TxGatewayDiscn(int port, talvex_byte node)
{
    if (engine)
        engine->TxGatewayDiscn(Handle(port), node);
}

void TxRapbStatus(int port, int sourcePort, const unsigned char* data)
{
    if (engine && data)
        engine->TxRapbStatus(Handle(port), Handle(sourcePort), data);
}

void TxInputEventRpt(int port, int sourcePort, const unsigned char* message)
{
    if (engine && message)
        engine->TxInputEventRpt(Handle(port), Handle(sourcePort), message);
}

void TxRealTimeTrans(int port, int sourcePort, const unsigned char* data)
{
    if (engine && data)
        engine->TxRealTimeTrans(Handle(port), Handle(sourcePort), data);
}

void TxSetMACAddr(int port, talvex_byte node, const unsigned char* address)
{
    if (engine)
        engine->TxSetMACAddr(Handle(port), node, Block(address, 18));
}

void TxSetTCPParams(int port, talvex_byte node, const unsigned char* parameters)
{
    if (engine)
        engine->TxSetTCPParams(Handle(port), node, Block(parameters, 66));
}

void TxRequestConfig2Params(int port, talvex_byte node)
{
    if (engine)
        engine->TxRequestConfig2Params(Handle(port), node);
}

void TxSetConfig2(int port, talvex_byte node, const unsigned char* settings)
{
    if (engine)
        engine->TxSetConfig2(Handle(port), node, Block(settings, 2));
}

void TxDownloadFirmware(int port, talvex_byte node, const unsigned char* data, int length, talvex_byte phase,
    talvex_word blockNumber, talvex_byte deviceKind)
{
    if (engine)
        engine->TxDownloadFirmware(Handle(port), node, Block(data, std::clamp(length, 0, 116)), length, phase,
            blockNumber, deviceKind);
}

void TxDownloadFirmwareNoNode(int port, talvex_byte node, const unsigned char* data, int length,
    talvex_byte phase, talvex_word blockNumber, talvex_byte deviceKind, const char* panelSerial)
{
    if (engine)
        engine->TxDownloadFirmwareNoNode(Handle(port), node, Block(data, std::clamp(length, 0, 108)), length,
            phase, blockNumber, deviceKind, Text(panelSerial));
}

void TxReqWirelessRdrs(int port, talvex_byte node, const char* panelSerial, talvex_byte code)
{
    if (engine)
        engine->TxReqWirelessRdrs(Handle(port), node, Text(panelSerial), code);
}

void TxModifyWirelessRdrs(
    int port, talvex_byte node, int id, const char* panelSerial, const char* secondSerial, talvex_byte code)
{
    if (engine)
        engine->TxModifyWirelessRdrs(Handle(port), node, id, Text(panelSerial), Text(secondSerial), code);
}

void TxSetWirelessConfig(int port, talvex_byte node, int id, const char* panelSerial, talvex_byte code)
{
    if (engine)
        engine->TxSetWirelessConfig(Handle(port), node, id, Text(panelSerial), code);
}

void TxTestPassThrough(int port)
{
    if (engine)
        engine->TxTestPassThrough(Handle(port));
}

// ---- Link set-up, gateway, modem and status ----

talvex_bool connect2Gateway(int port)
{
    return engine && engine->connect2Gateway(Handle(port));
}

void shutdownGateway(int port)
{
    if (engine)
        engine->shutdownGateway(Handle(port));
}

talvex_bool txQueEmpty(int port)
{
    return engine && engine->txQueEmpty(Handle(port));
}

int SetupTALVEXComOpen(const char* password, talvex_byte comNumber, int baud, const char* tcpAddress,
    const char* tcpPort, talvex_bool useTcp, talvex_bool openNow)
{
    if (!engine)
        return comm::OpenFailed;
    return engine->SetupTALVEXComOpen(
        Text(password), comNumber, baud, Text(tcpAddress), Text(tcpPort), useTcp, openNow);
}

void closeTALVEXCom(int port)
{
    if (engine)
        engine->closeTALVEXCom(Handle(port));
}

int getModemStatus(int port)
{
    return engine ? engine->getModemStatus(Handle(port)) : 0;
}

talvex_bool getTCPError(void)
{
    return engine && engine->getTCPError();
}

talvex_bool dialModem(int port, const char* phoneNumber)
{
    return engine && engine->dialModem(Handle(port), Text(phoneNumber));
}

void cancelModem(int)
{
    if (engine)
        engine->cancelModem();
}

void hangUpModem(int port)
{
    if (engine)
        engine->hangUpModem(Handle(port));
}

talvex_bool defaultPass(int port)
{
    return engine && engine->defaultPass(Handle(port));
}

const char* getAsciiPassStr(int port)
{
    static std::string text;
    return Keep(text, engine ? engine->getAsciiPassStr(Handle(port)) : std::string());
}

int gatwayType(int port)
{
    return engine ? engine->gatwayType(Handle(port)) : 0;
}

const char* gatewayVersion(int port)
{
    static std::string text;
    return Keep(text, engine ? engine->gatewayVersion(Handle(port)) : std::string());
}

const char* gatewaySerialNumber(int port)
{
    static std::string text;
    return Keep(text, engine ? engine->gatewaySerialNumber(Handle(port)) : std::string());
}

talvex_bool gatwayOn(int port)
{
    return engine && engine->gatwayOn(Handle(port));
}

void setGwConnInProg(int port, talvex_bool on)
{
    if (engine)
        engine->setGwConnInProg(Handle(port), on);
}

talvex_bool gwConnInProg(int port)
{
    return engine && engine->gwConnInProg(Handle(port));
}

const char* getNextDebugStr(void)
{
    return engine ? engine->getNextDebugStr() : nullptr;
}

talvex_bool getRxLightStatus(void)
{
    return engine && engine->getRxLightStatus();
}

talvex_bool getTxLightStatus(void)
{
    return engine && engine->getTxLightStatus();
}

const char* getTcpAddr(int port)
{
    static std::string text;
    const auto address = engine ? engine->getTcpAddr(Handle(port)) : std::nullopt;
    return address ? Keep(text, *address) : nullptr;
}

const char* getTcpPort(int port)
{
    static std::string text;
    const auto tcpPort = engine ? engine->getTcpPort(Handle(port)) : std::nullopt;
    return tcpPort ? Keep(text, *tcpPort) : nullptr;
}

talvex_bool getTcpConnectState(int port)
{
    return engine && engine->getTcpConnectState(Handle(port));
}

} // extern "C"

// The program exports every function also under its name with a leading underscore.
#define TALVEX_UNDERSCORE_NAME(name) extern "C" decltype(name) _##name __attribute__((alias(#name)));
TALVEX_UNDERSCORE_NAME(calc_crc16)
TALVEX_UNDERSCORE_NAME(InitNetworkCom)
TALVEX_UNDERSCORE_NAME(GetNetMessage)
TALVEX_UNDERSCORE_NAME(sendMessage)
TALVEX_UNDERSCORE_NAME(queMessage)
TALVEX_UNDERSCORE_NAME(SetBaudrate)
TALVEX_UNDERSCORE_NAME(GetBaudrate)
TALVEX_UNDERSCORE_NAME(SetComPort)
TALVEX_UNDERSCORE_NAME(GetComPort)
TALVEX_UNDERSCORE_NAME(SetComPortState)
TALVEX_UNDERSCORE_NAME(GetComPortState)
TALVEX_UNDERSCORE_NAME(debugOn)
TALVEX_UNDERSCORE_NAME(flushInputQue)
TALVEX_UNDERSCORE_NAME(comOutput)
TALVEX_UNDERSCORE_NAME(comOutputChar)
TALVEX_UNDERSCORE_NAME(waitMultiStr)
TALVEX_UNDERSCORE_NAME(wait4Str)
TALVEX_UNDERSCORE_NAME(TxRetransmit)
TALVEX_UNDERSCORE_NAME(TxRequestConfig)
TALVEX_UNDERSCORE_NAME(TxReqConfigDefPass)
TALVEX_UNDERSCORE_NAME(TxRequestRdrState)
TALVEX_UNDERSCORE_NAME(TxRequestStatus)
TALVEX_UNDERSCORE_NAME(TxRequestStatusSN)
TALVEX_UNDERSCORE_NAME(TxSetDoorMode)
TALVEX_UNDERSCORE_NAME(TxLockdownMode)
TALVEX_UNDERSCORE_NAME(TxSetPanelConfig)
TALVEX_UNDERSCORE_NAME(TxRequestTrans)
TALVEX_UNDERSCORE_NAME(TxRequestTags)
TALVEX_UNDERSCORE_NAME(TxRequestSelfTest)
TALVEX_UNDERSCORE_NAME(TxSetSerialNumber)
TALVEX_UNDERSCORE_NAME(TxSetServiceHours)
TALVEX_UNDERSCORE_NAME(TxSetConfig)
TALVEX_UNDERSCORE_NAME(TxAck)
TALVEX_UNDERSCORE_NAME(TxRTTransControl)
TALVEX_UNDERSCORE_NAME(TxProgCards)
TALVEX_UNDERSCORE_NAME(TxProgPINRange)
TALVEX_UNDERSCORE_NAME(TxProgLimUse)
TALVEX_UNDERSCORE_NAME(TxSetCardStatus)
TALVEX_UNDERSCORE_NAME(TxRequestCardStatus)
TALVEX_UNDERSCORE_NAME(TxRequestInputConfig)
TALVEX_UNDERSCORE_NAME(TxSetInputConfig)
TALVEX_UNDERSCORE_NAME(TxTimeSynch)
TALVEX_UNDERSCORE_NAME(TxRequestTransStats)
TALVEX_UNDERSCORE_NAME(TxClearTransBuff)
TALVEX_UNDERSCORE_NAME(TxApbForgive)
TALVEX_UNDERSCORE_NAME(TxRequestTimeZone)
TALVEX_UNDERSCORE_NAME(TxSetTimeZone)
TALVEX_UNDERSCORE_NAME(TxRequestApb)
TALVEX_UNDERSCORE_NAME(TxSetApb)
TALVEX_UNDERSCORE_NAME(TxRequestFAC)
TALVEX_UNDERSCORE_NAME(TxRequestBatteryStatus)
TALVEX_UNDERSCORE_NAME(TxRequestInputPolarity)
TALVEX_UNDERSCORE_NAME(TxRequestTCP)
TALVEX_UNDERSCORE_NAME(TxSetFAC)
TALVEX_UNDERSCORE_NAME(TxSetFAC16)
TALVEX_UNDERSCORE_NAME(TxReqHoliday)
TALVEX_UNDERSCORE_NAME(TxSetHolidays)
TALVEX_UNDERSCORE_NAME(TxSetHolidayMem)
TALVEX_UNDERSCORE_NAME(TxSetNwPassword)
TALVEX_UNDERSCORE_NAME(TxRequestRdrId)
TALVEX_UNDERSCORE_NAME(TxSetRdrId)
TALVEX_UNDERSCORE_NAME(TxRequestTimeDate)
TALVEX_UNDERSCORE_NAME(TxPCServerStatus)
TALVEX_UNDERSCORE_NAME(TxGroupControl)
TALVEX_UNDERSCORE_NAME(TxChgBusAddr)
TALVEX_UNDERSCORE_NAME(TxReqTimeStamp)
TALVEX_UNDERSCORE_NAME(TxSetTimeStamp)
TALVEX_UNDERSCORE_NAME(TxRequestGrpRpt)
TALVEX_UNDERSCORE_NAME(TxRequestHallRpt)
TALVEX_UNDERSCORE_NAME(TxRequestCtrlID)
TALVEX_UNDERSCORE_NAME(TxRequestCtrlID2)
TALVEX_UNDERSCORE_NAME(TxRequestCtrlID3)
TALVEX_UNDERSCORE_NAME(TxSetBatteryStatus)
TALVEX_UNDERSCORE_NAME(TxSetInputPolarity)
TALVEX_UNDERSCORE_NAME(TxSetTCP)
TALVEX_UNDERSCORE_NAME(TxSetCtrlID)
TALVEX_UNDERSCORE_NAME(TxSetCtrlIDEx)
TALVEX_UNDERSCORE_NAME(TxRequestOutputCfg)
TALVEX_UNDERSCORE_NAME(TxSetOutputCfg)
TALVEX_UNDERSCORE_NAME(TxSetOutput2Cfg)
TALVEX_UNDERSCORE_NAME(TxRequestInOut)
TALVEX_UNDERSCORE_NAME(TxReqPanelConfig)
TALVEX_UNDERSCORE_NAME(TxRequestWiegand)
TALVEX_UNDERSCORE_NAME(TxSetWiegand)
TALVEX_UNDERSCORE_NAME(TxRequestDeviceStatus)
TALVEX_UNDERSCORE_NAME(TxRequestTransLog)
TALVEX_UNDERSCORE_NAME(TxSetTransLog)
TALVEX_UNDERSCORE_NAME(TxResetPanel)
TALVEX_UNDERSCORE_NAME(TxGatewayDiscn)
TALVEX_UNDERSCORE_NAME(TxRapbStatus)
TALVEX_UNDERSCORE_NAME(TxInputEventRpt)
TALVEX_UNDERSCORE_NAME(TxRealTimeTrans)
TALVEX_UNDERSCORE_NAME(TxSetMACAddr)
TALVEX_UNDERSCORE_NAME(TxSetTCPParams)
TALVEX_UNDERSCORE_NAME(TxRequestConfig2Params)
TALVEX_UNDERSCORE_NAME(TxSetConfig2)
TALVEX_UNDERSCORE_NAME(TxDownloadFirmware)
TALVEX_UNDERSCORE_NAME(TxDownloadFirmwareNoNode)
TALVEX_UNDERSCORE_NAME(TxReqWirelessRdrs)
TALVEX_UNDERSCORE_NAME(TxModifyWirelessRdrs)
TALVEX_UNDERSCORE_NAME(TxSetWirelessConfig)
TALVEX_UNDERSCORE_NAME(TxTestPassThrough)
TALVEX_UNDERSCORE_NAME(connect2Gateway)
TALVEX_UNDERSCORE_NAME(shutdownGateway)
TALVEX_UNDERSCORE_NAME(txQueEmpty)
TALVEX_UNDERSCORE_NAME(SetupTALVEXComOpen)
TALVEX_UNDERSCORE_NAME(closeTALVEXCom)
TALVEX_UNDERSCORE_NAME(getModemStatus)
TALVEX_UNDERSCORE_NAME(getTCPError)
TALVEX_UNDERSCORE_NAME(dialModem)
TALVEX_UNDERSCORE_NAME(cancelModem)
TALVEX_UNDERSCORE_NAME(hangUpModem)
TALVEX_UNDERSCORE_NAME(defaultPass)
TALVEX_UNDERSCORE_NAME(getAsciiPassStr)
TALVEX_UNDERSCORE_NAME(gatwayType)
TALVEX_UNDERSCORE_NAME(gatewayVersion)
TALVEX_UNDERSCORE_NAME(gatewaySerialNumber)
TALVEX_UNDERSCORE_NAME(gatwayOn)
TALVEX_UNDERSCORE_NAME(setGwConnInProg)
TALVEX_UNDERSCORE_NAME(gwConnInProg)
TALVEX_UNDERSCORE_NAME(getNextDebugStr)
TALVEX_UNDERSCORE_NAME(getRxLightStatus)
TALVEX_UNDERSCORE_NAME(getTxLightStatus)
TALVEX_UNDERSCORE_NAME(getTcpAddr)
TALVEX_UNDERSCORE_NAME(getTcpPort)
TALVEX_UNDERSCORE_NAME(getTcpConnectState)
