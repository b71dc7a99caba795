#pragma once
// A host of the job dialog that keeps its run state and ignores what the dialog asks of the main window.
#include "services/MainFormState.h"
#include "widgets/JobDialog.h"

struct QuietJobHost : JobDialogHost {
    TMainFormState state;
    TMainFormState& RunState() override { return state; }
    void SetStatusPaneBlinking(bool) override { }
    void HideJobProgress() override { }
    void SetMainWindowEnabled(bool) override { }
    void FocusSiteTree() override { }
};
