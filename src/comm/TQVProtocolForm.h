#pragma once
// TQVProtocolForm: the panel protocol engine. It owns the table of channels (handles 1 to 99), queues
// messages in each channel's transmit ring and writes them as NetFrames when the line has been quiet
// for 80 ms and a back-off has run out, reassembles received frames into NetMessages, holds and
// releases the panels' real-time transactions, relays transactions between channels and keeps the
// trace and the line lights.
//
// The engine is plain C++: ports, the scheduler timer and the event loop come from its EngineHost.
// Every call, and every port event, runs on one thread (the program's user-interface thread, or the
// C library's own thread); only the line-idle countdowns are shared with the timing thread.
#include "comm/CommChannel.h"
#include "comm/DebugTrace.h"
#include "comm/EngineBuild.h"
#include "comm/EngineHost.h"
#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"
#include "comm/TimingThread.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace comm {

class TQVProtocolForm : public apd::ApdPortEvents {
public:
    static constexpr const char* Caption = "TALVEX Network debug";
    static constexpr int TcpDefaultPort = 10001;
    static constexpr int RandWaitInterval = 5; // ms
    static constexpr int HoldQueueThreshold = 5; // more queued messages than this holds real-time traffic
    static constexpr std::size_t MaxNetworkPasswordLength = 15; // what Set Network Password carries

    explicit TQVProtocolForm(EngineHost& host);
    ~TQVProtocolForm() override;
    TQVProtocolForm(const TQVProtocolForm&) = delete;
    TQVProtocolForm& operator=(const TQVProtocolForm&) = delete;

    // Marks every channel free and resets the engine-wide state; starts the timing thread.
    void InitNetworkCom();
    // The communication library runs its build of the engine (see EngineBuild.h); set before any channel.
    void SetBuild(EngineBuild build) { build_ = build; }
    EngineBuild Build() const { return build_; }

    // ---- Channels and ports ----

    // Takes the lowest free handle, creates its port (serial COM n at baud, or a socket to tcpAddress
    // on tcpPort, 10001 when tcpPort is not a decimal number) and opens it when openNow is set.
    // Returns the handle, or OpenFailed when no handle is free or the port could not be opened.
    PortHandle SetupTALVEXComOpen(const std::string& password, std::uint8_t comNumber, int baudRate,
        const std::string& tcpAddress, const std::string& tcpPort, std::uint8_t tcpFlag,
        std::uint8_t openNow);
    void SetChannelEndpoint(
        PortHandle handle, const std::string& address, std::uint8_t tcpFlag, const std::string& portText);
    // Opens or closes the channel's port; true when its open state now equals the request. A socket
    // connects in the background (getTcpConnectState follows).
    bool SetComPortState(PortHandle handle, std::uint8_t open);
    // Whether the channel is up: TCP connected, or a serial port open with fewer than 3 bad flushes.
    bool GetComPortState(PortHandle handle) const;
    // Closes the port and frees the handle.
    void closeTALVEXCom(PortHandle handle);

    void SetBaudrate(PortHandle handle, int baud);
    int GetBaudrate(PortHandle handle) const;
    void SetComPort(PortHandle handle, int comNumber);
    int GetComPort(PortHandle handle) const;
    std::optional<std::string> getTcpAddr(PortHandle handle) const;
    std::optional<std::string> getTcpPort(PortHandle handle) const;
    bool getTcpConnectState(PortHandle handle) const;
    // A socket error on any channel since that channel's last connect or open.
    bool getTCPError() const;
    // A socket error on this channel since its last connect or open.
    bool getTCPError(PortHandle handle) const;
    bool getLineError() const { return lineError_; }
    std::string getAsciiPassStr(PortHandle handle) const;
    // True when the channel uses the panels' factory default password.
    bool defaultPass(PortHandle handle) const;

    bool IsChannelOpen(PortHandle handle) const;
    // The handle whose port object this is; 101 when none.
    PortHandle FindChannelOfPort(const apd::ApdPort* port) const;

