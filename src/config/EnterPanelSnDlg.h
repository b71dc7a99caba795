#pragma once
// TenterPanelSnDlg, "Enter Previous Panel Serial Number": asks for the serial number of the panel that a
// multi-reader panel replaces. One instance lives as long as the program and keeps its text between uses.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TenterPanelSnDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int SerialLength = 7;

    explicit TenterPanelSnDlg(QWidget* parent = nullptr);

    QLineEdit* edtPreviousSN; // digits only, at most 7
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

// The program's one instance, made at start-up.
extern TenterPanelSnDlg* enterPanelSnDlg;
