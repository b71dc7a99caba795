#pragma once
// The state a bulk panel command holds while it works through readers and waits for their answers: the
// busy cursor, BulkOperationBusy (so the periodic jobs keep away), live-event relaying off and the main
// window's commands off (so no second command starts inside a wait). Everything is given back when the
// guard ends, on every way out of the command.
class MainShell;
class QWidget;

class TBulkRunGuard {
public:
    // holdBusy: also set BulkOperationBusy (the group and location runs; a multiple selection does not).
    explicit TBulkRunGuard(MainShell& shell, bool holdBusy = true);
    ~TBulkRunGuard();
    TBulkRunGuard(const TBulkRunGuard&) = delete;
    TBulkRunGuard& operator=(const TBulkRunGuard&) = delete;

private:
    MainShell& shell_;
    bool holdBusy_;
    bool busyBefore_ = false;
    bool routingBefore_ = false;
    QWidget* focusBefore_ = nullptr;
};
