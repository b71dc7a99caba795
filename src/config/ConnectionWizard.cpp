// TPropGrpForm's connection wizard: the serial search over the dialog's ports (gateway prompts at
// falling baud rates, then the modem test), its acceptance, and the converter search through the
// converter set-up program and the list file it writes.
#include "config/ConnectionWizard.h"
#include "config/PropGrpForm.h"
#include "config/PropGrpFormParts.h"

#include "services/ExplorerServices.h"
#include "services/SiteTreeNodes.h"
#include "widgets/CheckList.h"
#include "widgets/JobDialog.h"

#include "comm/NetMessage.h"
#include "comm/TQVProtocolForm.h"

#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>

// Cleared at the start of RunSerialSearch and set only by the job dialog's Abort callback. The
// search reads it through its aborted check, which pumps events first so that the click can be
// delivered at all.
bool ConnectionWizardAbort = false;

using namespace propgrp;

namespace {

// Each port tries these from the fastest rate down. A rate is left only when no prompt comes
// within PromptTicks, when setting it throws, or when the port has used up its MaxPromptAnswers.
constexpr int BaudLadder[] = { 115200, 57600, 38400, 19200, 9600, 4800, 2400 };
// Used to open the probe and for the modem test after the ladder, and stored as the group's rate
// when a converter is found.
constexpr int ConverterBaud = 38400;
// Answers given to loader, menu and "?"/"*" prompts on one port, over all its baud rates.
constexpr int MaxPromptAnswers = 6;
// PollProbeState checks up to 22 times, 100 ms apart, so it gives up after about 2.1 seconds: 21
// pauses, with none after the last check.
constexpr int PortPolls = 22;
constexpr int PortPollGapMs = 100;
// The engine's text waits count ticks of 1/18.2 second.
constexpr std::int64_t TicksOfSeconds(int seconds)
{
    // Integer division truncates, so a wait is never longer than asked: 2 seconds give 364 / 10 =
    // 36 ticks.
    return seconds * 182 / 10;
}
constexpr std::int64_t PromptTicks = TicksOfSeconds(2); // 36
constexpr std::int64_t ModemAnswerTicks = TicksOfSeconds(1); // 18
// 100 ticks come to about 5.5 seconds at 18.2 ticks per second. This is the time given to a reader
// started from its loader.
constexpr std::int64_t LoaderStartTicks = 100;
constexpr int PasswordPromptText = 467;
const char* const LinksetupFileName = "Linksetup";
const char* const ConverterListFile = "tcpFind.txt";

// The numbers follow the order of the "^"-separated alternatives that RunSerialSearch hands to
// waitMultiStr: "**", the password text, "ENTER SELECTION", "?" and "*". NoPrompt (0) is what the
// search treats as nothing seen in time.
enum Prompt { NoPrompt = 0, LoaderPrompt = 1, PasswordPrompt = 2, MenuPrompt = 3, QuestionPrompt = 4, StarPrompt = 5 };

void Status(const QString& text)
{
    // Progress text goes to the shared job dialog frmTagUpdateWait; the serial search reports each
    // port and each first rate through here.
    ShowJobStatus(frmTagUpdateWait, text);
}

void CloseJobDialog()
{
    // The dialog is null-checked because both searches also run when no job dialog exists.
    if (frmTagUpdateWait)
        frmTagUpdateWait->close();
}

std::string Latin(const QString& text)
{
    return text.toLatin1().toStdString();
}

// The converter set-up program: the setting Config/LinksetupProgram, else the one beside this program.
QString LinksetupProgram()
{
    // An empty setting falls back to the file beside this program. A configured relative path is
    // kept as it is and later refused by RunLinksetup's absolute-path check.
    const QString configured = vcl::Registry::ReadString("Config", "LinksetupProgram");
    return configured.isEmpty() ? QDir(vcl::ProgramFolder()).filePath(LinksetupFileName) : configured;
}

} // namespace

ConverterChoice ConverterOfEntry(const QString& entryText)
{
    // The address is the text before the first colon. An entry without a colon gives an empty
    // Address and Wireless false, which IsIpv4Address then refuses. "Wireless" is matched
    // case-sensitively anywhere after the colon.
    const int colon = entryText.indexOf(':');
    if (colon < 0)
        return {};
    return { entryText.left(colon).trimmed(), entryText.mid(colon + 1).contains("Wireless") };
}

bool IsIpv4Address(const QString& text)
{
    // "1.2.3" fails on the count. split keeps empty parts, so "1..2.3" fails on its empty part.
    const QStringList parts = text.split('.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        // toInt accepts a sign and surrounding blanks, so the first-digit test is what refuses
        // "+1" or " 1". The length test refuses "0001", and the range test refuses "256".
        if (!ok || part.isEmpty() || part.size() > 3 || value < 0 || value > 255 || !part[0].isDigit())
            return false;
    }
    return true;
}

