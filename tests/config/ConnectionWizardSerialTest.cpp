// The connection wizard's serial search on simulated lines: the ports and baud rates it tries, what it
// writes on each line, the prompts it answers, the acceptance and what it stores, its Abort and its ends;
// the group then connects through what was found.
#include "ConnectionWizardFixture.h"

#include "config/ConnectionWizard.h"
#include "sim/HayesModem.h"
#include "sim/PanelGateway.h"

#include "platform/apd/ApdPort.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

const int Ladder[] = { 115200, 57600, 38400, 19200, 9600, 4800, 2400 };
const std::set<int> AnySpeed { 115200, 57600, 38400, 19200, 9600, 4800, 2400 };

std::string LineEnds(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\r\n";
    return text;
}

class ConnectionWizardSerialTest : public ConnectionWizardFixture {
protected:
    static QString Trying(int com) { return Text(3812) + QString::number(com) + "."; }
    static QString Attempt(int baud) { return Text(3814) + QString::number(baud) + Text(313); }
    // The lines of a port on which no rate answers, up to the modem test.
    static QStringList SilentRates(int com)
    {
        QStringList lines { Trying(com) };
        for (int baud : Ladder)
            lines << Attempt(baud);
        return lines << Text(3817);
    }
    static QString Acceptance(int com, int baud, bool gateway)
    {
        return Text(3822) + "\n\r" + Text(150) + ": " + QString::number(com) + ", " + Text(151) + ": "
            + QString::number(baud) + ", " + Text(154) + ": " + Text(gateway ? 1845 : 551);
    }
    // The wizard, asked to run and its result accepted or not.
    void RunWizard(TPropGrpForm& dialog, bool accept = true)
    {
        boxes.Clear();
        boxes.Answer(vcl::mrYes);
        boxes.Answer(accept ? vcl::mrYes : vcl::mrNo);
        dialog.btnConnectWizzard->click();
    }
    // Nothing of the search is left: no channel, the job dialog closed or finished.
    void ExpectNothingLeftOpen()
    {
        EXPECT_EQ(OpenChannels(), 0);
        EXPECT_TRUE(!dialog->isVisible() || dialog->btnOK->isVisible());
    }
};

TEST_F(ConnectionWizardSerialTest, AGatewayOnlyAtNineThousandSixHundredIsFoundAfterASilentPortAndAModem)
{
    sim::SpeedGate& com3 = SerialLine(3, {}, nullptr);
    sim::SpeedGate& com4 = SerialLine(4, AnySpeed, &Make<sim::HayesModem>(sim::HayesModem::Script {}));
    sim::PanelGateway::Script gatewayScript;
    gatewayScript.menuFirst = false;
    auto& gateway = Make<sim::PanelGateway>(gatewayScript);
    sim::SpeedGate& com5 = SerialLine(5, { 9600 }, &gateway);
    StartWizardClock();
    TPropGrpForm& groupDialog = Dialog("COM3");
    ASSERT_EQ(groupDialog.CBConnectWith->count(), 4); // COM3, COM4, COM5 and TCP/IP

    RunWizard(groupDialog);

    QStringList expected = SilentRates(3);
    expected << SilentRates(4) << Text(3818) + "4." << Trying(5);
    for (int baud : { 115200, 57600, 38400, 19200, 9600 })
        expected << Attempt(baud);
    expected << Text(3815) + "9600" + Text(3816) + "5.";
    EXPECT_EQ(log, expected);
    EXPECT_EQ(com3.Received(), LineEnds(7) + "AT");
    EXPECT_EQ(com3.SpeedsHeard(), (std::vector<int> { 115200, 57600, 38400, 19200, 9600, 4800, 2400, 38400 }));
    EXPECT_EQ(com4.Received(), LineEnds(7) + "AT\r");
    EXPECT_EQ(com5.Received(), LineEnds(5));
    EXPECT_EQ(boxes.Texts(), (QStringList { Text(3811), Acceptance(5, 9600, true) }));
    EXPECT_EQ(StoredLink(), "5/9600/1/0//");
    EXPECT_EQ(groupDialog.CBConnectWith->currentText(), "COM5");
    EXPECT_EQ(groupDialog.RzComboBox1->currentText(), "9600");
    EXPECT_TRUE(groupDialog.DBChkBxGateway->isChecked());
    EXPECT_FALSE(dialog->isVisible());
    ExpectNothingLeftOpen();

    // Cancel shows what is now stored, and Connect logs on through the gateway at that rate.
    groupDialog.btnCancelCom->click();
    EXPECT_EQ(groupDialog.CBConnectWith->currentText(), "COM5");
    EXPECT_EQ(groupDialog.RzComboBox1->currentText(), "9600");
    EXPECT_TRUE(groupDialog.DBChkBxGateway->isChecked());
    EXPECT_TRUE(ConnectAndHearReader(groupDialog));
    EXPECT_TRUE(gateway.On());
    EXPECT_EQ(com5.SpeedsHeard().back(), 9600);
}

