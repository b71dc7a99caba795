// TQVProtocolForm: the channel table, port life cycle, accessors and port events.
#include "comm/TQVProtocolForm.h"

#include "comm/Crc16.h"

#include <charconv>
#include <cstdio>

namespace comm {

namespace {

// The decimal value of a TCP port text, or the default port when it is not a decimal port number.
int TcpPortOf(const std::string& text)
{
    // from_chars must consume the whole text and takes no sign or spaces. "8080" gives 8080, while
    // "", "80x", "+80", "0" and "70000" all give TcpDefaultPort.
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || last != end || value < 1 || value > 65535)
        return TQVProtocolForm::TcpDefaultPort;
    return value;
}

} // namespace

TQVProtocolForm::TQVProtocolForm(EngineHost& host)
    : host_(host)
    , random_(std::random_device {}())
{
    // Enough is reserved for the preamble plus the longest queued message, so a frame of that size
    // fits without reallocating.
    frameBuffer_.reserve(FramePreambleLength + MaxQueuedMessageLength);
    host_.SetRandWaitTimerHandler([this] { RandWaitTimerTimer(); });
    host_.SetModemTimerHandler([this] { tmrModemTimer(); });
}

TQVProtocolForm::~TQVProtocolForm()
{
    // The timer handlers capture this, so the timers are stopped and the handlers cleared first.
    // Each port then loses its listener before release, so no callback reaches the object while it
    // is being destroyed.
    host_.SetRandWaitTimerEnabled(false);
    host_.SetRandWaitTimerHandler({});
    host_.SetModemTimerEnabled(false);
    host_.SetModemTimerHandler({});
    for (auto& channel : channels_) {
        if (channel.port)
            channel.port->SetListener(nullptr);
        channel.port.reset();
    }
}

void TQVProtocolForm::InitNetworkCom()
{
    // Handles run from 1 to MaxChannels, so the code here never uses slot 0 of channels_. Every
    // port is detached and released, and every slot is freed, whatever its state.
    for (int handle = 1; handle <= MaxChannels; ++handle) {
        CommChannel& channel = channels_[handle];
        if (channel.port) {
            channel.port->SetListener(nullptr);
            channel.port.reset();
        }
        channel.free = true;
        channel.tcpError = false;
    }
    // With highestHandle_ at 0, the scans bounded by it (getTCPError, FindChannelOfPort,
    // DisableSchedulerUnlessWork) look at nothing until a channel is opened.
    highestHandle_ = 0;
    schedulerBusy_ = false;
    host_.SetRandWaitTimerEnabled(false);
    trace_.Reset();
    relaySequence_ = 0;
    timing_.Start();
}

bool TQVProtocolForm::InUse(PortHandle handle) const
{
    return handle >= 1 && handle <= MaxChannels && !channels_[handle].free;
}

CommChannel* TQVProtocolForm::Channel(PortHandle handle)
{
    return InUse(handle) ? &channels_[handle] : nullptr;
}

const CommChannel* TQVProtocolForm::Channel(PortHandle handle) const
{
    return InUse(handle) ? &channels_[handle] : nullptr;
}

