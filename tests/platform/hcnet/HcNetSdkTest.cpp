// The recorder calls against the simulated recorder: login, live view, pictures, pan/tilt/zoom, clock,
// clips played and downloaded, and every way a recorder can fail a call.
#include "platform/hcnet/FrameSink.h"
#include "platform/hcnet/HcNetSdk.h"
#include "platform/hcnet/RecorderErrors.h"
#include "sim/ClipFrames.h"
#include "sim/SimRecorder.h"
#include "support/RealTimeUntil.h"
#include "support/TempFolder.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

using namespace hcnet;

namespace {

const QString kUser = QStringLiteral("operator");
const QString kPassword = QStringLiteral("s3cret-pass");

// Keeps every frame the SDK paints, for later colour checks.
struct RecordingSink : FrameSink {
    std::vector<QImage> frames;
    void ShowFrame(const QImage& frame) override { frames.push_back(frame); }
};

// Whether a colour is the expected one, allowing for what JPEG and H.264 do to flat colours.
::testing::AssertionResult Near(QRgb seen, QRgb expected)
{
    // Sum of the absolute channel differences; seen (210, 25, 45) against (200, 30, 40) gives 10 +
    // 5 + 5 = 20, well within 60.
    const int d = std::abs(qRed(seen) - qRed(expected)) + std::abs(qGreen(seen) - qGreen(expected)) +
        std::abs(qBlue(seen) - qBlue(expected));
    if (d <= 60)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << QColor(seen).name().toStdString() << " is not "
                                         << QColor(expected).name().toStdString();
}

// Integer halving picks, on even sizes, the lower-right of the four middle pixels: width 4 gives x
// = 2.
QRgb Centre(const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2); }

// Channels 35 and 2 get distinct flat colours, so a frame's centre tells which channel it came
// from; Init runs before any other SDK call.
class HcNetSdkTest : public ::testing::Test {
protected:
    HcNetSdkTest() : recorder(kUser, kPassword)
    {
        recorder.AddChannel(35, qRgb(200, 30, 40));
        recorder.AddChannel(2, qRgb(20, 180, 60));
        sdk.Init();
        sdk.SetConnectTime(5000, 1);
    }
    int Login(const QString& password = kPassword)
    {
        // Returns the user handle, or -1 with the reason left in GetLastError; no device
        // information is asked for.
        return sdk.Login_V30(QStringLiteral("127.0.0.1"), recorder.OnvifPort(), kUser, password, nullptr);
    }

    sim::SimRecorder recorder;
    HcNetSdk sdk;
    TempFolder folder;
};

TEST_F(HcNetSdkTest, LiveViewShowsTheChannelsColourAndSavesItAsPicture)
{
    DeviceInformation device;
    const int user = sdk.Login_V30(QStringLiteral("127.0.0.1"), recorder.OnvifPort(), kUser, kPassword, &device);
    // ErrorName turns the last error code into text for the failure message.
    ASSERT_GE(user, 0) << ErrorName(sdk.GetLastError()).toStdString();
    EXPECT_EQ(device.manufacturer, QStringLiteral("Sim"));

    RecordingSink sink;
    LiveClientInfo client;
    client.channel = 35;
    client.playWindow = &sink;
    const int live = sdk.RealPlay_V30(user, client);
    ASSERT_GE(live, 0) << ErrorName(sdk.GetLastError()).toStdString();
    ASSERT_TRUE(RealTimeUntil([&] { return !sink.frames.empty(); }));
    EXPECT_TRUE(Near(Centre(sink.frames.back()), qRgb(200, 30, 40)));

    ASSERT_TRUE(sdk.SetCapturePictureMode(1));
    const QString picture = folder.file(QStringLiteral("picture.jpg"));
    ASSERT_TRUE(sdk.CapturePicture(live, picture));
    EXPECT_TRUE(Near(Centre(QImage(picture)), qRgb(200, 30, 40)));
    // A live handle is no playback handle.
    EXPECT_FALSE(sdk.PlayBackCaptureFile(live, picture));
    EXPECT_EQ(sdk.GetLastError(), BadHandle);

    EXPECT_TRUE(sdk.Logout_V30(user));
    // Logging out must also end the live transfer: no transfer stays open.
    EXPECT_EQ(sdk.OpenTransfers(), 0);
}

