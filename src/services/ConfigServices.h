#pragma once
// What the main window and the job dialog ask of the panel and site configuration dialogs, which live
// in a higher folder and implement this interface.

#include <QString>
#include <QtGlobal>
#include <optional>

class FirmwareFileSender;

// The panel property dialog the explorer opens for a reader, with what it hands the dialog.
enum class PanelPropertiesDialog { Dorvelle46Tq, Lpx };
struct PanelPropertiesRequest {
    PanelPropertiesDialog Dialog = PanelPropertiesDialog::Lpx;
    QString Caption;
    QString ReaderName;
    int Image = 0; // the reader node's image
    QString Location;
    int Port = 0;
    int Model = 0; // RDR_TYPE
    int Node = 0;
};
// What the panel property dialog did while it was open.
struct PanelPropertiesOutcome {
    QString ReaderName; // IDEdit when the dialog closed
    bool SettingsChanged = false; // a setting was sent to this reader
    bool SentToAll = false; // a setting was sent to all readers
    bool FirmwareSentToPanel = false;
    bool FirmwareSentToWireless = false;
};
// What a panel property dialog opens with and what it hands back when it closes.
struct PanelPropertiesOpening {
    PanelPropertiesRequest Request;
    PanelPropertiesOutcome Outcome;
};

// The requests of the site explorer's other property dialogs, each answered by the dialog registered for it.
struct LocationPropertiesRequest {
    QString Location;
};
struct GroupPropertiesRequest {
    QString Caption;
    QString Group;
    int GroupNode = 0; // a reader group's GRP_NODE; 0 for a connection group
    QString Location;
    bool NewConnectionGroup = false; // just added: the connection page comes first
    bool SettingsSent = false; // answer: the dialog sent settings to the group's readers
};
struct WirelessSetupRequest {
    int PortHandle = 0;
    int GroupNumber = 0;
    QString Group;
};
// The network password dialog of a location. The current password never enters the dialog: only the
// value the panels check (NetworkPasswordValue) does.
struct NetworkPasswordRequest {
    QString Caption;
    QString Location; // trimmed
    bool SendToPanels = false; // the location is the connected one: Save sends the new password to its panels
    QString CurrentPassword; // the stored password, which the panels hold now (never shown)
    // Answer: the new password the opener stores. Only for a Save that sends nothing: a send stores the
    // password itself once every panel took it.
    std::optional<QString> Accepted;
};
struct AccessGroupPropertiesRequest {
    QString Group;
    QString Location;
};

class ConfigServices {
public:
    virtual ~ConfigServices() = default;

    virtual bool PasswordSendRunning() const = 0;   // the password dialog's tmrPass enabled
    virtual void AbortPasswordSend() = 0;
    virtual void AbortConnectionWizard() = 0;
    virtual void AbortFirmwareSend() = 0;

    // ---- The lockdown dialog TfrmLockdownControl (one for the program's life) ----
    // Checks the level's button (1-3).
    virtual void SetLockdownLevel(int /*level*/) { }
    // The override card range the dialog shows next.
    virtual void SetLockdownOverride(quint16 /*overrideStart*/, quint16 /*overrideEnd*/) { }
    // Shows it modally with the override range and the checked level; on OK gives back the chosen level
    // and range (true), on Cancel leaves them (false).
    virtual bool ShowLockdownControl(int& /*level*/, quint16& /*overrideStart*/, quint16& /*overrideEnd*/)
    {
        return false;
    }

    // ---- The property dialogs of the site explorer ----
    // Each shows its dialog modally and returns true; false when the dialog does not exist, so nothing
    // opened.
    virtual bool ShowLocationProperties(const QString& /*location*/) { return false; }
    // groupNode: a reader group's GRP_NODE (0 for a connection group); settingsSent: the dialog sent its
    // configuration, door schedule or transaction types to the group's readers.
    virtual bool ShowGroupProperties(const QString& /*caption*/, const QString& /*group*/, int /*groupNode*/,
        const QString& /*location*/, bool& /*settingsSent*/)
    {
        return false;
    }
    virtual bool ShowAccessGroupProperties(const QString& /*group*/, const QString& /*location*/) { return false; }
    virtual bool ChangeNetworkPassword(NetworkPasswordRequest& /*request*/) { return false; }
    virtual bool ShowTimeDate() { return false; }
    virtual bool ShowPanelProperties(const PanelPropertiesRequest& /*request*/, PanelPropertiesOutcome& /*outcome*/)
    {
        return false;
    }
    // The reader icon chooser with that caption, the picture preselected (0-15; none when out of range):
    // the picture of the entry selected when OK was pressed; none on Cancel or without a selected entry.
    virtual std::optional<int> ChooseReaderIcon(const QString& /*caption*/, int /*preselected*/ = -1)
    {
        return std::nullopt;
    }

    // The TCP/IP settings dialog's firmware sender; none while the program has none.
    virtual FirmwareFileSender* FirmwareSender() { return nullptr; }
};
