// The program as it starts, with mobile access on, against the fake cloud service over HTTPS and a
// simulated converter on loopback: the first show connects the cloud, the location's connect and its
// readers' logins are mirrored, live events go up and carry INCLOUD, a stopped, slow or refusing
// service costs the live events nothing but their mark, and the close reports the server offline.
#include "app/Startup.h"

#include "ScriptedAdministrator.h"

#include "cards/TagUserForm.h"
#include "cards/UserDetail.h"
#include "cloud/CloudDB.h"
#include "data/DataModule.h"
#include "data/LocationRows.h"
#include "data/OldLayout.h"
#include "explorer/ExplForm.h"
#include "mainwin/MainForm.h"
#include "services/SecretSetting.h"
#include "services/SiteTreeNodes.h"
#include "sim/ReaderDoorState.h"
#include "support/EventLine.h"
#include "support/FakeCloud.h"
#include "support/TempFolder.h"
#include "support/TypeInto.h"
#include "widgets/AddRdrDlg.h"

#include "platform/ads/Query.h"
#include "platform/ads/Table.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Wait.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextStream>
#include <QThread>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr char Location[] = "Harbour";
constexpr char Password[] = "Secret1";
constexpr char CloudPassword[] = "cl0ud-Pa55-word";
constexpr std::uint8_t Node = 5;

// A record of 4 July, 07:30, of the type (13 Valid Access when not given).
sim::Bytes Event(int card, std::uint8_t type = 13)
{
    return { 4, static_cast<std::uint8_t>(7 | 2 << 5), 30, type, static_cast<std::uint8_t>(card >> 8),
        static_cast<std::uint8_t>(card) };
}

class CloudMirrorTest : public ::testing::Test {
protected:
    CloudMirrorTest()
        : line(Password)
    {
        qputenv("TALVEX_DATABASE", database.path().toUtf8());
        qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
        instanceName = QString("CloudMirrorTest-%1").arg(QCoreApplication::applicationPid());
        vcl::Registry::WriteString("Administration", "Operator", "ADMIN");
        vcl::Registry::WriteString("Com", "lastLocation", Location);
        vcl::Registry::WriteBool("Visibility", "DebugVisible", true);
        vcl::Registry::WriteBool("Preferences", "mobileAccessOn", true);
        vcl::Registry::WriteString("Preferences", "MobileeMail", "owner@example.com");
        SecretSetting::Write("Preferences", "mobileAccessPassword", CloudPassword);
        vcl::Registry::WriteString("Cloud", "CaFile", FakeCloud::CaFile());
        vcl::Registry::WriteInteger("Cloud", "TransferTimeout", 1);
        vcl::Registry::Flush();
        for (const char* file :
            { "transViewColumnSettings", "transColumnSettings", "usersColumnSettings", "autoCmds.ini" })
            QFile::remove(vcl::WritableFileBesideProgram(file));

        line.AddReader(Node, "Lpx Gate");
        line.extraAnswers = [this](const sim::ReceivedMessage& m) { return doors.Answer(m); };
        doors.AddReader(Node, "Lpx Gate");
    }
    ~CloudMirrorTest() override
    {
        for (const char* name : { "mobileAccessOn", "MobileeMail", "mobileAccessPassword" })
            vcl::Registry::DeleteValue("Preferences", name);
        for (const char* name : { "BaseAddress", "CaFile", "TransferTimeout" })
            vcl::Registry::DeleteValue("Cloud", name);
        vcl::Registry::DeleteValue("Com", "lastLocation");
        vcl::Registry::Flush();
        qunsetenv("TALVEX_DATABASE");
        qunsetenv("TALVEX_ADMIN_PASSWORD");
    }

    TStartResult Start(TTalvexProgram& program, const FakeCloud& cloud)
    {
        vcl::Registry::WriteString("Cloud", "BaseAddress", cloud.BaseAddress());
        vcl::Registry::Flush();
        const TStartResult started = startAsAdministrator(program, instanceName, [](TQVMainForm& form) {
            form.StartProgram = [](const QString&) { return true; };
        });
        // The cloud connects while the window is already up: its answer comes as events.
        if (started == TStartResult::Running)
            RunUntil([&program] {
                return program.Cloud->CloudConnectedState()
                    || program.MainForm->RawDataMemo->toPlainText().contains(
                        "Error connecting TALVEX to Mobile cloud database");
            });
        return started;
    }

