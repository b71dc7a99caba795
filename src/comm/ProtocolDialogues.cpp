// TQVProtocolForm: the Hayes modem dial and hang-up, and the text logon through a panel gateway.
#include "comm/TQVProtocolForm.h"

#include "comm/GatewayStartSequence.h"
#include "comm/ModemStatus.h"
#include "platform/apd/TextMatcher.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace comm {

namespace {

// dialModem refuses a longer number with a trace line and false, before the port is touched.
constexpr std::size_t MaxPhoneNumberLength = 69;
// tmrModemTimer waits for a final modem answer at most this many times, each wait lasting 2
// seconds.
constexpr int DialAttempts = 30;
// GatewayMenuPhase makes up to five 2-second waits for a menu prompt before giving up.
constexpr int MenuAttempts = 5;
// connect2Gateway reads the gateway's reply on up to six passes. Each pass waits up to 3 seconds
// for a first byte.
constexpr int LogonPasses = 6;
// connect2GatewayPlain stops after its seventh pass.
constexpr int PlainLogonPasses = 7;
// Caps the reply that connect2Gateway collects on one pass. Bytes past 200 stay in the port until
// the next flush.
constexpr std::size_t MaxBannerLength = 200;
// Sent four times and then followed by "1" when the gateway menu asks for a selection.
constexpr std::uint8_t Escape = 0x1B;

// DialogueWait returns the 1-based position of the matched text, and tmrModemTimer uses that
// number both as the modem status and as the index into DialOutcomes. The order here must stay
// aligned with that table. "NO DIAL" also matches the start of a longer "NO DIALTONE" reply.
const std::vector<std::string> DialAnswers { "OK", "CONNECT", "ERROR", "NO CARRIER", "NO DIAL", "BUSY",
    "NO ANSWER" };
// The 1-based position of each prompt is the case number in GatewayMenuPhase's switch, so
// reordering this list changes the reply sent to each prompt.
const std::vector<std::string> MenuPrompts { "ENTER PASSWORD", "ENTER SELECTION", "GATEWAY IS OFF", "?", "**",
    "*" };

// The trace line and the status of each dial answer (index 1..7 of DialAnswers).
struct DialOutcome {
    // Text that tmrModemTimer adds to the trace for this answer.
    const char* line;
    // True when the dial loop should stop on this answer.
    bool ends;
};
// Entry 0 stands for a 2-second wait with no answer, and dialing goes on. tmrModemTimer indexes
// this table directly with DialogueWait's result, so it needs exactly one more entry than
// DialAnswers.
const DialOutcome DialOutcomes[] = {
    { "Modem Connect: Still Dialing...", false },
    { "Modem Connect: Got OK", false },
    { "Modem Connect: Got CONNECT", true },
    { "Modem Connect: Got ERROR", true },
    { "Modem Connect: Got NO CARRIER", true },
    { "Modem Connect: Got NO DIALTONE", true },
    { "Modem Connect: Got BUSY", true },
    { "Modem Connect: Got NO ANSWER", true },
};

} // namespace

// Any nonzero value sets the flag, and an unknown handle is ignored. While the flag is set, the
// receive path leaves the port's bytes to the dialogue and EnqueueOnChannel refuses messages.
void TQVProtocolForm::setGwConnInProg(PortHandle handle, std::uint8_t on)
{
    if (CommChannel* channel = Channel(handle))
        channel->dialogueInProgress = on != 0;
}

bool TQVProtocolForm::gwConnInProg(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    return channel && channel->dialogueInProgress;
}

// Read-and-clear: the latest status set by tmrModemTimer is returned once. Later calls get
// NothingNew until a new status is stored.
int TQVProtocolForm::getModemStatus(PortHandle handle)
{
    CommChannel* channel = Channel(handle);
    if (!channel)
        return ModemStatus::NothingNew;
    const int status = channel->modemStatus;
    channel->modemStatus = ModemStatus::NothingNew;
    return status;
}

// Returns NoGatewayLogonYet for an unknown handle. Otherwise it returns the value connect2Gateway
// stored: 1 or 2 for the two versioned banners, 0 for a plain "GATEWAY IS ON".
int TQVProtocolForm::gatwayType(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    return channel ? channel->gatewayType : NoGatewayLogonYet;
}

// Empty for an unknown handle. Only connect2Gateway fills or clears the stored version.
std::string TQVProtocolForm::gatewayVersion(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    return channel ? channel->gatewayVersion : std::string();
}

