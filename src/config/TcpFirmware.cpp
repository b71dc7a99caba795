// The firmware group of the Advanced Settings dialog: the offer read from the definitions file in the
// database folder's "Device_firmware", and the download of a checked image in numbered blocks, one in
// flight at a time, each waiting for its acknowledgement.
#include "config/TcpConfigForm.h"

#include "config/PanelPropsForm.h"
#include "config/TcpConfigTexts.h"

#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "services/FirmwareVersions.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/FirmwareImage.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tcpconfig;
namespace MessageType = comm::MessageType;

namespace {

// Block phases: the first block uses the panel or the device first phase, middle blocks the next
// phase and the final block the last phase, and the abort phase cancels a load.
constexpr std::uint8_t PanelFirstPhase = 1;
constexpr std::uint8_t DeviceFirstPhase = 5;
constexpr std::uint8_t NextPhase = 0;
constexpr std::uint8_t LastPhase = 2;
constexpr std::uint8_t AbortPhase = 8;
// The device kind sent with a panel image for models above 4; model 4 and below use 4.
constexpr int KeldPanelDevice = 5;
// Compared with bytes of the load result report in ShowFirmwareLoadResult.
constexpr std::uint8_t LoadEndMark = 1;
constexpr std::uint8_t LoadFailed = 5;

// The reader models behind a multi-reader panel: the button's caption, the definitions section and how
// the offer is made.
enum class ReaderOffer { None, ReadOnly, RuleR, FromVersion120 };
// One entry per reader model code; model 7 reads the Tovel8 section, and ReadOnly entries set only
// the caption and the definitions, leaving the button disabled and the label unchanged.
struct ReaderDefinition {
    int model;
    const char* caption;
    const char* section;
    ReaderOffer offer;
};
constexpr ReaderDefinition ReaderDefinitions[] = {
    { 6, "Tovel8", "Tovel8", ReaderOffer::ReadOnly },
    { 7, "Tovel9", "Tovel8", ReaderOffer::ReadOnly },
    { 8, "LM-VG", "LM-VG", ReaderOffer::ReadOnly },
    { 9, "LMQTS", "LMQTS", ReaderOffer::ReadOnly },
    { 10, "PT-IOX", "PT-IOX", ReaderOffer::ReadOnly },
    { 11, "QV-TWL", "QV-TWL", ReaderOffer::FromVersion120 },
    { 12, "Tovel", "Tovel", ReaderOffer::ReadOnly },
    { 13, "TovelX", "TovelX", ReaderOffer::RuleR },
    { 14, "TovelX-R", "TovelX_R", ReaderOffer::RuleR },
};

bool Above(const QString& a, const QString& b)
{
    // Strictly newer: equal versions count as not newer, so they produce the up-to-date text.
    return CompareFirmwareVersions(a, b) > 0;
}

} // namespace

QString TfrmTcp::FirmwareFolder() const
{
    // Without State the database folder is empty, and the firmware folder becomes a path relative
    // to the working directory.
    const QString database = links_.State ? links_.State->DatabaseFolder : QString();
    return QDir(database).filePath("Device_firmware");
}

QString TfrmTcp::FirmwareFileIn(const QString& name) const
{
    // A plain file name: no folder part, no way out of the firmware folder, no link elsewhere.
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\\')
        || name.contains(QChar(0)))
        return {};
    // For example "fw.hex" gives the folder's fw.hex, but only when it exists as a regular file
    // that is not a symbolic link; "../fw.hex" has already been refused for its slash.
    const QFileInfo file(QDir(FirmwareFolder()).filePath(name));
    if (!file.isFile() || file.isSymLink())
        return {};
    return file.filePath();
}

// ---- The offer ----

void TfrmTcp::PanelStatus()
{
    const QString controller = Panel ? Panel->ControllerFirmware : QString();
    // The panel is offered an image only when the definitions version is strictly above the
    // controller's; for example 3.20 against 3.20 is up to date.
    if (!Above(PanelFwVersion, controller)) {
        lblPanelBtn->setText(LoadLangString(kUpToDate));
        return;
    }
    if (FirmwareFileIn(PanelFwFile).isEmpty()) {
        lblPanelBtn->setText(LoadLangString(kFileNotFound));
        return;
    }
    lblPanelBtn->setText("Ver " + PanelFwVersion + LoadLangString(kAvailable));
    // Enables but never disables; LoadFirmwareDefinitions disables the button before it calls
    // this.
    btnPanelFW->setEnabled(true);
}