TEST_F(HcNetSdkTest, PanTiltZoomAndClockReachTheRecorder)
{
    const int user = Login();
    RecordingSink sink;
    LiveClientInfo client;
    client.channel = 2;
    client.playWindow = &sink;
    const int live = sdk.RealPlay_V30(user, client);
    ASSERT_GE(live, 0);

    // Speed 4 must reach the recorder as a velocity of 4/7 on the command's own axis and
    // direction, 0 on the others.
    const struct {
        int command;
        double pan, tilt, zoom;
    } cases[] = {{TiltUp, 0, 4 / 7.0, 0}, {TiltDown, 0, -4 / 7.0, 0}, {PanLeft, -4 / 7.0, 0, 0},
        {PanRight, 4 / 7.0, 0, 0}, {ZoomIn, 0, 0, 4 / 7.0}, {ZoomOut, 0, 0, -4 / 7.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const size_t before = recorder.PtzCalls().size();
        // The speed call starts the move and PTZControl with 1 as its last argument issues the
        // stop, so each command adds exactly two recorder calls, move then stop.
        ASSERT_TRUE(sdk.PTZControlWithSpeed(live, c.command, 0, 4));
        ASSERT_TRUE(sdk.PTZControl(live, c.command, 1));
        ASSERT_EQ(recorder.PtzCalls().size(), before + 2);
        const auto& move = recorder.PtzCalls()[before];
        EXPECT_EQ(move.kind, QStringLiteral("move"));
        // Channel 2 maps to the profile "Channel2".
        EXPECT_EQ(move.profile, QStringLiteral("Channel2"));
        EXPECT_NEAR(move.pan, c.pan, 0.001);
        EXPECT_NEAR(move.tilt, c.tilt, 0.001);
        EXPECT_NEAR(move.zoom, c.zoom, 0.001);
        EXPECT_EQ(recorder.PtzCalls()[before + 1].kind, QStringLiteral("stop"));
    }
    // Command 99 is not among the known commands, so the call fails with BadArgument.
    EXPECT_FALSE(sdk.PTZControl(live, 99, 0));
    EXPECT_EQ(sdk.GetLastError(), BadArgument);

    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(sdk.SetDVRConfig(user, SetTimeCommand, 0, RecorderTime::FromLocal(now)));
    ASSERT_EQ(recorder.ClockSettings().size(), 1u);
    // The recorder stores UTC; the one-second margin covers a seconds boundary crossed between
    // taking now and the call.
    EXPECT_LE(std::abs(recorder.ClockSettings()[0].secsTo(now.toUTC())), 1);
    EXPECT_EQ(recorder.DigestFailures(), 0);
}

TEST_F(HcNetSdkTest, FailedCallsLeaveOurCode)
{
    // Each recorder mode makes login fail with its own error code, and every failure returns -1.
    const struct {
        const char* name;
        sim::SimRecorder::Mode mode;
        QString password;
        int code;
    } cases[] = {
        {"wrong password", sim::SimRecorder::Mode::Normal, QStringLiteral("wrong"), LoginRefused},
        {"refusing", sim::SimRecorder::Mode::Refusing, kPassword, LoginRefused},
        {"silent", sim::SimRecorder::Mode::Silent, kPassword, TimedOut},
        {"garbage", sim::SimRecorder::Mode::Garbage, kPassword, BadReply},
        {"oversized", sim::SimRecorder::Mode::Oversized, kPassword, ReplyTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the silent recorder waits out the connect time: keep that one short.
        sdk.SetConnectTime(c.mode == sim::SimRecorder::Mode::Silent ? 300 : 5000, 1);
        recorder.SetMode(c.mode);
        EXPECT_EQ(Login(c.password), -1);
        EXPECT_EQ(sdk.GetLastError(), c.code) << ErrorName(sdk.GetLastError()).toStdString();
    }
    // Failed logins must leave no session open.
    EXPECT_EQ(sdk.OpenLogins(), 0);

    // Nothing listening at the port.
    quint16 closedPort = 0;
    {
        // The recorder exists only inside this block, so once it ends nothing listens at its port.
        sim::SimRecorder gone(kUser, kPassword);
        closedPort = gone.OnvifPort();
    }
    EXPECT_EQ(sdk.Login_V30(QStringLiteral("127.0.0.1"), closedPort, kUser, kPassword, nullptr), -1);
    EXPECT_EQ(sdk.GetLastError(), ConnectFailed);

    // A channel the recorder does not have, and calls on what is not there.
    recorder.SetMode(sim::SimRecorder::Mode::Normal);
    // Back to normal mode, since the cases above changed the shared recorder.
    const int user = Login();
    ASSERT_GE(user, 0);
    LiveClientInfo client;
    // Channel 7 was never added to the recorder.
    client.channel = 7;
    EXPECT_EQ(sdk.RealPlay_V30(user, client), -1);
    EXPECT_EQ(sdk.GetLastError(), CallRefused);
    EXPECT_FALSE(sdk.CapturePicture(-1, folder.file(QStringLiteral("x.jpg"))));
    EXPECT_EQ(sdk.GetLastError(), BadHandle);
    // user + 100 is a handle never issued, so the call fails as not logged in rather than as a bad
    // handle.
    EXPECT_FALSE(sdk.SetDVRConfig(user + 100, SetTimeCommand, 0, RecorderTime::FromLocal(QDateTime::currentDateTime())));
    EXPECT_EQ(sdk.GetLastError(), NotLoggedIn);
}

// Adds a four-second clip on channel 35, one flat colour per second from start, as the playback
// and download checks read it.
class ClipTest : public HcNetSdkTest {
protected:
    ClipTest()
    {
        start = QDateTime(QDate(2026, 3, 2), QTime(14, 2, 57));
        recorder.WriteClip(35, start, {qRgb(250, 0, 0), qRgb(0, 0, 250), qRgb(0, 250, 0), qRgb(250, 250, 0)});
    }
    QDateTime start;
};

TEST_F(ClipTest, PlaybackByTimeShowsTheSecondsOfItsWindowAndEnds)
{
    const int user = Login();
    RecordingSink sink;
    // The window runs from second 1 to second 3, so only the second and third colours, blue then
    // green, may appear.
    const int play = sdk.PlayBackByTime(user, 35, RecorderTime::FromLocal(start.addSecs(1)),
        RecorderTime::FromLocal(start.addSecs(3)), &sink);
    ASSERT_GE(play, 0) << ErrorName(sdk.GetLastError()).toStdString();
    ASSERT_TRUE(sdk.PlayBackControl(play, PlayStart, 0, nullptr)) << ErrorName(sdk.GetLastError()).toStdString();
    // The position stops at exactly 100 when the window has been played to its end.
    int position = 0;
    ASSERT_TRUE(RealTimeUntil([&] {
        sdk.PlayBackControl(play, PlayGetPos, 0, &position);
        return position >= 100;
    }, std::chrono::seconds(30)));
    EXPECT_EQ(position, 100);
    // A slow painter sees fewer frames, never another second's colour.
    ASSERT_FALSE(sink.frames.empty());
    for (const QImage& frame : sink.frames)
        EXPECT_TRUE(Near(Centre(frame), qRgb(0, 0, 250)) || Near(Centre(frame), qRgb(0, 250, 0)));
    // The last frame shown belongs to the last second of the window.
    EXPECT_TRUE(Near(Centre(sink.frames.back()), qRgb(0, 250, 0)));
    // A still can be saved from a playback handle, unlike from the live one above.
    EXPECT_TRUE(sdk.PlayBackCaptureFile(play, folder.file(QStringLiteral("still.jpg"))));
    EXPECT_TRUE(sdk.StopPlayBack(play));
}

TEST_F(ClipTest, DownloadIsAnMp4OfTheWindow)
{
    const int user = Login();
    const QString file = folder.file(QStringLiteral("clip.mp4"));
    const int download =
        sdk.GetFileByTime(user, 35, RecorderTime::FromLocal(start), RecorderTime::FromLocal(start.addSecs(2)), file);
    ASSERT_GE(download, 0);
    ASSERT_TRUE(sdk.PlayBackControl(download, PlayStart, 0, nullptr)) << ErrorName(sdk.GetLastError()).toStdString();
    int position = 0;
    ASSERT_TRUE(RealTimeUntil([&] {
        sdk.PlayBackControl(download, PlayGetPos, 0, &position);
        return position >= 100;
    }, std::chrono::seconds(30)));
    EXPECT_EQ(position, 100);
    EXPECT_TRUE(sdk.StopGetFile(download));
    // An MP4 file opens with a box whose type, at bytes 4 to 7, is ftyp.
    EXPECT_EQ(folder.read(QStringLiteral("clip.mp4")).mid(4, 4), QByteArray("ftyp"));
    const auto frames = sim::DecodeClip(file);
    // Two seconds of frames, allowing two lost at the edges.
    ASSERT_GE(frames.size(), 2u * sim::SimRecorder::ClipFps - 2);
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.ms);
        // Stream time stamps drift by a few milliseconds: the frame's slot decides its second.
        const int slot = qRound(frame.ms * sim::SimRecorder::ClipFps / 1000.0);
        EXPECT_TRUE(Near(frame.centre, recorder.RecordedColour(35, start.addSecs(slot / sim::SimRecorder::ClipFps))));
    }
}

} // namespace
