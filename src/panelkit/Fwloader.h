#pragma once
// TfrmLdr, "Upload firmware": writes a firmware image into an extended panel through its boot loader,
// straight on the serial port. Shown, it starts by itself: it captures the loader while the technician
// power-cycles the panel, sends the image in numbered 1033-byte frames, each answered before the next
// goes, and closes. The end frame, which makes the panel start the new image, goes only after every block
// was accepted.
#include "platform/apd/TApdWinsockPort.h"
#include "platform/vcl/Timer.h"

#include <QByteArray>
#include <QDialog>
#include <array>
#include <functional>

class QProgressBar;
class QPushButton;
class QStatusBar;

class TfrmLdr : public QDialog, private apd::ApdPortEvents {
    Q_OBJECT
public:
    explicit TfrmLdr(QWidget* parent = nullptr);
    ~TfrmLdr() override;

    QProgressBar* ProgressBar1;
    QPushButton* Button3; // "&Abort"
    QStatusBar* StatusBar1;
    QPushButton* btnCapture; // hidden
    QPushButton* btnProgram; // hidden; enabled once the loader is captured
    apd::TApdWinsockPort ApdComPort1; // the loader link, 115200 baud
    apd::TApdWinsockPort ApdComPort2; // 38400 baud, only closed here
    vcl::TTimer Timer1; // the reply time-out
    vcl::TTimer Timer3; // starts the sequence once after the window is shown

    // The image to send (already checked by the opener), and where its completion is reported.
    void SetImage(const QByteArray& image) { image_ = image; }
    std::function<void(const QString&)> OnMainStatus;

    // What the last upload did: every block accepted and the end frame sent.
    bool Completed() const { return completed_; }
    bool Done() const { return done_; }
    // Frames written to the loader (end frame included) and complete answers taken since the last show.
    int FramesSent() const { return framesSent_; }
    int AnswersTaken() const { return answersTaken_; }
    QString StatusText() const;

    void FormShow();
    void Timer3Timer();
    void Timer1Timer();
    void btnCaptureClick();
    void btnProgramClick();
    void Exit1Click(); // "&Abort"
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void OnTriggerAvail(apd::ApdPort& port, std::size_t count) override;
    void OnWsConnect(apd::ApdPort&) override {}
    void OnPortClose(apd::ApdPort&) override {}
    void OnWsDisconnect(apd::ApdPort&) override {}
    void OnPortOpen(apd::ApdPort&) override {}
    void OnWsError(apd::ApdPort&, int) override {}
    void OnTriggerLineError(apd::ApdPort& port, int errorCode) override;
    void Status(const QString& text);
    void SendByte(std::uint8_t byte);
    bool WaitFlags();

    bool timeOut_ = false;
    bool reply_ = false;
    bool abort_ = false;
    bool done_ = true;
    bool captureMode_ = false;
    bool programMode_ = false;
    bool completed_ = false;
    bool closing_ = false;
    std::array<std::uint8_t, 300> replyBuffer_ {};
    std::size_t replyLength_ = 0;
    bool storing_ = false;
    int framesSent_ = 0;
    int answersTaken_ = 0;
    QByteArray image_;
};
