#pragma once
// What the main window's first show hands to the preferences dialog TTransColorsForm, which lives in a
// higher folder and implements this interface.
#include <QTime>
#include <optional>

// The three live transaction colours (0x00BBGGRR).
struct TransactionColourValues {
    int Alert = 0;
    int Valid = 0;
    int Info = 0;
};

class PreferencesDialogServices {
public:
    virtual ~PreferencesDialogServices() = default;

    // The automatic-send check box (cBoxAutoTS) and its send time (RzDateTimeEdit1); the time editor is
    // enabled exactly when the box is checked.
    virtual bool AutoSendEnabled() const = 0;
    virtual QTime AutoSendTime() const = 0;
    virtual void SetAutoSend(bool enabled, const QTime& time) = 0;
    virtual void ResetVideoLinks() = 0;
    virtual void SetVideoClipSettings(bool autoConnect, int secondsBefore, int secondsAfter) = 0;
    // The colour editors AlertMemo, ValidMemo and InfoMemo.
    virtual void SetTransactionColours(int alert, int valid, int info) = 0;
    // The colours the editors show now: the grids draw with them and the close stores them.
    virtual std::optional<TransactionColourValues> TransactionColours() const { return std::nullopt; }

    // The mobile access page's setup button btnCloudSetup, usable while the cloud is connected.
    virtual void EnableCloudSetup(bool /*enabled*/) { }

    // Shows the preferences dialog modally; true on OK. Refused (false) for an operator whose
    // administration level is 2 or more.
    virtual bool ShowPreferencesDialog() { return false; }
    // The next show opens on the Transaction Colors page.
    virtual void SelectTransactionColoursPage() { }
};