PortHandle TQVProtocolForm::SetupTALVEXComOpen(const std::string& password, std::uint8_t comNumber,
    int baudRate, const std::string& tcpAddress, const std::string& tcpPort, std::uint8_t tcpFlag,
    std::uint8_t openNow)
{
    // Refused before a channel is taken; the trace line never shows the password.
    if (password.size() > MaxNetworkPasswordLength) {
        trace_.AddAlways("SetupTALVEXComOpen refused: network password longer than 15 characters");
        return OpenFailed;
    }
    // Only a serial link (tcpFlag 0) needs a positive baud rate; a TCP link accepts any value
    // here.
    if (tcpFlag == 0 && baudRate <= 0) {
        trace_.AddAlways("SetupTALVEXComOpen refused: baud rate " + std::to_string(baudRate));
        return OpenFailed;
    }
    PortHandle handle = 0;
    // The lowest free handle is taken; with every slot in use, the open fails.
    for (PortHandle candidate = 1; candidate <= MaxChannels; ++candidate) {
        if (channels_[candidate].free) {
            handle = candidate;
            break;
        }
    }
    if (handle == 0)
        return OpenFailed;

    CommChannel& channel = channels_[handle];
    // highestHandle_ only grows and is not lowered on close, so the scans bounded by it also pass
    // free slots and skip them by their free flag.
    if (highestHandle_ < handle)
        highestHandle_ = handle;
    channel.free = false;

    channel.passwordText = password;
    channel.backoffCountdown = 0;
    channel.sendArmed = false;
    timing_.ClearActivity(handle);
    channel.repeatPending = false;
    channel.gatewayType = NoGatewayLogonYet;
    channel.gatewayVersion.clear();
    channel.gatewaySerial.clear();
    channel.badPreambleCount = 0;

    channel.NetworkPasswordValue = NetworkPasswordValueOf(password);
    // The broadcast value follows the most recently opened channel; SetNetworkPassword moves it
    // the same way.
    broadcastPasswordValue_ = channel.NetworkPasswordValue;

    channel.realTimeHold = false;
    channel.gatewayOn = false;
    channel.dialogueInProgress = false;
    channel.serialOpen = false;

    channel.port = host_.CreatePort();
    // The listener is set before any open, so events the port raises while opening already reach
    // this object.
    channel.port->SetListener(this);
    host_.SetRandWaitTimerEnabled(true);
    channel.tx.Reset();
    channel.rx.Reset();
    channel.port->SetWsTelnet(false);

    SetChannelEndpoint(handle, tcpAddress, tcpFlag, tcpPort);

    SetComPortState(handle, false);
    channel.port->SetComNumber(comNumber);
    channel.port->SetBaud(baudRate);

    // The link state was just cleared (tcpConnected by SetChannelEndpoint, serialOpen above), so
    // an open is tried whenever openNow is not 0.
    if (openNow != 0 && !GetComPortState(handle)) {
        // On a failed open the port is detached and released and the slot freed again;
        // highestHandle_ keeps its raised value.
        if (!SetComPortState(handle, true)) {
            channel.port->SetListener(nullptr);
            channel.port.reset();
            channel.free = true;
            return OpenFailed;
        }
        if (channel.kind == TcpLink)
            channel.tcpError = false;
    }
    return handle;
}

void TQVProtocolForm::SetChannelEndpoint(
    PortHandle handle, const std::string& address, std::uint8_t tcpFlag, const std::string& portText)
{
    CommChannel* channel = Channel(handle);
    if (!channel || !channel->port)
        return;
    // The port is closed before its address, port number and device layer change. Clearing
    // tcpConnected makes a TCP link report down until the next connect event.
    SetComPortState(handle, false);
    channel->tcpConnected = false;
    channel->port->SetWsAddress(address);
    channel->port->SetWsPort(TcpPortOf(portText));
    timing_.ClearActivity(handle);
    // The link kind chosen here decides how GetComPortState, AddEventLine and the open path treat
    // the channel.
    if (tcpFlag != 0) {
        channel->kind = TcpLink;
        channel->port->SetDeviceLayer(apd::DeviceLayer::Winsock);
    } else {
        channel->kind = SerialLink;
        channel->port->SetDeviceLayer(apd::DeviceLayer::Win32Serial);
    }
}

bool TQVProtocolForm::SetComPortState(PortHandle handle, std::uint8_t open)
{
    // Only the handle's range is checked, not whether the slot is free. The buffers and hold flags
    // are reset on open and on close alike.
    if (handle < 1 || handle > MaxChannels)
        return false;
    CommChannel& channel = channels_[handle];
    channel.tcpError = false;
    channel.tx.Reset();
    channel.rx.Reset();
    channel.realTimeHold = false;
    channel.repeatPending = false;
    // Opening always starts the shared scheduler timer; closing stops it only when no other
    // channel still has work.
    if (open != 0)
        host_.SetRandWaitTimerEnabled(true);
    else
        DisableSchedulerUnlessWork();
    if (!channel.port)
        return false;
    // The result is true only when the port's Open() ends up matching the request; an exception
    // from the port counts as failure.
    try {
        channel.port->SetOpen(open != 0);
        return channel.port && channel.port->Open() == (open != 0);
    } catch (...) {
        return false;
    }
}

bool TQVProtocolForm::GetComPortState(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    if (!channel || !channel->port)
        return false;
    // A TCP link reports its connect events. A serial link needs the port open, the PortOpen
    // event's mark, and fewer than 3 bad preambles, so the third makes it report closed.
    if (channel->kind == TcpLink)
        return channel->tcpConnected;
    return channel->port->Open() && channel->serialOpen && channel->badPreambleCount < 3;
}