    void AddLocation()
    {
        ads::TAdsConnection connection;
        ConnectAsAdministrator(connection, database.path());
        AppendLocationWithFixedGroups(connection, Location, Password, { { "AUTO_LOGIN", true } });
        AppendRow(connection, "GROUPS.DBF",
            { { "GROUP_ID", "North" }, { "LOCATION", Location }, { "GRP_NODE", 0 }, { "SEND_OK", true },
                { "CON_TYPE", 2 }, { "TCP_ADDR", "127.0.0.1" }, { "TCP_PORT", QString::number(line.converter->Port()) } });
        AppendRow(connection, "READERS.DBF",
            { { "READER_ID", "Lpx Gate" }, { "NODE_ID", Node }, { "LOCATION", Location }, { "GROUP_ID", "North" },
                { "RDR_TYPE", 3 }, { "SERIAL_NUM", "4411-1" }, { "RDR_NUM", 0 } });
    }

    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s)
    {
        return vcl::WaitUntil(
            [&] {
                line.events.Pump();
                return done();
            },
            static_cast<int>(limit.count()), true);
    }

    // INCLOUD of the stored event of that card, "" when there is none.
    QString EventMark(int card)
    {
        ads::TAdsQuery rows(DM->TalvexConnection, "SELECT INCLOUD FROM [QVTRANS.DBF] WHERE USER_ID = ? AND TRANS_TYPE = 13;");
        rows.SetParams({ card });
        rows.Open();
        return rows.Eof() ? QString() : rows.FieldByName("INCLOUD").AsBool() ? "T" : "F";
    }

    static bool Sent(const FakeCloud& cloud, const QByteArray& method, const QString& path, const QString& field,
        const QString& value)
    {
        for (const FakeCloud::Request& r : cloud.Requests())
            if (r.method == method && (r.rooted ? "/" : "") + r.path == path && FakeCloud::Value(r.fields, field) == value)
                return true;
        return false;
    }

    TempFolder database;
    QString instanceName;
    ScriptedAdministratorStart startAsAdministrator;
    vcl::MessageBoxRecorder boxes;
    sim::ReaderDoorState doors;
    EventLine line;
};

} // namespace