void TfrmTcp::ReaderStatus(const QString& secondFirmware)
{
    // Unlike the panel, an up-to-date reader keeps its button enabled: ReaderUpToDate makes the
    // click ask whether to send anyway.
    if (!Above(ReaderFwVersion, secondFirmware)) {
        lblRdrBtn->setText(LoadLangString(kUpToDate));
        btnReaderFW->setEnabled(true);
        ReaderUpToDate = true;
        return;
    }
    if (FirmwareFileIn(ReaderFwFile).isEmpty()) {
        lblRdrBtn->setText(LoadLangString(kFileNotFound));
        btnReaderFW->setEnabled(false);
        return;
    }
    lblRdrBtn->setText("Ver " + ReaderFwVersion + LoadLangString(kAvailable));
    ReaderUpToDate = false;
    btnReaderFW->setEnabled(true);
}

void TfrmTcp::LoadFirmwareDefinitions()
{
    // Everything read for the previous panel is cleared first, so nothing can be offered from
    // stale values; without a panel the controls are left as they were.
    PanelFwFile.clear();
    PanelFwDate.clear();
    PanelFwVersion.clear();
    ReaderFwFile.clear();
    ReaderFwDate.clear();
    ReaderFwVersion.clear();
    ReaderUpToDate = false;
    if (!Panel)
        return;
    const QString controller = Panel->ControllerFirmware;
    const QString second = Panel->SecondFirmware;
    gBoxfwUpdates->setTitle(LoadLangString(kFirmwareCaption) + controller);
    const vcl::TIniFile definitions(QDir(FirmwareFolder()).filePath("qv_fw_defs.ini"));
    // A refused definitions file only writes the message into the panel label; the reads below go
    // on against it.
    if (definitions.Refused())
        lblPanelBtn->setText(LoadLangString(kNotRegularFile) + definitions.FileName());
    auto readPanel = [&](const QString& section) {
        PanelFwFile = definitions.ReadString(section, "fw_file", QString());
        PanelFwDate = definitions.ReadString(section, "fw_date", QString());
        PanelFwVersion = definitions.ReadString(section, "fw_ver", QString());
    };
    auto readReader = [&](const QString& section) {
        ReaderFwFile = definitions.ReadString(section, "fw_file", QString());
        ReaderFwDate = definitions.ReadString(section, "fw_date", QString());
        ReaderFwVersion = definitions.ReadString(section, "fw_ver", QString());
    };
    btnPanelFW->setEnabled(false);
    const int model = Panel->ModelCode;
    if (model == 4) {
        readPanel("QV-LPXE");
        // Model 4 needs a panel file name and controller firmware strictly above 3.01; for example
        // 3.01 itself shows not available and hides the module row.
        if (!PanelFwFile.isEmpty() && Above(controller, "3.01")) {
            PanelStatus();
            // The reader module row needs controller firmware 3.13 or later and second firmware
            // strictly above 1.14.
            const bool module = VersionAtLeast(controller, "3.13") && Above(second, "1.14");
            lblRdrBtn->setVisible(module);
            btnReaderFW->setVisible(module);
            if (module) {
                btnReaderFW->setText(LoadLangString(kReaderModule));
                // Second firmware 2.00 or later reads the QV-LPXE-U2-2 section; for example 1.15
                // reads QV-LPXE-U2.
                readReader(VersionAtLeast(second, "2.00") ? "QV-LPXE-U2-2" : "QV-LPXE-U2");
                const bool newer = Above(ReaderFwVersion, second);
                const bool present = !FirmwareFileIn(ReaderFwFile).isEmpty();
                if (newer && present)
                    lblRdrBtn->setText("Ver " + ReaderFwVersion + LoadLangString(kAvailable));
                else
                    lblRdrBtn->setText(LoadLangString(newer ? kFileNotFound : kUpToDate));
                // Unlike ReaderStatus, an up-to-date module is not offered again: the button needs
                // both a newer version and the file.
                btnReaderFW->setEnabled(newer && present);
            }
        } else {
            lblPanelBtn->setText(LoadLangString(kNotAvailable));
            lblRdrBtn->setVisible(false);
            btnReaderFW->setVisible(false);
        }
        btnPanelFW->setText("QV-LPXE");
    } else if (model > 4) {
        readPanel("QV-KELD");
        if (!PanelFwFile.isEmpty())
            PanelStatus();
        else
            lblPanelBtn->setText(LoadLangString(kNotAvailable));
        btnPanelFW->setText("QV-KELD");
        btnReaderFW->setVisible(true);
        btnReaderFW->setEnabled(false);
        // Model codes without a table entry hide the reader row; models below 4 change only the
        // panel button's enabled state and the group title.
        const ReaderDefinition* reader = nullptr;
        for (const ReaderDefinition& definition : ReaderDefinitions)
            if (definition.model == model)
                reader = &definition;
        if (!reader) {
            btnReaderFW->setVisible(false);
            lblRdrBtn->setVisible(false);
        } else {
            btnReaderFW->setText(QString::fromLatin1(reader->caption));
            readReader(QString::fromLatin1(reader->section));
            if (reader->offer == ReaderOffer::RuleR) {
                ReaderStatus(second);
            } else if (reader->offer == ReaderOffer::FromVersion120) {
                if (VersionAtLeast(second, "1.20")) {
                    ReaderStatus(second);
                } else {
                    lblRdrBtn->setText(LoadLangString(kNotLoadable));
                    btnReaderFW->setEnabled(false);
                }
            }
        }
    }
    // Runs last, so a lack of rights overrides everything the offer enabled.
    ApplyOperatorLock();
}

