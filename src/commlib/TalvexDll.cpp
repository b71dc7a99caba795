// The C functions of TALVEXDLL.h. Each call runs on the library's engine thread, one at a time, and
// reaches the engine method of the same name; the library's own forms of a few messages are in
// LibraryMessages. Before InitNetworkCom every function does nothing and returns its failure value.
#include "commlib/TALVEXDLL.h"

#include "comm/CArguments.h"
#include "comm/Crc16.h"
#include "comm/TQVProtocolForm.h"
#include "commlib/LibraryHost.h"
#include "commlib/LibraryMessages.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

using comm::PortHandle;
using namespace comm::capi;
using comm::TQVProtocolForm;

namespace {

struct Library {
    commlib::LibraryHost host;
    std::unique_ptr<TQVProtocolForm> engine;
};

std::atomic<Library*> library { nullptr };
std::mutex initMutex;
// Calls that may still use the library object; unloading frees it only when none is left.
std::atomic<int> callers { 0 };
std::atomic<bool> unloading { false };

// Holds off the freeing of the library for the length of one call.
struct CallerGuard {
    CallerGuard() { ++callers; }
    ~CallerGuard() { --callers; }
    CallerGuard(const CallerGuard&) = delete;
    CallerGuard& operator=(const CallerGuard&) = delete;
};

// Runs work(engine) on the engine thread; failure when there is no engine or the library is unloading.
template <typename Result, typename Work> Result Call(Result failure, Work work)
{
    if (unloading)
        return failure;
    CallerGuard guard;
    Library* lib = library.load();
    if (!lib)
        return failure;
    Result result = failure;
    if (!lib->host.Run([&] { result = work(*lib->engine); }))
        return failure;
    return result;
}

template <typename Work> void Do(Work work)
{
    if (unloading)
        return;
    CallerGuard guard;
    Library* lib = library.load();
    if (lib)
        lib->host.Run([&] { work(*lib->engine); });
}

// A TCP port text must be a port number: the socket layer never resolves a service name from it.
bool IsPortNumber(const char* text)
{
    if (!text)
        return false;
    const char* end = text + std::char_traits<char>::length(text);
    int value = 0;
    const auto [last, error] = std::from_chars(text, end, value);
    return error == std::errc() && last == end && value >= 1 && value <= 65535;
}

// Ends the engine when the library is unloaded, also while other threads of the host still call: from
// here on every call returns its failure value at once. The engine thread stops after the call it is
// running; the engine goes once no call can reach it any more.
__attribute__((destructor)) void Unload()
{
    unloading = true;
    Library* lib = library.exchange(nullptr);
    if (!lib)
        return;
    QVProtocolForm = nullptr;
    lib->engine->cancelModem(); // a dial or logon in progress gives up
    lib->host.Stop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (callers.load() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    if (callers.load() != 0)
        return; // a caller is stuck inside: leave the object to it rather than free it under it
    lib->engine.reset();
    delete lib;
}

} // namespace

extern "C" {

void* QVProtocolForm = nullptr;

int calc_crc16(const unsigned char* data, int length)
{
    return data && length > 0 ? comm::calc_crc16(data, static_cast<std::size_t>(length)) : 0;
}

void InitNetworkCom(void)
{
    std::lock_guard lock(initMutex);
    if (library.load() || unloading)
        return; // one engine for the life of the library
    auto* lib = new Library;
    lib->engine = std::make_unique<TQVProtocolForm>(lib->host);
    lib->engine->SetBuild(comm::EngineBuild::Library);
    lib->host.Start();
    lib->host.Run([&] { lib->engine->InitNetworkCom(); });
    QVProtocolForm = lib->engine.get();
    library = lib;
}

talvex_bool GetNetMessage(int port, unsigned char* buffer)
{
    return buffer
        && Call(false, [&](TQVProtocolForm& e) { return e.GetNetMessage(Handle(port), buffer, 132); });
}

void sendMessage(int port, const unsigned char* message, int length)
{
    if (message && length > 0)
        Do([&](TQVProtocolForm& e) {
            e.sendMessage(Handle(port), message, static_cast<std::size_t>(length));
        });
}

void queMessage(int port, unsigned char* message, int length)
{
    if (message && length > 0)
        Do([&](TQVProtocolForm& e) {
            e.queMessage(Handle(port), message, static_cast<std::size_t>(length));
        });
}

void SetBaudrate(int port, int baud)
{
    Do([&](TQVProtocolForm& e) { e.SetBaudrate(Handle(port), baud); });
}

int GetBaudrate(int port)
{
    return Call(0, [&](TQVProtocolForm& e) { return e.GetBaudrate(Handle(port)); });
}

void SetComPort(int port, talvex_byte comNumber)
{
    Do([&](TQVProtocolForm& e) { e.SetComPort(Handle(port), comNumber); });
}

talvex_byte GetComPort(int port)
{
    return Call(talvex_byte(0),
        [&](TQVProtocolForm& e) { return static_cast<talvex_byte>(e.GetComPort(Handle(port))); });
}

talvex_bool SetComPortState(int port, talvex_bool open)
{
    return Call(false, [&](TQVProtocolForm& e) { return e.SetComPortState(Handle(port), open); });
}

talvex_bool GetComPortState(int port)
{
    return Call(false, [&](TQVProtocolForm& e) {
        const comm::CommChannel* channel = e.Channel(Handle(port));
        return channel && channel->port && channel->port->Open();
    });
}

void debugOn(talvex_bool on)
{
    Do([&](TQVProtocolForm& e) { e.debugOn(on); });
}

void flushInputQue(int port)
{
    Do([&](TQVProtocolForm& e) { e.flushInputQue(Handle(port)); });
}

void comOutput(int port, const char* text)
{
    Do([&](TQVProtocolForm& e) { e.comOutput(Handle(port), Text(text)); });
}

void comOutputChar(int port, talvex_byte character)
{
    Do([&](TQVProtocolForm& e) { e.comOutputChar(Handle(port), character); });
}

int waitMultiStr(int port, const char* alternatives, int timeout)
{
    return Call(
        0, [&](TQVProtocolForm& e) { return e.waitMultiStr(Handle(port), Text(alternatives), timeout); });
}

talvex_bool wait4Str(int port, const char* text, int timeout)
{
    return Call(false, [&](TQVProtocolForm& e) { return e.wait4Str(Handle(port), Text(text), timeout); });
}

// ---- Message builders ----

void TxRetransmit(int port, talvex_byte node, talvex_byte code)
{
    Do([&](TQVProtocolForm& e) { e.TxRetransmit(Handle(port), node, code); });
}

void TxRequestConfig(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestConfig(Handle(port), node); });
}

