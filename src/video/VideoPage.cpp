/*
 * Builds the main window's Video page: a tool bar with the camera list, live, playback,
 * pan-tilt-zoom, recorder time and picture buttons, and below it a video panel in a frame kept at
 * a chosen aspect ratio. The host callbacks supply the selected location, its camera rows, the
 * recorder kind and the folders. Recorder calls go through a RecorderControl made after Build,
 * because it needs the panel that Build creates. The page and its owner share the live flag
 * through the videoActive_ reference, and the progress timer's ticks reach the recorder with the
 * host's run-of-clips state.
 */
#include "video/VideoPage.h"

#include "platform/vcl/FileChooser.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "texts/LangStrings.h"
#include "video/DefineCamera.h"
#include "video/VideoPanel.h"
#include "video/VideoTexts.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace video {

namespace {

// A pan-tilt-zoom button: its object name, the hcnet command sent while it is held, and its hint's
// text number.
struct PtzButton {
    const char* name;
    int command;
    int hint;
};
constexpr PtzButton PtzButtons[] = { { "BtnUp", hcnet::TiltUp, 3361 }, { "BtnDown", hcnet::TiltDown, 3362 },
    { "BtnLeft", hcnet::PanLeft, 3363 }, { "BtnRight", hcnet::PanRight, 3364 },
    { "BtnVidZoomIn", hcnet::ZoomIn, 956 }, { "BtnVidZoomOut", hcnet::ZoomOut, 3365 } };

// Same order as playerHints in Build, which pairs each button with its hint by index.
const char* const PlayerButtons[] = { "BtnPlay", "BtnStop", "BtnPause", "BtnSkipBackward1", "BtnRewind1",
    "BtnFastForward1", "BtnSkipForward1" };

// The busy cursor of a recorder call, restored however the call ends.
struct BusyCursor {
    // Held for the length of a recorder call, so the cursor is restored even when the call leaves
    // early.
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

VideoPage::VideoPage(QWidget* page, RecorderConnection& connection, bool& videoActive, vcl::TTimer* progressTimer,
    VideoPageHost host)
    : page_(page), host_(std::move(host)), videoActive_(videoActive)
{
    // Build runs first because the RecorderControl is handed panel_, which Build creates; the
    // button lambdas reach recorder_ only when clicked.
    Build();
    recorder_ = std::make_unique<RecorderControl>(
        connection, panel_, progressTimer, [this](const QString& text) { SetCaption(text); });
    if (progressTimer) {
        // The timer starts off here; its ticks go to ProgressTick.
        progressTimer->SetEnabled(false);
        progressTimer->SetOnTimer([this] { tmrHIKDVRPlayTimer(); });
    }
}

VideoPage::~VideoPage() = default;

QToolButton* VideoPage::Button(const char* name, const QString& hint, const QString& text)
{
    auto* button = new QToolButton(toolbar_);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    toolbar_->addWidget(button);
    return button;
}

void VideoPage::Build()
{
    // The page may come with placeholder children of the same names: the page's own replace them.
    for (const char* old : { "RzPnlVideo", "pnlVideoFrame", "RzToolbar2" })
        if (QWidget* w = page_->findChild<QWidget*>(old))
            delete w;
    // A widget holds only one layout, so the old one is deleted before the new column is set on
    // the page.
    delete page_->layout();
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    toolbar_ = new QToolBar(page_);
    toolbar_->setObjectName("RzToolbar2");
    cameraList_ = new QComboBox(toolbar_);
    cameraList_->setObjectName("RzCBoxVideo");
    cameraList_->setToolTip(LoadLangString(3351));
    cameraList_->setMinimumContentsLength(20);
    toolbar_->addWidget(cameraList_);
    connect(cameraList_, &QComboBox::activated, this, [this] { RzCBoxVideoChange(); });

    connect(Button("RzbtnLive", LoadLangString(3350), LoadLangString(3349)), &QToolButton::clicked, this,
        [this] { RzPnlVideoClick(); });
    // Each player button takes the same text as its text and its hint.
    const int playerHints[] = { 3355, 3356, TextPauseHint, 3357, 3358, 3359, 3360 };
    for (int i = 0; i < 7; ++i)
        Button(PlayerButtons[i], LoadLangString(playerHints[i]), LoadLangString(playerHints[i]))->setEnabled(false);
    // findChild searches recursively, so it finds the buttons that Button made as children of the
    // tool bar inside the page.
    connect(page_->findChild<QToolButton*>("BtnPlay"), &QToolButton::clicked, this, [this] { BtnPlayClick(); });
    connect(page_->findChild<QToolButton*>("BtnStop"), &QToolButton::clicked, this, [this] { BtnStopClick(); });
    connect(page_->findChild<QToolButton*>("BtnPause"), &QToolButton::clicked, this, [this] { BtnPauseClick(); });
    connect(page_->findChild<QToolButton*>("BtnSkipBackward1"), &QToolButton::clicked, this,
        [this] { recorder_->SkipBackward(); });
    connect(page_->findChild<QToolButton*>("BtnRewind1"), &QToolButton::clicked, this, [this] { recorder_->Rewind(); });
    connect(page_->findChild<QToolButton*>("BtnFastForward1"), &QToolButton::clicked, this,
        [this] { recorder_->FastForward(); });
    connect(page_->findChild<QToolButton*>("BtnSkipForward1"), &QToolButton::clicked, this,
        [this] { recorder_->SkipForward(); });
    toolbar_->addSeparator();
    for (const PtzButton& ptz : PtzButtons) {
        QToolButton* button = Button(ptz.name, LoadLangString(ptz.hint), LoadLangString(ptz.hint));
        button->setEnabled(false);
        const int command = ptz.command;
        // Pressed starts the movement and released stops it, so the camera moves only while the
        // button is held.
        connect(button, &QToolButton::pressed, this, [this, command] { PtzMouseDown(command); });
        connect(button, &QToolButton::released, this, [this, command] { PtzMouseUp(command); });
    }
    toolbar_->addSeparator();
    connect(Button("BtnSendHIKTime", LoadLangString(3352), LoadLangString(3352)), &QToolButton::clicked, this,
        [this] { BtnSendHIKTimeClick(); });
    QToolButton* picture = Button("btnTakePicture", LoadLangString(3353), LoadLangString(3353));
    picture->setEnabled(false);
    connect(picture, &QToolButton::clicked, this, [this] { btnTakePictureClick(); });
    column->addWidget(toolbar_);

    // The frame is placed by hand inside the area below the tool bar: its size follows the area and never
    // asks the area, the page or the window for room.
    frameArea_ = new QWidget(page_);
    frameArea_->setObjectName("pnlVideoArea");
    // Ignored sizes let the area shrink and grow with the page without the frame's size pushing
    // back.
    frameArea_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    column->addWidget(frameArea_, 1);
    frame_ = new QFrame(frameArea_);
    frame_->setObjectName("pnlVideoFrame");
    auto* inFrame = new QVBoxLayout(frame_);
    inFrame->setContentsMargins(2, 2, 2, 2);
    panel_ = new VideoPanel(frame_);
    panel_->SetCaption(LoadLangString(TextClickForLive));
    inFrame->addWidget(panel_);
    connect(panel_, &VideoPanel::Clicked, this, [this] { RzPnlVideoClick(); });

    aspectMenu_ = new QMenu(panel_);
    aspectMenu_->setObjectName("PopupVidAspect");
    QMenu* ratio = aspectMenu_->addMenu(LoadLangString(3354));
    auto* group = new QActionGroup(aspectMenu_);
    aspect43_ = ratio->addAction("4:3");
    aspect43_->setObjectName("menuAspect43");
    aspect169_ = ratio->addAction("16:9");
    aspect169_->setObjectName("menuAspect169");
    for (QAction* a : { aspect43_, aspect169_ }) {
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this] { pnlVideoFrameResize(); });
    }
    aspect43_->setChecked(true);
    panel_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel_, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { aspectMenu_->popup(panel_->mapToGlobal(at)); });
    // The area's resize events reach eventFilter, which fits the frame to the new size.
    frameArea_->installEventFilter(this);
}