void TPropGrpForm::btnConnectWizzardClick()
{
    // Nothing runs unless the group's row was found; the operator must also confirm before any
    // link is touched.
    if (!rowFound_)
        return;
    if (!vcl::AskYesNo(Text(3811), this))
        return;
    // The location stays disconnected after the wizard.
    if (ConnectedLocationNode && explorer_)
        explorer_->DisconnectLocation(false);
    // The TCP item of CBConnectWith chooses the converter search; any other item chooses the
    // serial search.
    if (CBConnectWith->currentIndex() == TcpItemIndex)
        RunConverterSearch();
    else
        RunSerialSearch();
}

bool TPropGrpForm::PollProbeState(int probe, bool open)
{
    // Returns true as soon as the engine reports the wanted state, and false after PortPolls
    // checks without it.
    const auto handle = static_cast<comm::PortHandle>(probe);
    for (int poll = 1;; ++poll) {
        if (Engine->GetComPortState(handle) == open)
            return true;
        if (poll == PortPolls)
            return false;
        vcl::Delay(PortPollGapMs);
    }
}

void TPropGrpForm::CloseProbe(int probe)
{
    const auto handle = static_cast<comm::PortHandle>(probe);
    // setGwConnInProg goes back to the 0 it had before RunSerialSearch set it to 1, then the
    // handle is closed. After a successful open, each exit of the search ends here directly or
    // through ApplyWizardResult.
    Engine->setGwConnInProg(handle, 0);
    Engine->closeTALVEXCom(handle);
}

