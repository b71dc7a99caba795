#pragma once
// The Video page of the main window: its tool bar (camera list, live, player, pan/tilt/zoom, clock and
// picture buttons), the video frame with the video panel and its aspect-ratio pop-up, and the handlers
// of those controls over the recorder control. What the page needs of the main window comes in a
// VideoPageHost.
#include "video/CameraRows.h"
#include "video/RecorderControl.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QMenu;
class QAction;
class QToolBar;
class QToolButton;
class QWidget;

namespace vcl {
class TTimer;
}

namespace video {

class VideoPanel;

struct VideoPageHost {
    std::function<QString()> kind;                         // DVRType
    std::function<std::optional<QString>()> selectedLocation; // the location of SelectedLocationNode
    std::function<void(const QString&)> addNetMessage; // a line of the network messages pane
    std::function<std::vector<CameraRow>(const QString&)> locationCameras;
    std::function<void(const QString&)> setListCaption;    // RzLabelListViewCap
    std::function<QString()> transactionLocation;          // LOCATION of the transaction table's row
    std::function<QString()> layoutFolder, databaseFolder;
    std::function<bool()> sequenceRunning;                 // a run of clips is being shown
};

class VideoPage : public QObject {
    Q_OBJECT
public:
    // Builds the page's controls into page (TabSheetVideo); the owner deletes the page object, which ends
    // its transfers, before or after the page's widgets. connection and videoActive: the main window's
    // recorder of the loaded camera and its video switch; progressTimer: tmrHIKDVRPlay.
    VideoPage(QWidget* page, RecorderConnection& connection, bool& videoActive, vcl::TTimer* progressTimer,
        VideoPageHost host);
    ~VideoPage() override;

    RecorderControl& Recorder() { return *recorder_; }
    VideoPanel* Panel() const { return panel_; }
    QComboBox* CameraList() const { return cameraList_; }
    QFrame* Frame() const { return frame_; }
    bool VideoActive() const { return videoActive_; }

    void LoadLocationCameras(const QString& cameraDescription);
    void RzCBoxVideoChange();
    void SwitchLiveVideo(bool active, bool startLive);
    void RzPnlVideoClick();
    void BtnSendHIKTimeClick();
    void btnTakePictureClick();
    void PtzMouseDown(int command);
    void PtzMouseUp(int command);
    void pnlVideoFrameResize();
    void tmrHIKDVRPlayTimer();
    void BtnPlayClick();
    void BtnStopClick();
    void BtnPauseClick();
    // The frame's border: the colour that marks where the video comes from.
    void SetFrameColour(const QColor& colour);
    void SetCaption(const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    QToolButton* Button(const char* name, const QString& hint, const QString& text);
    void SetPlayerButtons(bool enabled);
    void SetPtzButtons(bool enabled);
    bool IsHik() const { return host_.kind() == HikVisionKind; }
    QString ListCaption(int lastText) const;

    QWidget* page_;
    VideoPageHost host_;
    QToolBar* toolbar_ = nullptr;
    QComboBox* cameraList_ = nullptr;
    QWidget* frameArea_ = nullptr; // the room below the tool bar that the frame is fitted into
    QFrame* frame_ = nullptr;
    VideoPanel* panel_ = nullptr;
    QMenu* aspectMenu_ = nullptr;
    QAction* aspect43_ = nullptr;
    QAction* aspect169_ = nullptr;
    bool& videoActive_;
    std::vector<CameraRow> listed_;
    QString listedLocation_; // the location whose cameras the list shows
    std::unique_ptr<RecorderControl> recorder_;
};

} // namespace video