void TxReqConfigDefPass(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxReqConfigDefPass(Handle(port), node); });
}

void TxRequestStatus(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestStatus(Handle(port), node); });
}

void TxSetDoorMode(int port, talvex_byte node, talvex_byte mode)
{
    Do([&](TQVProtocolForm& e) { e.TxSetDoorMode(Handle(port), node, mode, 0); });
}

void TxRequestTrans(int port, talvex_byte node, talvex_byte code)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestTrans(Handle(port), node, code); });
}

void TxRequestTags(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestTags(Handle(port), node); });
}

void TxRequestSelfTest(int port, talvex_byte node, talvex_byte code)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestSelfTest(Handle(port), node, code); });
}

void TxSetSerialNumber(int port, talvex_byte node, const unsigned char* serial)
{
    Do([&](TQVProtocolForm& e) { e.TxSetSerialNumber(Handle(port), node, Block(serial, 10)); });
}

void TxSetServiceHours(int port, talvex_byte node, talvex_word hours)
{
    Do([&](TQVProtocolForm& e) { e.TxSetServiceHours(Handle(port), node, hours); });
}

void TxSetConfig(int port, talvex_byte node, talvex_byte flags, const unsigned char* configuration)
{
    Do([&](TQVProtocolForm& e) { e.TxSetConfig(Handle(port), node, flags, Block(configuration, 12)); });
}

void TxAck(int port, talvex_byte node, talvex_byte type)
{
    Do([&](TQVProtocolForm& e) { e.TxAck(Handle(port), node, type); });
}