// Empty for an unknown handle, or when the banner had no "SN:".
std::string TQVProtocolForm::gatewaySerialNumber(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    return channel ? channel->gatewaySerial : std::string();
}

bool TQVProtocolForm::gatwayOn(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    return channel && channel->gatewayOn;
}

// ---- Helpers ----

int TQVProtocolForm::DialogueWait(PortHandle handle, const std::vector<std::string>& texts,
    std::int64_t seconds, bool ignoreCase, bool cancellable)
{
    // With ignoreCase, "ok" and "OK" both match "OK".
    apd::TextMatcher matcher(texts, ignoreCase);
    // 0 means nothing matched, which covers a timeout, a cancel and a lost channel alike. Any
    // other value is the matcher's result, which callers treat as the 1-based index into texts.
    int found = 0;
    // Bytes are taken one at a time, so what follows the awaited text stays in the port.
    host_.WaitUntil(
        [&] {
            // A cancel returns 0 just like a timeout. Callers that must tell them apart check
            // dialogueCancel_ afterwards.
            if (cancellable && dialogueCancel_)
                return true;
            // The channel is looked up on every poll rather than held, so a channel that closes or
            // loses its port ends the wait with 0.
            CommChannel* channel = Channel(handle);
            if (!channel || !channel->port || !channel->port->Open())
                return true;
            std::uint8_t byte = 0;
            while (found == 0 && channel->port->GetBlock(&byte, 1) == 1)
                found = matcher.Feed(byte);
            return found != 0;
        },
        apd::TicksToMs(apd::SecondsToTicks(seconds)));
    return found;
}

void TQVProtocolForm::DialoguePause(std::int64_t ms, bool cancellable)
{
    // Without cancellable, the full pause always runs. With it, a cancel ends the pause early.
    host_.WaitUntil([&] { return cancellable && dialogueCancel_.load(); }, ms);
}

void TQVProtocolForm::GatewayTrace(PortHandle handle, const std::string& text)
{
    // Handle 3 with " GW Connect: Got **" gives "CH:3 GW Connect: Got **".
    trace_.Add("CH:" + std::to_string(handle) + text);
}

void TQVProtocolForm::WriteGatewayStart(PortHandle handle)
{
    // The two bytes go out as separate single-byte writes.
    comOutputChar(handle, GatewayStartSequence[0]);
    comOutputChar(handle, GatewayStartSequence[1]);
}

// ---- Modem ----

bool TQVProtocolForm::dialModem(PortHandle handle, const std::string& phoneNumber)
{
    CommChannel* channel = Channel(handle);
    if (!channel || !channel->port)
        return false;
    // The check is on length only: a 69-character number passes and a 70-character one is refused.
    if (phoneNumber.size() > MaxPhoneNumberLength) {
        trace_.Add("Modem Connect: phone number longer than 69 characters");
        return false;
    }
    // A carriage return or another control character would end the dial command and start another.
    if (std::ranges::any_of(phoneNumber, [](char c) { return std::iscntrl(static_cast<unsigned char>(c)); }))
        return Refuse("dialModem", handle, "a control character in the phone number");
    // A closed port is opened through SetComPortState before the modem is spoken to.
    if (!channel->port->Open())
        SetComPortState(handle, 1);
    // The flag is set before "AT" is written, so the receive handler leaves the modem's "OK" in
    // the port for DialogueWait.
    channel->dialogueInProgress = true;
    comOutput(handle, "AT\r");
    if (DialogueWait(handle, { "OK" }, 2, false, false) != 1)
        return false; // the caller clears the dialogue flag
    // The channel is looked up again because it may have gone away during the 2-second wait.
    channel = Channel(handle);
    if (!channel)
        return false;
    // true only means the modem answered "AT" and the dial is scheduled. The outcome arrives later
    // through getModemStatus. Clearing dialogueCancel_ keeps an earlier cancel from stopping this
    // dial.
    channel->phoneNumber = phoneNumber;
    modemChannel_ = handle;
    dialogueCancel_ = false;
    host_.SetModemTimerEnabled(true);
    return true;
}

