// The connection wizard's converter search with a stand-in converter set-up program that writes the
// list file: the entry taken, the port it gives, the refusals, the program's failures, and the group's
// connect to the converter found.
#include "ConnectionWizardFixture.h"

#include "sim/PanelGateway.h"
#include "sim/TcpPanelSimulator.h"

#include "platform/vcl/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

namespace {

class ConnectionWizardConverterTest : public ConnectionWizardFixture {
protected:
    ConnectionWizardConverterTest()
    {
        Add("GROUPS.DBF",
            { { "GROUP_ID", "Yard" }, { "LOCATION", Site }, { "GRP_NODE", 0 }, { "CON_TYPE", 2 },
                { "TCP_ADDR", "127.0.0.81" }, { "TCP_PORT", "10001" } });
    }

    // The set-up program: checks that it was given exactly "Go", waits, writes list (unless null) where
    // the main program reads it and ends with exitCode.
    void Linksetup(const QByteArray* list, int exitCode = 0, const char* wait = "0")
    {
        // The list is first written to a private file, and the script copies it to tcpFind.txt
        // only when it runs. A list found there therefore shows that the program ran.
        const QString payload = folder.path() + "/list";
        if (list) {
            QFile file(payload);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*list);
        }
        const QString script = folder.path() + "/Linksetup";
        QFile program(script);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script ends with exit code 3 unless it gets exactly one argument, "Go". It sleeps
        // `wait` seconds, then either copies the list or runs the no-op ":".
        program.write(QString("#!/bin/sh\n"
                              "[ \"$#\" = 1 ] && [ \"$1\" = Go ] || exit 3\n"
                              "sleep %1\n"
                              "%2\n"
                              "exit %3\n")
                          .arg(wait,
                              list ? QString("cat '%1' > '%2'").arg(payload, vcl::WritableFileBesideProgram("tcpFind.txt"))
                                   : QString(":"))
                          .arg(exitCode)
                          .toUtf8());
        program.close();
        // The script must be executable by its owner for the wizard to start it.
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The wizard finds the set-up program through this registry value.
        vcl::Registry::WriteString("Config", "LinksetupProgram", script);
    }
    // Group "Line" at the site is set back to link type 0 with no address or port, so each case
    // starts unlinked ("1/2400/0/0//").
    void ResetLink()
    {
        ads::TAdsTable groups(dm->TalvexConnection, "GROUPS.DBF");
        groups.SetIndexName("Groups");
        groups.Open();
        ASSERT_TRUE(groups.FindKey({ QString("Line"), QString(Site) }));
        groups.Edit();
        groups.FieldByName("CON_TYPE").SetInteger(0);
        groups.FieldByName("TCP_ADDR").SetString("");
        groups.FieldByName("TCP_PORT").SetString("");
        groups.Post();
    }
    void RunWizard(TPropGrpForm& dialog)
    {
        boxes.Clear();
        boxes.Answer(vcl::mrYes);
        dialog.btnConnectWizzard->click();
    }
    // The bytes FF FE are followed by each character's low byte and then its high byte, which is
    // UTF-16 little-endian with a byte order mark.
    static QByteArray Utf16WithMark(const QString& text)
    {
        QByteArray bytes("\xFF\xFE", 2);
        for (QChar c : text) {
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
            bytes.append(static_cast<char>(c.unicode() >> 8));
        }
        return bytes;
    }
};

TEST_F(ConnectionWizardConverterTest, TheFirstCheckedEntryGivesTheAddressAndPortOrItsRefusal)
{
    struct ListCase {
        const char* name;
        QByteArray list;
        QString link; // COM_PORT/BAUD_RATE/GATEWAY/CON_TYPE/TCP_ADDR/TCP_PORT after the search
        QString message; // empty: none
    };
    const QString unchanged = "1/2400/0/0//";
    const ListCase cases[] = {
        { "two checked",
            "@1 0 --- --- //Devices Found\r\n@1 0 000 --- 127.0.0.76: Compatable Device\r\n"
            "@1 1 000 --- 127.0.0.77: QV-LPX Gateway\r\n@1 1 000 --- 127.0.0.78: Other\r\n",
            "1/2400/0/2/127.0.0.77/10001", "" },
        { "wireless, short form", "&1 1  127.0.0.79 : Wireless QV-LPX Gateway\n", "1/2400/0/2/127.0.0.79/10002", "" },
        { "Unicode with a mark", Utf16WithMark("&1 1 127.0.0.82: Wireless\r\n"), "1/2400/0/2/127.0.0.82/10002", "" },
        { "plain lines are unchecked", "127.0.0.80: Gateway\n", unchanged, "" },
        { "not IPv4", "&1 1 converter.local: Gateway\n", unchanged, Text(4864) + "converter.local" },
        { "in use", "@1 1 --- --- 127.0.0.81: Gateway\n", unchanged,
            "Could not use TCP/IP address 127.0.0.81. It's already being used in Main." },
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLink();
        boxes.Clear();
        Linksetup(&c.list);
        TPropGrpForm& groupDialog = Dialog(Text(4077));
        RunWizard(groupDialog);
        EXPECT_EQ(StoredLink(), c.link);
        // Every run starts with the wizard's prompt, text 3811, which RunWizard answers Yes.
        QStringList expected { Text(3811) };
        if (!c.message.isEmpty())
            expected << c.message;
        EXPECT_EQ(boxes.Texts(), expected);
    }
}