TEST_F(CloudMirrorTest, TheStartedProgramMirrorsItsLocationAndLiveEventsAndLivesThroughAnUnwellService)
{
    FakeCloud cloud;
    {
        TTalvexProgram first;
        ASSERT_EQ(Start(first, cloud), TStartResult::Running);
    }
    AddLocation();
    cloud.ClearRequests();

    TTalvexProgram program;
    ASSERT_EQ(Start(program, cloud), TStartResult::Running) << boxes.Texts().join('\n').toStdString();
    TQVMainForm& form = *program.MainForm;
    ASSERT_TRUE(program.Cloud->CloudConnectedState());
    EXPECT_TRUE(form.RzGSCloud->isVisible());
    EXPECT_TRUE(Sent(cloud, "PUT", "customers/", "TalvexServer", "Online"));

    // The location connects by itself and logs its reader in.
    ASSERT_TRUE(RunUntil([&] { return line.logins.LoggedIn(Node); })) << "reader not logged in";
    EXPECT_TRUE(RunUntil([&] { return Sent(cloud, "PUT", "/readers/Harbour/Lpx Gate", "PC_Login", "1"); }, 10s));
    EXPECT_TRUE(Sent(cloud, "PUT", "locations/Harbour/", "Connected", "1"));
    const auto handleSent = [&cloud] {
        for (const FakeCloud::Request& r : cloud.Requests())
            if (r.path == "readers/Harbour/" && FakeCloud::Value(r.query, "Group_ID") == "North"
                && FakeCloud::Value(r.fields, "Com_Handle").toInt() > 0)
                return true;
        return false;
    };
    EXPECT_TRUE(handleSent());

    // A live event goes up and is marked as mirrored.
    line.events.Generate(Node, Event(101));
    ASSERT_TRUE(RunUntil([&] { return EventMark(101) == "T"; }, 20s));
    EXPECT_TRUE(Sent(cloud, "POST", "transactions/", "User_ID", "101"));

    // A service that does not answer, answers too late, or refuses: each event is still stored and
    // acknowledged, only not marked; the pump waits no longer than the time-out for it.
    const FakeCloud::Answer unwell[] = { { 0, {}, FakeCloud::Manner::Never }, { 0, {}, FakeCloud::Manner::Late, 3000 },
        { 500, "Internal Server Error" } };
    int card = 200;
    for (const FakeCloud::Answer& answer : unwell) {
        SCOPED_TRACE(card);
        cloud.SetScript([answer](const FakeCloud::Request&) { return std::optional(answer); });
        line.events.Generate(Node, Event(card));
        QElapsedTimer stall;
        qint64 longest = 0;
        stall.start();
        ASSERT_TRUE(RunUntil(
            [&] {
                longest = std::max(longest, stall.restart());
                return EventMark(card) == "F" && line.events.LivePending(Node) == 0 && line.events.Count(Node) == 0;
            },
            20s));
        // One time-out (1000 ms) plus the step that ran it, which a loaded machine stretches; waiting for
        // the late answer would take its 3000 ms.
        EXPECT_LT(longest, 2500);
        ++card;
    }
    cloud.SetScript({});

    // The closing window (No to the backup) reports the server offline; the password showed nowhere.
    boxes.Answer(vcl::mrNo);
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(RunUntil([&] { return Sent(cloud, "PUT", "customers/", "TalvexServer", "Offline"); }, 10s));
    EXPECT_FALSE(form.RawDataMemo->toPlainText().contains(CloudPassword));
    EXPECT_TRUE(form.RawDataMemo->toPlainText().contains("TALVEX Mobile cloud database is connected"));
}

// The close sends the offline report and goes on: the window handles events while the report is out,
// and a report still out when the program ends reaches the service before the program is gone.
TEST_F(CloudMirrorTest, TheCloseReportsTheServerOfflineWithoutWaitingAndThatReportOutlivesTheProgram)
{
    FakeCloud cloud;
    // Longer than the watch below waits: a close that waited for the reply would be seen.
    vcl::Registry::WriteInteger("Cloud", "TransferTimeout", 3);
    const auto offline = [](const FakeCloud::Request& r) { return FakeCloud::Value(r.fields, "TalvexServer") == "Offline"; };
    {
        TTalvexProgram program;
        ASSERT_EQ(Start(program, cloud), TStartResult::Running);
        ASSERT_TRUE(program.Cloud->CloudConnectedState());
        // While a request is out, the interface thread must turn its event loop within 1.4 s.
        auto held = std::make_shared<std::atomic<int>>(0);
        cloud.SetWatch([held](const FakeCloud::Request&) {
            auto turned = std::make_shared<std::atomic<bool>>(false);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [turned] { *turned = true; }, Qt::QueuedConnection);
            const auto deadline = std::chrono::steady_clock::now() + 1400ms;
            while (!*turned && std::chrono::steady_clock::now() < deadline)
                QThread::msleep(1);
            if (!*turned)
                ++*held;
        });
        cloud.SetScript([offline](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
            if (offline(r))
                return FakeCloud::Answer { 0, {}, FakeCloud::Manner::Never };
            return std::nullopt;
        });
        boxes.Answer(vcl::mrNo);
        program.MainForm->close();
        EXPECT_TRUE(RunUntil([&] { return Sent(cloud, "PUT", "customers/", "TalvexServer", "Offline"); }, 10s));
        EXPECT_EQ(*held, 0);
        cloud.SetWatch({});
    }

    cloud.SetScript([offline](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
        if (offline(r))
            return FakeCloud::Answer { 0, {}, FakeCloud::Manner::Late, 300 };
        return std::nullopt;
    });
    {
        TTalvexProgram program;
        ASSERT_EQ(Start(program, cloud), TStartResult::Running);
        ASSERT_TRUE(program.Cloud->CloudConnectedState());
        cloud.ClearRequests();
        boxes.Answer(vcl::mrNo);
        program.MainForm->close();
    }
    EXPECT_TRUE(Sent(cloud, "PUT", "customers/", "TalvexServer", "Offline"));
    EXPECT_EQ(FakeCloud::Value(cloud.Records("customers").value(0), "TalvexServer"), "Offline");
}

