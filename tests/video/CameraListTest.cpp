// The main window's camera list of the selected location, and the recorder passwords: enciphered from an
// older database's clear text, and found in no file, pane line or status text.
#include "VideoFixture.h"

#include "services/SecretSetting.h"
#include "support/FilesHolding.h"

#include <QComboBox>
#include <QFile>

namespace {

class CameraListTest : public VideoFixture {
protected:
    CameraListTest()
    {
        prefs.DvrType = HikVisionKind;
        AddCamera({ "Main", "Front", "Cam A", "10.0.0.1", "8000", 2, true, "admin", "" });
        AddCamera({ "Main", "Front", "Cam Bad", "10.0.0.2", "80x0", 1 });
        AddCamera({ "Main", "Back", "Cam C", "10.0.0.3", "9000", 4, false, "op", "" });
        AddCamera({ "O'Hare", "Gate", "Cam O", "10.0.0.4", "8001", 1 });
    }
    QStringList Listed() const
    {
        QStringList items;
        for (int i = 0; i < video->RzCBoxVideo->count(); ++i)
            items << video->RzCBoxVideo->itemText(i);
        return items;
    }
};

TEST_F(CameraListTest, LoadsTheLocationsCamerasAndTheChosenOneOnly)
{
    const QString skipped = LoadLangString(3287).arg("Cam Bad", "80x0");
    struct Case {
        QString location, description;
        QStringList listed;
        QString current, address;
        int port, channel;
    };
    for (const Case& c : { Case { "Main", "0", { "Cam A", "Cam C" }, "Cam A", "10.0.0.1", 8000, 34 },
             Case { "Main", "Cam C", { "Cam A", "Cam C" }, "Cam C", "10.0.0.3", 9000, 4 },
             // No camera of that description loads none (the last row's recorder would be wrong).
             Case { "Main", "Missing", { "Cam A", "Cam C" }, "", "", 0, 0 },
             // The location is a bound value: a quote in its name is just a character.
             Case { "O'Hare", "0", { "Cam O" }, "Cam O", "10.0.0.4", 8001, 1 } }) {
        shell.lines.clear();
        SelectLocation(c.location);
        video->LoadLocationCameras(c.description);
        EXPECT_EQ(Listed(), c.listed) << c.description.toStdString();
        EXPECT_EQ(video->RzCBoxVideo->currentText(), c.current) << c.description.toStdString();
        EXPECT_EQ(video->Recorder.Address, c.address) << c.description.toStdString();
        EXPECT_EQ(video->Recorder.Port, c.port) << c.description.toStdString();
        EXPECT_EQ(video->Recorder.Channel, c.channel) << c.description.toStdString();
        // A port that is not a whole number skips its camera with one pane line.
        EXPECT_EQ(shell.lines, c.location == "Main" ? QStringList { skipped } : QStringList {});
    }

    // Choosing a description that is no longer there clears the loaded camera.
    SelectLocation("Main");
    video->LoadLocationCameras("0");
    video->RzCBoxVideo->setItemText(1, "Gone");
    video->RzCBoxVideo->setCurrentIndex(1);
    video->RzCBoxVideoChange();
    EXPECT_FALSE(video->Recorder.HasCamera());
}

TEST_F(CameraListTest, NoSelectedLocationListsNothing)
{
    SelectedLocationNode = nullptr;
    video->LoadLocationCameras("0");
    EXPECT_EQ(video->RzCBoxVideo->count(), 0);
    EXPECT_FALSE(video->Recorder.HasCamera());
}

TEST_F(CameraListTest, ClearPasswordsOfAnOlderDatabaseAreEncipheredAndKeptNowhereInClear)
{
    const QString secret = "Pl4in-Old-Pw";
    AddCamera({ "Main", "Side", "Cam D", "10.0.0.5", "8000", 3, false, "admin", secret });

    video->EncipherClearCameraPasswords();

    const QStringList stored = Cameras({ "CAM_DESCR", "SRVR_PASS" }).filter("Cam D|");
    ASSERT_EQ(stored.size(), 1);
    const QString value = stored[0].section('|', 1);
    EXPECT_TRUE(SiteSecret::IsEnciphered(value));
    EXPECT_TRUE(QFile::exists(folder.path() + "/siteKey.ini"));
    EXPECT_EQ(QFile::permissions(folder.path() + "/siteKey.ini") & (QFile::ReadOther | QFile::ReadGroup), 0);

    // The login uses it; it shows in no pane, status or file of the database folder.
    SelectLocation("Main");
    video->LoadLocationCameras("Cam D");
    EXPECT_EQ(video->Recorder.Password, secret);
    EXPECT_FALSE(shell.lines.join('\n').contains(secret));
    EXPECT_FALSE(status.contains(secret));
    video.reset();
    DM = nullptr;
    dm.reset();
    EXPECT_TRUE(FilesHolding(folder.path(), secret).isEmpty());
}

} // namespace