TEST_F(ConnectionWizardSerialTest, AConverterThatEchoesWithoutOkIsTakenAtThirtyEightThousandFourHundred)
{
    sim::SpeedGate& com4 = SerialLine(4, { 38400 }, &Make<sim::EchoingConverter>());
    StartWizardClock();
    TPropGrpForm& groupDialog = Dialog("COM4");

    RunWizard(groupDialog);

    EXPECT_EQ(log, SilentRates(4) << Text(3819) + "4.");
    EXPECT_EQ(com4.Received(), LineEnds(7) + "AT\r");
    EXPECT_EQ(boxes.Texts(), (QStringList { Text(3811), Acceptance(4, 38400, false) }));
    EXPECT_EQ(StoredLink(), "4/38400/0/0//");
    EXPECT_EQ(groupDialog.RzComboBox1->currentText(), "38400");
    EXPECT_FALSE(groupDialog.DBChkBxGateway->isChecked());
    ExpectNothingLeftOpen();

    groupDialog.btnApplyCom->click();
    EXPECT_EQ(StoredLink(), "4/38400/0/0//");
    EXPECT_TRUE(ConnectAndHearReader(groupDialog));
}

TEST_F(ConnectionWizardSerialTest, AModemIsReportedNotTakenAndTheGroupThenDialsThroughIt)
{
    auto& modem = Make<sim::HayesModem>(sim::HayesModem::Script {});
    SerialLine(4, AnySpeed, &modem);
    StartWizardClock();
    TPropGrpForm& groupDialog = Dialog("COM4");

    RunWizard(groupDialog);

    EXPECT_EQ(log, SilentRates(4) << Text(3818) + "4." << Text(3820));
    EXPECT_EQ(boxes.Texts(), QStringList { Text(3811) }); // no acceptance
    EXPECT_EQ(StoredLink(), "1/2400/0/0//");
    EXPECT_TRUE(dialog->btnOK->isVisible());
    ExpectNothingLeftOpen();
    dialog->btnOKClick();

    // The operator makes it a dial-up line on that port.
    groupDialog.btnEditComClick();
    groupDialog.CBConnectWith->setCurrentIndex(groupDialog.CBConnectWith->findText("COM4"));
    groupDialog.DBChckBxLocal->click();
    groupDialog.edtModemPhone->setText("5551234");
    groupDialog.RzComboBox1->setCurrentIndex(groupDialog.RzComboBox1->findText("9600"));
    groupDialog.btnApplyCom->click();
    EXPECT_EQ(Stored("CON_TYPE").toInt(), 1);
    StopWizardClock();
    EXPECT_TRUE(ConnectAndHearReader(groupDialog));
    const std::vector<std::string> commands = modem.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "ATDT 5551234"), commands.end());
}

// Each script stands in front of the readers at 115200 only.
TEST_F(ConnectionWizardSerialTest, PromptsAreAnsweredSixTimesAPortAndAGatewayBehindThemIsFound)
{
    const std::string password = "ENTER PASSWORD: ";
    const std::string escapes(4, '\x1B');
    struct PromptCase {
        const char* name;
        std::vector<sim::TextPrompter::Step> steps;
        int repeatFrom;
        std::string written; // what the line heard
        bool found;
    };
    const PromptCase cases[] = {
        { "loader", { { "\r\n", "**" }, { "go\n\r", "\r\n" + password }, { "\r\n", password } }, 2,
            "\r\ngo\n\r\r\n", true },
        { "menu", { { "\r\n", "ENTER SELECTION: " }, { escapes + "1\r\r\r\n", password } }, -1,
            "\r\n" + escapes + "1\r\r\r\n", true },
        { "question", { { "\r\n", "?" }, { "MENU\r\n\r\n", password } }, -1, "\r\n\r\nMENU\r\n\r\n", true },
        { "star", { { "\r\n", "*" }, { "MENU\r\n\r\n", password } }, -1, "\r\n\r\nMENU\r\n\r\n", true },
        { "endless", { { "\n", "?" } }, 0, "", false },
    };
    StartWizardClock();
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        boxes.Clear();
        auto& prompter = Make<sim::TextPrompter>(c.steps, c.repeatFrom);
        sim::SpeedGate& com3 = SerialLine(3, { 115200 }, &prompter);
        TPropGrpForm& groupDialog = Dialog("COM3");

        RunWizard(groupDialog, false);

        // The rate's line shows only while no prompt was answered on the port.
        EXPECT_EQ(log.count(Attempt(115200)), 1);
        EXPECT_EQ(log.count(Attempt(57600)), 0);
        EXPECT_EQ(log.contains("Starting reader from loader"), QString(c.name) == "loader");
        if (c.found) {
            EXPECT_EQ(com3.Received(), c.written);
            EXPECT_EQ(log.last(), Text(3815) + "115200" + Text(3816) + "3.");
            // Declined: nothing stored, yet the baud list shows the rate found.
            EXPECT_EQ(boxes.Texts(), (QStringList { Text(3811), Acceptance(3, 115200, true) }));
            EXPECT_EQ(groupDialog.RzComboBox1->currentText(), "115200");
        } else {
            // The seventh prompt is not answered: the next rates follow, then the modem test.
            const std::string heard = com3.Received();
            std::size_t menus = 0;
            for (std::size_t at = heard.find("MENU"); at != std::string::npos; at = heard.find("MENU", at + 1))
                ++menus;
            EXPECT_EQ(menus, 6u);
            EXPECT_EQ(log.last(), Text(3820));
        }
        EXPECT_EQ(StoredLink(), "1/2400/0/0//");
        ExpectNothingLeftOpen();
    }
}

