// The reader-transactions window opened on one panel from its properties dialog: while it is open the
// message pump hands it the panel's live events and stored reports (PanelTransViewOn), and the store
// keeps storing them as always.
#include "eventlog/TransDb.h"
#include "eventlog/TransactionForm.h"

#include "services/MainFormState.h"
#include "services/MainShell.h"

void TfrmTransDb::ShowPanelTransactions(int port, int node, int panelKind, bool viewAll)
{
    TMainFormState& state = shell_.RunState();
    TTransactionForm window(shell_, Engine, shell_.DialogParent());
    LiveWindow = &window;
    state.PanelTransViewOn = true;
    window.PanelKind = panelKind;
    window.SetSource(port, viewAll ? 1 : 0, node);
    if (ExecLiveWindow)
        ExecLiveWindow(window);
    else
        window.exec();
    LiveWindow = nullptr;
    state.PanelTransViewOn = false;
}
