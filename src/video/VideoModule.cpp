#include "video/VideoModule.h"

#include "platform/ads/Table.h"
#include "services/MainShell.h"
#include "services/Preferences.h"
#include "texts/LangStrings.h"
#include "video/TransactionClips.h"
#include "video/VideoPage.h"

TVideoModule::TVideoModule(TPreferences& prefs, MainShell& shell, ads::TAdsConnection& connection, QObject* parent)
    : QObject(parent)
    , prefs_(prefs)
    , shell_(shell)
    , connection_(connection)
{
    adsVideo = std::make_unique<ads::TAdsTable>(connection_, "VideoCom");
}

TVideoModule::~TVideoModule() = default; // the page and clips end their transfers first

QString TVideoModule::DvrType() const
{
    return prefs_.DvrType;
}

bool TVideoModule::IsHikVision() const
{
    return prefs_.DvrType == HikVisionKind;
}

bool TVideoModule::IsExternalPlayer() const
{
    return prefs_.DvrType == ExternalPlayerKind;
}


void TVideoModule::BuildPreferencesPage(QWidget& /*sheetVideo*/, std::function<void()> dvrTypeHandled)
{
    dvrTypeHandled_ = std::move(dvrTypeHandled);
}

void TVideoModule::PreferencesShow() { }

void TVideoModule::PreferencesOk()
{
    ApplyVideoCommandVisibility(true);
}

void TVideoModule::PreferencesCancel() { }

void TVideoModule::PreferencesPageActive(bool /*active*/) { }

void TVideoModule::RzCBoxDVRTrpeChange() { }

void TVideoModule::sheetVideoShow()
{
    RzCBoxDVRTrpeChange();
}

void TVideoModule::adsVideoCalcFields() { }


void TVideoModule::ResetVideoLinks() { }

bool TVideoModule::VideoLinksAutoConnect() const
{
    return prefs_.VideoAutoCon && IsExternalPlayer();
}

void TVideoModule::ConnectVideoLinks(const QString& /*location*/) { }

void TVideoModule::DisconnectVideoLinks() { }

bool TVideoModule::SendEventLine(const QString& /*location*/, const QString& /*reader*/, const QByteArray& /*line*/)
{
    return false;
}
