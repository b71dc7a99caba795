// The Video page against the simulated recorder, on the real database in a temporary folder: live view
// from a click, pan/tilt/zoom, clock and picture, the failures the panel reports, clips of a reader's
// cameras one after the other, runs of clips, downloads and the external player.
#include "video/TransactionClips.h"
#include "video/VideoPage.h"
#include "video/VideoPanel.h"

#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/FileChooser.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "sim/ClipFrames.h"
#include "sim/SimRecorder.h"
#include "support/OpenDataModule.h"
#include "support/RealTimeUntil.h"
#include "support/TempFolder.h"

#include <QComboBox>
#include <QProcess>
#include <QApplication>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace video;

namespace {

// The recorder's own login; cameras stored with kPassword can log in, while Gate's stored "wrong"
// password makes its login fail.
const QString kUser = QStringLiteral("viewer");
const QString kPassword = QStringLiteral("cam-secret-7");

// Sends a synthetic left-button event to the widget's centre with QApplication::sendEvent, so it
// is handled before the call returns; on release no button is held any more, hence the empty
// button mask.
void Mouse(QWidget* w, QEvent::Type type)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}
void Press(QWidget* w) { Mouse(w, QEvent::MouseButtonPress); }
void Release(QWidget* w) { Mouse(w, QEvent::MouseButtonRelease); }
// A full click for widgets that are not buttons, such as the video panel.
void Click(QWidget* w)
{
    Press(w);
    Release(w);
}

::testing::AssertionResult Near(QRgb seen, QRgb expected)
{
    // Sum of the absolute channel differences; for example, seen (200, 50, 45) against (220, 40,
    // 40) gives 20 + 10 + 5 = 35, within the 60 allowed.
    const int d = std::abs(qRed(seen) - qRed(expected)) + std::abs(qGreen(seen) - qGreen(expected)) +
        std::abs(qBlue(seen) - qBlue(expected));
    if (d <= 60)
        return ::testing::AssertionSuccess();
    // Names both colours as #rrggbb so a failure shows what was seen.
    return ::testing::AssertionFailure() << QColor(seen).name().toStdString() << " is not "
                                         << QColor(expected).name().toStdString();
}

