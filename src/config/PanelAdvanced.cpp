// The panel properties dialog's side of the Advanced Settings dialog: its button, the dialog attached to
// the panel dialog while that is shown, and the TCP/IP (87) and Configuration 2 (98) reports it writes
// into the Advanced dialog whether that is showing or not.
#include "config/PanelPropsForm.h"
#include "config/TcpConfigForm.h"

#include "comm/MessageTypes.h"

void TfrmPropQVACB::AttachAdvanced()
{
    if (!links_.Advanced)
        return;
    links_.Advanced->Panel = this;
    LoadFirmwareDefinitions = [this] {
        if (links_.Advanced && links_.Advanced->Panel == this)
            links_.Advanced->LoadFirmwareDefinitions();
    };
}

void TfrmPropQVACB::DetachAdvanced()
{
    if (links_.Advanced && links_.Advanced->Panel == this)
        links_.Advanced->Panel = nullptr;
    LoadFirmwareDefinitions = nullptr;
}

void TfrmPropQVACB::btnTCPClick()
{
    if (!links_.Advanced || closing_)
        return;
    AttachAdvanced();
    links_.Advanced->Open(*this);
}

void TfrmPropQVACB::ShowTcpReport(const std::uint8_t* message)
{
    if (links_.Advanced && message[1] == NodeAddress)
        links_.Advanced->ShowTcpReport(message, int(comm::MaxReceivedMessageLength));
}

void TfrmPropQVACB::ShowConfiguration2Report(const std::uint8_t* message)
{
    if (links_.Advanced && message[1] == NodeAddress)
        links_.Advanced->ShowConfiguration2Report(message, int(comm::MaxReceivedMessageLength));
}
