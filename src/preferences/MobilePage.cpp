// The preferences dialog's Mobile page: cloud access for the mobile app on or off, the cloud account,
// connecting and disconnecting, a full synchronisation with the cloud and the mobile app's manual. The
// connection is the cloud form's; the page calls it and shows the outcome. The account password is held
// in the masked edit and the main window's member only, and never written to a pane, a log or a status.
#include "preferences/TransColorsForm.h"

#include "services/CloudServiceAddress.h"
#include "services/CloudServices.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/PreferencesHost.h"
#include "widgets/JobDialog.h"
#include "widgets/Launcher.h"
#include "widgets/Named.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Wait.h"

#include <QCheckBox>
#include <QPointer>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

namespace {
// Shown by btnCloudSetupClick for every way RunCloudSetup can fail: no cloud service, no
// connection, a refused resync, or a std::exception thrown out of the pass.
const char* const NotConnectedText = "TALVEX cloud database connection error.  Please re-connect and try again.";
const char* const ManualFile = "TALVEX Mobile App Manual.pdf";
// The range of the main shell's job progress bar for a resync; this page only sets it to 0 of
// SyncParts and shows it.
constexpr int SyncParts = 10;

} // namespace

// Every control here starts disabled except the access switch, the portal link and the manual
// button. Only cBoxEnableMobileAccessClick enables the rest, so the page stays inert until the
// switch changes state. The signal connections are made last, after all widgets exist.
void TTransColorsForm::BuildMobilePage()
{
    bboxCloudStatus = Named(new QGroupBox("Mobile Cloud Ststus: Disconnected"), "bboxCloudStatus");
    cBoxEnableMobileAccess = Named(new QCheckBox("Enable Mobile Access"), "cBoxEnableMobileAccess");
    edtMobileeMail = Named(new QLineEdit, "edtMobileeMail");
    edtMobileeMail->setPlaceholderText("Enter email address here");
    edtMobileAccessPassword = Named(new QLineEdit, "edtMobileAccessPassword");
    edtMobileAccessPassword->setEchoMode(QLineEdit::Password);
    edtMobileAccessPassword->setPlaceholderText("Enter mobile access password here");
    btnConnectToQVCloud = Named(new QPushButton("Cloud Connect"), "btnConnectToQVCloud");
    btnConnectToQVCloud->setToolTip("Connect TALVEX to cloud databases");
    btnCloudSetup = Named(new QPushButton("Setup/Sync DB"), "btnCloudSetup");
    btnCloudSetup->setToolTip("Setup or re-sync TALVEX database files with the cloud");
    // The link's target is a fixed token that RzURLLabel1Click ignores; the visible text is the
    // portal address, escaped so its characters are not read as markup.
    RzURLLabel1 = Named(new QLabel("<a href=\"portal\">" + CloudPortalAddress().toString().toHtmlEscaped() + "</a>"),
        "RzURLLabel1");
    RzURLLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    Button3 = Named(new QPushButton("Show"), "Button3");
    ActivityIndicator1 = Named(new QProgressBar, "ActivityIndicator1");
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage; it is visible only
    // while RunCloudSetup waits for the pass.
    ActivityIndicator1->setRange(0, 0);
    ActivityIndicator1->setTextVisible(false);
    ActivityIndicator1->setMaximumWidth(48);
    ActivityIndicator1->setVisible(false);
    for (QWidget* control : { static_cast<QWidget*>(edtMobileeMail), static_cast<QWidget*>(edtMobileAccessPassword),
             static_cast<QWidget*>(btnConnectToQVCloud), static_cast<QWidget*>(btnCloudSetup) })
        control->setEnabled(false);

    auto* grid = new QGridLayout(bboxCloudStatus);
    grid->addWidget(cBoxEnableMobileAccess, 0, 0, 1, 2);
    grid->addWidget(Named(new QLabel("Account Email"), "Label9"), 1, 0);
    grid->addWidget(edtMobileeMail, 1, 1);
    grid->addWidget(Named(new QLabel("Access Password"), "Label4"), 2, 0);
    grid->addWidget(edtMobileAccessPassword, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnConnectToQVCloud);
    buttons->addWidget(btnCloudSetup);
    buttons->addWidget(ActivityIndicator1);
    buttons->addStretch();
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->addWidget(Named(new QLabel("Add/Modify Mobile Devices"), "Label5"), 4, 0);
    grid->addWidget(RzURLLabel1, 4, 1);
    grid->addWidget(Named(new QLabel("Mobile Setup Information"), "Label6"), 5, 0);
    grid->addWidget(Button3, 5, 1, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(tsMobile);
    layout->addWidget(bboxCloudStatus);
    layout->addStretch();

    // toggled, unlike clicked, also fires on setChecked from code, so ShowMobileValues reaches the
    // handler whenever it changes the switch's state.
    connect(cBoxEnableMobileAccess, &QCheckBox::toggled, this, &TTransColorsForm::cBoxEnableMobileAccessClick);
    connect(btnConnectToQVCloud, &QPushButton::clicked, this, &TTransColorsForm::btnConnectToQVCloudClick);
    connect(btnCloudSetup, &QPushButton::clicked, this, &TTransColorsForm::btnCloudSetupClick);
    connect(Button3, &QPushButton::clicked, this, &TTransColorsForm::Button3Click);
    connect(RzURLLabel1, &QLabel::linkActivated, this, &TTransColorsForm::RzURLLabel1Click);
}

void TTransColorsForm::SetCloudStatus(const QString& text)
{
    bboxCloudStatus->setTitle(text);
}

void TTransColorsForm::EnableCloudSetup(bool enabled)
{
    btnCloudSetup->setEnabled(enabled);
}

// Runs at the end of FormShow. setChecked emits toggled only on a change, so when the switch
// already matched, the handler does not run. The email edit is therefore enabled here directly,
// while the password edit and the buttons keep what the last toggle gave them.
void TTransColorsForm::ShowMobileValues()
{
    const TPreferences& p = Prefs();
    cBoxEnableMobileAccess->setChecked(p.MobileAccessOn); // a change of state runs the switch
    edtMobileeMail->setEnabled(cBoxEnableMobileAccess->isChecked());
    edtMobileAccessPassword->setText(p.MobileAccessPassword);
    edtMobileeMail->setText(p.MobileeMail);
}

// Turning access on enables the credentials and the connect button and shows Disconnected; the
// setup button follows the service's connected state, and a missing service counts as not
// connected. Turning access off disables all four and shows Disabled.
void TTransColorsForm::cBoxEnableMobileAccessClick()
{
    CloudServices* cloud = Neighbours.Cloud;
    const bool on = cBoxEnableMobileAccess->isChecked();
    edtMobileeMail->setEnabled(on);
    edtMobileAccessPassword->setEnabled(on);
    btnConnectToQVCloud->setEnabled(on);
    if (on) {
        btnCloudSetup->setEnabled(cloud && cloud->CloudConnectedState());
        SetCloudStatus("Mobile Cloud Status: Disconnected");
        return;
    }
    btnCloudSetup->setEnabled(false);
    // Access is off whatever the service answers; a refusal is written to the messages pane.
    if (cloud)
        cloud->CloudSetServerOffline({});
    SetCloudStatus("Mobile Cloud Status: Disabled");
}

// Acts as a toggle: when connected it offers a disconnect, otherwise it stores the typed
// credentials and asks the service to connect. Both requests answer through a callback, and the
// button stays disabled until then.
void TTransColorsForm::btnConnectToQVCloudClick()
{
    CloudServices* cloud = Neighbours.Cloud;
    if (!cloud)
        return;
    if (cloud->IsCloudConnected()) {
        if (vcl::MessageDlg("Cloud is already connected, do you wish to disconnect?", vcl::MsgKind::Confirmation,
                vcl::mbYesNo, this)
            == vcl::mrYes) {
            // The page stays usable while the service answers; the status says Disconnected once it took
            // the report, and keeps its text when it did not (the pane has the reason).
            btnConnectToQVCloud->setEnabled(false);
            // QPointer becomes null if the dialog is destroyed before the service answers, so the
            // callback then leaves the widgets alone.
            QPointer<TTransColorsForm> page(this);
            cloud->CloudSetServerOffline([page](bool offline) {
                if (!page)
                    return;
                // The button comes back only if access is still switched on, so turning access off
                // meanwhile leaves it disabled.
                page->btnConnectToQVCloud->setEnabled(page->cBoxEnableMobileAccess->isChecked());
                if (offline)
                    page->SetCloudStatus("Mobile Cloud Status: Disconnected");
            });
        }
        return;
    }
    TPreferences& p = Prefs();
    // Cancel does not put these two back, since CopySnapshotMembers does not list the credentials.
    p.MobileAccessPassword = edtMobileAccessPassword->text();
    p.MobileeMail = edtMobileeMail->text();
    // The page stays usable while the cloud answers; the status follows the answer.
    btnConnectToQVCloud->setEnabled(false);
    QPointer<TTransColorsForm> page(this);
    // The host is captured as a reference, not through the page, so the splash status is written
    // even after the page is gone; only widget work checks page.
    cloud->CloudConnect([page, &host = host_](bool connected) {
        if (page)
            page->btnConnectToQVCloud->setEnabled(page->cBoxEnableMobileAccess->isChecked());
        if (connected) {
            if (page)
                page->SetCloudStatus("Mobile Cloud Status: Connected");
            host.ShowSplashStatus("Cloud databases connected");
            return;
        }
        if (page) {
            page->SetCloudStatus("Mobile Cloud Status: Disconnected, login problem");
            vcl::MessageDlg("Unable to connect to TALVEX cloud database.  Check credentials or subscription",
                vcl::MsgKind::Error, vcl::mbOK, page);
        }
        host.ShowSplashStatus("Error: Could not connect to cloud");
    });
}

// Both fields must be filled, email checked first, and each refusal focuses the empty edit. Only
// the password is copied into the preferences. A false result or a std::exception ends in the one
// not-connected message; other exception types pass through.
void TTransColorsForm::btnCloudSetupClick()
{
    if (edtMobileeMail->text().isEmpty()) {
        vcl::ShowMessage("Please enter an eMail Address", this);
        edtMobileeMail->setFocus();
        return;
    }
    if (edtMobileAccessPassword->text().isEmpty()) {
        vcl::ShowMessage("Please enter a Mobile Access Password", this);
        edtMobileAccessPassword->setFocus();
        return;
    }
    Prefs().MobileAccessPassword = edtMobileAccessPassword->text();
    if (!vcl::AskYesNo("Setup cloud database files now?", this))
        return;
    bool ran = false;
    try {
        ran = RunCloudSetup();
    } catch (const std::exception&) {
        ran = false;
    }
    if (!ran)
        vcl::MessageDlg(NotConnectedText, vcl::MsgKind::Error, vcl::mbOK, this);
}

// Blocks its caller until the full resync ends, with the event loop running. Without a service or
// a connection it returns false having shown nothing. Otherwise it shows the job dialog, the
// shell's progress and the busy indicator, then relays each change of sync status. True means only
// that the pass ran to its end.
bool TTransColorsForm::RunCloudSetup()
{
    CloudServices* cloud = Neighbours.Cloud;
    if (!cloud || !cloud->IsCloudConnected())
        return false;
    MainShell* shell = Neighbours.Shell;
    TfrmTagUpdateWait* job = frmTagUpdateWait;
    if (job) {
        job->SetJob("Syncronize Cloud Databases", this, {});
        job->MemoStatus->clear();
    }
    if (shell) {
        shell->SetJobProgress(0, SyncParts);
        shell->ShowJobProgress();
    }
    if (job)
        job->show();
    ActivityIndicator1->setVisible(true);

    // The operator's Yes above is the confirmation the full re-synchronisation asks for.
    if (!cloud->StartFullResync(true)) {
        // A refused start takes down everything shown above before returning false.
        ActivityIndicator1->setVisible(false);
        if (shell)
            shell->HideJobProgress();
        if (job)
            FinishJobDialog(job);
        return false;
    }
    // The last status passed to the job dialog, so a status repeated across polls is shown once.
    QString shown;
    const auto showStatus = [&] {
        const QString status = cloud->CloudSyncStatus();
        if (status != shown && job)
            ShowJobStatus(job, status);
        shown = status;
    };
    // The message loop runs while the pass does: windows repaint, timers run, dialogs answer.
    showStatus();
    while (cloud->CloudSyncBusy()) {
        // Each round ends when the pass is no longer busy or WaitUntil gives up, after which the
        // status is polled again.
        vcl::WaitUntil([cloud] { return !cloud->CloudSyncBusy(); }, 100);
        showStatus();
    }
    ActivityIndicator1->setVisible(false);
    // Clearing the remembered status makes the final one shown even if it equals the last, so the
    // dialog ends on the finished pass's status.
    shown.clear();
    showStatus();
    if (shell)
        shell->HideJobProgress();
    if (job)
        FinishJobDialog(job);
    return true;
}

void TTransColorsForm::Button3Click()
{
    RzLauncher1->FileName = ManualFile;
    RzLauncher1->StartDir = Neighbours.RunState ? Neighbours.RunState->ProgramFolder : QString();
    RzLauncher1->Launch();
}

void TTransColorsForm::RzURLLabel1Click()
{
    // The link's target is ignored; the address always comes from CloudPortalAddress.
    RzLauncher1->LaunchUrl(CloudPortalAddress());
}