void TxRTTransControl(int port, talvex_bool hold)
{
    Do([&](TQVProtocolForm& e) { e.TxRTTransControl(Handle(port), hold); });
}

void TxProgCards(int port, talvex_byte node, talvex_word firstCard, talvex_word lastCard, talvex_byte code,
    talvex_bool setBit7)
{
    Do([&](TQVProtocolForm& e) {
        e.TxProgCards(Handle(port), node, firstCard, lastCard, code, setBit7 != 0);
    });
}

void TxProgLimUse(
    int port, talvex_byte node, talvex_byte b7, talvex_word w10, talvex_word w12, talvex_word w8)
{
    Do([&](TQVProtocolForm& e) { e.TxProgLimUse(Handle(port), node, b7, w10, w12, w8); });
}

void TxSetCardStatus(int port, talvex_byte node, talvex_word value, talvex_word firstCard,
    talvex_word lastCard, const unsigned char* status, talvex_byte flag)
{
    const auto statusBytes = Block(status, StatusBytes(firstCard, lastCard));
    Do([&](TQVProtocolForm& e) {
        e.TxSetCardStatus(Handle(port), node, value, firstCard, lastCard, statusBytes, flag != 0, false);
    });
}

void TxRequestCardStatus(int port, talvex_byte node, talvex_word firstCard, talvex_word lastCard)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestCardStatus(Handle(port), node, firstCard, lastCard); });
}

void TxRequestInputConfig(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestInputConfig(Handle(port), node); });
}

void TxSetInputConfig(int port, talvex_byte node, const unsigned char* data)
{
    Do([&](TQVProtocolForm& e) { e.TxSetInputConfig(Handle(port), node, Block(data, 86), false); });
}

void TxTimeSynch(int port, talvex_byte node, const unsigned char* dateTime)
{
    Do([&](TQVProtocolForm& e) { e.TxTimeSynch(Handle(port), node, Block(dateTime, 7)); });
}

void TxRequestTransStats(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestTransStats(Handle(port), node); });
}

void TxClearTransBuff(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxClearTransBuff(Handle(port), node); });
}

void TxApbForgive(int port, talvex_byte node, talvex_word firstCard, talvex_word lastCard)
{
    Do([&](TQVProtocolForm& e) { e.TxApbForgive(Handle(port), node, firstCard, lastCard); });
}

void TxRequestTimeZone(int port, talvex_byte node, talvex_byte zone)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestTimeZone(Handle(port), node, zone); });
}

void TxSetTimeZone(int port, talvex_byte node, talvex_byte zone, const unsigned char* block)
{
    Do([&](TQVProtocolForm& e) { e.TxSetTimeZone(Handle(port), node, zone, Block(block, 68)); });
}

void TxRequestApb(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestApb(Handle(port), node); });
}

void TxSetApb(int port, talvex_byte node, const unsigned char* data, talvex_byte flags)
{
    Do([&](TQVProtocolForm& e) { e.TxSetApb(Handle(port), node, Block(data, 10), flags); });
}

void TxRequestFAC(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestFAC(Handle(port), node); });
}

void TxSetFAC(int port, talvex_byte node, const unsigned char* codes)
{
    Do([&](TQVProtocolForm& e) { e.TxSetFAC(Handle(port), node, Block(codes, 6)); });
}

void TxSetFAC16_(int port, talvex_byte node, talvex_byte count, const unsigned char* codes)
{
    Do([&](TQVProtocolForm& e) { e.TxSetFAC16(Handle(port), node, count, Block(codes, 32)); });
}

void TxReqHoliday(int port, talvex_byte node, int block)
{
    Do([&](TQVProtocolForm& e) { e.TxReqHoliday(Handle(port), node, block); });
}

void TxSetHolidays(int port, talvex_byte node, int count, const unsigned char* holidays)
{
    Do([&](TQVProtocolForm& e) {
        e.TxSetHolidays(Handle(port), node, count, Block(holidays, 3 * std::clamp(count, 0, 32) + 2));
    });
}

