// The main window's camera list: the cameras of the selected location and the recorder settings of the
// chosen one; and the recorder passwords, kept enciphered with the site's key.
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

void TVideoModule::BuildMainVideoPage(QWidget& tabSheetVideo)
{
    RzCBoxVideo = Named(new QComboBox(&tabSheetVideo), "RzCBoxVideo");
    RzCBoxVideo->setToolTip("Select camera");
    connect(RzCBoxVideo, &QComboBox::activated, this, [this] { RzCBoxVideoChange(); });
    if (auto* column = qobject_cast<QBoxLayout*>(tabSheetVideo.layout()))
        column->insertWidget(0, RzCBoxVideo);
}

bool TVideoModule::LoadCameraSettings()
{
    const int port = CameraPort(TrimmedField("SRVR_PORT"));
    if (port == 0)
        return false;
    Recorder.Channel = static_cast<int>(adsVideo->FieldByName("CAM_NUM").AsInteger());
    if (IsHikVision()) {
        if (adsVideo->FieldByName("CAM_TYP").AsBool())
            Recorder.Channel += 32;
        Recorder.Address = TrimmedField("SRVR_IP");
        Recorder.User = TrimmedField("SRVR_USER");
        Recorder.Password = CameraPassword(TrimmedField("SRVR_PASS"));
        Recorder.Port = static_cast<std::uint16_t>(port);
    } else {
        Recorder.Address = TrimmedField("URL");
        Recorder.User.clear();
        Recorder.Password.clear();
        Recorder.Port = 0;
    }
    return true;
}

void TVideoModule::LoadLocationCameras(const QString& cameraDescription)
{
    if (VideoActive)
        SwitchLiveVideo(false, true);
    RzCBoxVideo->clear();
    Recorder.ClearCamera();
    if (!SelectedLocationNode)
        return;
    ads::TAdsTable& t = *adsVideo;
    const bool wasOpen = t.Active();
    if (!wasOpen)
        t.Open();
    // The location filter stays set: the camera choice, the camera grid and the links work within it.
    t.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' '))", { SelectedLocationNode->text(0) });
    t.SetFiltered(true);
    const bool first = cameraDescription == "0";
    bool loaded = false;
    for (t.First(); !t.Eof(); t.Next()) {
        const QString description = TrimmedField("CAM_DESCR");
        if (CameraPort(TrimmedField("SRVR_PORT")) == 0) {
            shell_.AddNetMessage(LoadLangString(3287).arg(description, TrimmedField("SRVR_PORT")));
            continue;
        }
        RzCBoxVideo->addItem(description);
        if (first ? RzCBoxVideo->count() == 1 : description == cameraDescription) {
            RzCBoxVideo->setCurrentIndex(RzCBoxVideo->count() - 1);
            loaded = LoadCameraSettings();
        }
    }
    if (!loaded)
        RzCBoxVideo->setCurrentIndex(-1);
    if (!wasOpen)
        t.Close();
}

void TVideoModule::RzCBoxVideoChange()
{
    ads::TAdsTable& t = *adsVideo;
    const bool wasOpen = t.Active();
    if (!wasOpen)
        t.Open();
    const QString chosen = RzCBoxVideo->currentText();
    // No camera of that description (or one whose port is unusable) loads nothing.
    Recorder.ClearCamera();
    for (t.First(); !t.Eof(); t.Next()) {
        if (TrimmedField("CAM_DESCR") == chosen) {
            LoadCameraSettings();
            break;
        }
    }
    if (!wasOpen)
        t.Close();
    if (VideoActive)
        SwitchLiveVideo(false, true);
}

QString TVideoModule::CameraPassword(const QString& stored) const
{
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
