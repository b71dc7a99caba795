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
#include "comm/EngineHost.h"
#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"
#include "comm/TimingThread.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace comm {

class TQVProtocolForm : public apd::ApdPortEvents {
public:
    static constexpr const char* Caption = "TALVEX Network debug";
    static constexpr int TcpDefaultPort = 10001;
    static constexpr int RandWaitInterval = 5; // ms
    static constexpr int HoldQueueThreshold = 5; // more queued messages than this holds real-time traffic

    explicit TQVProtocolForm(EngineHost& host);
    ~TQVProtocolForm() override;
    TQVProtocolForm(const TQVProtocolForm&) = delete;
    TQVProtocolForm& operator=(const TQVProtocolForm&) = delete;

    // Marks every channel free and resets the engine-wide state; starts the timing thread.
    void InitNetworkCom();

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
    void AddDebugHexDump(
        PortHandle handle, std::size_t count, const std::string& heading, const std::uint8_t* bytes);
    // Adds the line describing a received message of length bytes.
    void DescribeMessage(PortHandle handle, const std::uint8_t* message, std::size_t length);

    // ---- Port events ----

    void ApdComPortTriggerAvail(apd::ApdPort& port, std::size_t count);
    void ApdComPortWsConnect(apd::ApdPort& port);
    void ApdComPortWsDisconnect(apd::ApdPort& port);
    void ApdComPortPortClose(apd::ApdPort& port);
    void ApdComPortPortOpen(apd::ApdPort& port);
    void ApdComPortWsError(apd::ApdPort& port, int errorCode);
    void ApdComPortTriggerLineError(apd::ApdPort& port, int errorCode);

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

    bool InUse(PortHandle handle) const;
    void ClearRingsAndHold(CommChannel& channel, PortHandle handle);
    void SendNextQueued(PortHandle handle, CommChannel& channel);
    void WriteRepeat(
        PortHandle handle, CommChannel& channel, const std::uint8_t* message, std::size_t length);
    void AddEventLine(PortHandle handle, const char* tcpText, const char* serialText);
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
};

} // namespace comm
