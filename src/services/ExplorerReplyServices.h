#pragma once
// What the message pump, the acknowledgement routing, the lost-link handling and the reader-state
// refresh ask of the site explorer controller TQVExplForm, which lives in a higher folder and
// implements this interface. Reply handlers take the received message buffer: [1] source node,
// [2] flags, [3] message type, payload from [4]; the buffer is reused, so a handler copies what it keeps.
#include <QString>
#include <cstdint>

class QTreeWidgetItem;

class ExplorerReplyServices {
public:
    virtual ~ExplorerReplyServices() = default;

    // ---- Link table and job state ----
    // The highest slot index of ConnectionSlots in use (TQVExplForm::LastSlotIndex).
    virtual int LastSlotIndex() const = 0;
    virtual bool DisconnectInProgress() const = 0;
    // Open connection groups of the connected location.
    virtual int OpenGroupCount() const = 0;
    // TmrCheckActiveEvent: the reader-status poll runs.
    virtual bool StatusPollRunning() const = 0;
    // Stops or restarts tmrGeneral, the reply time-out of the reader jobs.
    virtual void SetGeneralTimerEnabled(bool enabled) = 0;
    virtual void SetDoorStatePassDone(bool done) = 0;

    // ---- Replies from the panels ----
    virtual void HandleLoginStateReply(const std::uint8_t* message) = 0;
    virtual void HandleSearchConfigReply(const std::uint8_t* message) = 0;
    virtual void HandleFindConfigReply(const std::uint8_t* message) = 0;
    virtual void HandleBackupSettingsReply(const std::uint8_t* message) = 0;
    // The other replies of the configuration backup (types 28, 33, 36, 39, 51, 69, 74, 78, 81, 84): each
    // stores its block and asks for the next (HandleBackupTimeZoneReply, HandleBackupInputConfigReply ...).
    virtual void HandleBackupReply(int type, const std::uint8_t* message) = 0;
    virtual void HandleReaderIdReply(int port, const std::uint8_t* message) = 0;
    virtual void HandlePanelSerialReply(int port, const std::uint8_t* message) = 0;
    virtual void PollNextReaderStatus(const std::uint8_t* message, int type) = 0;
    // A device-status report that came in on port; true when at least one reader went from offline to
    // online.
    virtual bool HandlePanelStatusReply(int port, const std::uint8_t* message) = 0;
    // A door state report (101) and an input event (189) from the port they arrived on.
    virtual void HandleDoorStateReply(int port, const std::uint8_t* message) = 0;
    virtual void HandleLockdownStatus(int port, const std::uint8_t* message) = 0;
    // After a real-time event of that type: asks the reader again when its stored door mode disagrees.
    virtual void VerifyDoorStateAfterEvent(int /*eventType*/) { }
    // Acknowledgements of the restore job's set messages (types 9, 29, 34, 37, 40, 52, 55, 70, 75, 79,
    // 82, 85): each sends the next set message (HandleRestoreSettingsAck, HandleRestoreTimeZoneAck ...).
    virtual void HandleRestoreAck(int acknowledgedType, const std::uint8_t* message) = 0;
    virtual void SetReaderRenamePending(bool pending) = 0;

    // ---- Jobs and links ----
    // Sets TQVExplForm::LoginPortFilter (0: every port) and TQVExplForm::ScanOfferSuppressed (a login
    // started by itself does not offer the scan for new readers), then starts the login job.
    virtual void StartLoginJob(int portFilter, bool autoLogin) = 0;
    // Connects SelectedLocationNode's location (group "" = every group), keeping the message loop
    // running; sets TMainFormState::ReconnectSucceeded when a reconnection opened its link.
    virtual void ConnectLocation(const QString& group, bool interactive) = 0;
    // Positions the GROUPS table component on the group's row; false when there is none.
    virtual bool FindConnGroupRecord(const QString& group, const QString& location) = 0;
    // CONNECTED of the row FindConnGroupRecord positioned.
    virtual bool ConnGroupConnected() const = 0;
    virtual void CloseConnectionGroup(const QString& location) = 0;
    virtual void LogoutReaders(
        const QString& location, bool wholeLocation, bool withoutPanelMessages, const QString& group)
        = 0;
    // Clears the status check's running flag and stops TmrCheckActiveEvent.
    virtual void StopReaderStatusCheck() = 0;
    // Stops tmr1Min, the periodic database and reader check.
    virtual void StopPeriodicCheck() = 0;

    // ---- Site tree and READERS lookups ----
    virtual void FillListView(QTreeWidgetItem* node) = 0;
    virtual void SetReaderNodeState(
        int stateImage, const QString& reader, int flag, int node, const QString& location)
        = 0;
    // Positions the data module's READERS table on the reader with that serial number.
    virtual bool FindReaderBySerial(const QString& serial) = 0;
};