void TxSetHolidayMem(int port, talvex_byte node, int block, int count, const unsigned char* holidays)
{
    Do([&](TQVProtocolForm& e) {
        e.TxSetHolidayMem(
            Handle(port), node, block, count, Block(holidays, 3 * std::clamp(count, 0, 32) + 2));
    });
}

void TxSetNwPassword(int port, talvex_byte node, talvex_word currentValue, const char* newPassword)
{
    Do([&](TQVProtocolForm& e) { e.TxSetNwPassword(Handle(port), node, currentValue, Text(newPassword)); });
}

void TxRequestRdrId(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestRdrId(Handle(port), node); });
}

void TxSetRdrId(int port, talvex_byte node, const unsigned char* name)
{
    Do([&](TQVProtocolForm& e) { e.TxSetRdrId(Handle(port), node, Block(name, 20)); });
}

void TxRequestTimeDate(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestTimeDate(Handle(port), node); });
}

void TxPCServerStatus(int port, talvex_byte node, talvex_byte a, talvex_byte b)
{
    // No serial text: bit 0 of [6] stays clear and [7] is 0.
    Do([&](TQVProtocolForm& e) { e.TxPCServerStatus(Handle(port), node, a != 0, b != 0, std::string()); });
}

void TxGroupControl(int port, talvex_byte node, talvex_byte command, talvex_bool markNode)
{
    Do([&](TQVProtocolForm& e) { e.TxGroupControl(Handle(port), node, command, markNode != 0); });
}

void TxChgBusAddr(int port, talvex_byte node, const char* text, talvex_byte newAddress)
{
    Do([&](TQVProtocolForm& e) { e.TxChgBusAddr(Handle(port), node, Text(text), newAddress); });
}

void TxReqTimeStamp(int port, talvex_byte node, int code)
{
    Do([&](TQVProtocolForm& e) { e.TxReqTimeStamp(Handle(port), node, code); });
}

void TxSetTimeStamp(int port, talvex_byte node, int code, const unsigned char* stamp)
{
    Do([&](TQVProtocolForm& e) { e.TxSetTimeStamp(Handle(port), node, code, Block(stamp, 8)); });
}

void TxRequestGrpRpt(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestGrpRpt(Handle(port), node); });
}

void TxRequestHallRpt(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestHallRpt(Handle(port), node); });
}

void TxRequestCtrlID(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestCtrlID(Handle(port), node); });
}

void TxSetCtrlID(int port, talvex_byte node, const unsigned char* id)
{
    Do([&](TQVProtocolForm& e) { e.TxSetCtrlID(Handle(port), node, Block(id, 20)); });
}

void TxRequestOutputCfg(int port, talvex_byte node, talvex_byte output)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestOutputCfg(Handle(port), node, output); });
}

void TxSetOutputCfg(int port, talvex_byte node, talvex_byte output, const unsigned char* settings)
{
    Do([&](TQVProtocolForm& e) { e.TxSetOutputCfg(Handle(port), node, output, Block(settings, 10)); });
}

void TxSetOutput2Cfg(int port, talvex_byte node, talvex_byte n, const unsigned char* settings)
{
    Do([&](TQVProtocolForm& e) { commlib::TxSetOutput2Cfg(e, Handle(port), node, n, settings); });
}

void TxRequestInOut(int port, talvex_byte node, talvex_word card)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestInOut(Handle(port), node, card); });
}

void TxRequestWiegand(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestWiegand(Handle(port), node); });
}

void TxSetWiegand(int port, talvex_byte node, talvex_byte b6, talvex_byte b7)
{
    Do([&](TQVProtocolForm& e) { e.TxSetWiegand(Handle(port), node, b6, b7); });
}

void TxRequestTransLog(int port, talvex_byte node)
{
    Do([&](TQVProtocolForm& e) { e.TxRequestTransLog(Handle(port), node); });
}

void TxSetTransLog(int port, talvex_byte node, const unsigned char* bitmap)
{
    Do([&](TQVProtocolForm& e) { e.TxSetTransLog(Handle(port), node, Block(bitmap, 12)); });
}

