#pragma once
// TFrmPassword: changes a location's network password. It takes the new password twice and, for the
// connected location, sends Set Network Password to every panel of the location one at a time (each
// message carries the value of the password that panel holds now and the new text), stepping the job on
// tmrPass and waiting at most 5 s for each panel's acknowledgement (tmrGen, five resends per panel), with
// the shared job dialog showing the progress. The links keep the old password during the walk. Only when
// every panel took the new one is it stored and do the links switch; otherwise each panel that took it is
// set back. What each panel holds is recorded as it acknowledges (data/PanelPasswordRecords.h). The
// passwords never enter a widget, the trace or a log. Created for one use.
#include "services/DialogReplies.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DialogOpeners;
class ExplorerServices;
class MainShell;
class QLabel;
class QLineEdit;
class QPushButton;
namespace comm {
class TQVProtocolForm;
}
namespace vcl {
class TTimer;
}

class TFrmPassword : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxPasswordLength = 15;
    static constexpr int MaxResends = 5;

    TFrmPassword(comm::TQVProtocolForm* engine, MainShell* shell, ExplorerServices* explorer, QWidget* parent = nullptr);
    ~TFrmPassword() override;

    // Set by the opener.
    bool SendToPanels = false;
    QString LocationName;
    // The location's stored password, which the panels hold (needed to set a changed panel back).
    void SetCurrentPassword(const QString& password);
    std::uint16_t OldPasswordValue = 0; // its NetworkPasswordValue
    // Save accepted the new password: without a send, for the opener to store; with one, every panel took
    // it and it is stored.
    bool Accepted = false;
    bool ErrorsOccurred = false;
    QString LastSerial;
    QStringList SentPanelSerials; // the multi-reader panels already in the walk
    bool PasswordJobAbort = false;

    QLabel* Label2;
    QLineEdit* EdtNewPass;
    QLabel* Label3;
    QLineEdit* edtVerifyNew;
    QPushButton* BitBtnSend;
    QPushButton* BitBtnCncl;
    vcl::TTimer* tmrPass;
    vcl::TTimer* tmrGen;

    QString NewPassword() const;
    // The send job runs.
    bool SendRunning() const;

    void FormShow();
    void edtVerifyNewChange();
    void BitBtnSendClick();
    void tmrPassTimer();
    void tmrGenTimer();
    // The acknowledgement of Set Network Password from the current panel's port and node ([2] bit 7: refused).
    void SendNextPassword(const std::uint8_t* message);
    // Sends to the next panel that needs the message; false when none is left.
    bool SendPasswordStep(bool advance);

private:
    // One panel of the walk: the row that stands for it and the readers (rows) it has.
    struct PanelTarget {
        int port = 0;
        int node = 0;
        QString reader; // READER_ID of the row that stands for it
        QString sending; // what the status names while sending to it
        QStringList readers;
        std::uint16_t held = 0; // the value it checks now
    };
    enum class Phase { Forward, SettingBack };
    struct JobRow {
        void (TFrmPassword::*routine)();
        int timeout; // tmrPass ticks
        bool TFrmPassword::*done;
        const char* status;
    };
    static const JobRow SendPasswordJob[3];

    void SendPasswordStart();
    void SendPasswordComplete();
    void CollectPanels();
    void SendToCurrentPanel();
    void PanelFailed();
    void StartSettingBack();
    bool SetBackStep();
    void FinishWalk();
    void EndAborted();
    void StartJobDialog();
    void StopJob();
    void CloseJobDialog();
    QString CurrentReader() const;
    const PanelTarget* CurrentPanel() const;

    comm::TQVProtocolForm* engine_;
    MainShell* shell_;
    ExplorerServices* explorer_;
    DialogReplyRegistry::Registration replies_;
    std::string currentText_;
    QString newPasswordText_;
    std::vector<PanelTarget> panels_;
    std::size_t next_ = 0; // the panel being sent to (Forward) or set back (SettingBack)
    std::vector<PanelTarget> changed_; // panels that took the new password in this walk
    QList<int> ports_; // the links of the walk, which switch when every panel took it
    Phase phase_ = Phase::Forward;
    bool walkFailed_ = false;
    bool abortPending_ = false; // Abort was asked while a message awaits its answer
    int jobStep_ = 0;
    int jobTicks_ = 0;
    int resendCount_ = 0;
    int progress_ = 0;
    int progressTotal_ = 0;
    bool startDone_ = true;
    bool completeDone_ = true;
};

// The dialog while it exists (the job dialog's Abort and the acknowledgement routing reach it here).
extern TFrmPassword* FrmPassword;

// Registers the dialog as the opener of NetworkPasswordRequest.
// exec runs the dialog modally (tests drive it there); exec() when none is given.
void RegisterNetworkPassword(DialogOpeners& dialogs, std::function<int(TFrmPassword&)> exec = {});