// ---- The buttons ----

void TfrmTcp::btnPanelFWClick()
{
    // Refused while any download runs, since there is a single block state and one job dialog.
    if (!Panel || !MaySend() || FirmwareSendActive)
        return;
    const QString question = LoadLangString(kSendVersion) + PanelFwVersion + "(" + LoadLangString(kReleased)
        + PanelFwDate + ") " + LoadLangString(kToThe) + " " + btnPanelFW->text() + LoadLangString(kControlPanelNow);
    if (vcl::MessageDlg(question, vcl::MsgKind::Information, vcl::mbYesCancel, this) != vcl::mrYes)
        return;
    FirmwareFilePath = QDir(FirmwareFolder()).filePath(PanelFwFile);
    // Kept because Panel can change while the job dialog and the block waits run; the sent flag is
    // set only if the same panel dialog is still the open one.
    TfrmPropQVACB* panel = Panel;
    setEnabled(false);
    // Model codes below 5 load with device kind 4, the others with KeldPanelDevice; the job dialog
    // is finished by the download.
    const bool sent = SendFirmwareFile(panel->ModelCode < 5 ? 4 : KeldPanelDevice, true, true);
    if (sent && Panel == panel)
        panel->FirmwareSent = true;
    setEnabled(true);
}

void TfrmTcp::btnReaderFWClick()
{
    if (!Panel || !MaySend() || FirmwareSendActive)
        return;
    const QString question = ReaderUpToDate
        ? LoadLangString(kSendAnyway)
        : LoadLangString(kSendVersion) + ReaderFwVersion + "(" + LoadLangString(kReleased) + ReaderFwDate + ") "
            + LoadLangString(kToThe) + " " + btnReaderFW->text() + LoadLangString(kNow);
    if (vcl::MessageDlg(question, vcl::MsgKind::Information, vcl::mbYesCancel, this) != vcl::mrYes)
        return;
    FirmwareFilePath = QDir(FirmwareFolder()).filePath(ReaderFwFile);
    TfrmPropQVACB* panel = Panel;
    setEnabled(false);
    // Model 4 is a reader module, loaded and finished like a panel image; every other reader is
    // waited on for the panel's load result.
    const bool module = Panel->ModelCode == 4;
    if (!module) {
        // The panel reports how the device took the load, possibly with the last acknowledgement.
        loadOutcome_.reset();
        // Registered before the download, so a result that arrives with the last acknowledgements
        // is already caught and kept in loadOutcome_.
        ReplyWait wait;
        wait.MessageTypes = { MessageType::WirelessReport };
        wait.Port = panel->Port;
        loadResult_ = DialogReplies.Register(
            ReplyDialog::FirmwareLoadResult, wait, [this](const std::uint8_t* m) { ShowFirmwareLoadResult(m); });
    }
    const bool sent = SendFirmwareFile(panel->ModelCode, false, module);
    if (sent && module && Panel == panel)
        panel->ReaderModuleFirmwareSent = true;
    if (sent && !module) {
        // The job dialog stays until the panel's report.
        JobStatus(LoadLangString(kLoadingDevice));
        QApplication::setOverrideCursor(Qt::BusyCursor);
        waitingCursor_ = true;
        // A result that came during the download ends the wait at once.
        if (loadOutcome_)
            EndDeviceLoad(*loadOutcome_);
    } else {
        // No wait is kept for a module or for a download that did not complete.
        loadResult_.Close();
    }
    setEnabled(true);
}