    // The NetworkPasswordValue builders put in bytes [4..5] for this handle; handle 0 gives the value
    // of the channel most recently opened or given a new password.
    std::uint16_t NetworkPasswordValue(PortHandle handle) const;
    // Gives an open channel a new password text (after the panels were told it) and makes its value the
    // broadcast value.
    void SetNetworkPassword(PortHandle handle, const std::string& password);

    // The channel record of a handle that is in use, or nullptr (the dialogues and tests use it).
    CommChannel* Channel(PortHandle handle);
    const CommChannel* Channel(PortHandle handle) const;
    int HighestHandle() const { return highestHandle_; }

    // ---- Transmit ----

    // Writes the CRC into the last two bytes of message and appends it to the handle's transmit ring,
    // or with handle 0 to every open channel. Returns whether at least one channel took it; a channel
    // that is not open, is in a dialogue, or whose ring has no room for it drops it.
    bool queMessage(PortHandle handle, std::uint8_t* message, std::size_t length);
    bool queMessage(PortHandle handle, NetMessage& message)
    {
        return queMessage(handle, message.data(), message.size());
    }
    // Writes one NetFrame at once, bypassing the queue (the CRC must be in place).
    void sendMessage(PortHandle handle, const std::uint8_t* message, std::size_t length);
    bool txQueEmpty(PortHandle handle) const;
    int QueuedMessages(PortHandle handle) const;

    bool EnqueueTx(PortHandle handle, const std::uint8_t* message, std::size_t length);
    std::size_t DequeueTx(PortHandle handle, std::uint8_t* destination);
    void ResetTxRing(PortHandle handle);
    void ResetRxRing(PortHandle handle);
    // Back-off ticks drawn for a message type: class 1 0..7, class 2 2, classes 3 and 4 4..19.
    int PickBackoffTicks(std::uint8_t type);
    bool IsLineIdle(PortHandle handle) const;
    // One 5-ms tick of the scheduler (RandWaitTimer's handler).
    void RandWaitTimerTimer();
    bool SchedulerBusy() const { return schedulerBusy_; }
    std::uint8_t ReceiveActivityCountdown(PortHandle handle) const { return timing_.Countdown(handle); }
    TMsgTimingTread& TimingThread() { return timing_; }

    // Raw text on the port, for the modem and gateway dialogues.
    void comOutput(PortHandle handle, const std::string& text);
    void comOutputChar(PortHandle handle, std::uint8_t byte);
    bool wait4Str(PortHandle handle, const std::string& text, std::int64_t ticks);
    int waitMultiStr(PortHandle handle, const std::string& textsSeparatedByCaret, std::int64_t ticks);
    void flushInputQue(PortHandle handle);

    // ---- Receive ----

    // Copies the next complete, CRC-checked message of the channel into buffer (bufferSize bytes) and
    // returns true, with its length in *messageLength when given; false when none is ready. A message
    // longer than the buffer is dropped (MaxReceivedMessageLength bytes always suffice).
    bool GetNetMessage(PortHandle handle, std::uint8_t* buffer, std::size_t bufferSize,
        std::size_t* messageLength = nullptr);
    // Length of the message at the read index, or 0 when none can be taken now (w: the write index).
    std::size_t ExtractFrame(PortHandle handle, std::size_t w);
    bool ResyncRxRing(PortHandle handle, std::size_t w, std::size_t step);
    std::uint16_t Crc16OfRing(PortHandle handle, std::size_t start, std::size_t count) const;

    // ---- Real-time flow control and relays ----

    void ControlRealTimeHold(PortHandle handle);
    // Sends the hold (hold != 0) or release broadcast 4 times ahead of the queue; handle 0 does so on
    // every open channel.
    void TxRTTransControl(PortHandle handle, std::uint8_t hold);
    // Relays to handle, or with handle 0 to every other open channel than sourceHandle. The caller relays
    // only what it accepted from a logged-in reader. TxRealTimeTrans takes the 26 bytes from the received
    // transaction's byte [4]; TxRapbStatus the 3 bytes from the status's byte [5]; TxInputEventRpt the
    // whole received 40-byte input event (never relayed from one TCP link to another).
    void TxRealTimeTrans(PortHandle handle, PortHandle sourceHandle, const std::uint8_t* data);
    void TxRapbStatus(PortHandle handle, PortHandle sourceHandle, const std::uint8_t* data);
    void TxInputEventRpt(PortHandle handle, PortHandle sourceHandle, const std::uint8_t* message);
    int RelaySequence() const { return relaySequence_; }

