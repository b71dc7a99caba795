/*
 * Asks for a new network password twice and, unless SendToPanels is set, just returns it; with
 * SendToPanels it walks every panel of the connected location and changes its password. tmrPass
 * ticks through the SendPasswordJob rows and times each row out, while tmrGen waits for each
 * panel's acknowledgement and resends. In the forward phase each panel is sent the new password
 * with the value it holds; each acceptance is recorded in the database at once and the panel is
 * added to changed_. A refusal, an unreachable panel, repeated silence or an Abort switches to
 * setting back, which returns the changed panels to the old password and forgets their records.
 * Only a walk that every panel accepted stores the password for the location and switches each
 * link to it.
 */
#include "config/PasswordForm.h"

#include "comm/TQVProtocolForm.h"
#include "services/ConfigServices.h"
#include "services/DialogOpeners.h"
#include "services/ExplorerServices.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "widgets/JobDialog.h"

#include "comm/Crc16.h"
#include "comm/MessageTypes.h"
#include "data/DataModule.h"
#include "data/PanelPasswordRecords.h"
#include "data/LocationFilter.h"
#include "texts/LangStrings.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

// Points at the most recently constructed form; the destructor clears it only when it still points
// at that form.
TFrmPassword* FrmPassword = nullptr;

namespace {

// tmrPass ticks every 250 ms. The row timeouts in SendPasswordJob count these ticks, so 100 is
// about 25 seconds and 15 about 3.75 seconds without progress.
constexpr int StepperInterval = 250;
// Milliseconds tmrGen waits for a panel's acknowledgement before resending.
constexpr int ReplyTimeout = 5000;
constexpr int HighestOwnPanelModel = 4; // above: readers behind a multi-reader panel
constexpr std::uint8_t RefusedBit = 0x80; // of an acknowledgement's [2]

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
constexpr int kEmptyPassword = 2995;
constexpr int kSettingBack = 2996;
constexpr int kNotSetBack = 2997;
constexpr int kNotStored = 2998;
constexpr int kJobAborted = 2999;
constexpr int kLocationNotStored = 4677; // "The location could not be stored: "
constexpr const char* ErrorsWarning = "WARNING: There were error(s) sending the new password, scroll down to view!";

// Looks up a language string and appends suffix, such as ":" for field labels.
QString Text(int id, const char* suffix = "")
{
    return LoadLangString(id) + suffix;
}

// The edit masks its text and stops typing at MaxPasswordLength, the same limit
// PanelAcceptsPassword checks.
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
    // Only 0x20 to 0x7E pass, so a tab (0x09) or "é" (0xE9) is refused. An empty string passes
    // here and is caught in BitBtnSendClick.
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

// Each row pairs a routine with its timeout in tmrPass ticks, the flag that marks it done, and the
// status line shown when it starts; the row with no routine ends the job. The start row runs the
// whole panel walk and finishes when startDone_ is set.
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

    // Both timers are created stopped; BitBtnSendClick starts them.
    tmrPass = new vcl::TTimer(this, StepperInterval, false);
    tmrPass->SetOnTimer([this] { tmrPassTimer(); });
    tmrGen = new vcl::TTimer(this, ReplyTimeout, false);
    tmrGen->SetOnTimer([this] { tmrGenTimer(); });

    // Enter in the first edit moves on to the second.
    connect(EdtNewPass, &QLineEdit::returnPressed, edtVerifyNew, [this] { edtVerifyNew->setFocus(); });
    // Save is judged again on every change and when editing ends in the verify edit.
    connect(edtVerifyNew, &QLineEdit::textChanged, this, &TFrmPassword::edtVerifyNewChange);
    connect(edtVerifyNew, &QLineEdit::editingFinished, this, &TFrmPassword::edtVerifyNewChange);
    connect(BitBtnSend, &QPushButton::clicked, this, &TFrmPassword::BitBtnSendClick);
    connect(BitBtnCncl, &QPushButton::clicked, this, &QDialog::reject);
    FrmPassword = this;
}

TFrmPassword::~TFrmPassword()
{
    // Disconnecting first keeps the verify edit's signals, emitted while the widgets are torn
    // down, from reaching edtVerifyNewChange.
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
    // The job counts as running while tmrPass is enabled; the abort callback and the
    // acknowledgement handler both check this.
    return tmrPass->Enabled();
}

void TFrmPassword::SetCurrentPassword(const QString& password)
{
    // The Latin-1 text is what setting back sends, and its value is taken as what every panel
    // holds unless a record says otherwise.
    currentText_ = password.toLatin1().toStdString();
    OldPasswordValue = comm::NetworkPasswordValueOf(currentText_);
}

