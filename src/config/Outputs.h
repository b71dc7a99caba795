#pragma once
// TfrmOutput: the output configuration dialog of the older QV-LPX panels, output types 0 to 7.
#include "config/OutputDialog.h"

class TfrmOutput : public TOutputDialog {
    Q_OBJECT
public:
    explicit TfrmOutput(QWidget* parent = nullptr);

    void FormShow() override;
    void SelectType(int code) override;
};
