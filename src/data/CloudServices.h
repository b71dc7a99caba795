#pragma once
// What the main window asks of the cloud form TfrmCloudDB, which lives in a higher folder and
// implements this interface. Each does nothing when the cloud is not connected.
#include <QString>

class CloudServices {
public:
    virtual ~CloudServices() = default;

    virtual void CloudSetReaderLogin(const QString& reader, bool loggedIn, const QString& location) = 0;
    // PUT of the data module's current READERS row's SW_Rev.
    virtual void CloudUpdateReaderFirmware() = 0;
};
