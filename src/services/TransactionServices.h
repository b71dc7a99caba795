#pragma once
// What the main window and the job dialog ask of the transaction store and its windows, which live in
// a higher folder and implement this interface.

class TransactionServices {
public:
    virtual ~TransactionServices() = default;

    // Closes the live reader-transactions window TTransactionForm.
    virtual void CloseLiveTransactionWindow() = 0;
    // Clears the in/out state of the location's card holders.
    virtual void ClearLocationInOut(const QString& location) = 0;
    // Opens the transaction tables for the connected location.
    virtual void OpenTransactionTables() = 0;
    // Starts the real-time sequence numbers of the readers afresh.
    virtual void ResetRealTimeSequences() = 0;
};