TEST_F(ConnectionWizardSerialTest, AbortAtAPortOrInsideAWaitAndTheOtherEndsLeaveNothingBehind)
{
    SerialLine(3, {}, nullptr);
    SerialLine(4, {}, nullptr);
    sim::PanelGateway::Script gatewayScript;
    gatewayScript.menuFirst = false;
    StartWizardClock();
    const std::int64_t rate = apd::TicksToMs(apd::SecondsToTicks(2));
    const std::int64_t modemWait = apd::TicksToMs(apd::SecondsToTicks(1));

    struct AbortCase {
        const char* name;
        std::int64_t abortAfter; // ms of virtual time after the start; 0: no abort
        QString lastLine;
    };
    const AbortCase aborts[] = {
        { "inside the first prompt wait", rate / 2, Attempt(115200) },
        { "inside the modem test", 7 * rate + modemWait / 2, Text(3817) },
    };
    for (const AbortCase& c : aborts) {
        SCOPED_TRACE(c.name);
        log.clear();
        TPropGrpForm& groupDialog = Dialog("COM3");
        vcl::TTimer abort(nullptr, static_cast<int>(c.abortAfter), true);
        abort.SetOnTimer([&] {
            abort.SetEnabled(false);
            dialog->btnAbort->click();
        });
        RunWizard(groupDialog);
        EXPECT_EQ(log.last(), c.lastLine);
        EXPECT_FALSE(log.contains(Trying(4)));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(StoredLink(), "1/2400/0/0//");
        EXPECT_EQ(OpenChannels(), 0);
    }

    // The found gateway declined, and accepted by an operator without full explorer rights.
    for (int rights : { PrivFull, 1 }) {
        SCOPED_TRACE(rights);
        log.clear();
        SerialLine(4, { 2400 }, &Make<sim::PanelGateway>(gatewayScript));
        form->ExpPriv = PrivFull;
        TPropGrpForm& groupDialog = Dialog("COM3");
        form->ExpPriv = rights;
        RunWizard(groupDialog, rights != PrivFull);
        EXPECT_EQ(log.last(), Text(3815) + "2400" + Text(3816) + "4.");
        EXPECT_EQ(StoredLink(), "1/2400/0/0//");
        EXPECT_EQ(groupDialog.RzComboBox1->currentText(), "2400");
        EXPECT_FALSE(dialog->isVisible());
        ExpectNothingLeftOpen();
    }
    form->ExpPriv = PrivFull;

    // No channel for the probe.
    std::vector<comm::PortHandle> taken;
    for (comm::PortHandle handle; (handle = engine.SetupTALVEXComOpen("", 1, 9600, "", "", 0, 0)) != comm::OpenFailed;)
        taken.push_back(handle);
    boxes.Clear();
    log.clear();
    TPropGrpForm& groupDialog = Dialog("COM3");
    RunWizard(groupDialog);
    EXPECT_EQ(boxes.Texts(), (QStringList { Text(3811), "ERROR: Unable to get a com handel." }));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(OpenChannels(), static_cast<int>(taken.size()));
}

TEST_F(ConnectionWizardSerialTest, SilentRatesCostOnlyVirtualTime)
{
    SerialLine(3, {}, nullptr);
    StartWizardClock();
    TPropGrpForm& groupDialog = Dialog("COM3");
    const std::int64_t start = clock->Elapsed();

    RunWizard(groupDialog);

    // Seven prompt waits of 36 ticks and the modem test's 18, with at most the port polls on top.
    const std::int64_t waits = 7 * apd::TicksToMs(36) + apd::TicksToMs(18);
    EXPECT_GE(clock->Elapsed() - start, waits);
    EXPECT_LE(clock->Elapsed() - start, waits + 2 * 21 * 100);
    EXPECT_EQ(log.last(), Text(3820));
}

} // namespace