void TPropGrpForm::RunSerialSearch()
{
    // Cleared first, so an Abort left over from an earlier run does not end this one at once.
    ConnectionWizardAbort = false;
    if (frmTagUpdateWait) {
        // The callback only raises the flag and returns true. The probe is released by aborted()
        // at the search's next check.
        frmTagUpdateWait->SetJob(Text(3810), this, [] {
            ConnectionWizardAbort = true;
            return true;
        });
        frmTagUpdateWait->ShowModal();
    }
    // One probe handle is opened with placeholder address values at ConverterBaud. It is then
    // moved from port to port with SetComPort rather than reopened for each port.
    comm::PortHandle probe = comm::OpenFailed;
    try {
        // Raw text only: the probe channel carries no password.
        if (Engine)
            probe = Engine->SetupTALVEXComOpen("", 1, ConverterBaud, "000.000.000.000", "10001", 0, 0);
    } catch (...) {
        probe = comm::OpenFailed;
    }
    // Both 0 and OpenFailed count as no handle; an exception from the open ends up here too.
    if (probe == 0 || probe == comm::OpenFailed) {
        CloseJobDialog();
        vcl::ShowMessage("ERROR: Unable to get a com handel.", this);
        // raise and activateWindow bring the dialog back in front after the message.
        raise();
        activateWindow();
        return;
    }
    // Set to 1 here and back to 0 in CloseProbe.
    Engine->setGwConnInProg(probe, 1);
    // The "^" joins the alternatives. Their order fixes the Prompt numbers that waitMultiStr's
    // answer is compared with below.
    const std::string prompts = "**^" + Latin(Text(PasswordPromptText)) + "^ENTER SELECTION^?^*";
    const auto aborted = [&] {
        // Events are processed before the flag is read, so an Abort click waiting in the queue
        // takes effect at this check.
        vcl::ProcessMessages();
        if (!ConnectionWizardAbort)
            return false;
        CloseProbe(probe);
        CloseJobDialog();
        return true;
    };

    // PortList ends at its first 0 entry; ports after a 0 are never tried.
    for (int port : PortList) {
        if (port == 0)
            break;
        const QString n = QString::number(port);
        if (aborted())
            return;
        Status(Text(3812) + n + ".");
        // Each port is closed, polled until it reports closed, switched to the new port number,
        // reopened and polled until open. A port that fails any of these steps is reported and
        // skipped.
        Engine->SetComPortState(probe, 0);
        if (!PollProbeState(probe, false)) {
            Status(Text(150) + " " + n + " could not be closed.");
            continue;
        }
        Engine->SetComPort(probe, port);
        bool opened = false;
        try {
            opened = Engine->SetComPortState(probe, 1);
        } catch (...) {
            opened = false;
        }
        if (!opened) {
            Status(Text(150) + " " + n + Text(3813));
            continue;
        }
        if (!PollProbeState(probe, true)) {
            Status(Text(150) + " " + n + " could not be opened.");
            continue;
        }

        // Counts answers per port across all its rates. A reader that keeps prompting without ever
        // showing the password prompt therefore costs at most six answers before the ladder simply
        // walks down.
        int answers = 0;
        // rate advances only inside the loop, so after an answered prompt the same rate is tried
        // again. Example: silence at 115200 moves to 57600; a menu prompt there is answered and
        // 57600 is retried; the password prompt then ends the search at 57600.
        for (std::size_t rate = 0; rate < std::size(BaudLadder);) {
            const int baud = BaudLadder[rate];
            if (aborted())
                return;
            // The rate is announced only until the first answer; later rates on the same port show
            // no status of their own.
            if (answers == 0)
                Status(Text(3814) + QString::number(baud) + Text(313));
            try {
                // Flushing before and after the rate change drops bytes received at the old rate.
                // waitMultiStr then sees only the reply to the "\r\n" sent next.
                Engine->flushInputQue(probe);
                Engine->SetBaudrate(probe, baud);
                Engine->flushInputQue(probe);
                Engine->comOutput(probe, "\r\n");
            } catch (...) {
                Status(Text(4401) + " = " + QString::number(baud) + ". " + Text(4402));
                ++rate;
                continue;
            }
            const int prompt = Engine->waitMultiStr(probe, prompts, PromptTicks);
            // The password prompt is the only answer that ends the serial search with a gateway.
            // The result is offered to the operator, and the rate combo is set to the found rate.
            if (prompt == PasswordPrompt) {
                Status(Text(3815) + QString::number(baud) + Text(3816) + n + ".");
                FinishJobDialog(frmTagUpdateWait);
                ApplyWizardResult(probe, port, baud, true);
                RzComboBox1->setCurrentIndex(RzComboBox1->findText(QString::number(baud)));
                return;
            }
            // Once six answers are used, the remaining rates are still probed, but any prompt
            // other than the password prompt just moves the ladder down.
            if (prompt == NoPrompt || answers >= MaxPromptAnswers) {
                ++rate;
                continue;
            }
            ++answers;
            if (prompt == LoaderPrompt) {
                Engine->comOutput(probe, "go");
                Engine->comOutput(probe, "\n\r");
                Status("Starting reader from loader");
                // The loader gets "go" and up to LoaderStartTicks to come up. The next round at
                // the same rate then looks for the password prompt again.
                Engine->wait4Str(probe, Latin(Text(PasswordPromptText)), LoaderStartTicks);
            } else if (prompt == MenuPrompt) {
                Engine->comOutput(probe, std::string(4, '\x1B'));
                Engine->comOutput(probe, "1");
                Engine->flushInputQue(probe);
                Engine->comOutput(probe, "\r\r");
            } else {
                // A "?" or "*" prompt is answered with "MENU" between line ends, with input
                // flushed before the last line end.
                Engine->comOutput(probe, "\r\n");
                Engine->comOutput(probe, "MENU");
                Engine->flushInputQue(probe);
                Engine->comOutput(probe, "\r\n");
            }
        }

        // No gateway: an echo of "AT" without "OK" is an RS-485 converter, with "OK" a modem.
        Status(Text(3817));
        Engine->SetBaudrate(probe, ConverterBaud);
        Engine->flushInputQue(probe);
        Engine->comOutput(probe, "AT");
        // No echo of "AT" means nothing answered at ConverterBaud, and the port is passed over.
        if (!Engine->wait4Str(probe, "AT", ModemAnswerTicks))
            continue;
        Engine->comOutputChar(probe, '\r');
        // A modem is reported and passed over. Only a port that echoes without "OK" is offered, as
        // a converter with gateway false.
        if (Engine->wait4Str(probe, "OK", ModemAnswerTicks)) {
            Status(Text(3818) + n + ".");
            continue;
        }
        Status(Text(3819) + n + ".");
        FinishJobDialog(frmTagUpdateWait);
        ApplyWizardResult(probe, port, ConverterBaud, false);
        return;
    }
    // Reached after the last port, or at a 0 entry, without a find: the probe is closed and the
    // job dialog finished.
    Status(Text(3820));
    CloseProbe(probe);
    FinishJobDialog(frmTagUpdateWait);
}

