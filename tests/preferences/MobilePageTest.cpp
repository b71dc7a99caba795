// The preferences' Mobile page on the real cloud form against the fake cloud service: access on and off,
// connect and disconnect with the account typed on the page, wrong credentials, the full
// synchronisation with its job dialog, the manual and the portal; the password never shows in clear.
#include "cloud/CloudFixture.h"
#include "PreferencesTestHost.h"
#include "support/QuietJobHost.h"
#include "support/RealTimeUntil.h"

#include "preferences/TransColorsForm.h"
#include "services/NeighbourServices.h"
#include "widgets/JobDialog.h"
#include "widgets/Launcher.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>

namespace {

const QString Email = "owner@example.com";
const QString Password = "s3cret-Pa55";

class MobilePageTest : public CloudFixture {
protected:
    MobilePageTest()
    {
        Neighbours.Cloud = form.get();
        Neighbours.Shell = &shell;
        Neighbours.RunState = &shell.RunState();
        frmTagUpdateWait = &job;
        shell.emailSource = [this] { return host.prefs.MobileeMail; };
        shell.passwordSource = [this] { return host.prefs.MobileAccessPassword; };
        form->EnableCloudSetup = [this](bool on) { dialog.EnableCloudSetup(on); };
        // The service takes only the account it knows.
        const QByteArray expected = "Basic " + (Email + ":" + Password).toUtf8().toBase64();
        cloud.SetScript([expected](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
            if (r.headers.value("authorization") != expected)
                return FakeCloud::Answer { 401, "Unauthorized" };
            return std::nullopt;
        });
        host.prefs.MobileAccessOn = true;
        dialog.FormShow();
        dialog.RzPageControl1->setCurrentWidget(dialog.tsMobile);
    }
    ~MobilePageTest() override
    {
        frmTagUpdateWait = nullptr;
        Neighbours = TNeighbourServices();
    }

    QString Status() const { return dialog.bboxCloudStatus->title(); }
    void Type(const QString& email, const QString& password)
    {
        dialog.edtMobileeMail->setText(email);
        dialog.edtMobileAccessPassword->setText(password);
    }
    // Clicks Connect and handles events until the page has the cloud's answer: the button is usable again.
    void ClickConnect()
    {
        dialog.btnConnectToQVCloud->click();
        ASSERT_TRUE(RealTimeUntil([this] { return dialog.btnConnectToQVCloud->isEnabled(); }));
    }
    void ConnectOnThePage()
    {
        Type(Email, Password);
        ClickConnect();
        ASSERT_EQ(Status(), "Mobile Cloud Status: Connected");
        ASSERT_TRUE(form->SyncModule().Wait(30000)); // the upload pass every connect starts
        QCoreApplication::sendPostedEvents();
        cloud.ClearRequests();
    }

    vcl::MessageBoxRecorder boxes;
    PreferencesTestHost host;
    TTransColorsForm dialog { host };
    QuietJobHost jobHost;
    TfrmTagUpdateWait job { &jobHost };
};

} // namespace

