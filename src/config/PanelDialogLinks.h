#pragma once
// What both panel property dialogs work with in the running program; each dialog's own links add the
// rest. Whoever opens a dialog hands them over: start-up's registration takes the program's parts.
class ActivityLogService;
class CardHolderServices;
class ConfigServices;
class ExplorerServices;
class MainShell;
class SitePaneTargets;
class TfrmTagUpdateWait;
class TfrmTimeDate;
class TransactionServices;
struct TMainFormState;
namespace comm {
class TQVProtocolForm;
}

struct PanelDialogLinks {
    comm::TQVProtocolForm* Engine = nullptr;
    TMainFormState* State = nullptr;
    MainShell* Shell = nullptr;
    ExplorerServices* Explorer = nullptr;
    CardHolderServices* CardHolders = nullptr;
    ActivityLogService* ActivityLog = nullptr;
    SitePaneTargets* SitePane = nullptr;
    ConfigServices* Config = nullptr;
    TransactionServices* Transactions = nullptr;
    TfrmTagUpdateWait* JobDialog = nullptr;
    // The time-and-date form whose date and time a Settings Send broadcasts to every panel.
    TfrmTimeDate* TimeDate = nullptr;
};

// Points the links at the running program's parts.
void LinkToProgram(PanelDialogLinks& links);
