// The main window's Video page and the clip commands, wired to the main window's state, the transaction
// tables and the preferences.
#include "video/VideoModule.h"

#include "data/DataModule.h"
#include "platform/ads/Table.h"
#include "platform/vcl/AppPaths.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/Preferences.h"
#include "services/SiteTreeNodes.h"
#include "video/TransactionClips.h"
#include "video/VideoPage.h"

#include <QColor>
#include <QLabel>
#include <QProcess>
#include <QTreeWidgetItem>

namespace {

// A colour as the preferences store it: red in the low byte.
QColor FromStored(int colour) { return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff); }

} // namespace

// Builds the Video page from host callbacks, then TransactionClips over that page. Clips must come
// second because it takes *Page. The lambdas read their values on each call, so they always see
// the current state. They capture this, so the module must outlive both the page and the clips.
void TVideoModule::BuildMainVideoPage(QWidget& tabSheetVideo)
{
    video::VideoPageHost host;
    host.kind = [this] { return DvrType(); };
    // A selected location node in the tree comes first; otherwise the run state's location is
    // used. An empty result gives nullopt.
    host.selectedLocation = [this]() -> std::optional<QString> {
        const QString location
            = SelectedLocationNode ? SelectedLocationNode->text(0).trimmed() : shell_.RunState().SelectedLocation;
        return location.isEmpty() ? std::nullopt : std::optional<QString>(location);
    };
    host.locationCameras = [this](const QString& location) {
        return video::LocationCameras(connection_, location, [this](const QString& stored) { return CameraPassword(stored); });
    };
    host.addNetMessage = [this](const QString& line) { shell_.AddNetMessage(line); };
    host.setListCaption = [this](const QString& text) {
        if (QWidget* window = shell_.DialogParent())
            if (auto* label = window->findChild<QLabel*>("RzLabelListViewCap"))
                label->setText(text);
    };
    // Empty when DM is missing or the transaction table is not open.
    host.transactionLocation = [] {
        return DM && DM->ApllTrans.Active() ? DM->ApllTrans.FieldByName("LOCATION").AsString().trimmed() : QString();
    };
    host.layoutFolder = [this] { return shell_.RunState().LayoutFolder; };
    host.databaseFolder = [] { return vcl::DatabaseFolder(); };
    // Clips is set only after Page has been built, so this check returns false if the page asks
    // before then.
    host.sequenceRunning = [this] { return Clips && Clips->SequenceRunning(); };
    Page = std::make_unique<video::VideoPage>(&tabSheetVideo, Recorder, VideoActive, tmrHIKDVRPlay_, host);
    RzCBoxVideo = Page->CameraList();

    video::ClipHost clips;
    clips.kind = host.kind;
    clips.connection = [this]() -> ads::TAdsConnection& { return connection_; };
    clips.decipher = [this](const QString& stored) { return CameraPassword(stored); };
    // Holds tabSheetVideo by reference, so the tab sheet must outlive the clips.
    clips.videoPageShown = [&tabSheetVideo] { return tabSheetVideo.isVisible(); };
    clips.showVideoPage = [this] { shell_.ShowSitePage("Video", true); };
    clips.addNetMessage = [this](const QString& line) { shell_.AddNetMessage(line); };
    // Category 0 is valid, 1 is alert, and any other value uses the info colour. FromStored takes
    // red from the low byte, so a stored 0x0000FF gives pure red.
    clips.categoryColour = [this](int category) {
        return FromStored(category == 0 ? prefs_.TransValidClr
                : category == 1         ? prefs_.TransAlertClr
                                        : prefs_.TransInfoClr);
    };
    clips.secondsBefore = [this] { return prefs_.VideoSecPreClip; };
    clips.secondsAfter = [this] { return prefs_.VideoSecPostClip; };
    clips.playerPath = [this] { return shell_.RunState().PlayerPath; };
    clips.liveClientPath = [this] { return shell_.RunState().LiveClientPath; };
    clips.databaseFolder = host.databaseFolder;
    clips.setListCaption = host.setListCaption;
    // An empty argument starts the program with no argument at all rather than one empty one. A
    // false result makes Launch show its error.
    clips.startProgram = [](const QString& program, const QString& argument) {
        return QProcess::startDetached(program, argument.isEmpty() ? QStringList() : QStringList { argument });
    };
    Clips = std::make_unique<video::TransactionClips>(*Page, clips);
}