TEST_F(MobilePageTest, ConnectWithTheTypedAccountThenDisconnect)
{
    EXPECT_EQ(Status(), "Mobile Cloud Status: Disconnected");
    EXPECT_TRUE(dialog.edtMobileeMail->isEnabled());
    EXPECT_TRUE(dialog.btnConnectToQVCloud->isEnabled());
    EXPECT_FALSE(dialog.btnCloudSetup->isEnabled());
    EXPECT_EQ(dialog.edtMobileAccessPassword->echoMode(), QLineEdit::Password);

    ConnectOnThePage();
    EXPECT_EQ(host.splashLines, QStringList { "Cloud databases connected" });
    EXPECT_TRUE(dialog.btnCloudSetup->isEnabled());
    // The typed account is the window's at once, before OK.
    EXPECT_EQ(host.prefs.MobileeMail, Email);
    EXPECT_EQ(host.prefs.MobileAccessPassword, Password);

    dialog.RzPageControl1->setCurrentWidget(dialog.sheetDealerInfo);
    dialog.RzPageControl1->setCurrentWidget(dialog.tsMobile);
    EXPECT_EQ(Status(), "Mobile Cloud Status: Connected to QVCloud");

    boxes.Answer(vcl::mrNo);
    ClickConnect();
    EXPECT_TRUE(form->CloudConnectedState());
    // Yes: Cloud Connect waits for the service's answer, and the status follows it.
    boxes.Answer(vcl::mrYes);
    dialog.btnConnectToQVCloud->click();
    EXPECT_FALSE(dialog.btnConnectToQVCloud->isEnabled());
    EXPECT_EQ(Status(), "Mobile Cloud Status: Connected to QVCloud");
    ASSERT_TRUE(RealTimeUntil([this] { return dialog.btnConnectToQVCloud->isEnabled(); }));
    EXPECT_EQ(boxes.Texts(), QStringList(2, "Cloud is already connected, do you wish to disconnect?"));
    EXPECT_FALSE(form->CloudConnectedState());
    EXPECT_EQ(Status(), "Mobile Cloud Status: Disconnected");
    EXPECT_EQ(Rendered(cloud).last(), "PUT customers/ TalvexServer=Offline");
}

TEST_F(MobilePageTest, WrongCredentialsShowTheLoginProblemAndKeepTheTypedAccount)
{
    Type(Email, "wrong-one");
    ClickConnect();
    EXPECT_EQ(Status(), "Mobile Cloud Status: Disconnected, login problem");
    EXPECT_EQ(boxes.Texts(),
        QStringList { "Unable to connect to TALVEX cloud database.  Check credentials or subscription" });
    EXPECT_EQ(host.splashLines, QStringList { "Error: Could not connect to cloud" });
    EXPECT_FALSE(form->CloudConnectedState());
    dialog.reject();
    EXPECT_EQ(host.prefs.MobileAccessPassword, "wrong-one");
}

TEST_F(MobilePageTest, SwitchingAccessOffReportsTheServerOffline)
{
    ConnectOnThePage();
    dialog.cBoxEnableMobileAccess->click();
    EXPECT_EQ(Status(), "Mobile Cloud Status: Disabled");
    ASSERT_TRUE(RealTimeUntil([this] { return !form->CloudConnectedState(); }));
    EXPECT_EQ(Rendered(cloud), QStringList { "PUT customers/ TalvexServer=Offline" });
    for (QWidget* control : { static_cast<QWidget*>(dialog.edtMobileeMail), static_cast<QWidget*>(dialog.btnCloudSetup),
             static_cast<QWidget*>(dialog.btnConnectToQVCloud) })
        EXPECT_FALSE(control->isEnabled());
    // Cancel leaves the stored switch as it was; the cloud stays disconnected.
    dialog.reject();
    EXPECT_TRUE(host.prefs.MobileAccessOn);
    EXPECT_FALSE(form->CloudConnectedState());
    // OK stores it.
    dialog.FormShow();
    dialog.cBoxEnableMobileAccess->click();
    dialog.OKButtonClick();
    EXPECT_FALSE(host.prefs.MobileAccessOn);
}

// A service that does not answer the offline report: the page goes on while it is out, and afterwards
// claims no disconnection the program did not make; the pane says why.
TEST_F(MobilePageTest, AnUnansweredOfflineReportNeverHoldsThePageAndLeavesTheCloudConnected)
{
    ConnectOnThePage();
    dialog.RzPageControl1->setCurrentWidget(dialog.sheetDealerInfo);
    dialog.RzPageControl1->setCurrentWidget(dialog.tsMobile);
    WatchInterfaceThread();
    cloud.SetScript([](const FakeCloud::Request&) { return std::optional(FakeCloud::Answer { 0, {}, FakeCloud::Manner::Never }); });
    const QString refused = "REST set server status error";

    // Disconnect: Cloud Connect is back once the client gave up; the status keeps its text.
    boxes.Answer(vcl::mrYes);
    ClickConnect();
    EXPECT_TRUE(form->CloudConnectedState());
    EXPECT_EQ(Status(), "Mobile Cloud Status: Connected to QVCloud");
    EXPECT_EQ(shell.lines.filter(refused).size(), 1);

    // Access switched off: off at once, whatever the service answers.
    dialog.cBoxEnableMobileAccess->click();
    EXPECT_EQ(Status(), "Mobile Cloud Status: Disabled");
    ASSERT_TRUE(RealTimeUntil([&] { return shell.lines.filter(refused).size() == 2; }));
    EXPECT_TRUE(form->CloudConnectedState());
    EXPECT_EQ(Rendered(cloud), QStringList(2, "PUT customers/ TalvexServer=Offline"));
    EXPECT_EQ(HeldRequests(), QStringList());
}

