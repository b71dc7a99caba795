#pragma once
// What the message pump asks of the transaction store TfrmTransDb and the live reader-transactions
// window TTransactionForm, which live in a higher folder and implement this interface. Handlers take
// the received message buffer ([1] node, [2] flags, [3] type).
#include <cstdint>

class TransactionReplyServices {
public:
    virtual ~TransactionReplyServices() = default;

    virtual void ProcessTransactionReport(int port, const std::uint8_t* message) = 0;
    // Stores a real-time event of a logged-in reader; false when it was not stored (a repeated
    // sequence byte), so that nothing relays it.
    virtual bool ProcessRealTimeEvent(int port, const std::uint8_t* message) = 0;
    virtual void AddRealTimeEvent(const std::uint8_t* message) = 0;
    virtual void AddTransactionReport(const std::uint8_t* message) = 0;
    // Stops tmrCheckLast, the transaction-table watch (the emergency stop).
    virtual void StopTransactionWatch() = 0;
};
