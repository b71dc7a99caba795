#pragma once
// The cloud form against the fake cloud service over HTTPS, on a test database with one location, a
// reader, an access group, two card holders and a transaction, mirrored in the service's model.
#include "cloud/CloudDB.h"
#include "cloud/CloudSync.h"
#include "cloud/WebDataModule.h"
#include "data/DataModule.h"
#include "data/OldLayout.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "support/FakeCloud.h"
#include "support/OpenDataModule.h"
#include "support/TempFolder.h"

#include "platform/ads/Query.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QDir>
#include <QThread>
#include <QTreeWidget>

#include <QStringList>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <optional>
#include <functional>
#include <memory>

// The main window as far as the cloud form uses it: the pane's lines, the glyph, the account.
class CloudTestShell : public MainShell {
public:
    QStringList lines;
    bool glyph = false;
    bool mobileAccess = true;
    bool lockdownButton = true;
    bool lockdownResult = true;
    QStringList lockdownCalls;
    QString email = "owner@example.com";
    QString password = "s3cret-Pa55";

    void AddNetMessage(const QString& text) override { lines << text; }
    // Where the account comes from when not from the two texts above (the window's preference members).
    std::function<QString()> emailSource, passwordSource;
    QString CloudAccountEmail() const override { return emailSource ? emailSource() : email; }
    QString CloudAccountPassword() const override { return passwordSource ? passwordSource() : password; }
    // The job progress bar: each SetJobProgress as "value/maximum", "shown", "hidden".
    QStringList progress;
    void ShowCloudGlyph(bool shown) override { glyph = shown; }
    bool LockdownButtonVisible() const override { return lockdownButton; }
    bool StartLockdownFromCloud() override { return lockdownCalls << "start", lockdownResult; }
    bool CancelLockdownFromCloud() override { return lockdownCalls << "cancel", lockdownResult; }
    bool MobileAccessEnabled() const override { return mobileAccess; }
    bool commIdle = true;
    bool IsCommIdle() const override { return commIdle; }

    TMainFormState& RunState() override { return state_; }
    QWidget* DialogParent() override { return nullptr; }
    QTreeWidget* SiteTree() override { return nullptr; }
    QTreeWidget* ContentsList() override { return nullptr; }
    bool DetailsView() const override { return false; }
    void BuildExplorerTree() override { }
    void OpenTimeZoneList() override { }
    void OpenTimeZoneForm(bool, int) override { }
    void SetStatusPaneText(StatusPane, const QString&) override { }
    void RefreshStatusGlyphs() override { }
    void AddWarning(const QString&, bool) override { }
    void SetMenuItemEnabled(const QString&, bool) override { }
    void SetToolBarItemShown(const QString&, bool) override { }
    void SetLockdownButtonText(const QString&, const QString&) override { }
    void SetLockdownButtonHighlighted(bool) override { }
    void SetJobProgress(int value, int maximum) override { progress << QString("%1/%2").arg(value).arg(maximum); }
    void ShowJobProgress() override { progress << "shown"; }
    void HideJobProgress() override { progress << "hidden"; }
    void SetMessagePumpRunning(bool) override { }
    void ShowSitePage(const QString&, bool) override { }
    void ShowVideoPrompt() override { }
    void SetListCaption(const QString&) override { }
    void SortContentsList() override { }
    void StartDoorStatePass() override { }
    bool NetMessagesShown() const override { return true; }
    bool DoorStatusFunctionEnabled() const override { return false; }
    void RememberLastLocation(const QString&) override { }

private:
    TMainFormState state_;
};

// One request as the service saw it: "PUT readers/<location>/Door 1/ PC_Login=1 Comm_OK=0", with the
// path and query decoded ("?bulk=true&Group_ID=North") and a leading "/" for the rooted form.
inline QString Render(const FakeCloud::Request& request)
{
    QString text = QString::fromLatin1(request.method) + ' ' + (request.rooted ? "/" : "") + request.path;
    QStringList query;
    for (const auto& [name, value] : request.query)
        query << name + '=' + value;
    if (!query.isEmpty())
        text += '?' + query.join('&');
    for (const auto& [name, value] : request.fields)
        text += ' ' + name + '=' + value;
    if (!request.photoPartName.isEmpty())
        text += " [" + request.photoPartName + ']';
    return text;
}

inline QStringList Rendered(const FakeCloud& cloud)
{
    QStringList out;
    for (const FakeCloud::Request& request : cloud.Requests())
        out << Render(request);
    return out;
}

