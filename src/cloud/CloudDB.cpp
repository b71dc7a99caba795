#include "cloud/CloudDB.h"

#include "cloud/CloudSync.h"
#include "cloud/MarkWriter.h"
#include "cloud/MobilePoll.h"
#include "cloud/WebDataModule.h"
#include "cloud/WriteQueue.h"
#include "data/DataModule.h"
#include "services/MainShell.h"
#include "texts/LangStrings.h"

#include "platform/vcl/Timer.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

using cloud::CloudReply;
using cloud::ResourcePath;

namespace {

// "The cloud service redirected a request to an address other than its own; the request was refused: "
constexpr int kRedirectRefusedText = 4836;

} // namespace

TfrmCloudDB::TfrmCloudDB(MainShell& shell, QWidget* parent)
    : QDialog(parent)
    , ClientSettings(cloud::CloudClientSettings::FromSettings)
    , shell_(shell)
{
    setObjectName("frmCloudDB");
    setWindowTitle("Cloud Database Server");
    auto* layout = new QVBoxLayout(this);
    Label2 = new QLabel("Status: None", this);
    Label2->setObjectName("Label2");
    lblDisabled = new QLabel("Disabled", this);
    lblDisabled->setObjectName("lblDisabled");
    QFont bold = lblDisabled->font();
    bold.setBold(true);
    lblDisabled->setFont(bold);
    Button1 = new QPushButton("Close", this);
    Button1->setObjectName("Button1");
    layout->addWidget(Label2);
    layout->addWidget(lblDisabled);
    layout->addWidget(Button1, 0, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this, &TfrmCloudDB::Button1Click);

    tmrCheckMobileCmds = new vcl::TTimer(this, kMobilePollMs, false);
    tmrCheckMobileCmds->setObjectName("tmrCheckMobileCmds");
    tmrCheckMobileCmds->SetOnTimer([this] { tmrCheckMobileCmdsTimer(); });
    const auto action = [this](const char* name, void (TfrmCloudDB::*handler)()) {
        auto* item = new QAction(this);
        item->setObjectName(name);
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    actStartLockdown = action("actStartLockdown", &TfrmCloudDB::actStartLockdownExecute);
    actCancelLockdown = action("actCancelLockdown", &TfrmCloudDB::actCancelLockdownExecute);
    actRefreshLockdownStatus = action("actRefreshLockdownStatus", &TfrmCloudDB::actRefreshLockdownStatusExecute);
}

TfrmCloudDB::~TfrmCloudDB()
{
    // What the cloud took is marked, or the next pass would send it again.
    FlushTransactionMarks();
    // What it did not take yet is left for the next pass: held changes live in memory only.
    if (writes_)
        writes_->GiveUp();
    // The photo downloads end before what they report to goes.
    if (photoTasks_)
        photoTasks_->waitForDone();
    // A running pass ends and is joined before what it reports to goes.
    sync_.reset();
    // The marks handed over are written before the form goes (a pass that waited for them has ended).
    markWriter_.reset();
    // A tick still waiting for a reply ends here (its reply no longer comes to this form).
    pollTick_.reset();
}

void TfrmCloudDB::Button1Click() { hide(); }

void TfrmCloudDB::ShowCloudForm()
{
    show();
    raise();
    activateWindow();
}

void TfrmCloudDB::CreateWebDataModule()
{
    if (wdm_)
        return;
    cloud::CloudClientSettings settings = ClientSettings();
    // Told on the thread of the request (the synchronisation and the photo downloads have their own).
    settings.RedirectRefused = [this](const QString& target) {
        QMetaObject::invokeMethod(
            this, [this, target] { Line(LoadLangString(kRedirectRefusedText) + target); }, Qt::AutoConnection);
    };
    wdm_ = std::make_unique<cloud::TWDM>(settings);
    wdm_->SetReplyObserver([this](const CloudReply& reply) { ServiceReplied(reply); });
}

void TfrmCloudDB::Line(const QString& text) const { shell_.AddNetMessage(text); }

bool TfrmCloudDB::IsCloudConnected() const
{
    if (!CloudConnected) {
        tmrCheckMobileCmds->SetEnabled(false);
        // The lockdown paths call without asking whether mobile access is on; the line is for those who use it.
        if (shell_.MobileAccessEnabled())
            Line("TALVEX Mobile cloud database is disconnected");
        shell_.ShowCloudGlyph(false);
    }
    return CloudConnected;
}

void TfrmCloudDB::Report(const QString& prefix, const CloudReply& reply)
{
    if (reply.Answered) {
        Line(prefix + reply.StatusText);
    } else {
        QString alone = prefix.trimmed();
        if (alone.endsWith(':'))
            alone.chop(1);
        Line(alone.isEmpty() ? QStringLiteral("No answer from the cloud") : alone);
    }
}

void TfrmCloudDB::CloudConnect(std::function<void(bool connected)> done)
{
    // Two requests, the second sent once the first is answered; the window goes on meanwhile.
    const auto finish = [this, done](bool connected) {
        if (!connected) {
            CloudConnected = false;
            if (EnableCloudSetup)
                EnableCloudSetup(false);
            Line("Error connecting TALVEX to Mobile cloud database");
        }
        if (done)
            done(connected);
    };
    if (!wdm_)
        return finish(false);
    wdm_->SetCredentials(shell_.CloudAccountEmail(), shell_.CloudAccountPassword());
    wdm_->Start({ "PUT", cloud::MobileDevicesBulkPath(),
                    { { "SendCards", "Sent" }, { "LocConnect", QString() } }, {} },
        this, [this, finish](const CloudReply& reset) {
            if (!reset.Answered || (reset.StatusText != "OK" && reset.StatusText != "Not Found"))
                return finish(false);
            HeartbeatTicks = 0;
            const QDateTime now = Now();
            wdm_->Start({ "PUT", ResourcePath("customers", {}, true),
                            { { "TalvexBuild", QApplication::applicationVersion() }, { "TalvexServer", "Online" },
                                { "ServerDateTime", cloud::CloudDateTime(now) },
                                { "QVServerTick", cloud::DosDateTimeText(now) } },
                            {} },
                this, [this, finish](const CloudReply& online) {
                    if (!online.Answered || online.StatusText != "OK")
                        return finish(false);
                    pollFailures_ = 0;
                    tmrCheckMobileCmds->SetInterval(kMobilePollMs);
                    tmrCheckMobileCmds->SetEnabled(true);
                    // A state sent before this connect may be stale for the devices: the next refresh sends it
                    // again.
                    LastLockdownText.clear();
                    Line("TALVEX Mobile cloud database is connected");
                    shell_.ShowCloudGlyph(true);
                    CloudConnected = true;
                    if (EnableCloudSetup)
                        EnableCloudSetup(true);
                    // What did not reach the cloud while it was off goes up now, once what is queued is sent.
                    ResumeWrites();
                    finish(true);
                });
        });
}

void TfrmCloudDB::CloudSetServerOffline(std::function<void(bool offline)> done)
{
    // The report goes out and this returns; its reply, on this thread, moves the state, and only when
    // the service took the report.
    const auto replied = [this, done](const CloudReply& reply) {
        const bool accepted = reply.Answered && reply.StatusText == "OK";
        if (!accepted) {
            Report("REST set server status error: ", reply);
        } else {
            Line("TALVEX Mobile cloud database is disconnected");
            shell_.ShowCloudGlyph(false);
            tmrCheckMobileCmds->SetEnabled(false);
            CloudConnected = false;
            Line("TALVEX disconnected from Mobile cloud database");
        }
        if (done)
            done(accepted);
    };
    if (!wdm_)
        return replied({ false, 0, {}, {}, QStringLiteral("no web data module") });
    wdm_->Start({ "PUT", ResourcePath("customers", {}, true), { { "TalvexServer", "Offline" } }, {} }, this, replied);
}

void TfrmCloudDB::MarkInCloud(
    const QString& table, const QString& where, const QVariantList& params, bool inCloud)
{
    if (!DM)
        return;
    int rows = 0;
    DM->ExecSql(inCloud ? "row taken by the cloud" : "row no longer in cloud",
        "UPDATE [" + table + "] SET INCLOUD = " + (inCloud ? "True" : "False") + " WHERE " + where + ";",
        params, rows);
}

void TfrmCloudDB::MarkReaderInCloud(const QString& location, const QString& reader, bool inCloud)
{
    MarkInCloud("READERS.DBF", "(UPPER(LOCATION) = UPPER(?)) AND (UPPER(READER_ID) = UPPER(?))",
        { location, reader }, inCloud);
}

void TfrmCloudDB::MarkUserInCloud(const QString& location, int card, bool inCloud)
{
    MarkInCloud("CARDUS2.DBF", "(USERNUM = ?) AND (UPPER(LOCATION) = UPPER(?))", { card, location }, inCloud);
}

void TfrmCloudDB::MarkLocationInCloud(const QString& location, bool inCloud)
{
    MarkInCloud("LOCATIONS.DBF", "UPPER(LOCATION) = UPPER(?)", { location }, inCloud);
}
