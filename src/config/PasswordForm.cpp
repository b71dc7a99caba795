#include "config/PasswordForm.h"

#include "comm/TQVProtocolForm.h"
#include "services/ConfigServices.h"
#include "services/DialogOpeners.h"
#include "services/ExplorerServices.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "widgets/JobDialog.h"

#include "comm/MessageTypes.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "texts/LangStrings.h"

#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

TFrmPassword* FrmPassword = nullptr;

namespace {

constexpr int StepperInterval = 250;
constexpr int ReplyTimeout = 5000;
constexpr int HighestOwnPanelModel = 4; // above: readers behind a multi-reader panel

constexpr int kNewPassword = 2771;
constexpr int kVerifyPassword = 2772;
constexpr int kSave = 2795;
constexpr int kCancel = 1651;
constexpr int kVerifyWrong = 4222;
constexpr int kJobCaption = 4223;
constexpr int kSendingTo = 4224;
constexpr int kRetrySendingTo = 4225;
constexpr int kCouldNotSendTo = 4226;
constexpr int kPleaseWait = 279;
constexpr int kNoReadersIn = 4800;
constexpr int kTimeoutRetry = 201;
constexpr int kJobComplete = 205;
constexpr int kPrintableOnly = 4842;
constexpr const char* ErrorsWarning = "WARNING: There were error(s) sending the new password, scroll down to view!";

QString Text(int id, const char* suffix = "")
{
    return LoadLangString(id) + suffix;
}

QLineEdit* PasswordEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(TFrmPassword::MaxPasswordLength);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// What a panel takes as its password: at most 15 printable characters (a longer one fails every connect).
bool PanelAcceptsPassword(const QString& password)
{
    if (password.size() > TFrmPassword::MaxPasswordLength)
        return false;
    for (QChar c : password)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

void ShowStatus(const QString& text)
{
    ShowJobStatus(frmTagUpdateWait, text);
}

} // namespace

const TFrmPassword::JobRow TFrmPassword::SendPasswordJob[3] = {
    { &TFrmPassword::SendPasswordStart, 100, &TFrmPassword::startDone_, "Starting send password job..." },
    { &TFrmPassword::SendPasswordComplete, 15, &TFrmPassword::completeDone_, "Completing send password job..." },
    { nullptr, 0, nullptr, "" },
};

TFrmPassword::TFrmPassword(comm::TQVProtocolForm* engine, MainShell* shell, ExplorerServices* explorer, QWidget* parent)
    : QDialog(parent)
    , engine_(engine)
    , shell_(shell)
    , explorer_(explorer)
{
    setObjectName("FrmPassword");
    setWindowTitle("Network Password");
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    Label2 = new QLabel(Text(kNewPassword, ":"), this);
    EdtNewPass = PasswordEdit("EdtNewPass", this);
    Label3 = new QLabel(Text(kVerifyPassword, ":"), this);
    edtVerifyNew = PasswordEdit("edtVerifyNew", this);
    grid->addWidget(Label2, 0, 0);
    grid->addWidget(EdtNewPass, 0, 1);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(edtVerifyNew, 1, 1);
    column->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    BitBtnSend = new QPushButton(Text(kSave), this);
    BitBtnSend->setObjectName("BitBtnSend");
    BitBtnSend->setDefault(true);
    BitBtnCncl = new QPushButton(Text(kCancel), this);
    BitBtnCncl->setObjectName("BitBtnCncl");
    buttons->addStretch();
    buttons->addWidget(BitBtnSend);
    buttons->addWidget(BitBtnCncl);
    column->addLayout(buttons);

    tmrPass = new vcl::TTimer(this, StepperInterval, false);
    tmrPass->SetOnTimer([this] { tmrPassTimer(); });
    tmrGen = new vcl::TTimer(this, ReplyTimeout, false);
    tmrGen->SetOnTimer([this] { tmrGenTimer(); });

    // Enter in the first edit moves on to the second.
    connect(EdtNewPass, &QLineEdit::returnPressed, edtVerifyNew, [this] { edtVerifyNew->setFocus(); });
    connect(edtVerifyNew, &QLineEdit::textChanged, this, &TFrmPassword::edtVerifyNewChange);
    connect(edtVerifyNew, &QLineEdit::editingFinished, this, &TFrmPassword::edtVerifyNewChange);
    connect(BitBtnSend, &QPushButton::clicked, this, &TFrmPassword::BitBtnSendClick);
    connect(BitBtnCncl, &QPushButton::clicked, this, &QDialog::reject);
    FrmPassword = this;
}

TFrmPassword::~TFrmPassword()
{
    edtVerifyNew->disconnect(this);
    StopJob();
    if (FrmPassword == this)
        FrmPassword = nullptr;
}

QString TFrmPassword::NewPassword() const
{
    return EdtNewPass->text();
}

bool TFrmPassword::SendRunning() const
{
    return tmrPass->Enabled();
}

void TFrmPassword::FormShow()
{
    ReplyWait wait;
    wait.AckTypes = { comm::MessageType::SetNetworkPassword };
    replies_ = DialogReplies.Register(
        ReplyDialog::NetworkPassword, wait, [](const std::uint8_t*) { }, [this](const std::uint8_t* ack) {
            if (SendRunning())
                SendNextPassword(ack);
        });
    BitBtnSend->setEnabled(false);
    EdtNewPass->clear();
    edtVerifyNew->clear();
    EdtNewPass->setModified(false);
    edtVerifyNew->setModified(false);
    EdtNewPass->setFocus();
    Accepted = false;
}

void TFrmPassword::edtVerifyNewChange()
{
    BitBtnSend->setEnabled(EdtNewPass->isModified() && edtVerifyNew->isModified());
}

void TFrmPassword::BitBtnSendClick()
{
    if (!EdtNewPass->isModified() || !edtVerifyNew->isModified()) {
        reject();
        return;
    }
    if (EdtNewPass->text() != edtVerifyNew->text()) {
        edtVerifyNew->setFocus();
        vcl::MessageDlg(Text(kVerifyWrong), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    if (!PanelAcceptsPassword(EdtNewPass->text())) {
        EdtNewPass->setFocus();
        vcl::MessageDlg(Text(kPrintableOnly), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    Accepted = true;
    if (!SendToPanels || !engine_) {
        accept();
        return;
    }
    newPasswordText_ = EdtNewPass->text();
    progress_ = 0;
    progressTotal_ = explorer_ ? static_cast<int>(explorer_->ReadersOfLocation(ConnectedLocationName()).size()) : 0;
    if (shell_) {
        shell_->SetJobProgress(0, progressTotal_);
        shell_->ShowJobProgress();
    }
    if (TfrmTagUpdateWait* job = frmTagUpdateWait) {
        job->SetJob(Text(kJobCaption), this, [this] {
            if (!SendRunning())
                return false;
            PasswordJobAbort = true;
            return true;
        });
        job->MemoStatus->clear();
        job->ShowModal();
    }
    ErrorsOccurred = false;
    PasswordJobAbort = false;
    jobStep_ = 0;
    jobTicks_ = 0;
    tmrPass->SetEnabled(true);
    tmrGen->SetEnabled(true);
}

void TFrmPassword::StopJob()
{
    jobStep_ = 0;
    tmrPass->SetEnabled(false);
    tmrGen->SetEnabled(false);
    readers_.reset();
    if (shell_)
        shell_->HideJobProgress();
}

void TFrmPassword::CloseJobDialog()
{
    if (frmTagUpdateWait && frmTagUpdateWait->isVisible())
        frmTagUpdateWait->close();
}

void TFrmPassword::tmrPassTimer()
{
    if (jobTicks_ != 0) {
        if (PasswordJobAbort) {
            // Panels already changed keep the new password; the dialog stays open.
            StopJob();
            CloseJobDialog();
            return;
        }
        const JobRow& row = SendPasswordJob[jobStep_];
        if (!(this->*row.done)) {
            if (jobTicks_++ > row.timeout) {
                StopJob();
                CloseJobDialog();
                if (vcl::MessageDlg(Text(kTimeoutRetry), vcl::MsgKind::Warning, vcl::mbYesNo, this) == vcl::mrYes)
                    BitBtnSendClick();
            }
            return;
        }
        ++jobStep_;
        jobTicks_ = 0;
    }
    const JobRow& row = SendPasswordJob[jobStep_];
    if (row.routine) {
        ShowStatus(row.status);
        this->*row.done = false;
        jobTicks_ = 1;
        (this->*row.routine)();
        return;
    }
    StopJob();
    if (ErrorsOccurred)
        ShowStatus(ErrorsWarning);
    ShowStatus(Text(kJobComplete));
    if (frmTagUpdateWait)
        FinishJobDialog(frmTagUpdateWait);
    accept();
}

void TFrmPassword::SendPasswordStart()
{
    resendCount_ = 0;
    LastSerial.clear();
    SentPanelSerials.clear();
    readers_ = std::make_unique<ads::TAdsTable>(DM->TalvexConnection, "READERS.DBF");
    readers_->SetIndexName("PASSRDR");
    readers_->SetFilter(kLocationFilter, { ConnectedLocationName() });
    readers_->SetFiltered(true);
    readers_->Open();
    readers_->First();
    const bool none = readers_->Eof();
    if (none || !SendPasswordStep(false)) {
        if (!none)
            CloseJobDialog();
        PasswordJobAbort = true;
        startDone_ = true;
        // The next tick ends the job as aborted.
        tmrPass->SetEnabled(false);
        vcl::MessageDlg(Text(kNoReadersIn) + ConnectedLocationName() + (none ? "!" : " !"), vcl::MsgKind::Warning,
            vcl::mbOK, this);
        tmrPass->SetEnabled(true);
    }
}

void TFrmPassword::SendPasswordComplete()
{
    readers_.reset();
    completeDone_ = true;
}

QString TFrmPassword::CurrentReader() const
{
    return readers_ && !readers_->Eof() ? readers_->FieldByName("READER_ID").AsString().trimmed() : QString();
}

bool TFrmPassword::SendPasswordStep(bool advance)
{
    if (!readers_)
        return false;
    if (advance && !readers_->Eof()) {
        if (SentPanelSerials.size() < MaxRememberedPanels)
            SentPanelSerials << readers_->FieldByName("PANEL_SN").AsString().trimmed();
        readers_->Next();
    }
    const QString location = ConnectedLocationName();
    for (; !readers_->Eof(); readers_->Next()) {
        const QString panel = readers_->FieldByName("PANEL_SN").AsString().trimmed();
        if (readers_->FieldByName("RDR_TYPE").AsInteger() <= HighestOwnPanelModel) {
            // The rows of one panel share the serial number up to its "-".
            const QString serial = readers_->FieldByName("SERIAL_NUM").AsString().trimmed().section('-', 0, 0);
            if (readers_->FieldByName("LOCATION").AsString().trimmed() != location || serial == LastSerial)
                continue;
            LastSerial = serial;
        } else if (SentPanelSerials.contains(panel)) {
            continue;
        }
        // A reader without an open link cannot be reached (channel 0 would change every link's password).
        if (readers_->FieldByName("COM_HANDEL").AsInteger() == 0) {
            ShowStatus(Text(kCouldNotSendTo) + CurrentReader());
            ErrorsOccurred = true;
            if (SentPanelSerials.size() < MaxRememberedPanels)
                SentPanelSerials << panel;
            continue;
        }
        if (readers_->FieldByName("RDR_TYPE").AsInteger() <= HighestOwnPanelModel)
            ShowStatus(Text(kSendingTo) + CurrentReader() + Text(kPleaseWait));
        else
            ShowStatus(Text(kSendingTo) + " panel serial number " + panel + Text(kPleaseWait));
        SendToCurrentRow();
        return true;
    }
    startDone_ = true;
    return false;
}

void TFrmPassword::SendToCurrentRow()
{
    engine_->TxSetNwPassword(static_cast<comm::PortHandle>(readers_->FieldByName("COM_HANDEL").AsInteger()),
        static_cast<std::uint8_t>(readers_->FieldByName("NODE_ID").AsInteger()), OldPasswordValue,
        newPasswordText_.toStdString());
}

void TFrmPassword::SendNextPassword(const std::uint8_t* message)
{
    if (!readers_ || readers_->Eof() || message[1] != readers_->FieldByName("NODE_ID").AsInteger())
        return;
    tmrGen->SetEnabled(false);
    jobTicks_ = 1;
    if (progress_ < progressTotal_ && shell_)
        shell_->SetJobProgress(++progress_, progressTotal_);
    if (SendPasswordStep(true))
        tmrGen->SetEnabled(true);
}

void TFrmPassword::tmrGenTimer()
{
    tmrGen->SetEnabled(false);
    if (startDone_ || !readers_ || readers_->Eof())
        return;
    jobTicks_ = 1;
    // The resends are shared by the whole walk: they are counted again only after a panel is given up.
    if (resendCount_ < MaxResends) {
        ++resendCount_;
        ShowStatus(Text(kRetrySendingTo) + CurrentReader());
        SendToCurrentRow();
        tmrGen->SetEnabled(true);
        return;
    }
    ShowStatus(Text(kCouldNotSendTo) + CurrentReader());
    resendCount_ = 0;
    ErrorsOccurred = true;
    if (SendPasswordStep(true))
        tmrGen->SetEnabled(true);
}

void RegisterNetworkPassword(DialogOpeners& dialogs, std::function<int(TFrmPassword&)> exec)
{
    dialogs.Register<NetworkPasswordRequest>([exec](NetworkPasswordRequest& request) {
        QWidget* parent = Neighbours.Shell ? Neighbours.Shell->DialogParent() : nullptr;
        TFrmPassword form(Neighbours.ProtocolEngine, Neighbours.Shell, Neighbours.Explorer, parent);
        form.SendToPanels = request.SendToPanels;
        form.LocationName = request.Location;
        form.OldPasswordValue = request.CurrentValue;
        form.setWindowTitle(request.Caption);
        form.FormShow();
        if (exec)
            exec(form);
        else
            form.exec();
        if (form.Accepted)
            request.Accepted = form.NewPassword();
        return true;
    });
}