bool VideoPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == frameArea_ && event->type() == QEvent::Resize)
        pnlVideoFrameResize();
    // The event is passed on, so the area still handles its own resize.
    return QObject::eventFilter(watched, event);
}

void VideoPage::pnlVideoFrameResize()
{
    // The frame takes the area's full height at the chosen aspect; where the area is too narrow for
    // that, it takes the full width and the height of that width.
    const int across = aspect169_->isChecked() ? 16 : 4;
    const int down = aspect169_->isChecked() ? 9 : 3;
    int height = qMax(0, frameArea_->height());
    // An 800x450 area at 4:3 gives width 600, within 800, so the frame is 600x450; a 640x480 area
    // at 16:9 gives 853, too wide, so it becomes 640x360. Integer division rounds down.
    int width = across * height / down;
    if (width > frameArea_->width()) {
        width = qMax(0, frameArea_->width());
        height = down * width / across;
    }
    frame_->setGeometry(0, 0, width, height);
}

void VideoPage::SetFrameColour(const QColor& colour)
{
    // The id selector gives only the frame a border, not the panel inside it.
    frame_->setStyleSheet(QStringLiteral("#pnlVideoFrame { border: 2px solid %1; }").arg(colour.name()));
}

void VideoPage::SetCaption(const QString& caption) { panel_->SetCaption(caption); }