class VideoPageTest : public ::testing::Test {
protected:
    // Members are built in declaration order, not in the order of this list, so folder exists
    // before dm opens the database inside it.
    VideoPageTest()
        : dm(OpenDataModule(folder.path())), recorder(kUser, kPassword), page(new QWidget), timer(nullptr, 1000, false)
    {
        page->setObjectName("TabSheetVideo");
        page->resize(800, 540);
        // Only channels 35 and 2 exist. Lobby, IP camera 3, is expected on channel 35 and Yard on
        // channel 2, while Dock's camera 7 finds no channel, which the failure test expects as
        // error 12.
        recorder.AddChannel(35, qRgb(220, 40, 40));
        recorder.AddChannel(2, qRgb(40, 200, 60));
        // Door 1 has two cameras, Lobby then Yard, the order in which its clips are asked for;
        // every camera uses the simulated recorder's ONVIF port on 127.0.0.1.
        AddCamera("Main", "Door 1", "Lobby", 3, true, QString::number(recorder.OnvifPort()), kPassword);
        AddCamera("Main", "Door 1", "Yard", 2, false, QString::number(recorder.OnvifPort()), kPassword);
        AddCamera("Main", "Door 2", "Gate", 3, true, QString::number(recorder.OnvifPort()), QStringLiteral("wrong"));
        AddCamera("Main", "Door 3", "Dock", 7, false, QString::number(recorder.OnvifPort()), kPassword);

        // The lambdas read the fixture's fields at each call, so a test can change kind, location
        // or transactionLocation after the page exists.
        VideoPageHost host;
        host.kind = [this] { return kind; };
        host.selectedLocation = [this] { return std::optional<QString>(location); };
        // Only Door 1 to Door 3 are listed, in that order; a camera a test adds for another reader
        // such as Door 4 never appears in the page's list.
        host.locationCameras = [this](const QString& l) {
            std::vector<CameraRow> rows;
            for (const char* reader : { "Door 1", "Door 2", "Door 3" })
                for (const CameraRow& row : ReaderCameras(dm->TalvexConnection, l, reader, Clear))
                    rows.push_back(row);
            return rows;
        };
        host.setListCaption = [this](const QString& text) { listCaption = text; };
        host.transactionLocation = [this] { return transactionLocation; };
        host.layoutFolder = [this] { return folder.path(); };
        host.databaseFolder = [this] { return folder.path(); };
        // clips is created after the page, so this check covers the time before clips exists.
        host.sequenceRunning = [this] { return clips && clips->SequenceRunning(); };
        // pageObject is declared after page, connection, videoActive and timer, so it is destroyed
        // before them; video is a plain alias for the tests.
        pageObject = std::make_unique<VideoPage>(page.get(), connection, videoActive, &timer, host);
        video = pageObject.get();

        // The clip host shares kind, databaseFolder and setListCaption with the page host, so both
        // read the same fixture state.
        ClipHost clipHost;
        clipHost.kind = host.kind;
        clipHost.connection = [this]() -> ads::TAdsConnection& { return dm->TalvexConnection; };
        clipHost.decipher = Clear;
        clipHost.videoPageShown = [] { return true; };
        clipHost.showVideoPage = [] {};
        clipHost.addNetMessage = [this](const QString& line) { paneLines << line; };
        clipHost.categoryColour = [](int) { return QColor(Qt::green); };
        // Read at each clip, so setting secondsBefore and secondsAfter before starting a clip
        // changes its window.
        clipHost.secondsBefore = [this] { return secondsBefore; };
        clipHost.secondsAfter = [this] { return secondsAfter; };
        clipHost.playerPath = [this] { return playerPath; };
        clipHost.liveClientPath = [] { return QString(); };
        clipHost.databaseFolder = host.databaseFolder;
        clipHost.setListCaption = host.setListCaption;
        // An empty argument is left out altogether rather than passed as an empty string.
        clipHost.startProgram = [](const QString& program, const QString& argument) {
            return QProcess::startDetached(program, argument.isEmpty() ? QStringList() : QStringList { argument });
        };
        clips = std::make_unique<TransactionClips>(*video, clipHost);
        page->show();
    }

    // Stored passwords are used unchanged, because these tests store them in clear.
    static QString Clear(const QString& stored) { return stored; }

    void AddCamera(const QString& loc, const QString& reader, const QString& description, int number, bool ip,
        const QString& port, const QString& password)
    {
        ads::TAdsTable table(dm->TalvexConnection, "VideoCom.dbf");
        table.Open();
        table.Append();
        table.FieldByName("LOCATION").SetString(loc);
        table.FieldByName("READER_ID").SetString(reader);
        table.FieldByName("CAM_DESCR").SetString(description);
        table.FieldByName("CAM_NUM").SetInteger(number);
        table.FieldByName("CAM_TYP").SetBool(ip);
        table.FieldByName("SRVR_IP").SetString("127.0.0.1");
        table.FieldByName("SRVR_PORT").SetString(port);
        table.FieldByName("SRVR_USER").SetString(kUser);
        table.FieldByName("SRVR_PASS").SetString(password);
        table.FieldByName("URL").SetString("rtsp://player.example/" + description);
        table.Post();
    }

