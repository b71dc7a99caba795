#pragma once
// What the main window and the job dialog ask of the transaction store and its windows, which live in
// a higher folder and implement this interface.

class TransactionServices {
public:
    virtual ~TransactionServices() = default;

    // Closes the live reader-transactions window TTransactionForm.
    virtual void CloseLiveTransactionWindow() = 0;
};
