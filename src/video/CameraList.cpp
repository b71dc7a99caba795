// The recorder passwords of the camera table, kept enciphered with the site's key.
#include "video/DefineCamera.h"
#include "video/VideoModule.h"

#include "services/MainShell.h"
#include "services/Preferences.h"
#include "services/SecretSetting.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/Named.h"
#include "platform/ads/Table.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QTreeWidgetItem>

QString TVideoModule::CameraPassword(const QString& stored) const
{
    // A row of an older database not enciphered yet (start-up enciphers them) is used as it stands.
    if (!SiteSecret::IsEnciphered(stored))
        return stored;
    QString secret;
    return SiteSecret::Decipher(DatabaseFolder(), stored, secret) ? secret : QString();
}

void TVideoModule::EncipherClearCameraPasswords()
{
    ads::TAdsTable cameras(connection_, "VideoCom");
    if (!cameras.Exists())
        return;
    cameras.Open();
    for (cameras.First(); !cameras.Eof(); cameras.Next()) {
        const QString stored = cameras.FieldByName("SRVR_PASS").AsString().trimmed();
        if (stored.isEmpty() || SiteSecret::IsEnciphered(stored))
            continue;
        const QString enciphered = SiteSecret::Encipher(DatabaseFolder(), stored);
        if (enciphered.isEmpty())
            break; // no key could be kept: the clear values stay until it can
        cameras.Edit();
        cameras.FieldByName("SRVR_PASS").SetString(enciphered);
        cameras.Post();
    }
    cameras.Close();
}