    // ---- Trace and lights ----

    void debugOn(std::uint8_t on) { trace_.SetOn(on != 0); }
    const char* getNextDebugStr() { return trace_.Next(); }
    bool getRxLightStatus() { return trace_.TakeRxLight(); }
    bool getTxLightStatus() { return trace_.TakeTxLight(); }
    void AddDebugLine(const std::string& text) { trace_.Add(text); }
    // Told, inside the port's receive event, the handle of a link whose received bytes were just taken
    // into its receive ring, so that the messages they complete need not wait for the next poll. The
    // listener must not hand them out from inside the call: a consumer may close that very port.
    void SetArrivalListener(std::function<void(PortHandle)> listener) { arrivalListener_ = std::move(listener); }
    void AddDebugHexDump(
        PortHandle handle, std::size_t count, const std::string& heading, const std::uint8_t* bytes);
    // Adds the line describing a received message of length bytes.
    void DescribeMessage(PortHandle handle, const std::uint8_t* message, std::size_t length);

    // ---- Modem and gateway dialogues ----
    // While a dialogue runs, the channel is in raw-text mode: queueing drops messages and received
    // bytes stay in the port for the dialogue's own waits. The dialogues keep the event loop running.

    void setGwConnInProg(PortHandle handle, std::uint8_t on);
    bool gwConnInProg(PortHandle handle) const;
    // Stops a running dial or gateway logon at its next check; safe to call from any thread.
    void cancelModem() { dialogueCancel_ = true; }
    // The modem status 0..8 of the last dial step (see ModemStatus), then 0 until the next step.
    int getModemStatus(PortHandle handle);
    // Checks that a modem answers "AT" and starts the dial on tmrModem; false when no modem answers.
    bool dialModem(PortHandle handle, const std::string& phoneNumber);
    // The dial itself (tmrModem's handler): echo off, dial, then up to 30 waits for the modem's answer.
    void tmrModemTimer();
    void hangUpModem(PortHandle handle);
    // The text logon through a panel gateway's menu; true when the gateway reported itself on.
    bool connect2Gateway(PortHandle handle);
    // The shorter logon of the communication library: any "GATEWAY IS ON" is accepted and no gateway
    // type, version or serial number is learnt.
    bool connect2GatewayPlain(PortHandle handle);
    void shutdownGateway(PortHandle handle);
    int gatwayType(PortHandle handle) const;
    std::string gatewayVersion(PortHandle handle) const;
    std::string gatewaySerialNumber(PortHandle handle) const;
    bool gatwayOn(PortHandle handle) const;
    PortHandle ModemChannel() const { return modemChannel_; }

    // ---- Port events ----

    void ApdComPortTriggerAvail(apd::ApdPort& port, std::size_t count);
    void ApdComPortWsConnect(apd::ApdPort& port);
    void ApdComPortWsDisconnect(apd::ApdPort& port);
    void ApdComPortPortClose(apd::ApdPort& port);
    void ApdComPortPortOpen(apd::ApdPort& port);
    void ApdComPortWsError(apd::ApdPort& port, int errorCode);
    void ApdComPortTriggerLineError(apd::ApdPort& port, int errorCode);

    // ==== Message catalogue: one builder per request, command and set message ====
    // Each builder takes the channel handle (0: every open channel) and the destination node (0: every
    // node of the line; 1..223 a reader or panel), fills a zero-filled message with the channel's
    // NetworkPasswordValue and queues it. Blocks are read only as far as the message carries them.
    // Input that does not fit its field (a node above 223, a block shorter than its field, a text or
    // range too long) is refused: nothing is sent and the trace gets a line saying why.