void TQVProtocolForm::tmrModemTimer()
{
    // One dial per dialModem: the timer is off before anything else happens.
    host_.SetModemTimerEnabled(false);
    // The timer dials whichever channel the last successful dialModem recorded.
    const PortHandle handle = modemChannel_;
    CommChannel* channel = Channel(handle);
    if (!channel || !channel->port)
        return;

    // ATE0 is the Hayes command that turns off command echo.
    comOutput(handle, "ATE0\r");
    // Without an "OK" the status is set to Error and traced, but the ATDT below is sent either
    // way.
    if (DialogueWait(handle, { "OK" }, 2, false, false) != 1) {
        trace_.Add("Modem Connect: No modem present");
        if ((channel = Channel(handle)))
            channel->modemStatus = ModemStatus::Error;
    }
    // ATDT is a Hayes tone dial. If the channel is gone, an empty number is sent.
    comOutput(handle, "ATDT " + (Channel(handle) ? Channel(handle)->phoneNumber : std::string()) + "\r");

    for (int attempt = 0; attempt < DialAttempts && !dialogueCancel_; ++attempt) {
        // The host's pending events, such as a cancel request, are handled before each wait.
        host_.ProcessMessages();
        if (dialogueCancel_)
            break;
        const int seen = DialogueWait(handle, DialAnswers, 2, true, true);
        channel = Channel(handle);
        if (!channel)
            return;
        if (seen == 0 && dialogueCancel_)
            break; // a cancel ends the dial at once, without a status
        // A timeout without a cancel stores StillDialing and traces entry 0. Otherwise the index
        // itself is stored: "BUSY", at position 6, stores 6, traces "Got BUSY" and ends the loop.
        channel->modemStatus = seen == 0 ? ModemStatus::StillDialing : seen;
        trace_.Add(DialOutcomes[seen].line);
        // Only "OK" (entry 1) and a timeout (entry 0) keep the loop going.
        if (DialOutcomes[seen].ends)
            break;
    }
}

void TQVProtocolForm::hangUpModem(PortHandle handle)
{
    CommChannel* channel = Channel(handle);
    if (!channel || !channel->port)
        return;
    // The flag keeps the receive path from taking the modem's "OK" or "NO CARRIER" out of the
    // port.
    channel->dialogueInProgress = true;
    // The channel is looked up again at the end, since it may have closed during the waits.
    auto endDialogue = [&] {
        if (CommChannel* current = Channel(handle))
            current->dialogueInProgress = false;
    };
    bool answered = false;
    // The "+++" escape is sent up to three times, each followed by a 2-second wait for "OK" or "NO
    // CARRIER".
    for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
        comOutput(handle, "+++");
        answered = DialogueWait(handle, { "OK", "NO CARRIER" }, 2, true, false) != 0;
    }
    // ATH is sent only when the modem answered the escape. Either way the dialogue flag is
    // cleared.
    if (answered) {
        comOutput(handle, "ATH\r");
        DialogueWait(handle, { "OK" }, 3, true, false);
    }
    endDialogue();
}

// ---- Gateway ----

bool TQVProtocolForm::EndFailedLogon(PortHandle handle)
{
    // Returns false so each failure path can simply return this call's result.
    if (CommChannel* channel = Channel(handle)) {
        channel->gatewayOn = false;
        channel->dialogueInProgress = false;
    }
    return false;
}

// The trace text " ? 2" tells this answer apart from GatewayMenuPhase's " ? 1".
void TQVProtocolForm::AnswerPasswordQuestion(PortHandle handle)
{
    // The device takes its password in clear; it is written to the line and nowhere else.
    GatewayTrace(handle, " GW Connect: Got ? 2");
    // The password is written only while the channel exists, but the line ends and "MENU" are sent
    // regardless.
    if (const CommChannel* channel = Channel(handle))
        comOutput(handle, channel->passwordText);
    comOutput(handle, "\r\n");
    comOutput(handle, "MENU\r\n");
}