void TPropGrpForm::ApplyWizardResult(int probe, int port, int baud, bool gateway)
{
    // The question lists the port, the rate and the kind found. The probe is closed and the job
    // dialog confirmed whether or not the operator accepts.
    const bool accepted = vcl::AskYesNo(Text(3822) + "\n\r" + Text(150) + ": " + QString::number(port) + ", "
            + Text(151) + ": " + QString::number(baud) + ", " + Text(154) + ": " + Text(gateway ? 1845 : 551),
        this);
    CloseProbe(probe);
    if (frmTagUpdateWait)
        frmTagUpdateWait->btnOKClick();
    // Stored for an operator with full explorer rights only.
    if (!accepted || !FullRights())
        return;
    GroupRow row(GroupName, LocationName);
    // The four fields are written in one Update. When the update fails, nothing in the dialog
    // changes.
    const bool stored = row.Update(this, [&](GroupRow& group) {
        group.Field("COM_PORT").SetInteger(port);
        group.Field("GATEWAY").SetBool(gateway);
        group.Field("CON_TYPE").SetInteger(0);
        group.Field("BAUD_RATE").SetInteger(baud);
    });
    if (!stored)
        return;
    // The controls are set to match what was just stored: the COM item for the port, gateway,
    // local and the rate.
    CBConnectWith->setCurrentIndex(FindConnectItem("COM" + QString::number(port)));
    DBChkBxGateway->setChecked(gateway);
    DBChckBxLocal->setChecked(true);
    RzComboBox1->setCurrentIndex(RzComboBox1->findText(QString::number(baud)));
    // Cancel now puts back what is stored.
    SavedLinkSettings.ConnectWith = CBConnectWith->currentIndex();
    SavedLinkSettings.Baud = RzComboBox1->currentIndex();
    SavedLinkSettings.Gateway = gateway;
    SavedLinkSettings.Local = true;
}

bool TPropGrpForm::RunLinksetup()
{
    const QString program = LinksetupProgram();
    // A relative path, including a relative Config/LinksetupProgram setting, is refused before
    // anything is started.
    if (!QFileInfo(program).isAbsolute()) {
        vcl::MessageDlg(Text(4861) + program, vcl::MsgKind::Error, vcl::mbOK, this);
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments({ "Go" });
    QEventLoop loop;
    // The local loop ends when the program finishes, or on an error that leaves it not running,
    // such as failing to start. Other errors keep the loop waiting.
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart || process.state() == QProcess::NotRunning)
            loop.quit();
    });
    // The dialog takes no input while the program runs, yet repaints.
    setEnabled(false);
    process.start();
    // A start that fails at once leaves the process not running; exec is then skipped, so the loop
    // cannot wait for a signal that already came.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    setEnabled(true);
    // Failing to start and ending abnormally or with a nonzero code get different messages. Only a
    // normal exit with code 0 counts as a run.
    if (process.error() == QProcess::FailedToStart) {
        vcl::MessageDlg(Text(4861) + program, vcl::MsgKind::Error, vcl::mbOK, this);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        vcl::MessageDlg(Text(4862), vcl::MsgKind::Error, vcl::mbOK, this);
        return false;
    }
    return true;
}

void TPropGrpForm::RunConverterSearch()
{
    // An earlier run's answer is never taken for this one's.
    QFile::remove(vcl::WritableFileBesideProgram(ConverterListFile));
    // Both places the list may be read from are cleared before the run.
    QFile::remove(QDir(vcl::ProgramFolder()).filePath(ConverterListFile));
    const bool ran = RunLinksetup();
    raise();
    activateWindow();
    if (!ran)
        return;
    // A run that writes no list ends the search without a message.
    const QString written = vcl::FileBesideProgram(ConverterListFile);
    if (!QFileInfo::exists(written))
        return;
    if (!RzCheckList1->LoadFromFile(written)) {
        vcl::MessageDlg(Text(4863) + written, vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    // The first checked entry is taken; with none checked, nothing changes.
    int chosen = -1;
    for (int i = 0; i < RzCheckList1->Count() && chosen < 0; ++i)
        if (RzCheckList1->ItemState(i) == TRzCheckList::Checked)
            chosen = i;
    if (chosen < 0)
        return;
    const ConverterChoice converter = ConverterOfEntry(RzCheckList1->ItemText(chosen));
    // An entry without a colon or with a malformed address is refused, showing the address text
    // that was read.
    if (!IsIpv4Address(converter.Address)) {
        vcl::MessageDlg(Text(4864) + converter.Address, vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    // IsTcpAddressInUse is given this group and location; when the address is taken, the dialog's
    // link settings stay as they were.
    if (explorer_ && explorer_->IsTcpAddressInUse(converter.Address, GroupName, LocationName)) {
        vcl::ShowMessage("Could not use TCP/IP address " + converter.Address + ". It's already being used in "
                + LocationName.trimmed() + ".",
            this);
        return;
    }
    edtTcp->setText(converter.Address);
    // A wireless entry gets LAN port "10002", any other entry "10001". btnApplyComClick then runs
    // with the new address and port in place.
    edtLANPort->setText(converter.Wireless ? "10002" : "10001");
    btnApplyComClick();
}