    // Looks a control up by object name; returns null when no child of type T has that name.
    template <class T = QToolButton> T* Control(const char* name) { return page->findChild<T*>(name); }
    // Samples half-way across and a quarter of the way down, for example pixel (200, 75) of a 400
    // by 300 grab.
    QRgb PanelCentre() const
    {
        const QImage shown = video->Panel()->grab().toImage();
        return shown.pixel(shown.width() / 2, shown.height() / 4);
    }
    // "0" is the argument CameraListTest uses to load the first camera; the change handler then
    // loads the chosen description into the connection.
    void ChooseCamera(const QString& description)
    {
        video->LoadLocationCameras("0");
        QComboBox* list = Control<QComboBox>("RzCBoxVideo");
        list->setCurrentText(description);
        video->RzCBoxVideoChange();
    }
    // Lets the progress timer tick until the clip or download has ended.
    bool FinishTransfer()
    {
        // Each check moves the test clock on by one second so the progress timer can fire, and
        // stops once that timer is disabled; false after 20 seconds of real time.
        return RealTimeUntil([&] {
            clock.Advance(1000);
            return !timer.Enabled();
        }, std::chrono::seconds(20));
    }
    // Time is split as the transaction table holds it: 14:03:07 becomes "14:03" and second 7.
    TransactionRow Event(const QString& reader) const
    {
        TransactionRow row;
        row.location = "Main";
        row.reader = reader;
        row.date = eventTime.date();
        row.time = eventTime.time().toString("hh:mm");
        row.second = eventTime.time().second();
        row.text = "Valid Access";
        return row;
    }

    TempFolder folder;
    std::unique_ptr<TDM> dm;
    sim::SimRecorder recorder;
    std::unique_ptr<QWidget> page;
    vcl::TestClock clock;
    vcl::TTimer timer;
    // Records the texts of the message boxes the page shows.
    vcl::MessageBoxRecorder boxes;
    // Answers save dialogs with the path a test gives it and records each request.
    vcl::FileChooserRecorder chooser;
    RecorderConnection connection;
    bool videoActive = false;
    std::unique_ptr<VideoPage> pageObject;
    VideoPage* video = nullptr;
    std::unique_ptr<TransactionClips> clips;
    QString kind = HikVisionKind;
    QString location = "Main";
    QString transactionLocation = "Main"; // of the transaction table's current row
    QString listCaption, playerPath;
    // One second on each side of the event, the two seconds ClipPageTest writes.
    int secondsBefore = 1, secondsAfter = 1;
    QStringList paneLines;
    QDateTime eventTime { QDate(2026, 3, 2), QTime(14, 3, 7) };
};

TEST_F(VideoPageTest, AClickOnThePanelOrLiveButtonShowsTheSelectedCamera)
{
    // Both routes must give the same live view, so each pass starts again from ChooseCamera.
    for (const char* way : { "RzPnlVideo", "RzbtnLive" }) {
        SCOPED_TRACE(way);
        ChooseCamera("Lobby");
        const RecorderConnection& c = video->Recorder().Connection();
        EXPECT_EQ(c.Channel, 35); // IP camera 3
        EXPECT_EQ(c.User, kUser);
        if (QString(way) == "RzPnlVideo")
            Click(video->Panel());
        else
            Control(way)->click();
        // A UserId of zero or more means a login is open; -1 means none is.
        EXPECT_GE(c.UserId, 0);
        EXPECT_EQ(c.PlayerState, PlayerStateBits::Live);
        // Frames arrive asynchronously, so the test waits for the first one before sampling its
        // colour.
        ASSERT_TRUE(RealTimeUntil([&] { return !video->Panel()->Frame().isNull(); }));
        EXPECT_TRUE(Near(PanelCentre(), qRgb(220, 40, 40)));
        // While live, pan and tilt are enabled and Play is not.
        EXPECT_TRUE(Control("BtnUp")->isEnabled());
        EXPECT_FALSE(Control("BtnPlay")->isEnabled());
        EXPECT_EQ(listCaption, " Contents of : Main/Video - Live Video");
        // Another camera stops the video; live view starts again only on a click.
        Control<QComboBox>("RzCBoxVideo")->setCurrentText("Yard");
        video->RzCBoxVideoChange();
        EXPECT_EQ(c.UserId, -1);
        EXPECT_EQ(video->Panel()->Caption(), "<< Click Here for Live Video >>");
    }
}

