#pragma once
// What the message pump asks of the transaction store TfrmTransDb and the live reader-transactions
// window TTransactionForm, which live in a higher folder and implement this interface. Handlers take
// the received message buffer ([1] node, [2] flags, [3] type).
#include <cstdint>

// What the store made of a report or a live event. The panel gets its Ack unless the store failed
// (then it keeps the records and sends them again); only newly stored events are relayed.
enum class IntakeResult {
    Stored, // committed to the database
    Repeated, // the same report or event was stored already
    Refused, // nothing storable in it; its raw bytes were logged
    Failed, // the database refused the rows; nothing was kept
};

class TransactionReplyServices {
public:
    virtual ~TransactionReplyServices() = default;

    // The buffer holds the whole message (comm::MaxReceivedMessageLength bytes, zero-filled).
    virtual IntakeResult ProcessTransactionReport(int port, const std::uint8_t* message) = 0;
    // Stores a real-time event of a logged-in reader.
    virtual IntakeResult ProcessRealTimeEvent(int port, const std::uint8_t* message) = 0;
    virtual void AddRealTimeEvent(const std::uint8_t* message) = 0;
    virtual void AddTransactionReport(const std::uint8_t* message) = 0;
    // Stops tmrCheckLast, the transaction-table watch (the emergency stop).
    virtual void StopTransactionWatch() = 0;
};