// A mobile device's door command reaches the reader on its link, and the device hears it was done.
TEST_F(CloudMirrorTest, AMobileDoorCommandReachesTheReaderOnItsLink)
{
    FakeCloud cloud;
    {
        TTalvexProgram first;
        ASSERT_EQ(Start(first, cloud), TStartResult::Running);
    }
    AddLocation();
    TTalvexProgram program;
    ASSERT_EQ(Start(program, cloud), TStartResult::Running) << boxes.Texts().join('\n').toStdString();
    ASSERT_TRUE(RunUntil([&] { return line.logins.LoggedIn(Node); })) << "reader not logged in";
    cloud.AddRecord("mobileDevices",
        { { "MobID", "7" }, { "MobName", "Guard's phone" }, { "DoorState", "Lpx Gate::Door Open" }, { "DoorExe", "1" } });
    const auto device = [&cloud](const QString& field) {
        for (const FakeCloud::Record& record : cloud.Records("mobileDevices"))
            if (FakeCloud::Value(record, "MobID") == "7")
                return FakeCloud::Value(record, field);
        return QString();
    };
    ASSERT_TRUE(RunUntil([&] { return device("DoorState") == "Done"; }, 20s))
        << device("DoorState").toStdString() << "\n"
        << program.MainForm->RawDataMemo->toPlainText().toStdString();
    EXPECT_EQ(device("DoorExe"), "0");
    ASSERT_TRUE(RunUntil([&] { return doors.Received(Node, 23) > 0; }, 10s)); // Set Door Mode
    EXPECT_EQ(doors.Received(Node, 23), 1);
    EXPECT_EQ(doors.Get(Node).mode, 3);
    // The line follows the reply to the device's update, which may still be on its way.
    EXPECT_TRUE(RunUntil(
        [&] {
            return program.MainForm->RawDataMemo->toPlainText().contains(
                "Door opened on reader ID 'Lpx Gate' by mobile device 'Guard's phone'.");
        },
        10s));
    boxes.Answer(vcl::mrNo);
    program.MainForm->close();
}

TEST_F(CloudMirrorTest, AnUntrustedServiceGetsNothingAndTheConnectSaysSo)
{
    FakeCloud rogue(true);
    TTalvexProgram program;
    ASSERT_EQ(Start(program, rogue), TStartResult::Running);
    EXPECT_FALSE(program.Cloud->CloudConnectedState());
    EXPECT_TRUE(rogue.Requests().isEmpty());
    EXPECT_TRUE(program.MainForm->RawDataMemo->toPlainText().contains("Error connecting TALVEX to Mobile cloud database"));
    EXPECT_FALSE(program.MainForm->RzGSCloud->isVisible());
}

namespace {

// Types into an edit with the focus on it, as the keyboard does.
void Type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    TypeInto(edit, text);
}

// Press and release of the left button in the middle of the widget.
void MouseClick(QWidget* widget)
{
    const QPoint at = widget->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void ClickItem(QTreeWidget* view, QTreeWidgetItem* item)
{
    view->window()->activateWindow();
    QApplication::processEvents();
    view->setFocus();
    view->scrollToItem(item);
    const QPoint at = view->visualItemRect(item).center();
    for (const auto& [type, buttons] :
        { std::pair { QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton) },
            std::pair { QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton) } }) {
        QMouseEvent event(
            type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }
}

} // namespace

