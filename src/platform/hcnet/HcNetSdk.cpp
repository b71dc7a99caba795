/*
 * Implements the recorder calls with two maps: logins, each owning an ONVIF client, and transfers,
 * each owning a media session and naming its login by user id. User ids and handles come from one
 * counter, so no handle ever equals a user id. Each call leaves its outcome in lastError_; Fail
 * stores a code and returns false, and the int-returning calls pair it with -1 through the comma
 * operator. StartTransfer finds an RTSP address, moves it onto the login host and builds the
 * session. Live view starts at once, while a clip waits for PlayStart in PlayBackControl.
 */
#include "platform/hcnet/HcNetSdk.h"

#include "platform/hcnet/MediaSession.h"
#include "platform/hcnet/RecorderErrors.h"

#include <QFile>
#include <QSaveFile>
#include <gst/gst.h>

namespace hcnet {

struct HcNetSdk::Login {
    std::unique_ptr<OnvifClient> onvif;
};

struct HcNetSdk::Transfer {
    int userId = -1;
    int channel = 0;
    std::unique_ptr<MediaSession> session;
    bool paused = false;
    double rate = 1.0;
};

namespace {
// Kinds are bits so that FindTransfer can accept a set: PlayBackControl passes PlaybackBit |
// DownloadBit, which is 6.
enum KindBits { LiveBit = 1, PlaybackBit = 2, DownloadBit = 4 };

int BitOf(MediaSession::Kind kind)
{
    switch (kind) {
    case MediaSession::Kind::Live: return LiveBit;
    case MediaSession::Kind::Playback: return PlaybackBit;
    case MediaSession::Kind::Download: return DownloadBit;
    }
    // A kind mapped to 0 matches no mask, so FindTransfer treats it as not found.
    return 0;
}

// The SDK's speeds run from 1 to 7; ONVIF's velocities from 0 to 1.
double Velocity(int speed) { return qBound(1, speed, 7) / 7.0; }
} // namespace

HcNetSdk::HcNetSdk() = default;

HcNetSdk::~HcNetSdk() { Cleanup(); }

bool HcNetSdk::Fail(int code)
{
    lastError_ = code;
    return false;
}

bool HcNetSdk::Init()
{
    gst_init(nullptr, nullptr);
    return true;
}

bool HcNetSdk::Cleanup()
{
    sessions_.clear();
    logins_.clear();
    return true;
}

bool HcNetSdk::SetConnectTime(int waitMs, int tries)
{
    // tries is checked but not kept; the new wait applies to later logins and session starts,
    // while existing logins keep the wait they were given.
    if (waitMs <= 0 || tries <= 0)
        return Fail(BadArgument);
    waitMs_ = waitMs;
    return true;
}

bool HcNetSdk::SetReconnect(int, bool) { return true; }

HcNetSdk::Login* HcNetSdk::FindLogin(int userId)
{
    const auto it = logins_.find(userId);
    return it == logins_.end() ? nullptr : it->second.get();
}

HcNetSdk::Transfer* HcNetSdk::FindTransfer(int handle, int kinds)
{
    const auto it = sessions_.find(handle);
    // A handle of another kind counts as missing, so StopRealPlay on a playback handle fails with
    // BadHandle.
    if (it == sessions_.end() || !(BitOf(it->second->session->kind()) & kinds))
        return nullptr;
    return it->second.get();
}

int HcNetSdk::Login_V30(
    const QString& address, int port, const QString& user, const QString& password, DeviceInformation* device)
{
    auto login = std::make_unique<Login>();
    login->onvif = std::make_unique<OnvifClient>(address.trimmed(), port, user, password);
    login->onvif->SetWaitMs(waitMs_);
    // Fetching the device information is the login check; on failure the client's code is kept and
    // no id is used up.
    if (!login->onvif->GetDeviceInformation(device)) {
        lastError_ = login->onvif->Error();
        return -1;
    }
    lastError_ = NoError;
    const int id = nextId_++;
    logins_[id] = std::move(login);
    return id;
}

bool HcNetSdk::Logout_V30(int userId)
{
    if (!logins_.erase(userId))
        return Fail(NotLoggedIn);
    // erase returns the next iterator, so the walk removes every transfer of this user and leaves
    // other users' transfers.
    for (auto it = sessions_.begin(); it != sessions_.end();)
        it = it->second->userId == userId ? sessions_.erase(it) : std::next(it);
    return true;
}

int HcNetSdk::StartTransfer(int userId, int channel, int kind, const RecorderTime& start, const RecorderTime& end,
    FrameSink* window, const QString& file)
{
    Login* login = FindLogin(userId);
    if (!login)
        return Fail(NotLoggedIn), -1;
    if (channel < 0)
        return Fail(BadArgument), -1;
    OnvifClient& onvif = *login->onvif;

    QUrl url;
    qint64 windowMs = 0;
    if (kind == LiveBit) {
        url = onvif.GetStreamUri(ProfileToken(channel));
    } else {
        const QDateTime from = start.ToLocal(), to = end.ToLocal();
        if (!from.isValid() || !to.isValid() || to <= from)
            return Fail(BadArgument), -1;
        // For example, 10:00:00 to 10:05:00 gives 300000 ms.
        windowMs = from.msecsTo(to);
        const QUrl replay = onvif.GetReplayUri(RecordingToken(channel));
        // Without a replay address, url stays empty and the check below reports the failure.
        if (!replay.isEmpty())
            url = ClipUrl(replay, from, to);
    }
    if (url.isEmpty())
        return Fail(onvif.Error() ? onvif.Error() : BadReply), -1;
    url = OnLoginHost(url, onvif.Host());
    // A non-RTSP address comes back empty from OnLoginHost.
    if (url.isEmpty())
        return Fail(BadReply), -1;

    // Any kind other than LiveBit or PlaybackBit becomes a download.
    const auto sessionKind = kind == LiveBit ? MediaSession::Kind::Live
        : kind == PlaybackBit                ? MediaSession::Kind::Playback
                                             : MediaSession::Kind::Download;
    auto transfer = std::make_unique<Transfer>();
    transfer->userId = userId;
    transfer->channel = channel;
    // The credentials travel separately because the rebased address no longer carries user info.
    transfer->session = std::make_unique<MediaSession>(
        sessionKind, MediaSession::Source{url, onvif.User(), onvif.Password()}, window, file, windowMs);
    // Live view starts at once; a clip waits for PlayBackControl's start.
    if (kind == LiveBit && !transfer->session->Start(waitMs_))
        return Fail(transfer->session->Error()), -1;
    lastError_ = NoError;
    // The handle is taken only after the session is built and, for live view, started, so a
    // failure uses up no handle.
    const int handle = nextId_++;
    sessions_[handle] = std::move(transfer);
    return handle;
}

int HcNetSdk::RealPlay_V30(int userId, const LiveClientInfo& client)
{
    // Live view has no time window, so both times are left at their defaults.
    return StartTransfer(userId, client.channel, LiveBit, {}, {}, client.playWindow, {});
}

bool HcNetSdk::StopRealPlay(int liveHandle)
{
    if (!FindTransfer(liveHandle, LiveBit))
        return Fail(BadHandle);
    sessions_.erase(liveHandle);
    return true;
}

bool HcNetSdk::Ptz(int liveHandle, int command, int stop, int speed)
{
    Transfer* transfer = FindTransfer(liveHandle, LiveBit);
    if (!transfer)
        return Fail(BadHandle);
    Login* login = FindLogin(transfer->userId);
    if (!login)
        return Fail(NotLoggedIn);
    // PTZ is addressed through the same profile token that the live stream uses.
    const QString profile = ProfileToken(transfer->channel);
    bool ok = false;
    if (stop) {
        ok = login->onvif->Stop(profile);
    } else {
        // The speed is clamped to 1..7 and divided by 7: PTZControl's 4 gives about 0.571, and 10
        // becomes 7, giving 1.0.
        const double v = Velocity(speed);
        PtzVelocity velocity;
        switch (command) {
        case TiltUp: velocity.tilt = v; break;
        case TiltDown: velocity.tilt = -v; break;
        case PanLeft: velocity.pan = -v; break;
        case PanRight: velocity.pan = v; break;
        case ZoomIn: velocity.zoom = v; break;
        case ZoomOut: velocity.zoom = -v; break;
        default: return Fail(BadArgument);
        }
        ok = login->onvif->ContinuousMove(profile, velocity);
    }
    return ok ? (lastError_ = NoError, true) : Fail(login->onvif->Error());
}

bool HcNetSdk::PTZControl(int liveHandle, int command, int stop) { return Ptz(liveHandle, command, stop, 4); }

bool HcNetSdk::PTZControlWithSpeed(int liveHandle, int command, int stop, int speed)
{
    return Ptz(liveHandle, command, stop, speed);
}

bool HcNetSdk::SetCapturePictureMode(int mode)
{
    // Pictures are written as JPEG (1) only.
    if (mode != 1)
        return Fail(BadArgument);
    pictureMode_ = mode;
    return true;
}

bool HcNetSdk::SavePicture(Transfer* transfer, const QString& file)
{
    if (!transfer)
        return Fail(BadHandle);
    // The frame is null until the session has received one, which gives NoPicture.
    const QImage frame = transfer->session->LastFrame();
    if (frame.isNull())
        return Fail(NoPicture);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing picture as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || !frame.save(&out, "JPG") || !out.commit())
        return Fail(FileWriteFailed);
    lastError_ = NoError;
    return true;
}