void TQVProtocolForm::closeTALVEXCom(PortHandle handle)
{
    CommChannel* channel = Channel(handle);
    if (!channel)
        return;
    SetComPortState(handle, false);
    if (channel->port)
        channel->port->SetListener(nullptr);
    // Any exception from releasing the port is swallowed, so the slot is always marked free
    // afterwards.
    try {
        channel->port.reset();
    } catch (...) {
    }
    channel->free = true;
}

void TQVProtocolForm::SetBaudrate(PortHandle handle, int baud)
{
    if (baud <= 0)
        return void(Refuse("SetBaudrate", handle, "baud rate " + std::to_string(baud)));
    if (CommChannel* channel = Channel(handle); channel && channel->port)
        channel->port->SetBaud(baud);
}

int TQVProtocolForm::GetBaudrate(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    return channel && channel->port ? channel->port->Baud() : 0;
}

void TQVProtocolForm::SetComPort(PortHandle handle, int comNumber)
{
    if (CommChannel* channel = Channel(handle); channel && channel->port)
        channel->port->SetComNumber(comNumber);
}

int TQVProtocolForm::GetComPort(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    return channel && channel->port ? channel->port->ComNumber() : 0;
}

std::optional<std::string> TQVProtocolForm::getTcpAddr(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    if (!channel || !channel->port)
        return std::nullopt;
    return channel->port->WsAddress();
}

std::optional<std::string> TQVProtocolForm::getTcpPort(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    if (!channel || !channel->port)
        return std::nullopt;
    // The port number comes back as decimal text, so a port text that TcpPortOf rejected reads
    // back as the default port.
    return std::to_string(channel->port->WsPort());
}

bool TQVProtocolForm::getTcpConnectState(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    return channel && channel->tcpConnected;
}

bool TQVProtocolForm::getTCPError() const
{
    // True when any channel in use has a socket error; a free slot is ignored even if its flag is
    // still set.
    for (int handle = 1; handle <= highestHandle_; ++handle) {
        if (!channels_[handle].free && channels_[handle].tcpError)
            return true;
    }
    return false;
}

bool TQVProtocolForm::getTCPError(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    return channel && channel->tcpError;
}

std::string TQVProtocolForm::getAsciiPassStr(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    return channel ? channel->passwordText : std::string();
}

bool TQVProtocolForm::defaultPass(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    // Compares the derived 16-bit values, not the password texts.
    return channel && channel->NetworkPasswordValue == NetworkPasswordValueOf(FactoryDefaultPassword);
}

bool TQVProtocolForm::IsChannelOpen(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    return channel && channel->port && channel->port->Open();
}

PortHandle TQVProtocolForm::FindChannelOfPort(const apd::ApdPort* port) const
{
    for (int handle = 1; handle <= highestHandle_; ++handle) {
        if (channels_[handle].port.get() == port)
            return static_cast<PortHandle>(handle);
    }
    // 101 is returned when no channel holds that port; each caller here checks the result with
    // InUse before indexing channels_.
    return 101;
}

std::uint16_t TQVProtocolForm::NetworkPasswordValue(PortHandle handle) const
{
    // AllChannels gives the value set by the latest open or SetNetworkPassword; a handle not in
    // use gives 0.
    if (handle == AllChannels)
        return broadcastPasswordValue_;
    const CommChannel* channel = Channel(handle);
    return channel ? channel->NetworkPasswordValue : 0;
}

void TQVProtocolForm::SetNetworkPassword(PortHandle handle, const std::string& password)
{
    CommChannel* channel = Channel(handle);
    if (!channel)
        return;
    channel->passwordText = password;
    channel->NetworkPasswordValue = NetworkPasswordValueOf(password);
    broadcastPasswordValue_ = channel->NetworkPasswordValue;
}

// ---- Port events ----

void TQVProtocolForm::AddEventLine(
    PortHandle handle, const char* tcpText, const char* serialText, const char* libraryText)
{
    // The library build always uses libraryText; otherwise the link kind picks the text. A null
    // text means the event logs nothing, as with a disconnect in the library build. The handle is
    // the one %d argument, and channels_ is indexed unchecked, so callers pass only handles in
    // use.
    const char* format = build_ == EngineBuild::Library ? libraryText
        : channels_[handle].kind == TcpLink             ? tcpText
                                                        : serialText;
    if (!format)
        return;
    char line[DebugTrace::LineSize];
    std::snprintf(line, sizeof line, format, handle);
    trace_.AddAlways(line);
}

