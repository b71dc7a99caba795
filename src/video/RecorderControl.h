#pragma once
// The recorder side of the Video page: the connection to the selected camera's recorder, its login and
// logout, live view, clock, pan/tilt/zoom and pictures, and the clip transfers with their progress and
// player commands. The page's controls are thin over it; it reports to the operator only through the
// video panel's caption.
#include "platform/hcnet/HcNetSdk.h"
#include "video/RecorderConnection.h"

#include <QString>
#include <functional>

namespace vcl {
class TTimer;
}

namespace video {

class RecorderControl {
public:
    // window: where live view and clips are painted; progressTimer: the page's 1000 ms clip timer, whose
    // ticks the owner hands to ProgressTick; caption: sets the video panel's caption.
    // connection: the loaded camera's recorder, which this control logs in to and plays from.
    RecorderControl(RecorderConnection& connection, hcnet::FrameSink* window, vcl::TTimer* progressTimer,
        std::function<void(const QString&)> caption);

    RecorderConnection& Connection() { return c_; }
    const RecorderConnection& Connection() const { return c_; }
    hcnet::HcNetSdk& Sdk() { return sdk_; }

    bool LoginDvr();
    void LogoutDvr();
    void StartLiveView();
    // Sets the recorder's clock to the PC's; keeps a login it found, removes one it made.
    bool SendDvrTime();
    void PtzStart(int command, bool withPlainStart);
    void PtzStop(int command);
    // Writes a picture of what the panel shows to workFile. False with the message text to show.
    bool CapturePicture(const QString& workFile, QString* failure);

    hcnet::RecorderTime ClipStart, ClipEnd; // ClipWindow
    bool StartPlayBackByTime();
    bool StartDownloadByTime(const QString& file);
    bool RestartClipPlayback();
    // Stops a running playback and download (progress timer off) and logs out.
    void EndTransfers();
    bool ProgressTimerOn() const;
    // One tick of the progress timer. sequenceRunning: a run of clips owns the caption at a clip's end.
    void ProgressTick(bool sequenceRunning);

    // Player commands; each returns the Pause button's new hint, or an empty text to leave it.
    QString Play();
    QString Pause();
    void SkipBackward() { RestartClipPlayback(); }
    void Rewind();
    void FastForward();
    void SkipForward();

private:
    void Caption(const QString& text) { caption_(text); }
    void EndClip(bool download, const QString& text, bool showText);
    void TimerOn(bool on);

    RecorderConnection& c_;
    hcnet::DeviceInformation deviceInformation_;
    hcnet::LiveClientInfo liveClient_;
    hcnet::HcNetSdk sdk_;
    hcnet::FrameSink* window_;
    vcl::TTimer* progressTimer_;
    std::function<void(const QString&)> caption_;
};

} // namespace video