    // Requests (8 bytes unless noted).
    void TxRequestConfig(PortHandle handle, std::uint8_t node);
    void TxReqConfigDefPass(PortHandle handle, std::uint8_t node); // with the factory default password
    void TxRequestTrans(PortHandle handle, std::uint8_t node, std::uint8_t code);
    void TxRequestTags(PortHandle handle, std::uint8_t node);
    void TxRequestSelfTest(PortHandle handle, std::uint8_t node, std::uint8_t code);
    void TxRequestStatus(PortHandle handle, std::uint8_t node);
    // [2] = the serial text's integer value, low 8 bits; 0 when it is not an integer.
    void TxRequestStatusSN(PortHandle handle, std::uint8_t node, const std::string& serial);
    void TxRequestRdrState(PortHandle handle, std::uint8_t node);
    void TxRequestInputConfig(PortHandle handle, std::uint8_t node);
    void TxRequestTransStats(PortHandle handle, std::uint8_t node);
    void TxRequestApb(PortHandle handle, std::uint8_t node);
    void TxRequestFAC(PortHandle handle, std::uint8_t node);
    void TxRequestBatteryStatus(PortHandle handle, std::uint8_t node);
    void TxRequestInputPolarity(PortHandle handle, std::uint8_t node);
    void TxRequestTCP(PortHandle handle, std::uint8_t node, bool extended);
    void TxReqHoliday(PortHandle handle, std::uint8_t node, int block);
    void TxRequestRdrId(PortHandle handle, std::uint8_t node);
    void TxRequestTimeDate(PortHandle handle, std::uint8_t node);
    void TxReqTimeStamp(PortHandle handle, std::uint8_t node, int code);
    void TxRequestGrpRpt(PortHandle handle, std::uint8_t node);
    void TxRequestHallRpt(PortHandle handle, std::uint8_t node);
    void TxRequestCtrlID(PortHandle handle, std::uint8_t node);
    void TxRequestCtrlID2(PortHandle handle, std::uint8_t node);
    void TxRequestCtrlID3(PortHandle handle, std::uint8_t node);
    void TxRequestDeviceStatus(PortHandle handle, std::uint8_t node);
    void TxRequestOutputCfg(PortHandle handle, std::uint8_t node, std::uint8_t output);
    void TxRequestWiegand(PortHandle handle, std::uint8_t node);
    void TxRequestTransLog(PortHandle handle, std::uint8_t node);
    void TxRequestConfig2Params(PortHandle handle, std::uint8_t node);
    void TxRequestTimeZone(PortHandle handle, std::uint8_t node, std::uint8_t zone); // zone 0 asks for 1
    void TxRequestInOut(PortHandle handle, std::uint8_t node, std::uint16_t card);
    void TxRequestCardStatus(PortHandle handle, std::uint8_t node, std::uint16_t first, std::uint16_t last);

    // Short commands.
    // True when the Ack is queued: on a full ring it waits and enters the ring, in order, as room frees.
    // False when it cannot go (a node above 223, a channel that is not open or is in a dialogue).
    bool TxAck(PortHandle handle, std::uint8_t node, std::uint8_t acknowledgedType);
    void TxRetransmit(PortHandle handle, std::uint8_t node, std::uint8_t code);
    void TxClearTransBuff(PortHandle handle, std::uint8_t node);
    void TxApbForgive(PortHandle handle, std::uint8_t node, std::uint16_t first, std::uint16_t last);
    void TxSetDoorMode(PortHandle handle, std::uint8_t node, std::uint8_t mode, std::uint8_t parameter);
    void TxLockdownMode(PortHandle handle, std::uint8_t node, std::uint8_t a, std::uint16_t b,
        std::uint16_t c, std::uint8_t d, std::uint8_t e);
    void TxPCServerStatus(
        PortHandle handle, std::uint8_t node, bool bit7, bool bit6, const std::string& serial);
    // A 224-bit node map, empty, or with the destination node's bit when mark is set.
    void TxGroupControl(PortHandle handle, std::uint8_t node, std::uint8_t command, bool mark);
    void TxSetBatteryStatus(PortHandle handle, std::uint8_t node, bool on);
    void TxSetWiegand(PortHandle handle, std::uint8_t node, std::uint8_t a, std::uint8_t b);
    void TxSetInputPolarity(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> settings);
    void TxSetConfig2(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> settings);
    void TxSetServiceHours(PortHandle handle, std::uint8_t node, std::uint16_t hours);
    void TxTimeSynch(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> dateTime);
    void TxTestPassThrough(PortHandle handle);
    // Written at once, ahead of anything queued (queued in the panel utility's build); handle 0 writes
    // to every open channel.
    void TxResetPanel(PortHandle handle, std::uint8_t node);
    void TxGatewayDiscn(PortHandle handle, std::uint8_t node);

