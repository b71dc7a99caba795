/*
 * Drives a panel's boot loader from a form that starts the sequence on its own once it is shown.
 * FormShow resets the state and arms Timer3. Timer3Timer runs the capture, and after a successful
 * one, which enables btnProgram, the upload. Each phase writes to ApdComPort1 and then waits in a
 * processing loop on flags that OnTriggerAvail, Timer1 and the Abort button set. Every close runs
 * FormClose through done. FormClose sends the end frame only after a completed upload and then
 * disarms the timers.
 */
#include "panelkit/Fwloader.h"

#include "panelkit/LoaderFrames.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Wait.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace {

// Timer1's interval while capturing; the upload switches it to BlockTimeoutMs.
constexpr int CaptureTimeoutMs = 10000; // Timer1 as created
constexpr int BlockTimeoutMs = 2000;
// Failed capture attempts, each with a power cycle, before the technician is asked whether to
// retry.
constexpr int CaptureAttempts = 3;
// Consecutive time-outs on one block before the upload gives up; an accepted block resets the
// count.
constexpr int BlockTimeouts = 4;
// Consecutive refused answers for one block before the upload gives up.
constexpr int BlockRefusals = 5;
// 600000 ms is ten minutes, the most WaitFlags waits even if no flag is ever set.
constexpr int LongestWaitMs = 600000; // a bound for the loops that Timer1 ends

void BusyCursor(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
}

} // namespace