void TxGatewayDiscn(int port, talvex_byte node)
{
    Library* lib = library.load();
    Do([&](TQVProtocolForm& e) { commlib::TxGatewayDiscn(e, lib->host, Handle(port), node); });
}

void TxRapbStatus(int port, int sourcePort, const unsigned char* data)
{
    if (data)
        Do([&](TQVProtocolForm& e) { e.TxRapbStatus(Handle(port), Handle(sourcePort), data); });
}

void TxRealTimeTrans(int port, int sourcePort, const unsigned char* data)
{
    if (data)
        Do([&](TQVProtocolForm& e) { e.TxRealTimeTrans(Handle(port), Handle(sourcePort), data); });
}

void TxTestPassThrough(int port)
{
    Do([&](TQVProtocolForm& e) { e.TxTestPassThrough(Handle(port)); });
}

// ---- Link set-up, gateway, modem and status ----

talvex_bool connect2Gateway(int port)
{
    return Call(false, [&](TQVProtocolForm& e) { return e.connect2GatewayPlain(Handle(port)); });
}

void shutdownGateway(int port)
{
    Do([&](TQVProtocolForm& e) { e.shutdownGateway(Handle(port)); });
}

talvex_bool txQueEmpty(int port)
{
    return Call(false, [&](TQVProtocolForm& e) { return e.txQueEmpty(Handle(port)); });
}

int SetupTALVEXComOpen(const char* password, talvex_byte comNumber, int baud, const char* tcpAddress,
    const char* tcpPort, talvex_bool useTcp, talvex_bool openNow)
{
    if (useTcp && !IsPortNumber(tcpPort))
        return comm::OpenFailed;
    return Call(int(comm::OpenFailed), [&](TQVProtocolForm& e) {
        return int(e.SetupTALVEXComOpen(
            Text(password), comNumber, baud, Text(tcpAddress), Text(tcpPort), useTcp, openNow));
    });
}

void closeTALVEXCom(int port)
{
    Do([&](TQVProtocolForm& e) { e.closeTALVEXCom(Handle(port)); });
}

int getModemStatus(int port)
{
    return Call(0, [&](TQVProtocolForm& e) { return e.getModemStatus(Handle(port)); });
}

talvex_bool getTCPError(void)
{
    return Call(false, [&](TQVProtocolForm& e) { return e.getTCPError(); });
}

talvex_bool dialModem(int port, const char* phoneNumber)
{
    return Call(false, [&](TQVProtocolForm& e) { return e.dialModem(Handle(port), Text(phoneNumber)); });
}

void cancelModem(int)
{
    // Straight to the engine's flag, so it reaches a dial or logon that another call is running.
    CallerGuard guard;
    if (Library* lib = library.load())
        lib->engine->cancelModem();
}

void hangUpModem(int port)
{
    Do([&](TQVProtocolForm& e) { e.hangUpModem(Handle(port)); });
}

talvex_bool defaultPass(int port)
{
    return Call(false, [&](TQVProtocolForm& e) { return e.defaultPass(Handle(port)); });
}

const char* getAsciiPassStr(int port)
{
    static std::string text;
    return Call(static_cast<const char*>(nullptr),
        [&](TQVProtocolForm& e) { return Keep(text, e.getAsciiPassStr(Handle(port))); });
}

talvex_bool gatwayOn(int port)
{
    return Call(false, [&](TQVProtocolForm& e) { return e.gatwayOn(Handle(port)); });
}

void setGwConnInProg(int port, talvex_bool on)
{
    Do([&](TQVProtocolForm& e) { e.setGwConnInProg(Handle(port), on); });
}

talvex_bool gwConnInProg(int port)
{
    return Call(false, [&](TQVProtocolForm& e) { return e.gwConnInProg(Handle(port)); });
}

const char* getNextDebugStr(void)
{
    static std::string text;
    return Call(static_cast<const char*>(nullptr), [&](TQVProtocolForm& e) -> const char* {
        const char* line = e.getNextDebugStr();
        return line ? Keep(text, line) : nullptr;
    });
}

talvex_bool getRxLightStatus(void)
{
    return Call(false, [&](TQVProtocolForm& e) { return e.getRxLightStatus(); });
}