// Connects the mirror and handles events until the connect's two replies are in; whether it connected.
inline bool ConnectNow(TfrmCloudDB& form)
{
    std::optional<bool> connected;
    form.CloudConnect([&connected](bool answer) { connected = answer; });
    QDeadlineTimer deadline(20000);
    while (!connected && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return connected.value_or(false);
}

class CloudWorld {
public:
    static inline const QString Location = "O'Brien Quay ?&#";

    explicit CloudWorld(bool untrusted = false, int timeoutMs = 1500)
        : cloud(untrusted)
    {
        dm = OpenDataModule(folder.path());
        DM = dm.get();
        ads::TAdsConnection& db = DM->TalvexConnection;
        AppendRow(db, "LOCATIONS.DBF",
            { { "LOCATION", Location }, { "DEF_LD_GRP", "Lock Group" }, { "SIGNATURE1", 4711 }, { "LD_ENBL", true },
                { "LD_ACTIVE", true }, { "DEF_LD_MDE", 1 }, { "DEF_LD_ORS", 100 }, { "DEF_LD_ORE", 200 },
                { "INCLOUD", true } });
        AppendRow(db, "READERS.DBF",
            { { "NODE_ID", 5 }, { "READER_ID", "Door 1" }, { "LOCATION", Location }, { "GROUP_ID", "North" },
                { "COM_HANDEL", 3 }, { "RDR_TYPE", 4 }, { "SERIAL_NUM", "SN-77" }, { "SW_REV", 412 }, { "RDR_NUM", 2 },
                { "RDR_IMG", 9 }, { "PANEL_SN", "P-1" }, { "CUR_MODE", "Normal" }, { "PHYS_STATE", "Closed" },
                { "PC_LOGIN", true }, { "COMM_OK", true }, { "INCLOUD", true } });
        AppendRow(db, "CARDUS2.DBF",
            { { "LOCATION", Location }, { "USERNUM", 15 }, { "USRGRP_ID", "Staff" }, { "LASTNAME", "Lake" },
                { "FIRSTNAME", "Ann" }, { "MI", "B" }, { "TAGNUM", 1234 }, { "DEPT", "Ops" }, { "TITLE", "Dr" },
                { "TEL_EXT", "12" }, { "PARKING_ID", "P9" }, { "VEHICLE_1", "V1" }, { "VEHICLE_2", "V2" },
                { "USER_1", "u1" }, { "USER_2", "u2" }, { "USER_3", "u3" }, { "USER_4", "u4" }, { "USER_5", "u5" },
                { "USER_6", "IN" }, { "USER_7", "u7" }, { "EMPLASCI", "E1" }, { "PHOTFNAME", "lake.jpg" },
                { "BADGE_TPL", "Plain" }, { "INCLOUD", true } });
        AppendRow(db, "QVTRANS.DBF",
            { { "NODE_ID", 5 }, { "READER_ID", "Door 1" }, { "LOCATION", Location }, { "TRANSDATE", QDate(2026, 3, 4) },
                { "HOUR", 7 }, { "MINUTE", 8 }, { "SECOND", 9 }, { "TRANS_TYPE", 13 }, { "TRANS_CAT", 0 },
                { "USER_ID", 15 }, { "LASTNAME", "Lake" }, { "FIRSTNAME", "Ann" }, { "STR_TRANS", "Valid Access" },
                { "USRGRP_ID", "Staff" } });
        for (ads::TAdsTable* table : { &DM->ApllLocations, &DM->ApllReaders, &DM->AplCrdUsr, &DM->ApllTrans }) {
            table->Open();
            table->First();
        }

        cloud.AddRecord("locations", { { "Location", Location } });
        cloud.AddRecord("readers", { { "Location", Location }, { "Reader_ID", "Door 1" }, { "Group_ID", "North" } });
        cloud.AddRecord("readers", { { "Location", Location }, { "Reader_ID", "Door 2" }, { "Group_ID", "South" } });
        cloud.AddRecord("userGroups", { { "Group_ID", "Staff" }, { "Location", Location } });
        cloud.AddRecord("users", { { "UserNum", "12" }, { "Location", Location }, { "UsrGrp_ID", "Staff" } });
        cloud.AddRecord("users", { { "UserNum", "13" }, { "Location", Location }, { "UsrGrp_ID", "Staff" } });
        cloud.AddRecord("transactions", { { "Location", Location }, { "Reader_ID", "Door 1" } });
        cloud.AddRecord("mobileDevices", { { "MobID", "7" } });
        cloud.AddRecord("mobileDevices", { { "MobID", "8" } });

        form = std::make_unique<TfrmCloudDB>(shell);
        form->ClientSettings = [this, timeoutMs] {
            cloud::CloudClientSettings settings;
            settings.BaseAddress = QUrl(cloud.BaseAddress());
            settings.CaFile = FakeCloud::CaFile();
            settings.TimeoutMs = timeoutMs;
            return settings;
        };
        form->DatabaseFolder = [this] { return folder.path(); };
        form->CreateWebDataModule();
    }
    ~CloudWorld()
    {
        form.reset();
        DM = nullptr;
    }

    // Connected, with the connect's requests and lines forgotten.
    void Connect()
    {
        ASSERT_TRUE(ConnectNow(*form));
        // The upload pass that every connect starts.
        ASSERT_TRUE(WaitForPass());
        cloud.ClearRequests();
        shell.lines.clear();
    }

    // From now on every request checks, while it is out, that the interface thread still handles events;
    // a request during which it did not (the thread waited for its reply) is named in HeldRequests.
    void WatchInterfaceThread()
    {
        auto held = held_;
        cloud.SetWatch([held](const FakeCloud::Request& request) {
            auto turned = std::make_shared<std::atomic<bool>>(false);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [turned] { *turned = true; }, Qt::QueuedConnection);
            // Longer than the thread could be busy with its own work, shorter than the client's time-out
            // and the wait for it: a thread waiting for this reply never turns in time.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1400);
            while (!*turned && std::chrono::steady_clock::now() < deadline)
                QThread::msleep(1);
            if (!*turned) {
                QMutexLocker lock(&held->mutex);
                held->requests << Render(request);
            }
        });
    }
    QStringList HeldRequests() const
    {
        QMutexLocker lock(&held_->mutex);
        return held_->requests;
    }

    // Runs the event loop until every queued write-through is done: their replies come back from the
    // client's thread as events. False when they are not done within ms.
    bool Settle(int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        while (!form->CloudWritesIdle()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        QCoreApplication::sendPostedEvents();
        return true;
    }

    // One request of the client's that the service answers, as the mobile poll's next tick makes;
    // false when its reply is not in within ms.
    bool AnsweredRequest(int ms = 10000)
    {
        auto done = std::make_shared<bool>(false);
        form->WDM()->Start({ "GET", "customers/", {}, {} }, form.get(), [done](const cloud::CloudReply&) { *done = true; });
        QDeadlineTimer deadline(ms);
        while (!*done) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return true;
    }

    // Reports the server offline and handles events until its reply is in: whether the service took
    // the report, nothing when no reply came within ms.
    std::optional<bool> ReportOffline(int ms = 20000)
    {
        auto offline = std::make_shared<std::optional<bool>>();
        form->CloudSetServerOffline([offline](bool accepted) { *offline = accepted; });
        QDeadlineTimer deadline(ms);
        while (!offline->has_value() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return *offline;
    }

    // Waits for a running synchronisation pass and takes in what it reported (its end included).
    bool WaitForPass(int ms = 30000)
    {
        if (!form->SyncModule().Wait(ms))
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }

    // The INCLOUD mark of the rows a WHERE selects, as "T"/"F" texts.
    QStringList InCloud(const QString& table, const QString& where, const QVariantList& params)
    {
        ads::TAdsQuery rows(DM->TalvexConnection, "SELECT INCLOUD FROM [" + table + "] WHERE " + where + ";");
        rows.SetParams(params);
        rows.Open();
        QStringList marks;
        for (; !rows.Eof(); rows.Next())
            marks << (rows.FieldByName("INCLOUD").AsBool() ? "T" : "F");
        return marks;
    }

    // The form's timers (the mobile poll's) fire only when a test fires them or moves this clock.
    vcl::TestClock clock;
    TempFolder folder;
    std::unique_ptr<TDM> dm;
    FakeCloud cloud;
    CloudTestShell shell;
    std::unique_ptr<TfrmCloudDB> form;

private:
    struct Held {
        QMutex mutex;
        QStringList requests;
    };
    std::shared_ptr<Held> held_ = std::make_shared<Held>();
};

class CloudFixture : public ::testing::Test, public CloudWorld { };