// Users > Properties: each save sends the card holder's row as it was saved, once.
TEST_F(CloudMirrorTest, ARenamedCardHolderGoesUpWithTheNamesOfEachSave)
{
    FakeCloud cloud;
    {
        TTalvexProgram first;
        ASSERT_EQ(Start(first, cloud), TStartResult::Running);
    }
    AddLocation();
    {
        ads::TAdsConnection connection;
        ConnectAsAdministrator(connection, database.path());
        AppendRow(connection, "USRGROUPS.DBF", { { "GROUP_ID", "Staff" }, { "LOCATION", Location } });
        AppendRow(connection, "USRGROUPS.DBF", { { "GROUP_ID", "Guests" }, { "LOCATION", Location } });
        AppendRow(connection, "CARDUS2.DBF",
            { { "LOCATION", Location }, { "USERNUM", 301 }, { "LASTNAME", "Ashworth" },
                { "FIRSTNAME", "Alma" }, { "USRGRP_ID", "Staff" } });
    }
    TTalvexProgram program;
    ASSERT_EQ(Start(program, cloud), TStartResult::Running) << boxes.Texts().join('\n').toStdString();
    TQVMainForm& form = *program.MainForm;
    QTreeWidgetItem* location = QVExplForm->FindLocationNode(Location);
    ASSERT_TRUE(location);
    location->setExpanded(true);
    QApplication::processEvents(); // its rows laid out
    for (int i = 0; i < location->childCount(); ++i)
        if (ExplorerNodeKind(location->child(i)) == UsersNodeKind)
            ClickItem(form.QVTreeView, location->child(i));
    ASSERT_EQ(form.SelectedLocation, "Users");

    const auto save = [&](const QString& last, const QString& first, const QString& group) {
        ASSERT_TRUE(DM->AplCrdUsr.Locate("USERNUM", { 301 }));
        TagUserForm->ExecUserDetail = [&](TfrmUserDetail& dialog) {
            dialog.show();
            Type(dialog.edtLastName, last);
            Type(dialog.edtFirstName, first);
            if (!group.isEmpty())
                dialog.cmbAccessGroup->setCurrentText(group);
            MouseClick(dialog.btnOK);
            return dialog.result();
        };
        cloud.ClearRequests();
        form.Item("Edit3")->trigger();
        // The save queues its write-through and returns; the PUT goes out from the client's thread.
        const auto userPuts = [&cloud] {
            QList<FakeCloud::Request> puts;
            for (const FakeCloud::Request& r : cloud.Requests())
                if (r.method == "PUT" && r.path.startsWith("users/"))
                    puts << r;
            return puts;
        };
        ASSERT_TRUE(RunUntil([&] { return !userPuts().isEmpty(); }, 10s));
        const QList<FakeCloud::Request> puts = userPuts();
        ASSERT_EQ(puts.size(), 1);
        EXPECT_EQ(puts[0].path, "users/Harbour/301/");
        EXPECT_EQ(FakeCloud::Value(puts[0].fields, "LastName").trimmed(), last);
        EXPECT_EQ(FakeCloud::Value(puts[0].fields, "FirstName").trimmed(), first);
        EXPECT_EQ(
            FakeCloud::Value(puts[0].fields, "UsrGrp_ID").trimmed(), group.isEmpty() ? "Guests" : group);
    };
    save("Ashworth-Lee", "Alba", "Guests");
    save("Lee", "Alma", "");
    boxes.Answer(vcl::mrNo);
    form.close();
}

// A Valid Entry of a card holder: the holder's IN goes up before the transaction, each with its flag.
TEST_F(CloudMirrorTest, AStoredEntrySendsTheHoldersInStateThenTheTransaction)
{
    FakeCloud cloud;
    {
        TTalvexProgram first;
        ASSERT_EQ(Start(first, cloud), TStartResult::Running);
    }
    AddLocation();
    {
        ads::TAdsConnection connection;
        ConnectAsAdministrator(connection, database.path());
        AppendRow(connection, "CARDUS2.DBF",
            { { "LOCATION", Location }, { "USERNUM", 302 }, { "LASTNAME", "Brook" },
                { "FIRSTNAME", "Cora" } });
    }
    TTalvexProgram program;
    ASSERT_EQ(Start(program, cloud), TStartResult::Running) << boxes.Texts().join('\n').toStdString();
    ASSERT_TRUE(RunUntil([&] { return line.logins.LoggedIn(Node); })) << "reader not logged in";
    cloud.ClearRequests();
    line.events.Generate(Node, Event(302, 0));
    const auto sent = [&cloud] {
        QStringList out;
        for (const FakeCloud::Request& r : cloud.Requests()) {
            if (r.path == "users/Harbour/302/")
                out << "PUT users/Harbour/302/ User_6=" + FakeCloud::Value(r.fields, "User_6");
            else if (r.method == "POST" && r.path == "transactions/")
                out << "POST transactions/ User_ID=" + FakeCloud::Value(r.fields, "User_ID");
            else if (r.path == "mobileDevices/" && !r.fields.isEmpty()
                && (r.fields[0].first == "userChng" || r.fields[0].first == "TransChng"))
                out << r.fields[0].first;
        }
        return out;
    };
    ASSERT_TRUE(RunUntil([&] { return sent().size() >= 4; }, 20s)) << sent().join('\n').toStdString();
    EXPECT_EQ(sent().join(", "),
        "PUT users/Harbour/302/ User_6=IN, userChng, POST transactions/ User_ID=302, TransChng");
    boxes.Answer(vcl::mrNo);
    program.MainForm->close();
}