// The caption names the location whose cameras the page lists, whichever transaction row is current.
TEST_F(VideoPageTest, TheCaptionNamesTheLocationOfTheListedCameras)
{
    // No current transaction row, then a row from another location: neither may leak into the
    // caption.
    for (const QString& row : { QString(), QString("Harbour") }) {
        SCOPED_TRACE(row.toStdString());
        transactionLocation = row;
        ChooseCamera("Lobby");
        Control("RzbtnLive")->click();
        EXPECT_EQ(listCaption, " Contents of : Main/Video - Live Video");
        video->SwitchLiveVideo(false, true);
        EXPECT_EQ(listCaption, " Contents of : Main/Video - Stopped");
    }
}

TEST_F(VideoPageTest, PanTiltZoomClockAndPictureReachTheRecorder)
{
    ChooseCamera("Lobby");
    Click(video->Panel());
    ASSERT_TRUE(RealTimeUntil([&] { return !video->Panel()->Frame().isNull(); }));

    const struct {
        const char* button;
        int moves; // Up also sends a start without speed first
    } ptz[] = { { "BtnUp", 2 }, { "BtnDown", 1 }, { "BtnLeft", 1 }, { "BtnRight", 1 }, { "BtnVidZoomIn", 1 },
        { "BtnVidZoomOut", 1 } };
    for (const auto& p : ptz) {
        SCOPED_TRACE(p.button);
        // Counting from the calls made so far isolates each button's own calls.
        const size_t before = recorder.PtzCalls().size();
        Press(Control(p.button));
        Release(Control(p.button));
        // Press sends the moves and release sends one stop, so Up expects 2 + 1 = 3 new calls and
        // each other button 1 + 1 = 2.
        ASSERT_EQ(recorder.PtzCalls().size(), before + p.moves + 1);
        // The first call of the press addresses channel 35's profile.
        EXPECT_EQ(recorder.PtzCalls()[before].profile, "Channel35");
        EXPECT_EQ(recorder.PtzCalls().back().kind, "stop");
    }

    const QString saved = folder.file("Lobby.jpg");
    // The chooser answers the save dialog with this path.
    chooser.Answer(saved);
    Control("btnTakePicture")->click();
    ASSERT_EQ(chooser.Requests().size(), 1u);
    EXPECT_EQ(chooser.Requests()[0].caption, "Save Video Photo");
    EXPECT_EQ(chooser.Requests()[0].filterIndex, 2);
    // The saved picture must show channel 35's live red.
    EXPECT_TRUE(Near(QImage(saved).pixel(10, 10), qRgb(220, 40, 40)));
    EXPECT_EQ(boxes.Texts().last(), "Picture saved successfully.");

    // The clock button reloads the camera, which ends the live view; the login it makes is its own.
    video->BtnSendHIKTimeClick();
    ASSERT_EQ(recorder.ClockSettings().size(), 1u);
    // The clock sent must be within two seconds of the current UTC time.
    EXPECT_LE(std::abs(recorder.ClockSettings()[0].secsTo(QDateTime::currentDateTimeUtc())), 2);
    EXPECT_EQ(boxes.Texts().last(), "Time/Date successfully sent to the DVR.");
    EXPECT_EQ(video->Recorder().Connection().UserId, -1);
    // No login along the way was rejected for a bad digest.
    EXPECT_EQ(recorder.DigestFailures(), 0);
}

