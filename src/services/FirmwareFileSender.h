#pragma once
// The firmware sender of the TCP/IP settings dialog as other dialogs use it: sends a firmware file in
// blocks of Download Firmware No Node (191) to the device of one kind behind the panel with that serial
// number, under the shared job dialog. While it sends, the firmware send counts as active, so the job
// dialog's Abort reaches it. It checks the image itself.
#include <QString>

// The device kinds of a firmware send.
constexpr int WirelessHubFirmwareDevice = 30;

class FirmwareFileSender {
public:
    virtual ~FirmwareFileSender() = default;
    // True when the whole file went out; false, with nothing waiting for a result, when it did not.
    virtual bool SendFirmwareFileBySerial(int port, const QString& file, int deviceKind, const QString& panelSerial)
        = 0;
};