    // Card, schedule and configuration set messages.
    void TxProgCards(PortHandle handle, std::uint8_t node, std::uint16_t first, std::uint16_t last,
        std::uint8_t code, bool bit7);
    // Status of two cards a byte; at most 255 cards. Nothing is sent when a card number is 0 or the
    // status block is missing.
    void TxSetCardStatus(PortHandle handle, std::uint8_t node, std::uint16_t value, std::uint16_t first,
        std::uint16_t last, std::span<const std::uint8_t> status, bool noBit0, bool bit7);
    // Four PIN bytes a card, at most 28 cards; with clearAll or second set, or without a PIN block, no PIN
    // data.
    void TxProgPINRange(PortHandle handle, std::uint8_t node, bool clearAll, std::uint16_t first,
        std::uint16_t last, std::span<const std::uint8_t> pins, bool second);
    void TxProgLimUse(PortHandle handle, std::uint8_t node, std::uint8_t a, std::uint16_t b, std::uint16_t c,
        std::uint16_t d);
    void TxSetTimeZone(
        PortHandle handle, std::uint8_t node, std::uint8_t zone, std::span<const std::uint8_t> block);
    void TxSetApb(
        PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> data, std::uint8_t flags);
    // holidays: a leading byte, then 3 bytes per holiday and the bytes after them (3 * count + 2 read); at
    // most 32 holidays.
    void TxSetHolidays(
        PortHandle handle, std::uint8_t node, int count, std::span<const std::uint8_t> holidays);
    void TxSetHolidayMem(
        PortHandle handle, std::uint8_t node, int block, int count, std::span<const std::uint8_t> holidays);
    void TxSetFAC(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> codes);
    void TxSetFAC16(
        PortHandle handle, std::uint8_t node, std::uint8_t count, std::span<const std::uint8_t> codes);
    // Carries currentValue (the value the panels have now); the channel (every open channel for handle 0)
    // then uses the new password, at most 15 characters. The password never enters the trace.
    void TxSetNwPassword(
        PortHandle handle, std::uint8_t node, std::uint16_t currentValue, const std::string& password);
    // The same message to one panel, leaving the channel's password as it is (the other panels on the link
    // still check the old one); false when it was not queued.
    bool TxSetNwPasswordKeepingLink(
        PortHandle handle, std::uint8_t node, std::uint16_t currentValue, const std::string& password);
    void TxSetRdrId(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> name);
    void TxSetConfig(PortHandle handle, std::uint8_t node, std::uint8_t flags,
        std::span<const std::uint8_t> configuration);
    void TxSetInputConfig(
        PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> data, bool extended);
    void TxSetOutputCfg(
        PortHandle handle, std::uint8_t node, std::uint8_t output, std::span<const std::uint8_t> settings);
    // 12 setting bytes for each of count outputs, 1 to 9.
    void TxSetOutput2Cfg(
        PortHandle handle, std::uint8_t node, std::uint8_t count, std::span<const std::uint8_t> settings);
    void TxSetTimeStamp(PortHandle handle, std::uint8_t node, int code, std::span<const std::uint8_t> stamp);
    void TxSetTransLog(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> bitmap);
    // name: at most 9 characters.
    void TxChgBusAddr(PortHandle handle, std::uint8_t node, const std::string& name, std::uint8_t address);
    void TxSetCtrlID(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> id);
    void TxSetCtrlIDEx(
        PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> id, std::uint8_t flags);