TEST_F(VideoPageTest, FailuresShowTheirCaptionAndLeaveNoLogin)
{
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString caption;
    } cases[] = {
        { "wrong password", [&] { ChooseCamera("Gate"); }, "DVR login failure." },
        { "garbage", [&] { ChooseCamera("Lobby"); recorder.SetMode(sim::SimRecorder::Mode::Garbage); },
            "DVR login failure." },
        { "no such channel", [&] { ChooseCamera("Dock"); }, "Unable to get a windows video playback handle. Error: 12" },
        { "no cameras", [&] { location = "Annex"; video->LoadLocationCameras("0"); }, "DVR login failure." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Mode and location are reset on each pass so one case's setup does not carry into the
        // next.
        recorder.SetMode(sim::SimRecorder::Mode::Normal);
        location = "Main";
        c.arrange();
        Click(video->Panel());
        EXPECT_EQ(video->Panel()->Caption(), c.caption);
        EXPECT_EQ(video->Recorder().Connection().UserId, -1);
        // Both counts must be clear: the connection holds no user and the simulated SDK holds no
        // open login.
        EXPECT_EQ(video->Recorder().Sdk().OpenLogins(), 0);
    }
    // A picture while nothing plays.
    Control("btnTakePicture")->setEnabled(true);
    Control("btnTakePicture")->click();
    EXPECT_TRUE(boxes.Texts().last().startsWith("Picture save error: "));
}

class ClipPageTest : public VideoPageTest {
protected:
    ClipPageTest()
    {
        // Around the event, one colour per second on both cameras of Door 1.
        const QDateTime from = eventTime.addSecs(-1);
        // From 14:03:06, one colour a second: channel 35 red then blue, channel 2 yellow then
        // cyan, covering one second before and one after the event.
        recorder.WriteClip(35, from, { qRgb(250, 0, 0), qRgb(0, 0, 250) });
        recorder.WriteClip(2, from, { qRgb(250, 250, 0), qRgb(0, 250, 250) });
    }
};

TEST_F(ClipPageTest, AReadersCamerasPlayTheirClipsInTurn)
{
    video->LoadLocationCameras("0");
    ASSERT_TRUE(clips->ShowTransactionClip(Event("Door 1")));
    ASSERT_TRUE(FinishTransfer());
    // Clips are asked for in the cameras' table order, channel 35 (Lobby) before channel 2 (Yard).
    const QStringList asked = recorder.ClipRequests();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].startsWith("35 "));
    EXPECT_TRUE(asked[1].startsWith("2 "));
    EXPECT_EQ(video->Panel()->Caption(), "Video Clip Complete");
    // After the last clip no login remains.
    EXPECT_EQ(video->Recorder().Connection().UserId, -1);
    EXPECT_TRUE(paneLines.last().startsWith("Show video clip starting from: "));

    // A reader without camera.
    clips->ShowClip(Event("Door 9"));
    EXPECT_EQ(boxes.Texts().last(), "No video camera is associated with this reader.");
    EXPECT_EQ(paneLines.last(), "Reader 'Door 9' is not associated with a video camera.");
}

TEST_F(ClipPageTest, AClipAsksItsOwnRowsRecorderAndEndsTheClipStillRunning)
{
    // Another location's reader on another recorder with its own login; the list shows Main's cameras.
    sim::SimRecorder other(QStringLiteral("annex-user"), QStringLiteral("annex-pass"));
    // The second recorder has its own credentials, so its digest check fails unless the clip uses
    // the Annex row's login.
    other.AddChannel(4, qRgb(10, 10, 200));
    other.WriteClip(4, eventTime.addSecs(-1), { qRgb(200, 200, 200), qRgb(90, 90, 90) });
    {
        ads::TAdsTable table(dm->TalvexConnection, "VideoCom.dbf");
        table.Open();
        table.Append();
        table.FieldByName("LOCATION").SetString("Annex");
        table.FieldByName("READER_ID").SetString("Door 5");
        table.FieldByName("CAM_DESCR").SetString("Annex door");
        table.FieldByName("CAM_NUM").SetInteger(4);
        table.FieldByName("SRVR_IP").SetString("127.0.0.1");
        table.FieldByName("SRVR_PORT").SetString(QString::number(other.OnvifPort()));
        table.FieldByName("SRVR_USER").SetString("annex-user");
        table.FieldByName("SRVR_PASS").SetString("annex-pass");
        table.Post();
    }
    video->LoadLocationCameras("0");
    TransactionRow yard = Event("Door 1");
    ASSERT_TRUE(clips->ShowTransactionClip(yard)); // its second camera's clip is still running
    // One transfer is open on the page's recorder at this point.
    ASSERT_EQ(video->Recorder().Sdk().OpenTransfers(), 1);
    TransactionRow annex = Event("Door 5");
    annex.location = "Annex";
    ASSERT_TRUE(clips->ShowTransactionClip(annex));
    // Still one, not two: the running clip was ended before the Annex one began.
    EXPECT_EQ(video->Recorder().Sdk().OpenTransfers(), 1);
    ASSERT_TRUE(FinishTransfer());
    // The Annex clip went to the second recorder, once, with a valid login.
    EXPECT_EQ(other.ClipRequests().size(), 1);
    EXPECT_EQ(other.DigestFailures(), 0);
    EXPECT_EQ(video->Panel()->Caption(), "Video Clip Complete");
}

