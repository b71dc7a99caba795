#pragma once
// The run-time state that the main window carries for the whole program: the operator's rights, the
// folders of the installation, the busy and dialog-open flags that route replies and keep periodic work
// quiet, the tables of open and lost links and the operator's waiting warnings. TQVMainForm inherits it,
// so every form reads and writes these members directly through the main window's pointer; forms below
// the main window (the job dialog) reach them through the same struct.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

#include "data/WorkstationSession.h"

class QTreeWidgetItem;

constexpr int LinkTableSize = 100;
constexpr int WarningListSize = 100;
// At most this many warnings wait; one more is not kept (it still reaches the messages pane).
constexpr int MaxWaitingWarnings = 99;

// One open link (a connection group's channel). Port handle 0 marks a free slot.
struct ConnectionSlot {
    int PortHandle = 0;
    int ConnectionType = 0;   // the group's CON_TYPE: 0 serial, 1 modem, 2 TCP/IP
    QString GroupName;
    QDateTime ConnectTime;
    QDateTime LossTime;
    int State = 0;
    int MessageCount = 0;
    int SecondCount = 0;
};

// One lost link waiting for reconnection.
struct ReconnectSlot {
    bool Free = true;
    QString GroupName;
    bool GroupOnly = false;
    int Attempts = 0;
    int Countdown = 0;   // seconds (ticks of tmrReconnect) before the next attempt
    QTreeWidgetItem* LocationNode = nullptr;
};

// A link the message pump found closed: its port and connection group.
struct LostLink {
    int Port = 0;
    QString GroupName;
};

struct TMainFormState : TWorkstationSession {
    // Data of the run.
    QString ProgramFolder;    // ends in a path delimiter
    QString LayoutFolder;
    QString RootSection;
    QString ProgramTitle;
    bool HasAbortDownloadProc = false;
    bool HasUpdateAnswerBlockProc = false;
    bool TransWriteOn = false;
    QString SelectedLocation;
    QString PlayerPath;       // the external video player's program
    QString LiveClientPath;   // and its live client

    // Busy and mode flags.
    bool ShuttingDown = false;
    bool Unattended = false;
    bool BulkOperationBusy = false;
    bool JobStepBusy = false;
    bool BackupDone = false;
    bool ConnectLastPending = false;
    bool RemindUserViewFiltered = false;
    bool CardDisplayDone = true;   // no card display of a panel dialog runs
    bool LocationLoggedIn = false;

    // Routing flags: set while the form or page is open or the job runs (the dialogs that wait for panel
    // messages register in DialogReplies instead).
    bool TimeZoneFormOpen = false;
    bool PanelTransViewOn = false;
    bool HolidaysPageOn = false;
    bool TransReportsExpected = false;
    int PendingTransReports = 0;
    // Transactions stored from the stored-transaction reports since the login job started (the
    // transaction store counts them).
    int DownloadedTransCount = 0;

    // Failed database checks since the connection last answered.
    int DatabaseRetryCount = 0;

    // Link tables.
    std::array<ConnectionSlot, LinkTableSize> ConnectionSlots;
    std::array<ReconnectSlot, LinkTableSize> ReconnectSlots;
    QStringList ReconnectQueue;
    bool ReconnectSucceeded = false;
    // The connected location's daylight-saving mode (LOCATIONS.DL_MODE) for the holiday send.
    int DaylightSavingMode = 0;
    // The connected location's lockdown defaults went to its panels.
    bool LockdownDefaultsSent = false;
    int LostPort = 0;
    QString LostConnectionName;
    int AckedNode = 0;
    int LockdownAckNode = 0;
    // The ports the two answers above came from, and the reader an explorer send-and-wait awaits (node 0:
    // none); its answers count whatever row READERS is on.
    int AckedPort = 0;
    int LockdownAckPort = 0;
    int AwaitedNode = 0;
    int AwaitedPort = 0;
    // Links found closed by the message pump and not yet handed over to tmrDisconnect, oldest first.
    QList<LostLink> LostLinks;

    // Door-state refresh (one reader at a time) and the PC logon request being answered.
    bool RdrStateStartPass = false;
    bool RdrStatePassActive = false;
    bool RdrStateRequestPending = false;
    int RdrStateNode = 0;
    int RdrStatePort = 0;
    int PcLoginNode = 0;
    int PcLoginPort = 0;

    // Lights and blinking.
    bool BlinkPhase = false;
    bool DoorAlarmBlink = false;

    // The operator's waiting warnings (oldest first) and the one remembered reminder.
    std::array<QString, WarningListSize> WarningList;
    int WarningCount = 0;
    QString ReminderText;
};
