/*
 * Drives one recorder through sdk_ and writes each login id, handle, error and player state into
 * the shared RecorderConnection, where the page reads them. Live view, clip playback and clip
 * download each begin with their own LoginDvr, and the ends of playback and download go through
 * LogoutDvr, which also calls the SDK's Cleanup. The progress timer is switched on only after a
 * playback or download has started. ProgressTick then polls the position until it reaches 100 or
 * more and ends the transfer. Player commands act on PlaybackHandle and set or clear the Reverse,
 * Fast and Paused bits.
 */
#include "video/RecorderControl.h"

#include "platform/vcl/Timer.h"
#include "texts/LangStrings.h"
#include "video/VideoTexts.h"

#include <QDateTime>

namespace video {

namespace {
// ConnectWaitMs goes to SetConnectTime, and ReconnectMs to SetReconnect. SkipForward jumps to
// SkipForwardPercent of the clip.
constexpr int ConnectWaitMs = 2000;
constexpr int ReconnectMs = 10000;
constexpr int PtzSpeed = 4;
constexpr int SkipForwardPercent = 95;
} // namespace

RecorderControl::RecorderControl(RecorderConnection& connection, hcnet::FrameSink* window,
    vcl::TTimer* progressTimer, std::function<void(const QString&)> caption)
    : c_(connection), window_(window), progressTimer_(progressTimer), caption_(std::move(caption))
{
}

void RecorderControl::TimerOn(bool on)
{
    if (progressTimer_)
        progressTimer_->SetEnabled(on);
}

bool RecorderControl::ProgressTimerOn() const { return progressTimer_ && progressTimer_->Enabled(); }

// UserId is -2 while the call runs. Init comes before every login and is paired with LogoutDvr's
// Cleanup. A negative id is set back to -1, and Cleanup runs at once, so a failed login leaves no
// SDK state. LastError is read even on success.
bool RecorderControl::LoginDvr()
{
    c_.UserId = -2;
    c_.LastError = 0;
    sdk_.Init();
    sdk_.SetConnectTime(ConnectWaitMs, 1);
    sdk_.SetReconnect(ReconnectMs, true);
    c_.UserId = sdk_.Login_V30(c_.Address, c_.Port, c_.User, c_.Password, &deviceInformation_);
    c_.LastError = sdk_.GetLastError();
    if (c_.UserId < 0) {
        c_.UserId = -1;
        sdk_.Cleanup();
        return false;
    }
    return true;
}

// Cleanup runs even when no login is held, matching the Init that each LoginDvr makes.
void RecorderControl::LogoutDvr()
{
    if (c_.UserId >= 0) {
        sdk_.Logout_V30(static_cast<int>(c_.UserId));
        c_.UserId = -1;
    }
    sdk_.Cleanup();
}

// On success the caption is emptied to clear the loading text, and PlayerState becomes exactly
// Live, so any playback bits are dropped.
void RecorderControl::StartLiveView()
{
    Caption(LoadLangString(TextLoadingLive));
    if (!LoginDvr()) {
        Caption(LoadLangString(TextLoginFailure));
        return;
    }
    // The client info is reset on each start, so no field from an earlier live view carries over.
    liveClient_ = {};
    liveClient_.channel = c_.Channel;
    liveClient_.linkMode = 0;
    liveClient_.playWindow = window_;
    const int handle = sdk_.RealPlay_V30(static_cast<int>(c_.UserId), liveClient_);
    c_.LiveHandle = handle;
    if (handle >= 0) {
        c_.PlayerState = PlayerStateBits::Live;
        Caption(QString());
        return;
    }
    c_.LastError = sdk_.GetLastError();
    // The login goes before the recorder calls are released: no user id outlives its login.
    LogoutDvr();
    Caption(LoadLangString(TextNoPlaybackHandle) + " Error: " + QString::number(c_.LastError));
}

bool RecorderControl::SendDvrTime()
{
    // Any negative id, -2 included, counts as not logged in, so this call then makes and removes
    // its own login.
    const bool ownLogin = c_.UserId < 0;
    if (ownLogin && !LoginDvr())
        return false;
    const bool taken = sdk_.SetDVRConfig(static_cast<int>(c_.UserId), hcnet::SetTimeCommand, 0,
        hcnet::RecorderTime::FromLocal(QDateTime::currentDateTime()));
    if (!taken)
        c_.LastError = sdk_.GetLastError();
    if (ownLogin)
        LogoutDvr();
    return taken;
}

// With withPlainStart, the plain PTZControl start goes first, then the speed version at PtzSpeed.
// PtzStop sends the same command with 1 where this sends 0.
void RecorderControl::PtzStart(int command, bool withPlainStart)
{
    const int live = static_cast<int>(c_.LiveHandle);
    if (withPlainStart)
        sdk_.PTZControl(live, command, 0);
    sdk_.PTZControlWithSpeed(live, command, 0, PtzSpeed);
}

void RecorderControl::PtzStop(int command) { sdk_.PTZControl(static_cast<int>(c_.LiveHandle), command, 1); }

bool RecorderControl::CapturePicture(const QString& workFile, QString* failure)
{
    if (!sdk_.SetCapturePictureMode(1)) {
        *failure = LoadLangString(TextPictureModeError) + QString::number(sdk_.GetLastError());
        return false;
    }
    // The Live bit picks the live handle; otherwise the picture comes from the clip playback.
    // failure must point to a text.
    const bool written = (c_.PlayerState & PlayerStateBits::Live)
        ? sdk_.CapturePicture(static_cast<int>(c_.LiveHandle), workFile)
        : sdk_.PlayBackCaptureFile(c_.PlaybackHandle, workFile);
    if (!written) {
        *failure = LoadLangString(TextPictureSaveError) + QString::number(sdk_.GetLastError());
        return false;
    }
    return true;
}

// ClipStart and ClipEnd must be set first, as PrepareClip does. The timer goes off first so no
// tick reads a handle that is being replaced. PlayerState becomes exactly Playback, which clears
// Paused, Fast, Reverse and StoppedByOperator.
bool RecorderControl::StartPlayBackByTime()
{
    TimerOn(false);
    Caption(LoadLangString(TextClipLoading));
    if (!LoginDvr()) {
        Caption(LoadLangString(TextLoginFailure));
        return false;
    }
    c_.PlaybackHandle = sdk_.PlayBackByTime(static_cast<int>(c_.UserId), c_.Channel, ClipStart, ClipEnd, window_);
    if (c_.PlaybackHandle < 0) {
        c_.LastError = sdk_.GetLastError();
        Caption(LoadLangString(TextCannotPlayback) + QString::number(c_.LastError));
        return false;
    }
    if (!sdk_.PlayBackControl(c_.PlaybackHandle, hcnet::PlayStart, 0, nullptr)) {
        c_.LastError = sdk_.GetLastError();
        Caption(LoadLangString(TextPlaybackStartFailed) + QString::number(c_.LastError));
        return false;
    }
    sdk_.PlayBackControl_V40(c_.PlaybackHandle, hcnet::PlayNormal, nullptr, 0);
    c_.PlayerState = PlayerStateBits::Playback;
    TimerOn(true);
    return true;
}

bool RecorderControl::StartDownloadByTime(const QString& file)
{
    TimerOn(false);
    Caption(LoadLangString(TextDownloading));
    if (!LoginDvr()) {
        Caption(LoadLangString(TextLoginFailure));
        return false;
    }
    c_.DownloadHandle = sdk_.GetFileByTime(static_cast<int>(c_.UserId), c_.Channel, ClipStart, ClipEnd, file);
    if (c_.DownloadHandle < 0) {
        c_.LastError = sdk_.GetLastError();
        Caption(LoadLangString(TextDownloadByTimeFailed) + QString::number(c_.LastError));
        return false;
    }
    // If the download cannot start, its handle is stopped and reset, so no half-open transfer
    // stays behind.
    if (!sdk_.PlayBackControl(c_.DownloadHandle, hcnet::PlayStart, 0, nullptr)) {
        c_.LastError = sdk_.GetLastError();
        sdk_.StopGetFile(c_.DownloadHandle);
        c_.DownloadHandle = -1;
        Caption(LoadLangString(TextDownloadStartFailed) + QString::number(c_.LastError));
        return false;
    }
    c_.PlayerState = PlayerStateBits::Download;
    TimerOn(true);
    return true;
}

// Stops any playback, logs out and starts the same clip window again from ClipStart. SkipBackward
// and Play with no bit set both use this.
bool RecorderControl::RestartClipPlayback()
{
    if (c_.PlaybackHandle >= 0) {
        sdk_.StopPlayBack(c_.PlaybackHandle);
        c_.PlaybackHandle = -1;
    }
    LogoutDvr();
    return StartPlayBackByTime();
}

// PlayerState is left as it is; only the handles, the timer and the login are ended.
void RecorderControl::EndTransfers()
{
    if (c_.PlaybackHandle >= 0) {
        TimerOn(false);
        sdk_.StopPlayBack(c_.PlaybackHandle);
        c_.PlaybackHandle = -1;
    }
    if (c_.DownloadHandle >= 0) {
        TimerOn(false);
        sdk_.StopGetFile(c_.DownloadHandle);
        c_.DownloadHandle = -1;
    }
    LogoutDvr();
}

void RecorderControl::EndClip(bool download, const QString& text, bool showText)
{
    TimerOn(false);
    if (download) {
        sdk_.StopGetFile(c_.DownloadHandle);
        c_.DownloadHandle = -1;
    } else {
        sdk_.StopPlayBack(c_.PlaybackHandle);
        c_.PlaybackHandle = -1;
    }
    LogoutDvr();
    if (showText)
        Caption(text);
}

void RecorderControl::ProgressTick(bool sequenceRunning)
{
    // An operator stop switches the timer off and ends nothing else on this tick.
    if (c_.PlayerState & PlayerStateBits::StoppedByOperator) {
        TimerOn(false);
        return;
    }
    const bool download = c_.PlayerState & PlayerStateBits::Download;
    if (!download && !(c_.PlayerState & PlayerStateBits::Playback))
        return;
    int position = 0;
    // A position the recorder cannot give ends the clip as a failed one.
    if (!sdk_.PlayBackControl(download ? c_.DownloadHandle : c_.PlaybackHandle, hcnet::PlayGetPos, 0, &position))
        position = 101;
    // Positions 0 to 99 mean the transfer is still running. 100 means complete, and anything
    // higher, including the 101 set when the query fails, means an error.
    if (position < 100)
        return;
    if (download)
        EndClip(true, LoadLangString(position == 100 ? TextDownloadComplete : TextDownloadError), true);
    else if (position == 100)
        EndClip(false, LoadLangString(TextClipComplete), !sequenceRunning);
    else
        EndClip(false, LoadLangString(TextPlaybackError), true);
}

// Bits are checked in order Reverse, Fast, Paused, and only the first one set is cleared.
// Playback|Fast|Paused plays at normal speed but keeps Paused. With none of them set, the clip
// restarts. The pause hint is always returned.
QString RecorderControl::Play()
{
    const int h = c_.PlaybackHandle;
    if (c_.PlayerState & PlayerStateBits::Reverse) {
        sdk_.PlayBackControl_V40(h, hcnet::PlayForward, nullptr, 0);
        c_.PlayerState &= ~PlayerStateBits::Reverse;
    } else if (c_.PlayerState & PlayerStateBits::Fast) {
        sdk_.PlayBackControl_V40(h, hcnet::PlayNormal, nullptr, 0);
        c_.PlayerState &= ~PlayerStateBits::Fast;
    } else if (c_.PlayerState & PlayerStateBits::Paused) {
        sdk_.PlayBackControl_V40(h, hcnet::PlayNormal, nullptr, 0);
        c_.PlayerState &= ~PlayerStateBits::Paused;
    } else {
        RestartClipPlayback();
    }
    return LoadLangString(TextPauseHint);
}

QString RecorderControl::Pause()
{
    // When already paused, each press steps one frame and keeps Paused. The empty return leaves
    // the hint unchanged.
    if (c_.PlayerState & PlayerStateBits::Paused) {
        sdk_.PlayBackControl_V40(c_.PlaybackHandle, hcnet::PlayFrame, nullptr, 0);
        return {};
    }
    sdk_.PlayBackControl_V40(c_.PlaybackHandle, hcnet::PlayPause, nullptr, 0);
    c_.PlayerState |= PlayerStateBits::Paused;
    return LoadLangString(TextFrameAheadHint);
}

void RecorderControl::Rewind()
{
    sdk_.PlayBackControl_V40(c_.PlaybackHandle, hcnet::PlayReverse, nullptr, 0);
    c_.PlayerState |= PlayerStateBits::Reverse;
}

void RecorderControl::FastForward()
{
    sdk_.PlayBackControl_V40(c_.PlaybackHandle, hcnet::PlayFast, nullptr, 0);
    c_.PlayerState |= PlayerStateBits::Fast;
}

void RecorderControl::SkipForward()
{
    // The SDK receives a pointer to this qint32 together with its size.
    const qint32 percent = SkipForwardPercent;
    sdk_.PlayBackControl_V40(c_.PlaybackHandle, hcnet::PlaySetPos, &percent, sizeof percent);
}

} // namespace video
