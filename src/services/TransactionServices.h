#pragma once
// What the main window and the job dialog ask of the transaction store and its windows, which live in
// a higher folder and implement this interface.

#include <QString>

// The transaction filter the preferences keep, handed to the store at the first show.
struct StoredTransactionFilter {
    QString Expression;      // "TransQuerryStr"; empty for none
    QString Caption;         // "TransFilterText"
    QString DefaultCaption;  // "Filter by - show all"
    QString ArchiveTable;    // "TransArcFile"
    QString ArchiveFolder;   // "TransArcDir"
};

// The printed reports the main window's Print command chooses between.
enum class PrintedReport { Network, Transactions, Users };

class TransactionServices {
public:
    virtual ~TransactionServices() = default;

    // Closes the live reader-transactions window TTransactionForm.
    virtual void CloseLiveTransactionWindow() = 0;
    // Shows the reader-transactions window of one panel modally: the panel's stored events (viewAll) or
    // its live events as they come; panelKind is its RDR_TYPE.
    virtual void ShowPanelTransactions(int /*port*/, int /*node*/, int /*panelKind*/, bool /*viewAll*/) { }
    // Clears the in/out state of the location's card holders.
    virtual void ClearLocationInOut(const QString& location) = 0;
    // Clears the in/out state of the location's card holders first..last.
    virtual void ClearUserInOutRange(const QString& /*location*/, int /*first*/, int /*last*/) { }
    // Opens the transaction tables for the connected location.
    virtual void OpenTransactionTables() = 0;
    // Starts the real-time sequence numbers of the readers afresh.
    virtual void ResetRealTimeSequences() = 0;

    // ---- The main window's first show ----
    virtual void SetStoredFilter(const StoredTransactionFilter& filter) { (void)filter; }
    // Filters the transaction table by the stored expression (index "TransDate").
    virtual void ApplyStoredFilter(const QString& expression) { (void)expression; }
    virtual void InitTransactionView() { }
    // Shows or hides the bottom panes by the preferences.
    virtual void SetPaneVisibility() { }
    virtual void RefreshTransView() { }
    virtual void ShowLiveViewUserPhoto() { }

    // ---- Reader login and status check ----
    // Stores an event the PC itself records about a reader (70 Communications Lost, 71 Communications
    // Restored).
    virtual void StorePcEvent(const QString& reader, int node, int event) { (void)reader, (void)node, (void)event; }
    // The transaction table goes to its last row and both transaction views follow new rows again.
    virtual void FollowNewTransactions() { }
    virtual void ShowTransactionUserPhoto() { }

    // ---- Filter dialog and visitor edits ----
    // Opens the transaction filter dialog (the main window's Filter command).
    virtual void ShowTransactionFilter() { }
    // Edits the visitor named on a row of the live table or an archive table (rowId is the row's record
    // number). False when the row is no visitor row, and the caller acts as on a double click.
    virtual bool EditVisitor(const QString& tableName, qint64 rowId) { (void)tableName, (void)rowId; return false; }

    // ---- Before a system backup, restore or import ----
    // Stops the watch for rows of other workstations (tmrCheckLast).
    virtual void StopTransactionWatch() { }
    // ---- The Users page ----
    // The filter dialog's expression and caption (FilterExpression, FilterCaption).
    virtual QString FilterExpression() const { return {}; }
    virtual QString FilterCaption() const { return {}; }
    virtual void SetFilterExpression(const QString& expression, const QString& caption) { (void)expression, (void)caption; }
    // Opens the store's card-holder table again (after a pack), filtered to the connected location.
    virtual void OpenUserTable() { }
    // ---- The Transactions page ----
    // The view scope of a transactions node or of a card holder's transactions: "0" or empty and 0
    // mean no restriction; readerColumns 0 shows the location column, any other the reader column.
    virtual void SetViewScope(const QString& location, const QString& accessGroup, int userNumber, int readerColumns)
    {
        (void)location, (void)accessGroup, (void)userNumber, (void)readerColumns;
    }
    // Joins the kept expression with the page's view scope and filters the shown table by it.
    virtual void ApplyTransactionFilter() { }
    // The page caption: scope, filter description and row count.
    virtual void UpdateTransactionCaption() { }
    // The file selector chose another item: the live table or an archive is shown.
    virtual void TransactionFileChanged() { }
    // The commands Erase, Archive > New/Append... and Archive > Delete..., with their rights checks and
    // questions.
    virtual void EraseCommand() { }
    virtual void ArchiveCommand() { }
    virtual void DeleteArchiveCommand() { }
    // The page's grid and navigator moved: follow the newest row when on it, else remember the row.
    virtual void TransPageMoved(bool atEnd, qint64 recNo) { (void)atEnd, (void)recNo; }
    virtual void LiveViewMoved(bool atEnd) { (void)atEnd; }
    // The bottom live view goes to the newest row when it re-reads its rows.
    virtual bool LiveViewFollowsNewest() const { return true; }
    // ---- What the filter dialog hands the store and reads of the Transactions page ----
    // The page shows an archive (the file selector's item 1 and up) rather than the live table.
    virtual bool ArchiveShown() const { return false; }
    // The location the page is limited to (its location scope); empty when it shows every location.
    virtual QString ScopeLocation() const { return {}; }
    // Keeps the dialog's expression and description as the live pair (LiveFilterExpr, LiveFilterText) or
    // the archive pair; an empty expression means no restriction.
    virtual void SetTransactionFilter(bool archive, const QString& expression, const QString& description)
    {
        (void)archive, (void)expression, (void)description;
    }
};
