/*
 * Turns transaction rows into camera clips. The cameras of the row's reader and location are
 * looked up. For the external-player kind the player is launched once per camera. For "HIK
 * Vision", each camera waits for any running clip, then PrepareClip loads that camera into the
 * page's recorder connection and sets the clip window around the event time, and RecorderControl
 * starts the playback or download. RunClips pulls rows from a callback and plays them one after
 * another, and sequenceRunning_ marks that run while it lasts. All settings and outside actions
 * come from the host callbacks.
 */
#include "video/TransactionClips.h"

#include "platform/vcl/FileChooser.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"
#include "texts/LangStrings.h"
#include "video/VideoPage.h"
#include "video/VideoTexts.h"

#include <QApplication>
#include <QDir>

namespace video {

namespace {

// How long one wait for a running clip lets pass before it looks again.
constexpr int ClipWaitSliceMs = 1000;

// Sets the busy cursor for the scope's lifetime. Inside the camera loop it is restored at the end
// of each pass, and also on break.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The event time in the current locale's short format, used in the list caption and the net
// message.
QString EventText(const QDateTime& t) { return QLocale().toString(t, QLocale::ShortFormat); }

} // namespace

// Splits at the first '/' only: "R1/ Main " gives reader "R1" and location "Main", with only the
// location trimmed. Without a slash both are left as the row's defaults.
TransactionRow SplitReaderLocation(const QString& readerLocation)
{
    TransactionRow row;
    const int slash = readerLocation.indexOf('/');
    if (slash >= 0) {
        row.reader = readerLocation.left(slash);
        row.location = readerLocation.mid(slash + 1).trimmed();
    }
    return row;
}

TransactionClips::TransactionClips(VideoPage& page, ClipHost host) : page_(page), host_(std::move(host)) {}

// Tells the operator in a message box and adds a net-message line naming the reader.
void TransactionClips::ReportNoCamera(const QString& reader)
{
    vcl::MessageDlg(LoadLangString(TextNoCamera), vcl::MsgKind::Information);
    host_.addNetMessage(LoadLangString(TextReader) + " '" + reader + LoadLangString(TextNotAssociated));
}

// Polls in slices of up to ClipWaitSliceMs while the progress timer runs, the Video page is shown
// and the operator has not stopped. It returns false when the page is hidden or the operator
// stopped, which ends the caller's loop. It returns true at once when no clip runs.
bool TransactionClips::WaitForRunningClip()
{
    RecorderControl& recorder = page_.Recorder();
    const auto clipRuns = [&] {
        return recorder.ProgressTimerOn() && host_.videoPageShown() &&
            !(recorder.Connection().PlayerState & PlayerStateBits::StoppedByOperator);
    };
    while (clipRuns())
        vcl::WaitUntil([&] { return !clipRuns(); }, ClipWaitSliceMs);
    return host_.videoPageShown() && !(recorder.Connection().PlayerState & PlayerStateBits::StoppedByOperator);
}

void TransactionClips::PrepareClip(const TransactionRow& row, const CameraRow& camera, const QDateTime& eventTime)
{
    // The page's list is loaded before the settings, so LoadCameraSettings below decides the
    // recorder.
    page_.LoadLocationCameras(camera.description);
    // The clip's recorder is its own row's, whichever camera the list shows.
    LoadCameraSettings(camera, host_.kind(), page_.Recorder().Connection());
    page_.SwitchLiveVideo(true, false);
    host_.setListCaption(" " + LoadLangString(TextContentsOf) + row.location + "/" + LoadLangString(TextVideo) + " - " +
        LoadLangString(TextClipStartingFrom) + ": " + EventText(eventTime) + " - " + row.text);
    host_.addNetMessage(LoadLangString(TextShowClipFrom) + EventText(eventTime));
    // Lets the captions paint before the blocking login. An event at 10:00:00 with 10 seconds
    // before and 20 after gives the window 09:59:50 to 10:00:20.
    vcl::ProcessMessages();
    RecorderControl& recorder = page_.Recorder();
    recorder.ClipStart = hcnet::RecorderTime::FromLocal(eventTime.addSecs(-host_.secondsBefore()));
    recorder.ClipEnd = hcnet::RecorderTime::FromLocal(eventTime.addSecs(host_.secondsAfter()));
}

bool TransactionClips::ShowTransactionClip(const TransactionRow& row)
{
    RecorderControl& recorder = page_.Recorder();
    // A clip still running ends first: its timer would otherwise no longer be followed.
    if (recorder.ProgressTimerOn() || recorder.Connection().PlaybackHandle >= 0 ||
        recorder.Connection().DownloadHandle >= 0)
        recorder.EndTransfers();
    // Clearing the state also drops StoppedByOperator from an earlier stop, so the waits below
    // start fresh.
    recorder.Connection().PlayerState = 0;
    // False when the reader has no camera, or when the kind is neither of the two known ones.
    // ShowClip then reports no camera. A break after a failed wait still returns true if an
    // earlier camera was played.
    const QString kind = host_.kind();
    const std::vector<CameraRow> cameras = ReaderCameras(host_.connection(), row.location, row.reader, host_.decipher);
    if (cameras.empty())
        return false;
    const QDateTime eventTime = EventTime(row.date, row.time, row.second);
    bool found = false;
    for (const CameraRow& camera : cameras) {
        if (kind == ExternalPlayerKind) {
            Launch(host_.playerPath(), PlayerArgument(eventTime, camera.number));
            found = true;
        } else if (kind == HikVisionKind) {
            page_.SetCaption(LoadLangString(TextClipLoading));
            page_.SetFrameColour(host_.categoryColour(row.category));
            host_.showVideoPage();
            if (!WaitForRunningClip())
                break;
            BusyCursor busy;
            vcl::ProcessMessages();
            PrepareClip(row, camera, eventTime);
            recorder.StartPlayBackByTime();
            found = true;
        }
    }
    return found;
}

bool TransactionClips::DownloadTransactionClip(const TransactionRow& row)
{
    // Only the first camera is downloaded. Cancelling the file chooser returns false without any
    // message, and a kind other than "HIK Vision" is reported only after a file has been chosen.
    const std::vector<CameraRow> cameras = ReaderCameras(host_.connection(), row.location, row.reader, host_.decipher);
    if (cameras.empty()) {
        ReportNoCamera(row.reader);
        return false;
    }
    const CameraRow& camera = cameras.front();
    const QDateTime eventTime = EventTime(row.date, row.time, row.second);
    const QString file = vcl::SaveFileName("MP4 Video File|*.mp4|JPEG Picture File|*.jpg",
        QDir(host_.databaseFolder()).filePath("Video Clips/SaveVidClip.mp4"), vcl::SaveChoice { 1, "mp4" }, nullptr,
        LoadLangString(TextSaveClip));
    if (file.isEmpty())
        return false;
    if (host_.kind() != HikVisionKind) {
        ReportNoCamera(row.reader);
        return false;
    }
    BusyCursor busy;
    page_.SetCaption(LoadLangString(TextClipLoading));
    page_.SetFrameColour(host_.categoryColour(row.category));
    host_.showVideoPage();
    vcl::ProcessMessages();
    PrepareClip(row, camera, eventTime);
    page_.Recorder().StartDownloadByTime(file);
    return true;
}

void TransactionClips::ShowClip(const TransactionRow& row)
{
    if (!ShowTransactionClip(row))
        ReportNoCamera(row.reader);
}

void TransactionClips::DownloadClip(const TransactionRow& row) { DownloadTransactionClip(row); }

// next fills the row and returns false when there are no more rows. The final caption says stopped
// if the operator stopped, and complete otherwise.
void TransactionClips::RunClips(const std::function<bool(TransactionRow&)>& next)
{
    sequenceRunning_ = true;
    RecorderControl& recorder = page_.Recorder();
    TransactionRow row;
    while (next(row)) {
        ShowTransactionClip(row);
        if (!WaitForRunningClip())
            break;
    }
    page_.SetCaption(LoadLangString(
        recorder.Connection().PlayerState & PlayerStateBits::StoppedByOperator ? TextSequenceStopped : TextSequenceComplete));
    sequenceRunning_ = false;
}

// A blank program path gives a warning. A program that does not start gives an error naming the
// path.
void TransactionClips::Launch(const QString& program, const QString& argument)
{
    if (program.trimmed().isEmpty()) {
        vcl::MessageDlg(LoadLangString(TextExternalPlayerUnset), vcl::MsgKind::Warning);
        return;
    }
    if (!host_.startProgram(program, argument))
        vcl::MessageDlg(LoadLangString(TextExternalPlayerFailed) + program, vcl::MsgKind::Error);
}

void TransactionClips::LaunchPlayer() { Launch(host_.playerPath(), {}); }

void TransactionClips::LaunchLiveClient() { Launch(host_.liveClientPath(), {}); }

} // namespace video