void TfrmTcp::ShowFirmwareLoadResult(const std::uint8_t* m)
{
    // Ignored unless a device load is being waited on.
    if (!loadResult_.Open())
        return;
    // A report that is neither done nor failed leaves the wait open.
    const bool done = m[6] == 0 && m[2] == LoadEndMark;
    const bool failed = m[6] == LoadFailed;
    if (!done && !failed)
        return;
    // While blocks are still being sent the outcome is only stored; btnReaderFWClick acts on it
    // once Download has returned.
    if (FirmwareSendActive)
        loadOutcome_ = done;
    else
        EndDeviceLoad(done);
}

void TfrmTcp::EndDeviceLoad(bool done)
{
    // Closes the wait and forgets any stored outcome before the status line, so a later report is
    // ignored.
    loadResult_.Close();
    loadOutcome_.reset();
    if (waitingCursor_)
        QApplication::restoreOverrideCursor();
    waitingCursor_ = false;
    JobStatus(LoadLangString(done ? kLoadComplete : kLoadIncomplete));
    FinishJob();
}

// ---- The download ----

bool TfrmTcp::SendFirmwareFile(int deviceKind, bool panelFirmware, bool finishJobDialog)
{
    if (!Panel)
        return false;
    // Port, node and device kind are captured by value here, so every block of this download goes
    // to the same node even if Panel changes meanwhile.
    const auto port = static_cast<comm::PortHandle>(Panel->Port);
    const std::uint8_t node = Panel->NodeAddress;
    // Acknowledgements are matched by the reader-software download type, port and node.
    ReplyWait acks;
    acks.AckTypes = { MessageType::DownloadReaderSw };
    acks.Port = Panel->Port;
    acks.Node = node;
    return Download(BlockBytes, panelFirmware, finishJobDialog, acks,
        [this, port, node, deviceKind](const std::uint8_t* data, int length, std::uint8_t phase, std::uint16_t block) {
            if (links_.Engine)
                links_.Engine->TxDownloadFirmware(port, node, std::span(data, std::size_t(length)), length, phase,
                    block, std::uint8_t(deviceKind));
        });
}

bool TfrmTcp::SendFirmwareFileBySerial(
    int port, int deviceKind, bool panelFirmware, const QString& panelSerial, bool finishJobDialog)
{
    // The serial is converted once and copied into the sender; every block goes out with node 0
    // and 108-byte blocks.
    const std::string serial = panelSerial.toStdString();
    ReplyWait acks;
    acks.AckTypes = { MessageType::DownloadFirmware };
    acks.Port = port;
    acks.Node = 0;
    return Download(SerialBlockBytes, panelFirmware, finishJobDialog, acks,
        [this, port, serial, deviceKind](const std::uint8_t* data, int length, std::uint8_t phase, std::uint16_t block) {
            if (links_.Engine)
                links_.Engine->TxDownloadFirmwareNoNode(comm::PortHandle(port), 0, std::span(data, std::size_t(length)),
                    length, phase, block, std::uint8_t(deviceKind), serial);
        });
}

bool TfrmTcp::SendFirmwareFileBySerial(int port, const QString& file, int deviceKind, const QString& panelSerial)
{
    // Refused before FirmwareFilePath is touched, so a download that is running keeps its path;
    // this entry uses the device first phase and leaves the job dialog open.
    if (FirmwareSendActive)
        return false;
    FirmwareFilePath = file;
    return SendFirmwareFileBySerial(port, deviceKind, false, panelSerial, false);
}