    // Network, firmware and wireless messages. A panel serial number is 7 characters; a shorter text is
    // padded with zeros.
    void TxSetTCP(
        PortHandle handle, std::uint8_t node, std::uint8_t flags, std::span<const std::uint8_t> settings);
    void TxSetMACAddr(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> address);
    void TxSetTCPParams(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> parameters);
    void TxSetSerialNumber(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> serial);
    // length data bytes, at most 116.
    void TxDownloadFirmware(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> data,
        int length, std::uint8_t phase, std::uint16_t block, std::uint8_t device);
    // length data bytes, at most 108, for the panel with this serial number.
    void TxDownloadFirmwareNoNode(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> data,
        int length, std::uint8_t phase, std::uint16_t block, std::uint8_t device, const std::string& serial);
    void TxSetPanelConfig(PortHandle handle, std::uint8_t node, const std::string& serial, std::uint8_t a,
        std::uint16_t b, std::uint16_t c, std::uint8_t d, std::int32_t e);
    void TxReqPanelConfig(PortHandle handle, std::uint8_t node, const std::string& serial);
    void TxReqWirelessRdrs(
        PortHandle handle, std::uint8_t node, const std::string& serial, std::uint8_t code);
    void TxModifyWirelessRdrs(PortHandle handle, std::uint8_t node, std::int32_t id,
        const std::string& serial, const std::string& secondSerial, std::uint8_t code);
    void TxSetWirelessConfig(
        PortHandle handle, std::uint8_t node, std::int32_t id, const std::string& serial, std::uint8_t code);

    // The extended panel's service settings (UtilitySettings.h): wireless LAN, modem and the production
    // parameters. The set messages carry the record from byte [6].
    void TxRequestWLAN(PortHandle handle, std::uint8_t node);
    void TxSetWLAN(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> settings);
    void TxRequestModem(PortHandle handle, std::uint8_t node);
    void TxSetModem(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> settings);
    void TxRequestProductionParams(PortHandle handle, std::uint8_t node);
    // ==== End of the message catalogue ====

private:
    // apd::ApdPortEvents: the port's events, bound as SetupTALVEXComOpen binds them.
    void OnTriggerAvail(apd::ApdPort& port, std::size_t count) override
    {
        ApdComPortTriggerAvail(port, count);
    }
    void OnWsConnect(apd::ApdPort& port) override { ApdComPortWsConnect(port); }
    void OnPortClose(apd::ApdPort& port) override { ApdComPortWsDisconnect(port); }
    void OnWsDisconnect(apd::ApdPort& port) override { ApdComPortPortClose(port); }
    void OnPortOpen(apd::ApdPort& port) override { ApdComPortPortOpen(port); }
    void OnWsError(apd::ApdPort& port, int errorCode) override { ApdComPortWsError(port, errorCode); }
    void OnTriggerLineError(apd::ApdPort& port, int errorCode) override
    {
        ApdComPortTriggerLineError(port, errorCode);
    }

