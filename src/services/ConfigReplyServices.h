#pragma once
// What the message pump and the acknowledgement routing ask of the panel and site configuration
// dialogs, which live in a higher folder and implement this interface. Handlers take the received
// message buffer ([1] node, [2] flags, [3] type).
#include <cstdint>

// The two panel properties dialogs.
enum class PanelDialog {
    Tq, // TProp47TqForm (TQVMainForm::TqPropsOpen)
    Lpx, // TfrmPropQVACB (TQVMainForm::LpxPropsOpen)
};

class ConfigReplyServices {
public:
    virtual ~ConfigReplyServices() = default;

    // The dialog's handler of a report type: ShowConfigurationReport (8), ReceiveCardStatusReport (18),
    // ShowReaderStatusReport (22), ShowSelfTestReport (25), ShowInputConfigReport (33) ... as each dialog
    // lists them. Called only while the dialog is open.
    virtual void ShowPanelReport(PanelDialog dialog, int type, const std::uint8_t* message) = 0;
    // TfrmPropQVACB::AckReceived := true.
    virtual void SetPanelAckReceived() = 0;
    // TfrmTcp::FirmwareAckReceived := true.
    virtual void SetFirmwareAckReceived() = 0;
    // TfrmTcp::WaitingForLoadResult.
    virtual bool WaitingForLoadResult() const = 0;
    virtual void ShowFirmwareLoadResult(const std::uint8_t* message) = 0;
    // TfrmManageCon.
    virtual void ShowWirelessReport(const std::uint8_t* message) = 0;
    virtual void ShowPanelConfigReport(const std::uint8_t* message) = 0;
    virtual void ClearWirelessModifyPending() = 0;
    virtual void SetWirelessCommandAcked() = 0;
    // TFrmPassword::SendNextPassword (while ConfigServices::PasswordSendRunning).
    virtual void SendNextPassword(const std::uint8_t* message) = 0;
    // Stops the clock timer of the time-and-date page TfrmTimeDate (the emergency stop).
    virtual void StopTimeDateClock() = 0;
    // Starts that clock (the main window's first show).
    virtual void StartTimeDateClock() { }
};
