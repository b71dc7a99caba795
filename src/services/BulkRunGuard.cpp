/*
 * Saves each piece of state in the constructor before changing it, and restores it in the
 * destructor in reverse order, so every exit from a bulk command gives it all back.
 */
#include "services/BulkRunGuard.h"

#include "services/MainFormState.h"
#include "services/MainShell.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

TBulkRunGuard::TBulkRunGuard(MainShell& shell, bool holdBusy)
    : shell_(shell)
    , holdBusy_(holdBusy)
{
    TMainFormState& state = shell_.RunState();
    // Without an application object, no cursor or focus is touched.
    if (qApp) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        focusBefore_ = QApplication::focusWidget();
    }
    if (holdBusy_) {
        busyBefore_ = state.BulkOperationBusy;
        state.BulkOperationBusy = true;
    }
    // The destructor turns routing back on only if it was on here.
    routingBefore_ = shell_.ConnectionRoutingOn();
    shell_.SetConnectionRouting(false);
    shell_.SetCommandsEnabled(false);
}

TBulkRunGuard::~TBulkRunGuard()
{
    shell_.SetCommandsEnabled(true);
    if (routingBefore_)
        shell_.SetConnectionRouting(true);
    if (holdBusy_)
        shell_.RunState().BulkOperationBusy = busyBefore_;
    if (qApp) {
        // Disabling the panes took the focus away; the operator's next command reads the focused view.
        if (focusBefore_ && QApplication::allWidgets().contains(focusBefore_))
            focusBefore_->setFocus();
        QApplication::restoreOverrideCursor();
    }
}