// Dereferences the channel and its port without a check, so callers must verify both first, as
// both connect2Gateway variants do. Returns true only when the gateway shows "ENTER PASSWORD", and
// leaves the dialogue flag set in that case.
bool TQVProtocolForm::GatewayMenuPhase(PortHandle handle)
{
    // A cancel belongs to the dialogue it interrupted; an earlier dial's cancel does not fail this logon.
    dialogueCancel_ = false;
    CommChannel* channel = Channel(handle);
    channel->dialogueInProgress = true;
    // Stale input is dropped, so a prompt left over from earlier text cannot be matched. Then a
    // line end is sent to draw a fresh prompt.
    channel->port->FlushInBuffer();
    comOutput(handle, "\r\n");

    // The loop ends after five waits, on a cancel, or when another caller clears the dialogue flag
    // through setGwConnInProg.
    for (int attempt = 0; attempt < MenuAttempts && gwConnInProg(handle) && !dialogueCancel_; ++attempt) {
        switch (DialogueWait(handle, MenuPrompts, 2, true, true)) {
        case 1:
            GatewayTrace(handle, " GW Connect: Got ENTER PASSWORD");
            return true;
        case 2:
            GatewayTrace(handle, " GW Connect: Got ENTER SELECTION");
            // A selection prompt gets four Escape bytes and "1", with the input flushed before the
            // closing line end.
            comOutput(handle, "\n\r");
            comOutput(handle, std::string(4, static_cast<char>(Escape)) + "1");
            flushInputQue(handle);
            comOutput(handle, "\n\r");
            break;
        case 3:
            GatewayTrace(handle, " GW Connect: Got GATEWAY IS OFF");
            comOutput(handle, "\n\r");
            break;
        case 4:
            GatewayTrace(handle, " GW Connect: Got ? 1");
            TxGatewayDiscn(handle, 0);
            comOutput(handle, "MENU\r\n");
            break;
        case 5:
            GatewayTrace(handle, " GW Connect: Got **");
            TxGatewayDiscn(handle, 0);
            comOutput(handle, "\r\n");
            comOutput(handle, "g\n\r");
            break;
        case 6:
            GatewayTrace(handle, " GW Connect: Got *");
            TxGatewayDiscn(handle, 0);
            comOutput(handle, "MENU\r\n");
            comOutput(handle, "g\r\n");
            break;
        // 0 is a timeout or a cancel. A cancel ends the phase at once. A timeout sends a
        // disconnect and a line end, then waits again.
        default:
            if (dialogueCancel_)
                return false;
            GatewayTrace(handle, " GW Connect: Goto GW disconnect");
            TxGatewayDiscn(handle, 0);
            comOutput(handle, "\n\r");
            break;
        }
    }
    // Five waits without "ENTER PASSWORD" fail the logon. The caller then clears the flags through
    // EndFailedLogon.
    return false;
}

bool TQVProtocolForm::connect2Gateway(PortHandle handle)
{
    if (!Channel(handle) || !Channel(handle)->port)
        return false;
    if (!GatewayMenuPhase(handle))
        return EndFailedLogon(handle);

    // The 1-second pause, the flush and the 0.5-second pause all stop early on a cancel.
    DialoguePause(1000, true);
    flushInputQue(handle);
    WriteGatewayStart(handle);
    DialoguePause(500, true);

    CommChannel* channel = nullptr;
    for (int pass = 1; pass <= LogonPasses && gwConnInProg(handle) && !dialogueCancel_; ++pass) {
        std::string reply;
        // Waits up to 3000 ms for the first reply byte. A cancel or a lost channel or port also
        // ends the wait.
        host_.WaitUntil(
            [&] {
                const CommChannel* current = Channel(handle);
                return dialogueCancel_ || !current || !current->port || current->port->InBuffUsed() > 0;
            },
            3000);
        // The reply is read one byte at a time, with a 5 ms pause after each, until the port is
        // empty, the reply reaches 200 characters or a read fails. NUL, LF and CR are left out, so
        // a banner split over lines still matches as one string.
        for (;;) {
            channel = Channel(handle);
            if (!channel || !channel->port || channel->port->InBuffUsed() == 0
                || reply.size() >= MaxBannerLength)
                break;
            std::uint8_t byte = 0;
            if (channel->port->GetBlock(&byte, 1) != 1)
                break;
            if (byte != 0 && byte != '\n' && byte != '\r')
                reply.push_back(static_cast<char>(byte));
            DialoguePause(5, false);
        }
        channel = Channel(handle);
        if (!channel)
            return false;

        // The LPXE banner is checked first, and KELD only when LPXE was not found, so a reply
        // holding both counts as type 1.
        const bool lpxe = reply.find("GATEWAY IS ON - QV-LPXE ver:") != std::string::npos;
        const bool keld = !lpxe && reply.find("GATEWAY IS ON - QV-KELD ver:") != std::string::npos;
        if (lpxe || keld) {
            GatewayTrace(handle,
                lpxe ? " GW Connect: Got GATEWAY IS ON - QV-LPXE"
                     : " GW Connect: Got GATEWAY IS ON - QV-KELD");
            channel->dialogueInProgress = false;
            channel->gatewayOn = true;
            channel->gatewayType = lpxe ? 1 : 2;
            // Four characters after "ver:" and seven after "SN:": "...ver:2.15 SN:1234567" stores
            // "2.15" and "1234567". A banner without "SN:" leaves the serial empty.
            const std::size_t version = reply.find("ver:");
            channel->gatewayVersion = reply.substr(version + 4, 4);
            GatewayTrace(handle, " GW Version: " + channel->gatewayVersion);
            const std::size_t serial = reply.find("SN:");
            channel->gatewaySerial
                = serial == std::string::npos ? std::string() : reply.substr(serial + 3, 7);
            GatewayTrace(handle, " GW Serial Number: " + channel->gatewaySerial);
            return true;
        }
        // Any other "GATEWAY IS ON" logs on as type 0 and clears the version and serial from an
        // earlier logon.
        if (reply.find("GATEWAY IS ON") != std::string::npos) {
            GatewayTrace(handle, " GW Connect: Got GATEWAY IS ON");
            channel->dialogueInProgress = false;
            channel->gatewayOn = true;
            channel->gatewayType = 0;
            channel->gatewayVersion.clear();
            channel->gatewaySerial.clear();
            return true;
        }
        // A '?' anywhere in the reply is taken as the password question.
        if (reply.find('?') != std::string::npos) {
            AnswerPasswordQuestion(handle);
        } else {
            GatewayTrace(handle, " GW Connect: Try GW start");
            comOutput(handle, "\n\r");
            DialoguePause(1000, true);
            flushInputQue(handle);
            // On the last pass the start sequence is not sent again, because the loop is about to
            // end.
            if (pass < LogonPasses)
                WriteGatewayStart(handle);
        }
        // Pass 6 traces the retry limit. The loop then ends and EndFailedLogon clears both flags.
        if (pass == LogonPasses) {
            GatewayTrace(handle, " GW Connect: GW retry count exceeded");
            channel->gatewayOn = false;
        }
    }
    return EndFailedLogon(handle);
}

