#include "video/VideoModule.h"

#include "services/Preferences.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Table.h"
#include "platform/csc/CscKit.h"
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
    Kit = std::make_unique<csc::TCscKit>();
}

// The kit goes with the program: every link is closed here; the page and the clips end their transfers
// as they go.
TVideoModule::~TVideoModule()
{
    Kit->cscRelease();
}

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

QString TVideoModule::DatabaseFolder() const
{
    return connection_.ConnectPath();
}

QString TVideoModule::TrimmedField(const char* name) const
{
    return adsVideo->FieldByName(name).AsString().trimmed();
}

