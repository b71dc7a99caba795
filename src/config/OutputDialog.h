#pragma once
// What the two output configuration dialogs (TfrmOutput, TfrmOutput2) share: the function and parameters
// of one panel output as the caller hands them over and takes them back after OK, the type buttons, the
// parameter box with its expiration time, card mode, card range, time-zone list and error list, and the
// rules for leaving those fields. They read and send nothing themselves.
#include <QDialog>
#include <QList>
#include <cstdint>
#include <functional>

class QComboBox;
class QGroupBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// The output's function and parameters. The caller copies it in before the modal run and back after OK.
struct OutputMembers {
    std::uint8_t OutputTypeCode = 0; // the OutputType code
    std::uint16_t ExpireSeconds = 0;
    std::uint16_t CardStart = 0; // 1-65535
    std::uint16_t CardEnd = 0;
    std::uint16_t ErrorMask = 0; // bit n + 1 for error item n
    std::uint8_t CardMode = 0; // 0 toggle, 1 timed
    std::uint8_t ZoneNumber = 0; // 0 the door schedule, 2-15 a time zone
    // The extended dialog's only:
    std::uint8_t ActivateUntil = 0; // 0 valid card, 1 user defined input, 2 elapsed time, 3 input restore
    std::uint16_t ElapseSeconds = 0;
    std::uint8_t MainRelayActivate = 0;
    std::uint8_t LockdownLabel = 0; // input only: output type 12 is the lockdown output

    bool operator==(const OutputMembers&) const = default;
};

// The OutputType codes.
namespace OutputType {
constexpr int Disabled = 0, Input2Follow = 1, DoorMonitorAlarm = 2, DoorForcedAlarm = 3, CardRange = 4,
              ErrorAlarm = 5, SeriousAlarm = 6, TimeZone = 7, Input1Follow = 8, DoorHeldOpen = 9,
              EmergencyExitAlarm = 10, TamperAlarm = 11, DoorBell = 12, AlarmShunt = 13;
}

class TOutputDialog;

// Edits output in the dialog: copied in, shown modally (by exec when given), copied back only on OK.
bool EditOutputFunction(TOutputDialog& dialog, OutputMembers& output, const std::function<int(QDialog&)>& exec = {});

class TOutputDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int ErrorItems = 13;

    OutputMembers Members;

    QGroupBox* grpOutputType;
    QGroupBox* grpParameters;
    QLabel* lblExpire;
    QLineEdit* edtTime;
    QLabel* lblExpireUnit;
    QRadioButton* btnTimed;
    QRadioButton* btnToggle;
    QLabel* lblCardStart;
    QLineEdit* CardStartEdit;
    QLabel* lblCardEnd;
    QLineEdit* CardEndEdit;
    QLabel* lblZone;
    QComboBox* bxZoneNumber;
    QLabel* lblErrors;
    QListWidget* chckLstBxErrors;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The type buttons by code.
    QRadioButton* TypeButton(int code) const { return typeButtons_.value(code); }
    int LastTypeCode() const { return typeButtons_.size() - 1; }

    // Fills the controls from the members and selects the type (codes above the last select the last).
    virtual void FormShow();
    // The click of a type button.
    virtual void SelectType(int code) = 0;

    // Leaving a field: true when its text was taken; false after the refusal, with the focus back in it.
    bool edtTimeExit();
    bool CardStartEditExit();
    bool CardEndEditExit();
    void chckLstBxErrorsExit();
    void bxZoneNumberChange();

protected:
    // zoneDoorText: the first entry of the time-zone list.
    TOutputDialog(const QString& zoneDoorText, QWidget* parent);
    // The type buttons in code order, made by the dialog.
    void AddTypeButtons(const QList<QPair<const char*, QString>>& buttons);
    // The parameter controls hidden, the box enabled.
    void HideParameters();
    void ShowExpiration(bool shown);
    void ShowErrors(bool shown);
    void ShowZones(bool shown);
    // Reads a minutes:seconds field into seconds; false after the refusal.
    bool ReadTimeField(QLineEdit* field, std::uint16_t& seconds);
    static QString TimeText(int seconds);
    // The rule that runs when the operator leaves the field (and when OK is reached from inside it).
    void AddExitRule(QLineEdit* field, std::function<bool()> exit);
    virtual void ShowCardRange(bool shown);

    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QGridLayout* parameters_;
    bool loading_ = false;

private:
    bool ReadCardField(QLineEdit* field, std::uint16_t& card);
    bool CommitFields();
    QList<QRadioButton*> typeButtons_;
    QList<QPair<QLineEdit*, std::function<bool()>>> exitRules_;
    bool refusing_ = false;
};