talvex_bool getTxLightStatus(void)
{
    return Call(false, [&](TQVProtocolForm& e) { return e.getTxLightStatus(); });
}

const char* getTcpAddr(int port)
{
    static std::string text;
    return Call(static_cast<const char*>(nullptr), [&](TQVProtocolForm& e) -> const char* {
        const auto address = e.getTcpAddr(Handle(port));
        return address ? Keep(text, *address) : nullptr;
    });
}

const char* getTcpPort(int port)
{
    static std::string text;
    return Call(static_cast<const char*>(nullptr), [&](TQVProtocolForm& e) -> const char* {
        const auto tcpPort = e.getTcpPort(Handle(port));
        return tcpPort ? Keep(text, *tcpPort) : nullptr;
    });
}

talvex_bool getTcpConnectState(int port)
{
    return Call(false, [&](TQVProtocolForm& e) { return e.getTcpConnectState(Handle(port)); });
}

} // extern "C"

// Every function is exported also under its name with a leading underscore (TxSetFAC16 only so, and
// as TxSetFAC16_); TALVEXDLL.map lists the names the library exports.
#define TALVEX_UNDERSCORE_NAME(name) extern "C" decltype(name) _##name __attribute__((alias(#name)));
TALVEX_UNDERSCORE_NAME(GetBaudrate)
TALVEX_UNDERSCORE_NAME(GetComPort)
TALVEX_UNDERSCORE_NAME(GetComPortState)
TALVEX_UNDERSCORE_NAME(GetNetMessage)
TALVEX_UNDERSCORE_NAME(InitNetworkCom)
TALVEX_UNDERSCORE_NAME(SetBaudrate)
TALVEX_UNDERSCORE_NAME(SetComPort)
TALVEX_UNDERSCORE_NAME(SetComPortState)
TALVEX_UNDERSCORE_NAME(SetupTALVEXComOpen)
TALVEX_UNDERSCORE_NAME(TxAck)
TALVEX_UNDERSCORE_NAME(TxApbForgive)
TALVEX_UNDERSCORE_NAME(TxChgBusAddr)
TALVEX_UNDERSCORE_NAME(TxClearTransBuff)
TALVEX_UNDERSCORE_NAME(TxGatewayDiscn)
TALVEX_UNDERSCORE_NAME(TxGroupControl)
TALVEX_UNDERSCORE_NAME(TxPCServerStatus)
TALVEX_UNDERSCORE_NAME(TxProgCards)
TALVEX_UNDERSCORE_NAME(TxProgLimUse)
TALVEX_UNDERSCORE_NAME(TxRTTransControl)
TALVEX_UNDERSCORE_NAME(TxReqConfigDefPass)
TALVEX_UNDERSCORE_NAME(TxReqHoliday)
TALVEX_UNDERSCORE_NAME(TxReqTimeStamp)
TALVEX_UNDERSCORE_NAME(TxRequestApb)
TALVEX_UNDERSCORE_NAME(TxRequestCardStatus)
TALVEX_UNDERSCORE_NAME(TxRequestConfig)
TALVEX_UNDERSCORE_NAME(TxRequestCtrlID)
TALVEX_UNDERSCORE_NAME(TxRequestFAC)
TALVEX_UNDERSCORE_NAME(TxRequestGrpRpt)
TALVEX_UNDERSCORE_NAME(TxRequestHallRpt)
TALVEX_UNDERSCORE_NAME(TxRequestInOut)
TALVEX_UNDERSCORE_NAME(TxRequestInputConfig)
TALVEX_UNDERSCORE_NAME(TxRequestOutputCfg)
TALVEX_UNDERSCORE_NAME(TxRequestRdrId)
TALVEX_UNDERSCORE_NAME(TxRequestSelfTest)
TALVEX_UNDERSCORE_NAME(TxRequestStatus)
TALVEX_UNDERSCORE_NAME(TxRequestTags)
TALVEX_UNDERSCORE_NAME(TxRequestTimeDate)
TALVEX_UNDERSCORE_NAME(TxRequestTimeZone)
TALVEX_UNDERSCORE_NAME(TxRequestTrans)
TALVEX_UNDERSCORE_NAME(TxRequestTransLog)
TALVEX_UNDERSCORE_NAME(TxRequestTransStats)
TALVEX_UNDERSCORE_NAME(TxRequestWiegand)
TALVEX_UNDERSCORE_NAME(TxRetransmit)
TALVEX_UNDERSCORE_NAME(TxSetApb)
TALVEX_UNDERSCORE_NAME(TxSetCardStatus)
TALVEX_UNDERSCORE_NAME(TxSetConfig)
TALVEX_UNDERSCORE_NAME(TxSetCtrlID)
TALVEX_UNDERSCORE_NAME(TxSetDoorMode)
TALVEX_UNDERSCORE_NAME(TxSetFAC)
TALVEX_UNDERSCORE_NAME(TxSetHolidayMem)
TALVEX_UNDERSCORE_NAME(TxSetHolidays)
TALVEX_UNDERSCORE_NAME(TxSetInputConfig)
TALVEX_UNDERSCORE_NAME(TxSetNwPassword)
TALVEX_UNDERSCORE_NAME(TxSetOutput2Cfg)
TALVEX_UNDERSCORE_NAME(TxSetOutputCfg)
TALVEX_UNDERSCORE_NAME(TxSetRdrId)
TALVEX_UNDERSCORE_NAME(TxSetSerialNumber)
TALVEX_UNDERSCORE_NAME(TxSetServiceHours)
TALVEX_UNDERSCORE_NAME(TxSetTimeStamp)
TALVEX_UNDERSCORE_NAME(TxSetTimeZone)
TALVEX_UNDERSCORE_NAME(TxSetTransLog)
TALVEX_UNDERSCORE_NAME(TxSetWiegand)
TALVEX_UNDERSCORE_NAME(TxTestPassThrough)
TALVEX_UNDERSCORE_NAME(TxTimeSynch)
TALVEX_UNDERSCORE_NAME(calc_crc16)
TALVEX_UNDERSCORE_NAME(cancelModem)
TALVEX_UNDERSCORE_NAME(comOutput)
TALVEX_UNDERSCORE_NAME(comOutputChar)
TALVEX_UNDERSCORE_NAME(connect2Gateway)
TALVEX_UNDERSCORE_NAME(debugOn)
TALVEX_UNDERSCORE_NAME(defaultPass)
TALVEX_UNDERSCORE_NAME(dialModem)
TALVEX_UNDERSCORE_NAME(flushInputQue)
TALVEX_UNDERSCORE_NAME(gatwayOn)
TALVEX_UNDERSCORE_NAME(getAsciiPassStr)
TALVEX_UNDERSCORE_NAME(getModemStatus)
TALVEX_UNDERSCORE_NAME(getNextDebugStr)
TALVEX_UNDERSCORE_NAME(getRxLightStatus)
TALVEX_UNDERSCORE_NAME(getTCPError)
TALVEX_UNDERSCORE_NAME(getTcpConnectState)
TALVEX_UNDERSCORE_NAME(getTxLightStatus)
TALVEX_UNDERSCORE_NAME(gwConnInProg)
TALVEX_UNDERSCORE_NAME(hangUpModem)
TALVEX_UNDERSCORE_NAME(setGwConnInProg)
TALVEX_UNDERSCORE_NAME(shutdownGateway)
TALVEX_UNDERSCORE_NAME(txQueEmpty)
TALVEX_UNDERSCORE_NAME(wait4Str)
TALVEX_UNDERSCORE_NAME(waitMultiStr)
TALVEX_UNDERSCORE_NAME(queMessage)
TALVEX_UNDERSCORE_NAME(sendMessage)
TALVEX_UNDERSCORE_NAME(closeTALVEXCom)
TALVEX_UNDERSCORE_NAME(getTcpAddr)
TALVEX_UNDERSCORE_NAME(getTcpPort)
TALVEX_UNDERSCORE_NAME(TxRapbStatus)
TALVEX_UNDERSCORE_NAME(TxRealTimeTrans)
extern "C" decltype(TxSetFAC16_) _TxSetFAC16 __attribute__((alias("TxSetFAC16_")));