bool HcNetSdk::CapturePicture(int liveHandle, const QString& file)
{
    return SavePicture(FindTransfer(liveHandle, LiveBit), file);
}

bool HcNetSdk::PlayBackCaptureFile(int playHandle, const QString& file)
{
    return SavePicture(FindTransfer(playHandle, PlaybackBit), file);
}

bool HcNetSdk::SetDVRConfig(int userId, int command, int, const RecorderTime& time)
{
    Login* login = FindLogin(userId);
    if (!login)
        return Fail(NotLoggedIn);
    const QDateTime local = time.ToLocal();
    // Only the clock command is accepted; the channel argument is not read.
    if (command != SetTimeCommand || !local.isValid())
        return Fail(BadArgument);
    // The recorder is given UTC, converted from the six local fields.
    if (!login->onvif->SetSystemDateAndTime(local.toUTC()))
        return Fail(login->onvif->Error());
    lastError_ = NoError;
    return true;
}

int HcNetSdk::PlayBackByTime(
    int userId, int channel, const RecorderTime& start, const RecorderTime& end, FrameSink* window)
{
    return StartTransfer(userId, channel, PlaybackBit, start, end, window, {});
}

int HcNetSdk::GetFileByTime(
    int userId, int channel, const RecorderTime& start, const RecorderTime& end, const QString& file)
{
    // A download needs a target file; an empty name is refused before the login is looked up.
    if (file.isEmpty())
        return Fail(BadArgument), -1;
    return StartTransfer(userId, channel, DownloadBit, start, end, nullptr, file);
}