void VideoPage::SetPlayerButtons(bool enabled)
{
    for (const char* name : PlayerButtons)
        page_->findChild<QToolButton*>(name)->setEnabled(enabled);
    // The picture button follows the playback buttons, being enabled and disabled with them.
    page_->findChild<QToolButton*>("btnTakePicture")->setEnabled(enabled);
}

void VideoPage::SetPtzButtons(bool enabled)
{
    for (const PtzButton& ptz : PtzButtons)
        page_->findChild<QToolButton*>(ptz.name)->setEnabled(enabled);
}

QString VideoPage::ListCaption(int lastText) const
{
    // The page shows the cameras of its listed location; the transaction row's location stands in only when
    // no location's cameras were listed.
    const QString location = listedLocation_.isEmpty() ? host_.transactionLocation() : listedLocation_;
    return " " + LoadLangString(TextContentsOf) + location + "/" + LoadLangString(TextVideo) + " - "
        + LoadLangString(lastText);
}

namespace {
constexpr int TextCameraPortSkipped = 3287;
} // namespace

void VideoPage::LoadLocationCameras(const QString& cameraDescription)
{
    // Live view is stopped before the list changes, so it never runs for a camera that has left
    // the list.
    if (VideoActive())
        SwitchLiveVideo(false, true);
    cameraList_->clear();
    listed_.clear();
    const std::optional<QString> location = host_.selectedLocation();
    listedLocation_ = location.value_or(QString());
    // With no location selected the list stays empty and the recorder's login is left untouched.
    if (!location)
        return;
    for (CameraRow& row : host_.locationCameras(*location)) {
        // A camera whose port is no whole number cannot be reached: it is left out, and the pane says so.
        if (CameraPort(row.port) == 0) {
            if (host_.addNetMessage)
                host_.addNetMessage(LoadLangString(TextCameraPortSkipped).arg(row.description, row.port));
            continue;
        }
        listed_.push_back(std::move(row));
    }
    bool loaded = false;
    for (const CameraRow& row : listed_) {
        cameraList_->addItem(row.description);
        // Each matching row is loaded in turn, so with two cameras of the same description the
        // last one ends up current.
        if (cameraDescription != "0" && row.description == cameraDescription) {
            cameraList_->setCurrentIndex(cameraList_->count() - 1);
            LoadCameraSettings(row, host_.kind(), recorder_->Connection());
            loaded = true;
        }
    }
    // The description "0" asks for the first camera listed.
    if (!listed_.empty() && cameraDescription == "0") {
        cameraList_->setCurrentIndex(0);
        LoadCameraSettings(listed_.front(), host_.kind(), recorder_->Connection());
        loaded = true;
    }
    // A location without the camera asked for shows none chosen and leaves no other recorder's login behind.
    if (!loaded) {
        cameraList_->setCurrentIndex(-1);
        ClearCameraSettings(recorder_->Connection());
    }
}

void VideoPage::RzCBoxVideoChange()
{
    // The camera is found by its shown description; no match clears the recorder's login.
    const auto row = std::find_if(listed_.begin(), listed_.end(),
        [&](const CameraRow& r) { return r.description == cameraList_->currentText(); });
    if (row != listed_.end())
        LoadCameraSettings(*row, host_.kind(), recorder_->Connection());
    else
        ClearCameraSettings(recorder_->Connection());
    if (VideoActive())
        SwitchLiveVideo(false, true);
}

