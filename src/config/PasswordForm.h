#pragma once
// TFrmPassword: changes a location's network password. It takes the new password twice and, for the
// connected location, sends Set Network Password to every panel of the location one at a time (each
// message carries the value of the password the panels know now and the new text), stepping the job on
// tmrPass and waiting at most 5 s for each panel's acknowledgement (tmrGen), with the shared job dialog
// showing the progress. The current password itself never enters the dialog. Created for one use.
#include "services/DialogReplies.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class DialogOpeners;
class ExplorerServices;
class MainShell;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ads {
class TAdsTable;
}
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
    static constexpr int MaxRememberedPanels = 200;
    static constexpr int MaxResends = 5;

    TFrmPassword(comm::TQVProtocolForm* engine, MainShell* shell, ExplorerServices* explorer, QWidget* parent = nullptr);
    ~TFrmPassword() override;

    // Set by the opener.
    bool SendToPanels = false;
    QString LocationName;
    std::uint16_t OldPasswordValue = 0; // NetworkPasswordValue of the password the panels know now
    // Set by Save once the two entries agree; stays set whatever the send does.
    bool Accepted = false;
    bool ErrorsOccurred = false;
    QString LastSerial;
    QStringList SentPanelSerials; // the multi-reader panels done, at most MaxRememberedPanels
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
    // The acknowledgement of Set Network Password ([1] its node).
    void SendNextPassword(const std::uint8_t* message);
    // Sends to the next panel that needs the message; false when none is left.
    bool SendPasswordStep(bool advance);

private:
    struct JobRow {
        void (TFrmPassword::*routine)();
        int timeout; // tmrPass ticks
        bool TFrmPassword::*done;
        const char* status;
    };
    static const JobRow SendPasswordJob[3];

    void SendPasswordStart();
    void SendPasswordComplete();
    void SendToCurrentRow();
    void StopJob();
    void CloseJobDialog();
    QString CurrentReader() const;

    comm::TQVProtocolForm* engine_;
    MainShell* shell_;
    ExplorerServices* explorer_;
    std::unique_ptr<ads::TAdsTable> readers_;
    DialogReplyRegistry::Registration replies_;
    QString newPasswordText_;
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
