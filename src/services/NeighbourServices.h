#pragma once
// The services of the program's other parts that the main window and the shared dialogs call. Start-up
// sets each pointer when the part that implements it has been created; a pointer that is still null
// means that part does not exist, so it runs no job and there is nothing in it to abort.
class ActivityLogService;
class BackupServices;
class BadgeServices;
namespace comm {
class TQVProtocolForm;
}
struct TMainFormState;
class CardHolderReplyServices;
class CloudServices;
class DialogOpeners;
class ConfigReplyServices;
class CardHolderServices;
class ConfigServices;
class EngineServices;
class MainShell;
class PreferencesDialogServices;
class ReportServices;
class ExplorerReplyServices;
class ExplorerServices;
class ForgiveServices;
class SitePaneTargets;
class SplashServices;
class TransactionReplyServices;
class TransactionServices;
class VideoEventLinks;
class VideoServices;
struct TProgramClockFields;

struct TNeighbourServices {
    ExplorerServices* Explorer = nullptr;
    CardHolderServices* CardHolders = nullptr;
    ConfigServices* Config = nullptr;
    TransactionServices* Transactions = nullptr;
    EngineServices* Engine = nullptr;
    ActivityLogService* ActivityLog = nullptr;
    SplashServices* Splash = nullptr;   // exists only while the program starts
    // The consumers of received messages and acknowledgements, and of the lost-link handling.
    ExplorerReplyServices* ExplorerReplies = nullptr;
    CardHolderReplyServices* CardHolderReplies = nullptr;
    ConfigReplyServices* ConfigReplies = nullptr;
    TransactionReplyServices* TransactionReplies = nullptr;
    CloudServices* Cloud = nullptr;
    // The anti-passback forgive commands.
    ForgiveServices* Forgive = nullptr;
    // What the site tree and the contents list open in other parts.
    SitePaneTargets* SitePane = nullptr;
    // The preferences dialog TTransColorsForm.
    PreferencesDialogServices* PreferencesDialog = nullptr;
    // The video event links of the readers, and the program clock's fields (the time-and-date dialog's).
    VideoEventLinks* VideoLinks = nullptr;
    // The cameras, the recorder's video and the video links.
    VideoServices* Video = nullptr;
    TProgramClockFields* ProgramClock = nullptr;
    // The dialogs opened by request, each registered by its own file at start-up.
    DialogOpeners* Dialogs = nullptr;
    // The printed reports and their exports.
    ReportServices* Reports = nullptr;
    // The badge designer and badge printing.
    BadgeServices* Badges = nullptr;
    // The system backup, restore and import.
    BackupServices* Backup = nullptr;
    // The main window as the shell of the dialogs it opens, its run-time state and the protocol engine.
    MainShell* Shell = nullptr;
    TMainFormState* RunState = nullptr;
    comm::TQVProtocolForm* ProtocolEngine = nullptr;
};

extern TNeighbourServices Neighbours;