TEST_F(MobilePageTest, SetupRunsTheFullSynchronisationInTheJobDialogAndReturnsWhenItEnds)
{
    ConnectOnThePage();
    shell.progress.clear();
    boxes.Answer(vcl::mrYes);
    dialog.btnCloudSetup->click();
    EXPECT_EQ(boxes.Texts(), QStringList { "Setup cloud database files now?" });
    EXPECT_FALSE(form->CloudSyncBusy());
    EXPECT_EQ(shell.progress.mid(0, 2), (QStringList { "0/10", "shown" }));
    EXPECT_EQ(shell.progress.last(), "hidden");
    EXPECT_EQ(job.windowTitle(), "Syncronize Cloud Databases");
    EXPECT_TRUE(job.btnOK->isVisibleTo(&job));
    EXPECT_FALSE(job.DetailLines().isEmpty());
    EXPECT_TRUE(dialog.ActivityIndicator1->isHidden());
    EXPECT_FALSE(cloud.Requests().isEmpty());

    // Nowhere in clear: the pane, the job's lines, the status, the settings file.
    ASSERT_TRUE(WritePreferences(host.prefs));
    QFile settings(QSettings(QSettings::NativeFormat, QSettings::UserScope, "Halvorine", "Talvex").fileName());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains(Password.toUtf8()));
    for (const QString& line : shell.lines + job.DetailLines() + QStringList { Status(), job.lblStatus->text() })
        EXPECT_FALSE(line.contains(Password)) << line.toStdString();
}

TEST_F(MobilePageTest, SetupNeedsTheAccountAndAConnection)
{
    Type("", Password);
    dialog.btnCloudSetup->setEnabled(true);
    dialog.btnCloudSetup->click();
    Type(Email, "");
    dialog.btnCloudSetup->click();
    EXPECT_EQ(boxes.Texts(), (QStringList { "Please enter an eMail Address", "Please enter a Mobile Access Password" }));

    boxes.Clear();
    Type(Email, Password);
    boxes.Answer(vcl::mrNo);
    dialog.btnCloudSetup->click();
    EXPECT_EQ(host.prefs.MobileAccessPassword, Password); // taken before the question
    EXPECT_TRUE(cloud.Requests().isEmpty());

    boxes.Clear();
    boxes.Answer(vcl::mrYes);
    dialog.btnCloudSetup->click();
    EXPECT_EQ(boxes.Texts(), (QStringList { "Setup cloud database files now?",
                                 "TALVEX cloud database connection error.  Please re-connect and try again." }));
    EXPECT_TRUE(cloud.Requests().isEmpty());
    EXPECT_FALSE(form->CloudSyncBusy());
}

TEST_F(MobilePageTest, TheManualAndThePortalOpenThroughTheLauncher)
{
    QStringList opened;
    TLauncher::Recorder() = [&opened](const QString& path) { opened << path; };
    shell.RunState().ProgramFolder = "/opt/talvex/";
    dialog.Button3->click();
    emit dialog.RzURLLabel1->linkActivated("portal");
    TLauncher::Recorder() = {};
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], "/opt/talvex/TALVEX Mobile App Manual.pdf");
    EXPECT_TRUE(opened[1].endsWith("/portal/Customer/")) << opened[1].toStdString();
    EXPECT_TRUE(opened[1].startsWith("https://"));
}
