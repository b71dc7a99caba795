#pragma once
// What the message pump and the acknowledgement routing ask of the card-holder engine TTagUserForm,
// which lives in a higher folder and implements this interface (the forms that wait for panel messages
// register in DialogReplies). Handlers take the received message buffer ([1] node, [2] flags, [3] type).
#include <cstdint>
#include <vector>

// The arguments of the card send's last Set Card Status, kept for a resend.
struct KeptCardStatus {
    int Port = 0;
    int Node = 0;
    int FirstCard = 0;
    int LastCard = 0;
    std::vector<std::uint8_t> StatusBytes;
    bool Bit7 = false;

    bool operator==(const KeptCardStatus&) const = default;
};

class CardHolderReplyServices {
public:
    virtual ~CardHolderReplyServices() = default;

    // ---- The card send's state (TmrCardMsgEvent runs: CardHolderServices::CardSendRunning) ----
    virtual bool CardStepDone() const = 0;
    virtual bool PinStepDone() const = 0;
    virtual bool TimeStampStepDone() const = 0;
    // The global CardSendAborted.
    virtual bool CardSendAborted() const = 0;
    virtual void SetCardRetryCount(int count) = 0;
    virtual KeptCardStatus LastCardStatus() const = 0;
    // The kept block went out again as the first block of a new run: the run's count starts at 0.
    virtual void RestartBlockSequence() { }

    // ---- Acknowledgement continuations ----
    virtual void SendNextCardBlock(const std::uint8_t* message) = 0;
    virtual void SendNextTimeStamp(const std::uint8_t* message) = 0;
    virtual void SendNextPinBlock(const std::uint8_t* message) = 0;
    virtual void SendNextTimeZone(const std::uint8_t* message) = 0;
    virtual void SendNextApbConfig(const std::uint8_t* message) = 0;
    virtual void SendNextHolidays(const std::uint8_t* message) = 0;

    // ---- Reports ----
    virtual void HandleTimeStampReport(const std::uint8_t* message) = 0;
    virtual void HandleInOutReport(const std::uint8_t* message) = 0;

    // Stops tmrSend, the automation mailbox timer (the emergency stop).
    virtual void StopAutomationMailbox() = 0;
};
