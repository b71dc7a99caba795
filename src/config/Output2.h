#pragma once
// TfrmOutput2: the extended output configuration dialog, output types 0 to 13, with "Activate Until" (how
// long the output stays on) and the "Card Mode Options" of the card range.
#include "config/OutputDialog.h"

class QCheckBox;

class TfrmOutput2 : public TOutputDialog {
    Q_OBJECT
public:
    explicit TfrmOutput2(QWidget* parent = nullptr);

    QGroupBox* grpCardModeOptions;
    QCheckBox* chkBxMainRelayActivate;
    QGroupBox* grpActivateUntil;
    QRadioButton* btnValidCard;
    QRadioButton* btnUserDefinedInput;
    QRadioButton* btnElapsedTime;
    QLineEdit* edtElapseTime;
    QLabel* lblElapseUnit;
    QRadioButton* btnInputRestore;

    void FormShow() override;
    void SelectType(int code) override;
    // The Activate Until choice: 0 valid card, 1 user defined input, 2 elapsed time, 3 input restore.
    void SelectActivateUntil(int choice);
    bool edtElapseTimeExit();

protected:
    void ShowCardRange(bool shown) override;

private:
    void ShowActivateUntil(bool validCard, bool userInput, bool inputRestore);
};