TEST_F(ClipPageTest, StopDuringARunEndsItWithSequenceStopped)
{
    bool stopped = false;
    // Runs whenever the test clock settles; it clicks Stop once, as soon as the first frame of the
    // run shows.
    clock.SetSettle([&] {
        if (!stopped && !video->Panel()->Frame().isNull()) {
            stopped = true;
            Control("BtnStop")->click();
        }
    });
    int rows = 0;
    // The supplier fills each row with a Door 1 event and returns true for the first three calls
    // (rows 0, 1, 2) and false on the fourth.
    clips->RunClips([&](TransactionRow& row) {
        row = Event("Door 1");
        return rows++ < 3;
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(video->Panel()->Caption(), "Video Clip Sequence Stopped");
    // Stop came during the first clip, so only one clip was asked for.
    EXPECT_EQ(recorder.ClipRequests().size(), 1);
    EXPECT_EQ(video->Recorder().Connection().UserId, -1);
}

// The player buttons on a clip that plays: each command's mark in the player state, the Pause button's hint,
// whether the clip is asked again, and the clip still running after each. (The simulated recordings cannot
// be sought, so where the jump to 95 per cent lands is not seen here.)
TEST_F(ClipPageTest, ThePlayerButtonsDriveTheRunningClip)
{
    secondsBefore = secondsAfter = 10; // long enough to outlast the commands
    // Porch is Door 4's only camera, IP camera 3 on channel 35, so its event plays a single clip.
    AddCamera("Main", "Door 4", "Porch", 3, true, QString::number(recorder.OnvifPort()), kPassword);
    video->LoadLocationCameras("0");
    ASSERT_TRUE(clips->ShowTransactionClip(Event("Door 4")));
    RecorderConnection& c = video->Recorder().Connection();
    ASSERT_GE(c.PlaybackHandle, 0);
    // Reads the playback position through the SDK; it stays -1 if the call writes nothing.
    const auto position = [&] {
        int at = -1;
        video->Recorder().Sdk().PlayBackControl(c.PlaybackHandle, hcnet::PlayGetPos, 0, &at);
        return at;
    };
    namespace Bits = PlayerStateBits;
    const QString pauseHint = "Pause", frameHint = "Move 1 frame ahead";
    struct Step {
        const char* button;
        std::uint8_t state; // the marks besides Playback
        QString hint;
        int clipRequests; // the clip asked again by a restart
    } steps[] = {
        { "BtnPause", Bits::Paused, frameHint, 1 },
        { "BtnPause", Bits::Paused, frameHint, 1 }, // one frame ahead, still paused
        { "BtnPlay", 0, pauseHint, 1 },
        { "BtnFastForward1", Bits::Fast, pauseHint, 1 },
        { "BtnPlay", 0, pauseHint, 1 },
        { "BtnRewind1", Bits::Reverse, pauseHint, 1 },
        { "BtnPlay", 0, pauseHint, 1 }, // forward again without a restart
        { "BtnSkipForward1", 0, pauseHint, 1 },
        { "BtnSkipBackward1", 0, pauseHint, 2 },
        { "BtnPlay", 0, pauseHint, 3 }, // playing plainly: Play starts the clip again
    };
    // The steps in order: two Pauses pause and then step one frame, Play resumes, fast and reverse
    // set their marks, and Play returns forward without a restart. Skip back asks for the clip
    // again (2), and Play while playing plainly asks a third time.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        QToolButton* button = Control(step.button);
        ASSERT_TRUE(button->isEnabled());
        button->click();
        // The state is always Playback plus the step's own marks, so no mark from an earlier step
        // may remain.
        EXPECT_EQ(c.PlayerState, Bits::Playback | step.state);
        EXPECT_EQ(Control("BtnPause")->toolTip(), step.hint);
        EXPECT_EQ(recorder.ClipRequests().size(), step.clipRequests);
        EXPECT_GE(c.PlaybackHandle, 0);
        // The clip takes every command and keeps playing (101 would be a failed transfer, 100 its end).
        EXPECT_LT(position(), 100);
    }
}

TEST_F(ClipPageTest, ADownloadHoldsTheColoursOfItsWindow)
{
    const QString file = folder.file("door1.mp4");
    chooser.Answer(file);
    ASSERT_TRUE(clips->DownloadTransactionClip(Event("Door 1")));
    EXPECT_EQ(chooser.Requests().at(0).caption, "Save Video Clip");
    ASSERT_TRUE(FinishTransfer());
    EXPECT_EQ(video->Panel()->Caption(), "Video download complete.");
    const auto frames = sim::DecodeClip(file);
    // Two seconds of clip, allowing two frames fewer.
    ASSERT_GE(frames.size(), 2u * sim::SimRecorder::ClipFps - 2);
    const QDateTime from = eventTime.addSecs(-1);
    for (const auto& frame : frames) {
        // Maps each frame's time to the second it was recorded in: if ClipFps were 10, a frame at
        // 1500 ms gives slot 15 and, by integer division, second 1, which must show the colour
        // recorded one second after from.
        const int slot = qRound(frame.ms * sim::SimRecorder::ClipFps / 1000.0);
        EXPECT_TRUE(Near(frame.centre, recorder.RecordedColour(35, from.addSecs(slot / sim::SimRecorder::ClipFps))));
    }
}

TEST_F(VideoPageTest, TheExternalPlayerGetsOneLaunchPerCamera)
{
    kind = ExternalPlayerKind;
    const QString record = folder.file("launches.txt");
    // The script appends each launch's arguments as one line to launches.txt.
    playerPath = folder.write("player.sh", ("#!/bin/sh\necho \"$@\" >> '" + record + "'\n").toUtf8());
    // Owner-executable so the script can be started as a program.
    QFile::setPermissions(playerPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(clips->ShowTransactionClip(Event("Door 1")));
    // Two lines, one launch for each of Door 1's two cameras.
    ASSERT_TRUE(RealTimeUntil([&] { return folder.read("launches.txt").count('\n') == 2; }));
    // 14:03:07 is shown from 14:03:09; camera numbers 3 and 2 less one.
    const qint64 at = QDateTime(eventTime.date(), QTime(14, 3, 9)).toSecsSinceEpoch();
    EXPECT_EQ(folder.read("launches.txt"), QString("%1_02\n%1_01\n").arg(at).toUtf8());

    // An empty player path is refused with a message; a path to a file that does not exist fails
    // to start.
    playerPath.clear();
    clips->LaunchPlayer();
    EXPECT_EQ(boxes.Texts().last(), "No program is set for the video player.");
    playerPath = folder.file("missing-player");
    clips->LaunchPlayer();
    EXPECT_TRUE(boxes.Texts().last().startsWith("The video player could not be started: "));
}

} // namespace