bool TQVProtocolForm::connect2GatewayPlain(PortHandle handle)
{
    if (!Channel(handle) || !Channel(handle)->port)
        return false;
    if (!GatewayMenuPhase(handle))
        return EndFailedLogon(handle);

    // Unlike connect2Gateway, the start sequence goes out at once, without the 1-second pause and
    // flush.
    WriteGatewayStart(handle);
    CommChannel* channel = nullptr;
    // The loop itself has no pass limit. It ends at pass 7 through the break below, on a cancel,
    // or when the dialogue flag is cleared elsewhere.
    for (int pass = 1; gwConnInProg(handle) && !dialogueCancel_; ++pass) {
        // The match is case-sensitive, and the wait can be cancelled. Bytes after the matched text
        // stay in the port.
        const int seen = DialogueWait(handle, { "GATEWAY IS ON", "?" }, 2, false, true);
        channel = Channel(handle);
        if (!channel)
            return false;
        // No type, version or serial is parsed here, so the values from an earlier connect2Gateway
        // logon are kept.
        if (seen == 1) {
            GatewayTrace(handle, " GW Connect: Got GATEWAY IS ON");
            // The rest of the banner line is text, not frames: left in the port it would keep the line
            // from ever looking quiet to the scheduler.
            flushInputQue(handle);
            channel->dialogueInProgress = false;
            channel->gatewayOn = true;
            return true;
        }
        if (seen == 2) {
            AnswerPasswordQuestion(handle);
        } else if (!dialogueCancel_) {
            GatewayTrace(handle, " GW Connect: Try GW start");
            comOutput(handle, "\n\r");
        }
        WriteGatewayStart(handle);
        if (pass == PlainLogonPasses) {
            GatewayTrace(handle, " GW Connect: GW retry count exceeded");
            channel->gatewayOn = false;
            break;
        }
    }
    return EndFailedLogon(handle);
}

void TQVProtocolForm::shutdownGateway(PortHandle handle)
{
    CommChannel* channel = Channel(handle);
    // Does nothing unless a logon has set gatewayOn.
    if (!channel || !channel->gatewayOn)
        return;
    channel->dialogueInProgress = true;
    if (channel->port) {
        // One disconnect, then up to three 1-second waits for "GATEWAY IS OFF", with a resend
        // after each miss, so up to four disconnects in all.
        TxGatewayDiscn(handle, 0);
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (DialogueWait(handle, { "GATEWAY IS OFF" }, 1, true, false) != 0)
                break;
            TxGatewayDiscn(handle, 0);
        }
    }
    // Both flags are cleared whether or not the gateway confirmed it was off.
    if ((channel = Channel(handle))) {
        channel->dialogueInProgress = false;
        channel->gatewayOn = false;
    }
}

} // namespace comm