void TfrmTcp::Timer1Timer()
{
    // Only sets the flag the block wait watches, and stops the timer so it fires once per block.
    BlockTimedOut = true;
    Timer1->SetEnabled(false);
}

void TfrmTcp::AbortFirmwareSend()
{
    // Outside a download the request is ignored; during one, the loops stop at their next check.
    if (FirmwareSendActive)
        LoadAborted = true;
}

void TfrmTcp::StartJobDialog()
{
    TfrmTagUpdateWait* job = links_.JobDialog;
    if (!job)
        return;
    // The Abort handler stops a running download, or outside one stops waiting for a device's load
    // result, giving back its cursor.
    job->SetJob(LoadLangString(kJobCaption), this, [this] {
        if (FirmwareSendActive) {
            LoadAborted = true;
            return true;
        }
        // Waiting for a device's load result: the operator stops waiting.
        if (loadResult_.Open()) {
            loadResult_.Close();
            if (waitingCursor_)
                QApplication::restoreOverrideCursor();
            waitingCursor_ = false;
        }
        return false;
    });
    job->MemoStatus->clear();
    job->ShowModal();
}

void TfrmTcp::JobStatus(const QString& text)
{
    ShowJobStatus(links_.JobDialog, text);
}

void TfrmTcp::FinishJob()
{
    FinishJobDialog(links_.JobDialog);
}

std::optional<QByteArray> TfrmTcp::CheckedImage(int blockBytes)
{
    // The 16-bit block number caps the image: for example 65536 blocks of 116 bytes allow
    // 7,602,176 bytes, and 65536 blocks of 108 bytes allow 7,077,888.
    const qint64 largest = MaxBlocks * blockBytes;
    const vcl::FirmwareImage image = vcl::ReadFirmwareImage(FirmwareFilePath, largest);
    // Resolves the path to a clean absolute form, so a path that merely passes through the folder
    // does not match the firmware folder.
    const QFileInfo file(QDir::cleanPath(QFileInfo(FirmwareFilePath).absoluteFilePath()));
    // Only a file directly inside the firmware folder is sent, whoever named it.
    const bool inFolder = file.absolutePath() == QDir::cleanPath(QFileInfo(FirmwareFolder()).absoluteFilePath())
        && !FirmwareFileIn(file.fileName()).isEmpty();
    // A file outside the folder is reported as missing, whatever reading it returned.
    switch (inFolder ? image.verdict : vcl::FirmwareImage::Missing) {
    case vcl::FirmwareImage::Ok:
        return image.bytes;
    case vcl::FirmwareImage::NoDigest:
        // An image without a digest is sent only after the operator accepts its size and SHA-256.
        if (vcl::MessageDlg(LoadLangString(kImageNoDigest).arg(image.bytes.size()).arg(image.sha256),
                vcl::MsgKind::Confirmation, vcl::mbYesNo, this)
            == vcl::mrYes)
            return image.bytes;
        JobStatus(LoadLangString(kSendCancelled));
        return std::nullopt;
    case vcl::FirmwareImage::Missing:
        JobStatus(LoadLangString(kNoLoadFile));
        return std::nullopt;
    case vcl::FirmwareImage::Unreadable:
        JobStatus(LoadLangString(kFileOperations));
        return std::nullopt;
    case vcl::FirmwareImage::Empty:
        JobStatus(LoadLangString(kImageEmpty));
        return std::nullopt;
    case vcl::FirmwareImage::TooLarge:
        JobStatus(LoadLangString(kImageTooLarge).arg(largest));
        return std::nullopt;
    case vcl::FirmwareImage::DigestMismatch:
        JobStatus(LoadLangString(kImageMismatch));
        return std::nullopt;
    case vcl::FirmwareImage::NotRegular:
        JobStatus(LoadLangString(kNotRegularFile) + image.refusedFile);
        return std::nullopt;
    }
    return std::nullopt;
}