TEST_F(ConnectionWizardConverterTest, TheSetupProgramsFailuresAndAStaleListTakeNothing)
{
    const QByteArray checked = "&1 1 127.0.0.77: Gateway\n";
    struct FailureCase {
        const char* name;
        std::function<void()> arrange;
        QString message;
    };
    const FailureCase cases[] = {
        { "missing",
            [&] { vcl::Registry::WriteString("Config", "LinksetupProgram", folder.path() + "/no-such-program"); },
            Text(4861) + folder.path() + "/no-such-program" },
        { "relative path", [&] { vcl::Registry::WriteString("Config", "LinksetupProgram", "Linksetup"); },
            Text(4861) + "Linksetup" },
        { "failing", [&] { Linksetup(&checked, 1); }, Text(4862) },
        { "stale list, nothing written",
            [&] {
                // A list left over from an earlier run sits where the program would write, but the
                // program writes nothing this time. The wizard must not take the stale entry.
                QFile stale(vcl::WritableFileBesideProgram("tcpFind.txt"));
                ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
                stale.write(checked);
                stale.close();
                Linksetup(nullptr);
            },
            QString() },
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        c.arrange();
        TPropGrpForm& groupDialog = Dialog(Text(4077));
        RunWizard(groupDialog);
        // Whichever way the search fails, the stored link stays unlinked and the address field
        // stays empty.
        EXPECT_EQ(StoredLink(), "1/2400/0/0//");
        EXPECT_EQ(groupDialog.edtTcp->text(), "");
        QStringList expected { Text(3811) };
        if (!c.message.isEmpty())
            expected << c.message;
        EXPECT_EQ(boxes.Texts(), expected);
        // The dialog, disabled while the program runs, is enabled again afterwards.
        EXPECT_TRUE(groupDialog.isEnabled());
    }
}

TEST_F(ConnectionWizardConverterTest, ASlowSetupProgramLeavesTheWindowPaintingAndTheConverterThenConnects)
{
    const QByteArray list = "@1 1 --- --- 127.0.0.77: QV-LPX Gateway\r\n";
    // The program sleeps 0.4 s, which leaves time for the timer below to fire while it is still
    // running.
    Linksetup(&list, 0, "0.4");
    TPropGrpForm& groupDialog = Dialog(Text(4077));
    bool enabledWhileRunning = true;
    int paints = 0;
    struct PaintCounter : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* event) override
        {
            *count += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    counter.count = &paints;
    groupDialog.installEventFilter(&counter);
    // At 100 ms, with the program still running, the timer records whether the dialog is enabled,
    // resets the paint count and asks for a repaint. Paints counted after that show that the event
    // loop kept running.
    QTimer::singleShot(100, &groupDialog, [&] {
        enabledWhileRunning = groupDialog.isEnabled();
        paints = 0;
        groupDialog.update();
    });

    RunWizard(groupDialog);

    groupDialog.removeEventFilter(&counter);
    EXPECT_FALSE(enabledWhileRunning);
    EXPECT_GT(paints, 0);
    EXPECT_EQ(groupDialog.edtTcp->text(), "127.0.0.77");
    EXPECT_EQ(groupDialog.edtLANPort->text(), "10001");
    EXPECT_EQ(StoredLink(), "1/2400/0/2/127.0.0.77/10001");

    // A converter link logs on through the gateway of the panel behind it.
    sim::TcpPanelSimulator converter(bus, 10001, "127.0.0.77");
    converter.SetFrontEnd(&Make<sim::PanelGateway>(sim::PanelGateway::Script {}));
    tcpLine = &converter;
    StartWizardClock();
    EXPECT_TRUE(ConnectAndHearReader(groupDialog));
    // The reader is heard over exactly one connection to the converter.
    EXPECT_EQ(converter.Connections(), 1);
}

TEST_F(ConnectionWizardConverterTest, AnOperatorWithoutFullRightsSeesTheConverterButStoresNothing)
{
    const QByteArray list = "@1 1 --- --- 127.0.0.77: Wireless Gateway\r\n";
    Linksetup(&list);
    TPropGrpForm& groupDialog = Dialog(Text(4077));
    // ExpPriv 1 takes away full rights, so the fields show the converter found but the stored link
    // keeps its reset value.
    form->ExpPriv = 1;
    RunWizard(groupDialog);
    EXPECT_EQ(groupDialog.edtTcp->text(), "127.0.0.77");
    EXPECT_EQ(groupDialog.edtLANPort->text(), "10002");
    EXPECT_EQ(StoredLink(), "1/2400/0/0//");
}

} // namespace