    // ==== Message catalogue helpers ====
    // A zero-filled message of length bytes: [0] node, [1] the PC (3 instead of 2 to node 2 when
    // sourceRule is set), [2] flags, [3] type and, when passwordField is set, the handle's
    // NetworkPasswordValue in [4..5].
    NetMessage NewMessage(PortHandle handle, std::uint8_t node, std::uint8_t type, std::size_t length,
        std::uint8_t flags = 0, bool passwordField = true, bool sourceRule = false) const;
    // Adds the trace line of a builder that refused its input; always returns false.
    bool Refuse(const char* builder, PortHandle handle, const std::string& reason);
    // Whether the node may be addressed (0..223), tracing a refusal when not.
    bool NodeAccepted(const char* builder, PortHandle handle, std::uint8_t node);
    std::optional<NetMessage> NetworkPasswordMessage(
        const char* builder, PortHandle handle, std::uint8_t node, std::uint16_t currentValue, std::string_view text);
    // The same, a reader group's address (224..250) allowed too: for the commands a whole group takes.
    bool GroupNodeAccepted(const char* builder, PortHandle handle, std::uint8_t node);
    // Whether a block holds at least needed bytes, tracing a refusal when not.
    bool BlockAccepted(const char* builder, PortHandle handle, std::span<const std::uint8_t> block,
        std::size_t needed, const char* what);
    // Whether a firmware block of length bytes (0..maxLength) is in data, tracing a refusal when not.
    bool FirmwareAccepted(const char* builder, PortHandle handle, std::uint8_t node,
        std::span<const std::uint8_t> data, int length, int maxLength);
    void SendAtOnce(PortHandle handle, NetMessage& message);
    // queMessage; with waitForRoom a message the ring cannot take now waits for room instead of being
    // dropped.
    bool QueueMessage(PortHandle handle, std::uint8_t* message, std::size_t length, bool waitForRoom);
    bool EnqueueOnChannel(
        PortHandle handle, const std::uint8_t* message, std::size_t length, bool waitForRoom);
    // Queues a message of size + 8 bytes whose data is the first size bytes of block, from [6].
    void QueueBlock(const char* builder, PortHandle handle, std::uint8_t node, std::uint8_t type,
        std::uint8_t flags, std::span<const std::uint8_t> block, std::size_t size, const char* what);
    void QueueRequest(PortHandle handle, std::uint8_t node, std::uint8_t type, const char* builder,
        std::uint8_t flags = 0, bool sourceRule = false);
    // ==== End of the message catalogue helpers ====
    // Dialogue helpers: wait for the first of texts (1-based index, 0 at time-out or, when
    // cancellable, at a cancel), pause, trace a "CH:<handle>" line, write the gateway's start sequence.
    int DialogueWait(PortHandle handle, const std::vector<std::string>& texts, std::int64_t seconds,
        bool ignoreCase, bool cancellable);
    void DialoguePause(std::int64_t ms, bool cancellable);
    void GatewayTrace(PortHandle handle, const std::string& text);
    void WriteGatewayStart(PortHandle handle);
    bool GatewayMenuPhase(PortHandle handle);
    void AnswerPasswordQuestion(PortHandle handle);
    bool EndFailedLogon(PortHandle handle); // clears gateway on and the dialogue flag; returns false
    bool InUse(PortHandle handle) const;
    void ClearTransmitAndHold(CommChannel& channel, PortHandle handle);
    void SendNextQueued(PortHandle handle, CommChannel& channel);
    void WriteRepeat(
        PortHandle handle, CommChannel& channel, const std::uint8_t* message, std::size_t length);
    // A port event's line: the program's for a TCP or a serial channel, or the library's (none when null).
    void AddEventLine(
        PortHandle handle, const char* tcpText, const char* serialText, const char* libraryText);
    void AddReceiveDump(PortHandle handle, std::size_t avail, int headingId);
    std::string Text(int id) const { return host_.LoadString(id); }
    std::string TypeDescription(const std::uint8_t* message, std::size_t length) const;
    void QueueRelay(PortHandle handle, PortHandle sourceHandle, std::uint8_t* message, std::size_t length,
        bool skipTcpTargetsOfTcpSource);
    void DisableSchedulerUnlessWork();

    EngineHost& host_;
    std::array<CommChannel, MaxChannels + 1> channels_ {};
    std::uint16_t broadcastPasswordValue_ = 0; // the password value field of record 0
    int highestHandle_ = 0;
    bool lineError_ = false;
    bool schedulerBusy_ = false;
    int relaySequence_ = 0;
    DebugTrace trace_;
    TMsgTimingTread timing_;
    std::minstd_rand random_;
    std::vector<std::uint8_t> frameBuffer_;
    EngineBuild build_ = EngineBuild::Program;
    PortHandle modemChannel_ = 0; // the channel being dialled
    std::atomic<bool> dialogueCancel_ { false };
    std::function<void(PortHandle)> arrivalListener_;
};

} // namespace comm