// The Rename command on the connected location, twice: each rename goes up once, from the name the
// cloud holds to the name just saved.
TEST_F(CloudMirrorTest, ARenamedLocationGoesUpWithEachSavedName)
{
    FakeCloud cloud;
    {
        TTalvexProgram first;
        ASSERT_EQ(Start(first, cloud), TStartResult::Running);
    }
    AddLocation();
    // What the cloud holds of the location.
    for (const char* resource : { "userGroups", "readers", "locations", "users", "transactions" })
        cloud.AddRecord(resource, { { "Location", Location } });
    TTalvexProgram program;
    ASSERT_EQ(Start(program, cloud), TStartResult::Running) << boxes.Texts().join('\n').toStdString();
    TQVMainForm& form = *program.MainForm;
    ASSERT_TRUE(RunUntil([&] { return line.logins.LoggedIn(Node); })) << "reader not logged in";

    const auto rename = [&](QTreeWidgetItem* item, const QString& to) {
        form.QVListView->clearSelection();
        form.QVTreeView->setCurrentItem(item);
        QApplication::processEvents();
        AddRdrDlg->ExecDialog = [&](TAddRdrDlg& dialog) {
            dialog.show();
            Type(dialog.RdrNameEdit, to);
            MouseClick(dialog.OKBtn);
            return dialog.result();
        };
        cloud.ClearRequests();
        QVExplForm->actRename->trigger();
        AddRdrDlg->ExecDialog = nullptr;
    };
    // "PUT <path> <field>=<value>" of the requests that carry the field.
    const auto sentWith = [&cloud](const QString& field) {
        QStringList out;
        for (const FakeCloud::Request& r : cloud.Requests()) {
            const QString value = FakeCloud::Value(r.fields, field);
            if (r.method == "PUT" && !value.isEmpty()) {
                QStringList query;
                for (const auto& [name, v] : r.query)
                    query << name + "=" + v;
                out << r.path + (query.isEmpty() ? "" : "?" + query.join('&')) + " " + field + "=" + value;
            }
        }
        return out;
    };

    QString held = Location;
    for (const QString& to : { QString("Harbour East"), QString("Quay") }) {
        SCOPED_TRACE(to.toStdString());
        rename(QVExplForm->FindLocationNode(held), to);
        // The renames go up from the mirror's queue, the change flag last.
        ASSERT_TRUE(RunUntil([&] { return !sentWith("locChng").isEmpty(); })) << sentWith("Location").join('\n').toStdString();
        EXPECT_EQ(sentWith("Location").join('\n'),
            (QStringList { "userGroups/" + held + "/?bulk=true Location=" + to,
                 "readers/" + held + "/?bulk=true Location=" + to, "locations/" + held + "/ Location=" + to,
                 "users/" + held + "/?bulk=true Location=" + to,
                 "transactions/" + held + "/?bulk=true Location=" + to })
                .join('\n'))
            << form.RawDataMemo->toPlainText().toStdString();
        EXPECT_EQ(sentWith("locChng").join('\n'), "mobileDevices/?bulk=true locChng=1");
        held = to;
    }

    boxes.Answer(vcl::mrNo);
    form.close();
}
