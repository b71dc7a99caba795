/*
 * Builds a tool dialog holding a VT100 terminal on a serial port member: the constructor wires
 * port, emulator and terminal together and lays them out above a Close button. Showing focuses the
 * terminal and sends a line break; Escape, Close and reject pass through done, which sends
 * carriage returns and waits a second before the dialog finishes.
 */
#include "widgets/TerminalForm.h"

#include "platform/apd/TAdTerminal.h"
#include "platform/vcl/Wait.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTerminal::TfrmTerminal(QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , AdTerminal1(new apd::TAdTerminal("AdTerminal1", this))
    , AdVT100Emulator1(AdTerminal1->Emulator())
    , btnClose(new QPushButton("Close", this))
{
    setObjectName("frmTerminal");
    setWindowTitle("TALVEX Terminal");
    setSizeGripEnabled(true);
    ApdComPort1.SetDeviceLayer(apd::DeviceLayer::Win32Serial);
    AdVT100Emulator1.SetAnswerback("APROterm");
    AdTerminal1->SetComPort(&ApdComPort1);
    btnClose->setObjectName("btnClose");
    btnClose->setAutoDefault(false); // Enter goes to the line
    btnClose->setFocusPolicy(Qt::TabFocus);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 0, 6, 6);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(AdTerminal1, 1);
    layout->addLayout(buttons);
    if (parent)
        move(parent->geometry().center() - rect().center());
}

TfrmTerminal::~TfrmTerminal()
{
    // The port member is destroyed before QObject deletes the terminal child, so the terminal lets
    // go of the port here.
    AdTerminal1->SetComPort(nullptr);
}

void TfrmTerminal::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmTerminal::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TfrmTerminal::FormShow()
{
    AdTerminal1->setFocus();
    AdTerminal1->WriteString("\r\n");
}

void TfrmTerminal::FormClose()
{
    AdTerminal1->WriteString("\r\r");
    AdTerminal1->WriteString("\r");
    vcl::Delay(1000);
}
