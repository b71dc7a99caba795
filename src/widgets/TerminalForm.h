#pragma once
// "TALVEX Terminal": a VT100 terminal on a serial port, to talk to a converter or a panel console by
// hand. The opener sets the port's number and speed, opens it and shows the window; it closes the port.
// The window closes by Escape and by its Close button.
#include "platform/apd/TApdWinsockPort.h"

#include <QDialog>

class QPushButton;

namespace apd {
class TAdTerminal;
class TAdVT100Emulator;
} // namespace apd

class TfrmTerminal : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTerminal(QWidget* parent = nullptr);
    ~TfrmTerminal() override;

    apd::TApdWinsockPort ApdComPort1;
    apd::TAdTerminal* AdTerminal1;
    apd::TAdVT100Emulator& AdVT100Emulator1;
    QPushButton* btnClose;

    // Focuses the terminal and sends CR LF.
    void FormShow();
    // Sends CR CR, then CR, and gives the line a second with the message loop running.
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
};