void TFrmPassword::FormShow()
{
    // Readies the form for a new entry; Save stays disabled until both edits have been changed.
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
    // Save with either edit untouched closes as cancelled. The checks then run in order: the two
    // entries must match, then be non-empty and acceptable to a panel.
    if (!EdtNewPass->isModified() || !edtVerifyNew->isModified()) {
        reject();
        return;
    }
    if (EdtNewPass->text() != edtVerifyNew->text()) {
        edtVerifyNew->setFocus();
        vcl::MessageDlg(Text(kVerifyWrong), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    if (EdtNewPass->text().isEmpty() || !PanelAcceptsPassword(EdtNewPass->text())) {
        EdtNewPass->setFocus();
        vcl::MessageDlg(Text(EdtNewPass->text().isEmpty() ? kEmptyPassword : kPrintableOnly), vcl::MsgKind::Error,
            vcl::mbOK, this);
        return;
    }
    // Without sending, the password is only accepted, and RegisterNetworkPassword hands it back in
    // that case alone.
    if (!SendToPanels || !engine_) {
        Accepted = true;
        accept();
        return;
    }
    newPasswordText_ = EdtNewPass->text();
    progress_ = 0;
    // The total counts readers, while progress_ rises once per panel that takes the password, so
    // the progress stops at progressTotal_.
    progressTotal_ = explorer_ ? static_cast<int>(explorer_->ReadersOfLocation(ConnectedLocationName()).size()) : 0;
    if (shell_) {
        shell_->SetJobProgress(0, progressTotal_);
        shell_->ShowJobProgress();
    }
    StartJobDialog();
    // All walk state is reset here, so a retry from the timeout prompt starts clean; jobTicks_ 0
    // makes the first tick start row 0 without checking a done flag.
    ErrorsOccurred = false;
    PasswordJobAbort = false;
    walkFailed_ = false;
    abortPending_ = false;
    phase_ = Phase::Forward;
    changed_.clear();
    jobStep_ = 0;
    jobTicks_ = 0;
    tmrPass->SetEnabled(true);
    tmrGen->SetEnabled(true);
}

void TFrmPassword::StartJobDialog()
{
    TfrmTagUpdateWait* job = frmTagUpdateWait;
    if (!job)
        return;
    // The abort callback declines with false when no send is running; otherwise it only raises
    // PasswordJobAbort, which tmrPassTimer acts on at its next tick.
    job->SetJob(Text(kJobCaption), this, [this] {
        if (!SendRunning())
            return false;
        PasswordJobAbort = true;
        return true;
    });
    // The memo is cleared only when the dialog is not already showing, so lines from a running job
    // are kept.
    if (!job->isVisible()) {
        job->MemoStatus->clear();
        job->ShowModal();
    }
}

void TFrmPassword::StopJob()
{
    // Ends a job: both timers stop, the reply registration is closed and the shell's progress is
    // hidden, and jobStep_ returns to row 0.
    jobStep_ = 0;
    tmrPass->SetEnabled(false);
    tmrGen->SetEnabled(false);
    replies_.Close();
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
    // jobTicks_ 0 means the current row has not been started yet.
    if (jobTicks_ != 0) {
        if (PasswordJobAbort) {
            PasswordJobAbort = false;
            // The panel a message is on its way to may take it: its answer is awaited (without resends) so
            // that what it holds is known.
            if (!startDone_ && CurrentPanel() && tmrGen->Enabled()) {
                abortPending_ = true;
                return;
            }
            EndAborted();
            return;
        }
        const JobRow& row = SendPasswordJob[jobStep_];
        if (!(this->*row.done)) {
            // With timeout 100, the row gives up on the tick that finds jobTicks_ at 101. Replies
            // and resends set jobTicks_ back to 1, so the count runs only between them.
            if (jobTicks_++ > row.timeout) {
                StopJob();
                CloseJobDialog();
                // Yes restarts the whole job through BitBtnSendClick, with the edits still holding
                // the new password; No sets back the panels already changed, if there are any.
                if (vcl::MessageDlg(Text(kTimeoutRetry), vcl::MsgKind::Warning, vcl::mbYesNo, this) == vcl::mrYes) {
                    BitBtnSendClick();
                } else if (phase_ == Phase::Forward && !changed_.empty()) {
                    StartJobDialog();
                    StartSettingBack();
                    tmrPass->SetEnabled(true);
                }
            }
            return;
        }
        // A finished row advances, and the next one starts in the same tick.
        ++jobStep_;
        jobTicks_ = 0;
    }
    const JobRow& row = SendPasswordJob[jobStep_];
    if (row.routine) {
        ShowStatus(row.status);
        this->*row.done = false;
        // jobTicks_ is set before the routine runs, because the routine can set it again or end
        // the job itself.
        jobTicks_ = 1;
        (this->*row.routine)();
        return;
    }
    // The row with no routine ends the job.
    StopJob();
    FinishWalk();
}

// Panels that took the new password are set back; an Abort while that runs leaves the rest recorded.
void TFrmPassword::EndAborted()
{
    abortPending_ = false;
    // Only a forward walk with changed panels has anything to set back; otherwise the job stops at
    // once.
    if (phase_ == Phase::Forward && !changed_.empty()) {
        ShowStatus(Text(kJobAborted));
        StartSettingBack();
        return;
    }
    StopJob();
    CloseJobDialog();
}

void TFrmPassword::FinishWalk()
{
    // After a failure nothing is stored for the location and no link changes its password; panels
    // still recorded keep their records.
    if (walkFailed_) {
        ShowStatus(ErrorsWarning);
        ShowStatus(Text(kNotStored));
        ShowStatus(Text(kJobComplete));
        if (frmTagUpdateWait)
            FinishJobDialog(frmTagUpdateWait);
        return;
    }
    // Every panel took it: stored with the records cleared, then the links speak it.
    try {
        // A store failure is only reported; the links are still switched and the form accepted.
        panelpasswords::StoreTakenByAll(DM->TalvexConnection, ConnectedLocationName(), newPasswordText_);
    } catch (const ads::EAdsDatabaseError& error) {
        ShowStatus(Text(kLocationNotStored) + error.Message());
    }
    // Each distinct nonzero port gets the new password.
    for (int port : ports_)
        engine_->SetNetworkPassword(static_cast<comm::PortHandle>(port), newPasswordText_.toStdString());
    Accepted = true;
    ShowStatus(Text(kJobComplete));
    if (frmTagUpdateWait)
        FinishJobDialog(frmTagUpdateWait);
    accept();
}

void TFrmPassword::CollectPanels()
{
    // Rebuilds the target list from READERS.DBF for the connected location, in PASSRDR index
    // order. Own-panel rows group by adjacency, and multi-reader panels group by PANEL_SN.
    panels_.clear();
    ports_.clear();
    LastSerial.clear();
    SentPanelSerials.clear();
    const QString location = ConnectedLocationName();
    ads::TAdsTable readers(DM->TalvexConnection, "READERS.DBF");
    readers.SetIndexName("PASSRDR");
    readers.SetFilter(kLocationFilter, { location });
    readers.SetFiltered(true);
    readers.Open();
    // Maps a PANEL_SN to its index in panels_, so rows of one multi-reader panel join even when
    // they are not next to each other.
    QHash<QString, std::size_t> multiReaderPanels;
    for (readers.First(); !readers.Eof(); readers.Next()) {
        const QString reader = readers.FieldByName("READER_ID").AsString().trimmed();
        const QString panel = readers.FieldByName("PANEL_SN").AsString().trimmed();
        PanelTarget target;
        if (readers.FieldByName("RDR_TYPE").AsInteger() <= HighestOwnPanelModel) {
            // The rows of one panel share the serial number up to its "-" and lie next to each other.
            const QString serial = readers.FieldByName("SERIAL_NUM").AsString().trimmed().section('-', 0, 0);
            // Rows whose trimmed LOCATION differs are skipped, even when the filter let them
            // through.
            if (readers.FieldByName("LOCATION").AsString().trimmed() != location)
                continue;
            // Serials "100-1" and "100-2" both give "100", so the second row's reader joins the
            // first panel. The empty check keeps back() off an empty list when the first serial is
            // empty and so matches the cleared LastSerial.
            if (serial == LastSerial && !panels_.empty()) {
                panels_.back().readers << reader;
                continue;
            }
            LastSerial = serial;
            target.sending = Text(kSendingTo) + reader + Text(kPleaseWait);
        } else {
            if (const auto found = multiReaderPanels.constFind(panel); found != multiReaderPanels.cend()) {
                panels_[*found].readers << reader;
                continue;
            }
            SentPanelSerials << panel;
            multiReaderPanels.insert(panel, panels_.size());
            target.sending = Text(kSendingTo) + " panel serial number " + panel + Text(kPleaseWait);
        }
        // Port and node come from the group's first row; port 0 means no open link.
        target.port = static_cast<int>(readers.FieldByName("COM_HANDEL").AsInteger());
        target.node = static_cast<int>(readers.FieldByName("NODE_ID").AsInteger());
        target.reader = reader;
        target.readers << reader;
        panels_.push_back(target);
        // ports_ lists each nonzero port once, for FinishWalk.
        if (target.port != 0 && !ports_.contains(target.port))
            ports_ << target.port;
    }
    // A panel that took another password in an unfinished change is sent the value it holds.
    for (PanelTarget& target : panels_) {
        target.held = OldPasswordValue;
        for (const QString& reader : target.readers)
            if (const auto recorded = panelpasswords::Recorded(DM->TalvexConnection, location, reader)) {
                target.held = *recorded;
                break;
            }
    }
}

void TFrmPassword::SendPasswordStart()
{
    // Runs as the start row: it collects the targets and sends to the first one. Later panels are
    // driven by acknowledgements and timeouts.
    resendCount_ = 0;
    CollectPanels();
    next_ = 0;
    const bool none = panels_.empty();
    // With no targets, or a first step that sent nothing, the job is marked aborted and the user
    // is told.
    if (none || !SendPasswordStep(false)) {
        if (!none && walkFailed_) {
            // The first panel could not be reached: nothing changed, nothing to set back.
            startDone_ = true;
            return;
        }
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
    // The complete row is done at once, so the job ends on the following tick.
    completeDone_ = true;
}

const TFrmPassword::PanelTarget* TFrmPassword::CurrentPanel() const
{
    // next_ indexes panels_ in the forward phase and changed_ while setting back; past the end
    // there is no current panel.
    const std::vector<PanelTarget>& list = phase_ == Phase::Forward ? panels_ : changed_;
    return next_ < list.size() ? &list[next_] : nullptr;
}

QString TFrmPassword::CurrentReader() const
{
    const PanelTarget* panel = CurrentPanel();
    return panel ? panel->reader : QString();
}

bool TFrmPassword::SendPasswordStep(bool advance)
{
    // While setting back, each step goes through SetBackStep.
    if (phase_ == Phase::SettingBack)
        return SetBackStep();
    if (advance)
        ++next_;
    resendCount_ = 0;
    const PanelTarget* panel = CurrentPanel();
    // Past the last panel, startDone_ marks the walk finished for tmrPassTimer.
    if (!panel) {
        startDone_ = true;
        return false;
    }
    // A panel without an open link cannot be reached (channel 0 would change every link's password).
    if (panel->port == 0) {
        PanelFailed();
        // PanelFailed has switched to setting back. True means a set-back send is now out; false
        // means none was needed.
        return phase_ == Phase::SettingBack && !startDone_;
    }
    ShowStatus(panel->sending);
    SendToCurrentPanel();
    return true;
}

void TFrmPassword::SendToCurrentPanel()
{
    // Each send registers a fresh wait for the SetNetworkPassword acknowledgement from this port
    // and node, replacing replies_. Acknowledgements that arrive after the job stopped are
    // dropped.
    const PanelTarget& panel = *CurrentPanel();
    ReplyWait wait;
    wait.AckTypes = { comm::MessageType::SetNetworkPassword };
    wait.Port = panel.port;
    wait.Node = panel.node;
    replies_ = DialogReplies.Register(
        ReplyDialog::NetworkPassword, wait, [](const std::uint8_t*) { }, [this](const std::uint8_t* ack) {
            if (SendRunning())
                SendNextPassword(ack);
        });
    // In the forward phase the panel is told the value it holds and given the new text; when
    // setting back it is told the new value and given the old text again.
    const bool forward = phase_ == Phase::Forward;
    const std::uint16_t carried = forward ? panel.held : comm::NetworkPasswordValueOf(newPasswordText_.toStdString());
    engine_->TxSetNwPasswordKeepingLink(static_cast<comm::PortHandle>(panel.port), static_cast<std::uint8_t>(panel.node),
        carried, forward ? newPasswordText_.toStdString() : currentText_);
}

// The current panel was given up, refused or cannot be reached.
void TFrmPassword::PanelFailed()
{
    // ErrorsOccurred is set for any failure, in either phase.
    ErrorsOccurred = true;
    replies_.Close();
    if (phase_ == Phase::SettingBack) {
        // It keeps its record: the next change sends it the value it holds.
        ShowStatus(Text(kNotSetBack) + CurrentReader());
        return;
    }
    // A forward failure ends the walk and sets back the panels already changed.
    ShowStatus(Text(kCouldNotSendTo) + CurrentReader());
    StartSettingBack();
}

void TFrmPassword::StartSettingBack()
{
    // walkFailed_ keeps FinishWalk from storing anything. jobTicks_ 1 restarts the start row's
    // timeout, and tmrGen runs again only when a set-back send is out.
    walkFailed_ = true;
    phase_ = Phase::SettingBack;
    next_ = 0;
    resendCount_ = 0;
    jobTicks_ = 1;
    tmrGen->SetEnabled(false);
    if (SetBackStep())
        tmrGen->SetEnabled(true);
}

bool TFrmPassword::SetBackStep()
{
    // The loop body always returns, so this works as a test of whether next_ is still inside
    // changed_.
    for (; next_ < changed_.size(); ++next_) {
        resendCount_ = 0;
        ShowStatus(Text(kSettingBack) + CurrentReader());
        SendToCurrentPanel();
        return true;
    }
    startDone_ = true;
    return false;
}

void TFrmPassword::SendNextPassword(const std::uint8_t* message)
{
    const PanelTarget* panel = CurrentPanel();
    // Acknowledgements from other nodes, or when there is no current panel, are ignored. A
    // matching reply stops the wait and restarts the row's tick count.
    if (!panel || message[1] != panel->node)
        return;
    tmrGen->SetEnabled(false);
    jobTicks_ = 1;
    // 0x81 in byte 2 is a refusal, while 0x01 is not.
    const bool refused = (message[2] & RefusedBit) != 0;
    const QString location = ConnectedLocationName();
    if (phase_ == Phase::Forward) {
        if (refused) {
            PanelFailed(); // starts setting back
            return;
        }
        // Recorded at once: whatever happens next, the database says what this panel holds.
        panelpasswords::Record(
            DM->TalvexConnection, location, panel->readers, comm::NetworkPasswordValueOf(newPasswordText_.toStdString()));
        changed_.push_back(*panel);
        if (progress_ < progressTotal_ && shell_)
            shell_->SetJobProgress(++progress_, progressTotal_);
        // An abort raised while this answer was awaited is carried out now that the panel's state
        // is known.
        if (abortPending_)
            return EndAborted();
        if (SendPasswordStep(true))
            tmrGen->SetEnabled(true);
        return;
    }
    // A refused set-back keeps its record; a taken one drops it, since the panel was sent the old
    // password again.
    if (refused)
        PanelFailed();
    else
        panelpasswords::Forget(DM->TalvexConnection, location, panel->readers);
    // The walk moves on in this phase whether or not the panel took it.
    ++next_;
    if (abortPending_)
        return EndAborted();
    if (SetBackStep())
        tmrGen->SetEnabled(true);
}

void TFrmPassword::tmrGenTimer()
{
    // tmrGen fires when no acknowledgement came within ReplyTimeout. A finished walk, or one past
    // its last panel, needs nothing more.
    tmrGen->SetEnabled(false);
    if (startDone_ || !CurrentPanel())
        return;
    jobTicks_ = 1;
    if (abortPending_) {
        // No answer came: the panel kept what it held.
        if (phase_ == Phase::SettingBack)
            ShowStatus(Text(kNotSetBack) + CurrentReader());
        return EndAborted();
    }
    // Up to MaxResends resends follow the first send, so a panel gets MaxResends + 1 sends in all
    // before it is given up.
    if (resendCount_ < MaxResends) {
        ++resendCount_;
        ShowStatus(Text(kRetrySendingTo) + CurrentReader());
        SendToCurrentPanel();
        tmrGen->SetEnabled(true);
        return;
    }
    if (phase_ == Phase::Forward) {
        PanelFailed(); // starts setting back
        return;
    }
    // Setting back gives up only this panel and goes on with the next.
    PanelFailed();
    ++next_;
    if (SetBackStep())
        tmrGen->SetEnabled(true);
}

void RegisterNetworkPassword(DialogOpeners& dialogs, std::function<int(TFrmPassword&)> exec)
{
    // Each request builds a fresh form on the stack with the shared neighbours. It runs the form
    // through exec when one is given, or modally otherwise, and always reports the request as
    // handled.
    dialogs.Register<NetworkPasswordRequest>([exec](NetworkPasswordRequest& request) {
        QWidget* parent = Neighbours.Shell ? Neighbours.Shell->DialogParent() : nullptr;
        TFrmPassword form(Neighbours.ProtocolEngine, Neighbours.Shell, Neighbours.Explorer, parent);
        form.SendToPanels = request.SendToPanels;
        form.LocationName = request.Location;
        form.SetCurrentPassword(request.CurrentPassword);
        form.setWindowTitle(request.Caption);
        form.FormShow();
        if (exec)
            exec(form);
        else
            form.exec();
        // Only a form that did not send hands its new password back; a sending form leaves
        // request.Accepted untouched.
        if (form.Accepted && !form.SendToPanels)
            request.Accepted = form.NewPassword();
        return true;
    });
}