TfrmLdr::TfrmLdr(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , ProgressBar1(new QProgressBar(this))
    , Button3(new QPushButton("&Abort", this))
    , StatusBar1(new QStatusBar(this))
    , btnCapture(new QPushButton("&Capture", this))
    , btnProgram(new QPushButton("&Program", this))
    , Timer1(this, CaptureTimeoutMs, false)
    , Timer3(this, 50, false)
{
    setObjectName("frmLdr");
    setWindowTitle("Upload firmware");
    ProgressBar1->setObjectName("ProgressBar1");
    Button3->setObjectName("Button3");
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    btnCapture->setObjectName("btnCapture");
    btnProgram->setObjectName("btnProgram");
    btnCapture->hide();
    btnProgram->hide();
    btnProgram->setEnabled(false);
    ProgressBar1->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button3);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    resize(380, 120);

    ApdComPort1.SetDeviceLayer(apd::DeviceLayer::Win32Serial);
    ApdComPort1.SetBaud(115200);
    // OnTriggerAvail and OnTriggerLineError receive this port's events through the listener.
    ApdComPort1.SetListener(this);
    ApdComPort2.SetDeviceLayer(apd::DeviceLayer::Win32Serial);
    ApdComPort2.SetBaud(38400);
    Timer1.SetOnTimer([this] { Timer1Timer(); });
    Timer3.SetOnTimer([this] { Timer3Timer(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Exit1Click(); });
    connect(btnCapture, &QPushButton::clicked, this, [this] { btnCaptureClick(); });
    connect(btnProgram, &QPushButton::clicked, this, [this] { btnProgramClick(); });
}

TfrmLdr::~TfrmLdr()
{
    // The listener is cleared before the port closes, so no callback reaches a form being
    // destroyed.
    ApdComPort1.SetListener(nullptr);
    ApdComPort1.SetOpen(false);
}

QString TfrmLdr::StatusText() const
{
    return StatusBar1->currentMessage();
}

void TfrmLdr::Status(const QString& text)
{
    StatusBar1->showMessage(text);
}

void TfrmLdr::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centres the form on its owner's window before the sequence starts.
    if (QWidget* owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
    FormShow();
}

void TfrmLdr::done(int result)
{
    // Every path that ends the dialog (accept, reject, close, Escape) runs FormClose first.
    FormClose();
    QDialog::done(result);
}

void TfrmLdr::FormShow()
{
    ApdComPort1.SetOpen(false);
    ApdComPort2.SetOpen(false);
    abort_ = false;
    done_ = false;
    completed_ = false;
    closing_ = false;
    framesSent_ = answersTaken_ = 0;
    // The sequence starts from Timer3, once showing has finished, rather than inside the show
    // event.
    Timer3.SetEnabled(true);
}

void TfrmLdr::Timer3Timer()
{
    // Disarming first makes the sequence run once per show.
    Timer3.SetEnabled(false);
    done_ = false;
    try {
        btnCaptureClick();
        // btnProgram is enabled only by a successful capture, so a refused, aborted or unanswered
        // capture ends here.
        if (btnProgram->isEnabled()) {
            vcl::Delay(apd::TicksToMs(20));
            btnProgramClick();
        } else {
            vcl::ShowMessage("Load aborted", this);
        }
    } catch (const std::exception&) {
        Timer1.SetEnabled(false);
        Timer3.SetEnabled(false);
        done_ = true;
        vcl::ShowMessage("Error capturing loader", this);
    }
    done_ = true;
}

void TfrmLdr::Timer1Timer()
{
    // Works as a one-shot: it raises the flag that ends the current wait and disarms itself.
    timeOut_ = true;
    Timer1.SetEnabled(false);
}

void TfrmLdr::SendByte(std::uint8_t byte)
{
    ApdComPort1.PutBlock(&byte, 1);
}

bool TfrmLdr::WaitFlags()
{
    return vcl::WaitUntil([this] { return reply_ || timeOut_ || abort_; }, LongestWaitMs);
}

void TfrmLdr::btnCaptureClick()
{
    int attempts = 0;
    abort_ = false;
    for (;;) {
        Status("Capturing loader function, please wait...");
        vcl::ProcessMessages();
        BusyCursor(true);
        // The port is closed before the power cycle and reopened after it, which also drops
        // anything left from an earlier attempt.
        ApdComPort1.SetOpen(false);
        vcl::ShowMessage("Remove power from the panel, Click 'OK', then repower the panel", this);
        vcl::Delay(50);

        captureMode_ = true;
        programMode_ = false;
        ApdComPort1.SetBaud(115200);
        if (!ApdComPort1.SetOpen(true))
            throw std::runtime_error("the loader port could not be opened");
        // Discards bytes that arrived before this attempt, so only an answer to the capture
        // character counts.
        ApdComPort1.FlushInBuffer();
        replyLength_ = 0;
        timeOut_ = false;
        reply_ = false;
        SendByte(panelkit::LoaderCaptureCharacter);
        vcl::Delay(10);
        // Disabling and re-enabling restarts the full interval for this attempt.
        Timer1.SetEnabled(false);
        Timer1.SetEnabled(true);
        // Resends the capture character about every 20 ms until the loader answers, Timer1 expires
        // or Abort is pressed.
        while (!reply_ && !timeOut_ && !abort_) {
            vcl::ProcessMessages();
            SendByte(panelkit::LoaderCaptureCharacter);
            vcl::WaitUntil([this] { return reply_ || abort_; }, 20);
        }
        Timer1.SetEnabled(false);
        if (abort_) {
            BusyCursor(false);
            return;
        }
        if (reply_)
            break;
        if (++attempts < CaptureAttempts)
            continue;
        BusyCursor(false);
        if (vcl::MessageDlg("Could not capture loader, retry?", vcl::MsgKind::Confirmation, vcl::mbYesNo, this)
            != vcl::mrYes)
            return;
        // A "yes" starts a fresh round of attempts.
        attempts = 0;
    }
    // A reply is accepted only when its second byte is ':'; otherwise btnProgram stays disabled
    // and the caller reports the load as aborted.
    if (replyLength_ < 2 || replyBuffer_[1] != ':') {
        BusyCursor(false);
        return;
    }
    BusyCursor(false);
    btnProgram->setEnabled(true);
    Status("Loader captured");
}

void TfrmLdr::btnProgramClick()
{
    if (image_.isEmpty()) {
        BusyCursor(false);
        vcl::ShowMessage("Could not find load file!", this);
        return;
    }
    programMode_ = true;
    captureMode_ = false;
    BusyCursor(true);
    Status("Loading firmware, please wait...");
    const std::span<const std::uint8_t> image(
        reinterpret_cast<const std::uint8_t*>(image_.constData()), static_cast<std::size_t>(image_.size()));
    // The bar counts image bytes, so its maximum is the image size.
    ProgressBar1->setRange(0, static_cast<int>(image.size()));
    ProgressBar1->setValue(0);

    std::size_t block = 0;
    int timeouts = 0;
    int refusals = 0;
    // Sends one frame per block: the number of frames is the image size divided by the block size,
    // rounded up.
    while (block * panelkit::LoaderBlockSize < image.size()) {
        const panelkit::LoaderFrame frame = panelkit::MakeLoaderFrame(image, block);
        // The answer state is cleared before each send, so no part of an earlier answer is judged
        // for this frame.
        replyLength_ = 0;
        storing_ = false;
        reply_ = false;
        timeOut_ = false;
        ApdComPort1.PutBlock(frame.data(), frame.size());
        ++framesSent_;
        Timer1.SetInterval(BlockTimeoutMs);
        Timer1.SetEnabled(true);
        WaitFlags();
        if (abort_ || closing_) {
            Timer1.SetEnabled(false);
            BusyCursor(false);
            return;
        }
        // A time-out resends the same block, since block is not advanced.
        if (!reply_) {
            if (++timeouts == BlockTimeouts) {
                Timer1.SetEnabled(false);
                Status("Communication error");
                BusyCursor(false);
                vcl::ShowMessage("Communication error, timeout", this);
                return;
            }
            continue;
        }
        // Byte 6 must be zero and byte 5 must not be the refusal code; otherwise the same block is
        // sent again.
        if (replyBuffer_[6] != 0 || replyBuffer_[5] == panelkit::LoaderRefusal) {
            Timer1.SetEnabled(false);
            Timer1.SetEnabled(true);
            if (++refusals == BlockRefusals) {
                Timer1.SetEnabled(false);
                Status("Communication error");
                BusyCursor(false);
                vcl::ShowMessage("Communication error, too many retries", this);
                return;
            }
            continue;
        }
        // Clears the accepted answer, so none of its bytes remain in the buffer for the next one.
        replyBuffer_.fill(0);
        Timer1.SetEnabled(false);
        Timer1.SetEnabled(true);
        timeouts = refusals = 0;
        ++block;
        // min keeps the bar within range: for an image two and a half blocks long, the third
        // acceptance gives min(three blocks, size) = size.
        ProgressBar1->setValue(static_cast<int>(std::min(block * panelkit::LoaderBlockSize, image.size())));
    }
    Timer1.SetEnabled(false);
    // Must be set before close(), because FormClose sends the end frame only when completed_ is
    // true.
    completed_ = true;
    Status("Firmware load complete");
    BusyCursor(false);
    ProgressBar1->setValue(0);
    if (OnMainStatus)
        OnMainStatus("Firmware load complete.");
    close();
}

void TfrmLdr::Exit1Click()
{
    // Makes any running capture or upload loop stop at its next check, before the end frame could
    // be sent.
    abort_ = true;
    close();
}

void TfrmLdr::FormClose()
{
    // Guards against a second run, for example when close() is called while a dialog result is
    // already being set.
    if (closing_)
        return;
    closing_ = true;
    // A panel told to start a partly written image would run a damaged firmware.
    if (btnProgram->isEnabled() && completed_) {
        const auto end = panelkit::MakeLoaderEndFrame();
        ApdComPort1.PutBlock(end.data(), end.size());
        ++framesSent_;
    }
    Timer1.SetEnabled(false);
    Timer3.SetEnabled(false);
    btnProgram->setEnabled(false);
    done_ = true;
    captureMode_ = false;
    programMode_ = false;
}

void TfrmLdr::OnTriggerAvail(apd::ApdPort& port, std::size_t)
{
    try {
        if (captureMode_) {
            // Each read starts again at the buffer's start, so a reply counts only when one read
            // holds both '\n' and '\r'.
            const std::size_t count = port.GetBlock(replyBuffer_.data(), replyBuffer_.size());
            replyLength_ = count;
            const auto end = replyBuffer_.begin() + static_cast<std::ptrdiff_t>(count);
            if (std::find(replyBuffer_.begin(), end, '\n') != end && std::find(replyBuffer_.begin(), end, '\r') != end)
                reply_ = true;
        } else if (programMode_) {
            std::uint8_t bytes[300];
            const std::size_t count = port.GetBlock(bytes, sizeof bytes);
            for (std::size_t i = 0; i < count; ++i) {
                // Bytes before the frame-start byte are dropped; from it on, bytes are kept up to
                // the buffer's 300.
                if (!storing_ && bytes[i] == panelkit::LoaderFrameStart)
                    storing_ = true;
                if (storing_ && replyLength_ < replyBuffer_.size())
                    replyBuffer_[replyLength_++] = bytes[i];
            }
            // An answer is judged only once it is complete.
            if (replyLength_ >= panelkit::LoaderAnswerMinimum && !reply_) {
                reply_ = true;
                ++answersTaken_;
            }
        }
    } catch (const std::exception&) {
        // A failed read sets abort_, which ends the loop waiting on it.
        abort_ = true;
    }
}

void TfrmLdr::OnTriggerLineError(apd::ApdPort&, int)
{
    // Reports a line error on the loader port without stopping the upload.
    vcl::ShowMessage("Com port error", this);
}