void TQVProtocolForm::ClearTransmitAndHold(CommChannel& channel, PortHandle)
{
    // The receive ring keeps what the peer sent before it went: GetNetMessage still hands it out, and
    // the next open clears it.
    channel.tx.Reset();
    channel.realTimeHold = false;
    channel.repeatPending = false;
}

void TQVProtocolForm::DisableSchedulerUnlessWork()
{
    // The scheduler timer serves every channel: it stops only when no other channel still has queued
    // messages or repeats to send, so a close on one line never strands another line's queue.
    for (int handle = 1; handle <= highestHandle_; ++handle) {
        const CommChannel& channel = channels_[handle];
        if (!channel.free && channel.port && channel.port->Open()
            && (channel.repeatPending || !channel.tx.Empty()))
            return;
    }
    host_.SetRandWaitTimerEnabled(false);
}

void TQVProtocolForm::ApdComPortWsConnect(apd::ApdPort& port)
{
    const PortHandle handle = FindChannelOfPort(&port);
    if (!InUse(handle))
        return;
    // For a TCP link, this flag is what GetComPortState reports; a new connection also clears an
    // earlier socket error.
    channels_[handle].tcpConnected = true;
    channels_[handle].tcpError = false;
    AddEventLine(handle, "TCP/IP socket connection established with handel: %d",
        "Serial connection established with handel: %d", "TCP connection established with handel: %d");
}

void TQVProtocolForm::ApdComPortWsDisconnect(apd::ApdPort& port)
{
    const PortHandle handle = FindChannelOfPort(&port);
    if (!InUse(handle))
        return;
    CommChannel& channel = channels_[handle];
    channel.tcpConnected = false;
    // The unsent queue is dropped and the scheduler may stop, while tcpError keeps its value.
    ClearTransmitAndHold(channel, handle);
    DisableSchedulerUnlessWork();
    AddEventLine(handle, "TCP/IP socket connection closed for handel: %d",
        "Serial connection closed for handel: %d", nullptr);
}

void TQVProtocolForm::ApdComPortPortClose(apd::ApdPort& port)
{
    const PortHandle handle = FindChannelOfPort(&port);
    if (!InUse(handle))
        return;
    CommChannel& channel = channels_[handle];
    // With serialOpen false, GetComPortState reports a serial link closed.
    channel.serialOpen = false;
    ClearTransmitAndHold(channel, handle);
    DisableSchedulerUnlessWork();
    AddEventLine(handle, "TCP/IP port closed for handel: %d", "Serial com port closed for handel: %d",
        "TCP connection closed for handel: %d");
}

void TQVProtocolForm::ApdComPortPortOpen(apd::ApdPort& port)
{
    const PortHandle handle = FindChannelOfPort(&port);
    if (!InUse(handle))
        return;
    CommChannel& channel = channels_[handle];
    // lineError_ is one flag for all channels, so an open on any channel clears it.
    lineError_ = false;
    // Only a serial link is marked open here; a TCP link waits for its connect event. The
    // bad-preamble count restarts, so a serial link can report open again.
    channel.serialOpen = channel.kind == SerialLink;
    channel.badPreambleCount = 0;
    AddEventLine(handle, "TCP/IP port open with handel: %d", "Serial com port open with handel: %d", nullptr);
}

void TQVProtocolForm::ApdComPortWsError(apd::ApdPort& port, int errorCode)
{
    const PortHandle handle = FindChannelOfPort(&port);
    if (!InUse(handle))
        return;
    // The flag holds until a connect event or SetComPortState clears it, and both getTCPError
    // overloads report it meanwhile.
    channels_[handle].tcpError = true;
    char line[DebugTrace::LineSize];
    if (build_ == EngineBuild::Library)
        std::snprintf(line, sizeof line, "Connection error: %d was returned by the communication component.",
            errorCode);
    else
        std::snprintf(line, sizeof line,
            "Socket error: %d was returned by the communication component on com handel %d.", errorCode,
            handle);
    trace_.AddAlways(line);
}

void TQVProtocolForm::ApdComPortTriggerLineError(apd::ApdPort& port, int errorCode)
{
    const PortHandle handle = FindChannelOfPort(&port);
    if (!InUse(handle))
        return;
    // The shared flag is set even in the library build, which only skips the trace line.
    lineError_ = true;
    if (build_ == EngineBuild::Library)
        return; // the library's port has no line-error event
    char line[DebugTrace::LineSize];
    std::snprintf(line, sizeof line,
        "Line error: %d was returned by the communication component on com handel %d.", errorCode, handle);
    trace_.AddAlways(line);
}

} // namespace comm
