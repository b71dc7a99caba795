#pragma once
// The recorder calls of the video page, by name (without their NET_DVR_ prefix), over open protocols:
// the login is checked and the clock and pan/tilt/zoom are set on ONVIF's device and PTZ services; live
// view, playback by time and download run on RTSP. Handles and user ids are small numbers of this
// object; a failed call returns a negative handle or false and leaves one of our codes for GetLastError.
// Every call that waits on the recorder waits at most the connect time, keeping the message loop running.
#include "platform/hcnet/ChannelStreams.h"
#include "platform/hcnet/OnvifClient.h"

#include <QString>
#include <map>
#include <memory>

namespace hcnet {

class FrameSink;
class MediaSession;

struct LiveClientInfo {
    int channel = 0;
    int linkMode = 0;
    FrameSink* playWindow = nullptr;
    QString multicastAddress;
};

// The player codes of PlayBackControl and PlayBackControl_V40.
enum PlayerCode : int {
    PlayStart = 1,
    PlayPause = 3,
    PlayResume = 4,
    PlayFast = 5,
    PlaySlow = 6,
    PlayNormal = 7,
    PlayFrame = 8,
    PlaySetPos = 12,
    PlayGetPos = 13,
    PlayForward = 29,
    PlayReverse = 30,
};

// The pan/tilt/zoom commands.
enum PtzCommand : int { ZoomIn = 11, ZoomOut = 12, TiltUp = 21, TiltDown = 22, PanLeft = 23, PanRight = 24 };

// The configuration command that sets the recorder's clock.
constexpr int SetTimeCommand = 119;

class HcNetSdk {
public:
    HcNetSdk();
    ~HcNetSdk();
    HcNetSdk(const HcNetSdk&) = delete;
    HcNetSdk& operator=(const HcNetSdk&) = delete;

    bool Init();
    // Ends every transfer and login.
    bool Cleanup();
    bool SetConnectTime(int waitMs, int tries);
    bool SetReconnect(int intervalMs, bool enable);
    int GetLastError() const { return lastError_; }

    int Login_V30(const QString& address, int port, const QString& user, const QString& password,
        DeviceInformation* device);
    bool Logout_V30(int userId);

    int RealPlay_V30(int userId, const LiveClientInfo& client);
    bool StopRealPlay(int liveHandle);
    bool PTZControl(int liveHandle, int command, int stop);
    bool PTZControlWithSpeed(int liveHandle, int command, int stop, int speed);

    bool SetCapturePictureMode(int mode);
    bool CapturePicture(int liveHandle, const QString& file);
    bool PlayBackCaptureFile(int playHandle, const QString& file);
    bool SetDVRConfig(int userId, int command, int channel, const RecorderTime& time);

    int PlayBackByTime(int userId, int channel, const RecorderTime& start, const RecorderTime& end, FrameSink* window);
    int GetFileByTime(int userId, int channel, const RecorderTime& start, const RecorderTime& end, const QString& file);
    bool PlayBackControl(int handle, int code, int input, int* output);
    bool PlayBackControl_V40(int handle, int code, const void* input, int inputLength);
    bool StopPlayBack(int handle);
    bool StopGetFile(int handle);

    // The number of open logins and transfers, for the checks that nothing is left behind.
    int OpenLogins() const { return static_cast<int>(logins_.size()); }
    int OpenTransfers() const { return static_cast<int>(sessions_.size()); }

private:
    struct Login;
    struct Transfer;
    bool Fail(int code);
    Login* FindLogin(int userId);
    Transfer* FindTransfer(int handle, int kinds);
    int StartTransfer(int userId, int channel, int kind, const RecorderTime& start, const RecorderTime& end,
        FrameSink* window, const QString& file);
    bool SavePicture(Transfer* transfer, const QString& file);
    bool Ptz(int liveHandle, int command, int stop, int speed);

    int waitMs_ = 5000;
    int lastError_ = 0;
    int nextId_ = 0;
    int pictureMode_ = 1;
    std::map<int, std::unique_ptr<Login>> logins_;
    std::map<int, std::unique_ptr<Transfer>> sessions_;
};

} // namespace hcnet
