#pragma once
// TfrmLockdownControl: the small modal dialog behind the Lockdown command. The operator picks the lockdown
// level (1 to 3) and the override card range, whose cards keep opening during the lockdown. It sends and
// stores nothing: its caller fills it, shows it and reads it after OK. One instance lives as long as the
// program, so it shows the settings of the last lockdown.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmLockdownControl : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLockdownControl(QWidget* parent = nullptr);

    QRadioButton* btnLevel1;
    QRadioButton* btnLevel2;
    QRadioButton* btnLevel3;
    QLineEdit* edtOverrideStart;
    QLineEdit* edtOverrideEnd;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // Input before the dialog is shown, output after OK.
    quint16 OverrideStart = 0;
    quint16 OverrideEnd = 0;
    // OK closed the dialog: only then are the entries checked.
    bool OkPressed = false;

    // The checked level, 1 to 3.
    int Level() const;
    // Checks the level's button (1-3); other values change nothing.
    void SetLevel(int level);
    // Shows the dialog modally with the two members in the edits; true on OK, when the members hold the
    // typed range.
    bool Execute();

    // Leaving the start edit fills an empty end edit with the start text.
    void edtOverrideStartExit();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Checks the two edits on OK, showing each refusal; true when both hold card numbers in order.
    bool CheckOverrideRange(quint16& start, quint16& end);
};