bool HcNetSdk::PlayBackControl(int handle, int code, int input, int* output)
{
    Transfer* transfer = FindTransfer(handle, PlaybackBit | DownloadBit);
    if (!transfer)
        return Fail(BadHandle);
    MediaSession& session = *transfer->session;
    switch (code) {
    case PlayStart:
        if (!session.Start(waitMs_))
            return Fail(session.Error());
        break;
    case PlayGetPos:
        if (!output)
            return Fail(BadArgument);
        *output = session.Position();
        break;
    case PlayPause:
        // Pausing keeps the rate; resume, normal and forward reset it to 1.0.
        session.Pause();
        transfer->paused = true;
        break;
    case PlayResume:
    case PlayNormal:
    case PlayForward:
        transfer->rate = 1.0;
        transfer->paused = false;
        session.Play(1.0);
        break;
    case PlayFast:
        // Each call doubles the rate up to 16: 1, 2, 4, 8, 16.
        transfer->rate = qMin(transfer->rate * 2, 16.0);
        session.Play(transfer->rate);
        break;
    case PlaySlow:
        // Each call halves the rate down to 1/16: 1, 0.5, 0.25, 0.125, 0.0625.
        transfer->rate = qMax(transfer->rate / 2, 1.0 / 16);
        session.Play(transfer->rate);
        break;
    case PlayReverse:
        transfer->rate = -1.0;
        session.Play(-1.0);
        break;
    case PlayFrame: session.StepFrame(); break;
    // The input is taken as a percentage of the clip.
    case PlaySetPos: session.SeekPercent(input); break;
    default: return Fail(BadArgument);
    }
    lastError_ = NoError;
    return true;
}

bool HcNetSdk::PlayBackControl_V40(int handle, int code, const void* input, int inputLength)
{
    int value = 0;
    // The value is the first four bytes of input, or 0 when fewer are given; no output pointer is
    // passed, so PlayGetPos fails here with BadArgument.
    if (input && inputLength >= static_cast<int>(sizeof(qint32)))
        memcpy(&value, input, sizeof(qint32));
    return PlayBackControl(handle, code, value, nullptr);
}

bool HcNetSdk::StopPlayBack(int handle)
{
    // Each stop call accepts only its own kind of handle.
    if (!FindTransfer(handle, PlaybackBit))
        return Fail(BadHandle);
    sessions_.erase(handle);
    return true;
}

bool HcNetSdk::StopGetFile(int handle)
{
    if (!FindTransfer(handle, DownloadBit))
        return Fail(BadHandle);
    sessions_.erase(handle);
    return true;
}

} // namespace hcnet