void VideoPage::SwitchLiveVideo(bool active, bool startLive)
{
    SetPlayerButtons(active);
    SetPtzButtons(false);
    // The time button is enabled on every switch and disabled again below when live view starts.
    page_->findChild<QToolButton*>("BtnSendHIKTime")->setEnabled(true);
    page_->findChild<QToolButton*>("BtnPause")->setToolTip(LoadLangString(TextPauseHint));
    if (!active) {
        if (IsHik()) {
            recorder_->EndTransfers();
            // During a run of clips the last frame and its caption stay between clips.
            if (!host_.sequenceRunning()) {
                panel_->ClearFrame();
                SetCaption(LoadLangString(TextClickForLive));
            }
        }
        host_.setListCaption(ListCaption(TextStopped));
    } else if (startLive) {
        host_.setListCaption(ListCaption(TextLiveVideo));
        if (IsHik()) {
            panel_->ClearFrame();
            recorder_->StartLiveView();
            SetPtzButtons(true);
            // Live view leaves Stop and the picture button enabled and disables the rest of
            // playback and the time button, while pan-tilt-zoom becomes usable.
            for (const char* name : { "BtnPlay", "BtnPause", "BtnSkipBackward1", "BtnRewind1", "BtnFastForward1",
                     "BtnSkipForward1", "BtnSendHIKTime" })
                page_->findChild<QToolButton*>(name)->setEnabled(false);
        }
    }
    // Writes the flag shared with the page's owner.
    videoActive_ = active;
}

void VideoPage::RzPnlVideoClick()
{
    // A blue frame marks live view, and the selected camera's settings are reloaded before it
    // starts.
    SetFrameColour(QColor(0, 0, 255));
    BusyCursor busy;
    RzCBoxVideoChange();
    SwitchLiveVideo(true, true);
}

void VideoPage::BtnSendHIKTimeClick()
{
    BusyCursor busy;
    RzCBoxVideoChange();
    // A message appears only when the time was sent; a failure shows nothing here.
    if (recorder_->SendDvrTime())
        vcl::MessageDlg(LoadLangString(TextTimeSent), vcl::MsgKind::Information);
}

void VideoPage::btnTakePictureClick()
{
    // The picture goes first to a work file in the layout folder and is then copied to the chosen
    // path.
    const QString workFile = QDir(host_.layoutFolder()).filePath("testPhoto.jpg");
    QString failure;
    if (!recorder_->CapturePicture(workFile, &failure)) {
        vcl::MessageDlg(failure, vcl::MsgKind::Error);
        return;
    }
    const QString folder = QDir(host_.databaseFolder()).filePath("Video Clips");
    const QString chosen = vcl::SaveFileName("MP4 Video File|*.mp4|JPEG Picture File|*.jpg",
        QDir(folder).filePath("SavePhoto.jpg"), vcl::SaveChoice { 2, "mp4" }, page_, LoadLangString(TextSavePhoto));
    if (chosen.isEmpty())
        return;
    // QFile::copy does not overwrite an existing file, so any file at the chosen path is removed
    // first.
    QFile::remove(chosen);
    if (QFile::copy(workFile, chosen))
        vcl::MessageDlg(LoadLangString(TextPictureSaved), vcl::MsgKind::Information);
}

void VideoPage::PtzMouseDown(int command) { recorder_->PtzStart(command, command == hcnet::TiltUp); }

void VideoPage::PtzMouseUp(int command) { recorder_->PtzStop(command); }

void VideoPage::tmrHIKDVRPlayTimer() { recorder_->ProgressTick(host_.sequenceRunning()); }

void VideoPage::BtnPlayClick()
{
    // Play returns the Pause button's next hint.
    const QString hint = recorder_->Play();
    page_->findChild<QToolButton*>("BtnPause")->setToolTip(hint);
}

void VideoPage::BtnPauseClick()
{
    const QString hint = recorder_->Pause();
    // An empty hint from Pause leaves the tooltip as it was.
    if (!hint.isEmpty())
        page_->findChild<QToolButton*>("BtnPause")->setToolTip(hint);
}

void VideoPage::BtnStopClick()
{
    // The state is set before the switch, and startLive false keeps live view from starting again.
    recorder_->Connection().PlayerState = PlayerStateBits::StoppedByOperator;
    SwitchLiveVideo(false, false);
}

} // namespace video