bool TfrmTcp::Download(
    int blockBytes, bool panelFirmware, bool finishJobDialog, ReplyWait ackWait, const BlockSender& send)
{
    // One download at a time: a second call returns at once and leaves the first one's state
    // untouched.
    if (FirmwareSendActive)
        return false;
    FirmwareSendActive = true;
    LoadAborted = false;
    Timer1->SetEnabled(false);
    StartJobDialog();
    JobStatus(LoadLangString(kOpeningFile) + FirmwareFilePath);
    const std::optional<QByteArray> image = CheckedImage(blockBytes);
    // A refused image ends the job dialog here, whether or not the caller asked for it to be
    // finished.
    if (!image) {
        FirmwareSendActive = false;
        FinishJob();
        return false;
    }
    ackWait.HoldsLine = true;
    // A reply with its second byte zero counts as accepted, and so does any reply without bit 7
    // set.
    blockAcks_ = DialogReplies.Register(ReplyDialog::FirmwareSend, ackWait, {}, [this](const std::uint8_t* m) {
        // A node marks a refused block in bit 7 of the acknowledged type; it is sent again.
        if (m[1] != 0 && (m[2] & 0x80))
            BlockRefused = true;
        else
            BlockAcked = true;
    });
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const int total = static_cast<int>(image->size());
    JobStatus(LoadLangString(kReadBytes) + QString::number(total) + LoadLangString(kBytesFromFile));
    if (links_.Shell) {
        links_.Shell->SetJobProgress(0, total);
        links_.Shell->ShowJobProgress();
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image->constData());
    std::uint8_t phase = panelFirmware ? PanelFirstPhase : DeviceFirstPhase;
    int sent = 0;
    int block = 0;
    bool failed = false;
    while (sent < total && !LoadAborted && !failed) {
        // For example a 300-byte image in 116-byte blocks goes as block 0 with 116 bytes in the
        // first phase, block 1 with 116 in the next phase and block 2 with 68 in the last phase.
        const int length = std::min(blockBytes, total - sent);
        // The last block always takes the last phase, even when it is also the first block.
        if (sent + length == total)
            phase = LastPhase;
        BlockAcked = false;
        JobStatus(LoadLangString(kSendingPacket) + " " + QString::number(block) + LoadLangString(kToThePanel));
        int tries = 0;
        // Each try clears the refusal and timeout flags, sends the same block, and waits for an
        // acknowledgement, a refusal or Timer1's 3000 ms.
        while (!BlockAcked && !LoadAborted) {
            BlockRefused = false;
            BlockTimedOut = false;
            send(bytes + sent, length, phase, static_cast<std::uint16_t>(block));
            Timer1->SetInterval(BlockWaitMs);
            Timer1->SetEnabled(true);
            // Twice the block wait, 6000 ms, is the outer limit of the wait behind Timer1.
            vcl::WaitUntil([this] { return BlockAcked || BlockRefused || BlockTimedOut; }, 2 * BlockWaitMs);
            Timer1->SetEnabled(false);
            if (BlockAcked)
                break;
            // After the fourth unacknowledged try the block is sent again in the abort phase and
            // the whole download fails.
            if (++tries >= MaxBlockTries) {
                send(bytes + sent, length, AbortPhase, static_cast<std::uint16_t>(block));
                JobStatus(LoadLangString(kUnableToSend));
                failed = true;
                break;
            }
            // No retry message once the operator has aborted.
            if (!LoadAborted)
                JobStatus(LoadLangString(kRetryPacket) + QString::number(block) + ".");
        }
        if (failed)
            break;
        sent += length;
        ++block;
        if (links_.Shell)
            links_.Shell->SetJobProgress(sent, total);
        // Only the first block carries the first phase; every later block starts from the next
        // phase.
        phase = NextPhase;
    }
    // The acknowledgement registration, the cursor and the progress bar are given back on every
    // path from here.
    blockAcks_.Close();
    QApplication::restoreOverrideCursor();
    if (links_.Shell)
        links_.Shell->HideJobProgress();
    // A failure has already sent its abort, so only an operator abort sends another below.
    const bool aborted = LoadAborted && !failed;
    FirmwareSendActive = false;
    LoadAborted = false;
    if (failed) {
        FinishJob();
        return false;
    }
    if (aborted) {
        // The operator abort is sent with no data and the number of the next unsent block.
        send(bytes, 0, AbortPhase, static_cast<std::uint16_t>(block));
        JobStatus(LoadLangString(kSendAborted));
        FinishJob();
        return false;
    }
    JobStatus(LoadLangString(kSendComplete));
    // When the caller waits for a device's load result, the job dialog is left open for
    // EndDeviceLoad.
    if (finishJobDialog)
        FinishJob();
    return true;
}
