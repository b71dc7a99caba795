/*
 * Holds the anti-passback forgive dialog and the commands that send a forgive. The dialog checks
 * each card edit when the focus leaves it and checks both again on OK. Range1Click and User1Click
 * first get the selected node through ForgiveDialogNode, ask the card-holder service for the
 * cards, parse them, run ForgiveApb and pass the outcome to ReportForgive. All1Click skips the
 * first two steps. ForgiveApb sends one message to a single reader, or waits on each reader of the
 * connected location or of a group. A whole-location run also clears the stored in/out state of
 * that card range.
 */
#include "cards/Forgive.h"

#include "comm/NetMessage.h"
#include "comm/TQVProtocolForm.h"
#include "data/ActivityLogService.h"
#include "data/DataModule.h"
#include "services/BulkRunGuard.h"
#include "services/CardHolderServices.h"
#include "services/CloudServices.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "services/TransactionServices.h"
#include "texts/LangStrings.h"
#include "widgets/DialogLayout.h"

#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>

namespace {

constexpr int kRange = 3200;
constexpr int kFirst = 3201;
constexpr int kLast = 3202;
constexpr int kOk = 1650;
constexpr int kCancel = 1651;

// A card number as typed: digits only; none for any other text.
std::optional<qint64> Number(const QLineEdit* edit)
{
    // Example: " 00100 " gives 100. Empty text, more than 10 characters, or any non-digit such as
    // "-5" gives nothing. Ten digits still fit in qint64.
    const QString text = edit->text().trimmed();
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    for (const QChar c : text)
        if (!c.isDigit())
            return std::nullopt;
    return text.toLongLong();
}

} // namespace

TfrmForgive::TfrmForgive(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmForgive");
    setWindowTitle("Antipassabck Forgive");
    grpRange = new QGroupBox(LoadLangString(kRange), this);
    grpRange->setObjectName("grpRange");
    lblFirst = new QLabel(LoadLangString(kFirst) + ": ", grpRange);
    lblFirst->setObjectName("lblFirst");
    // The default range 1 to 100 is shown with leading zeros, which Number accepts.
    edtFirst = new QLineEdit("00001", grpRange);
    edtFirst->setObjectName("edtFirst");
    lblLast = new QLabel(LoadLangString(kLast) + ": ", grpRange);
    lblLast->setObjectName("lblLast");
    edtLast = new QLineEdit("00100", grpRange);
    edtLast->setObjectName("edtLast");
    auto* form = new QFormLayout(grpRange);
    form->addRow(lblFirst, edtFirst);
    form->addRow(lblLast, edtLast);
    btnOK = new QPushButton(LoadLangString(kOk), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton(LoadLangString(kCancel), this);
    btnCancel->setObjectName("btnCancel");
    auto* body = new QVBoxLayout;
    body->addWidget(grpRange);
    LayOutDialog(this, body, { btnOK, btnCancel });
    connect(btnOK, &QPushButton::clicked, this, &TfrmForgive::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The filters let eventFilter see the focus leaving either edit.
    edtFirst->installEventFilter(this);
    edtLast->installEventFilter(this);
}

void TfrmForgive::SetSingleCard(bool single)
{
    // single_ is read by the two checks: edtLastExit then accepts at once, and edtFirstExit skips
    // the comparison with the last card.
    single_ = single;
    edtLast->setVisible(!single);
    lblLast->setVisible(!single);
}

void TfrmForgive::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The default text is selected, so typing replaces it.
    edtFirst->setFocus();
    edtFirst->selectAll();
}

bool TfrmForgive::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == edtFirst || watched == edtLast)) {
        // Checked once the focus has moved, so that the refusal can put it back.
        QMetaObject::invokeMethod(
            this, [this, watched] { watched == edtFirst ? edtFirstExit() : edtLastExit(); },
            Qt::QueuedConnection);
    }
    // The event goes on to the base filter rather than being consumed here.
    return QDialog::eventFilter(watched, event);
}

bool TfrmForgive::Refuse(QLineEdit* edit, const char* text)
{
    // Returns false, so a check can refuse with a single return statement.
    vcl::ShowMessage(text, this);
    edit->setFocus();
    return false;
}

bool TfrmForgive::edtFirstExit()
{
    // The check on the first card refuses an invalid number, then a value above 65535, because
    // card numbers are 16-bit.
    const std::optional<qint64> first = Number(edtFirst);
    if (!first)
        return Refuse(edtFirst, "Invalid card number, please re-enter");
    if (*first > 65535)
        return Refuse(edtFirst, "First card value is too large, please re-enter!");
    // The first card is compared only when the last card also parses. An invalid last card is left
    // for edtLastExit to refuse. Example: first 200 and last 100 is refused here.
    if (!single_) {
        const std::optional<qint64> last = Number(edtLast);
        if (last && *last < *first)
            return Refuse(edtFirst, "First card value > last card, please re-enter!");
    }
    return true;
}

bool TfrmForgive::edtLastExit()
{
    // With one card, the last edit is hidden and always passes.
    if (single_)
        return true;
    const std::optional<qint64> last = Number(edtLast);
    if (!last)
        return Refuse(edtLast, "Invalid card number, please re-enter");
    if (*last > 65535)
        return Refuse(edtLast, "Last card value is too large, please re-enter!");
    const std::optional<qint64> first = Number(edtFirst);
    if (first && *last < *first)
        return Refuse(edtLast, "Last card value < first card, please re-enter!");
    return true;
}

// The checks run in order and stop at the first refusal, so only one message is shown and the
// focus lands on that edit.
void TfrmForgive::accept()
{
    if (edtFirstExit() && edtLastExit())
        QDialog::accept();
}

// ---- The forgive commands ----

namespace {

constexpr int AllForgivenText = 207;
constexpr int RangeForgivenText = 208;
constexpr int CardForgivenText = 210;
constexpr int NoGroupText = 4695; // "Could not find the group database entry."
constexpr int NotConnectedText = 123; // "Not currently connected to "
// The most panel serials that ForgiveApb remembers.
constexpr int PanelListSize = 100;

// A card number as typed in the forgive dialog; nothing when it is no 16-bit number.
std::optional<quint16> CardNumber(const QString& text)
{
    // Unlike Number, this accepts a sign and 0. Example: " 42 " gives 42, while "70000" or "-1"
    // gives nothing.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > 0xFFFF)
        return std::nullopt;
    return static_cast<quint16>(value);
}

} // namespace

// engine may be null. ForgiveApb then sends nothing.
TForgiveCommands::TForgiveCommands(MainShell& shell, comm::TQVProtocolForm* engine)
    : shell_(shell)
    , engine_(engine)
{
}

bool TForgiveCommands::ForgiveSelectionRefused()
{
    // The selection is accepted only when a location is connected, a location node is selected,
    // and the connected name equals column 0 of that node. Otherwise the message names the
    // selected node, or nothing when none is selected.
    const QString selected = SelectedLocationNode ? SelectedLocationNode->text(0) : QString();
    if (ConnectedLocationNode && SelectedLocationNode && ConnectedLocationName() == selected)
        return false;
    vcl::MessageDlg(
        LoadLangString(NotConnectedText) + selected, vcl::MsgKind::Error, vcl::mbOK, shell_.DialogParent());
    return true;
}

std::optional<int> TForgiveCommands::ForgiveDialogNode()
{
    ExplorerServices* explorer = Neighbours.Explorer;
    // Refuses without a message when ExpPriv is above 1 or a service is absent. The card-holder
    // service is required because the range and card commands ask through it.
    if (shell_.RunState().ExpPriv > 1 || !explorer || !Neighbours.CardHolders)
        return std::nullopt;
    int node = 0;
    int port = 0;
    bool multiple = false;
    // When no reader is selected, this returns nothing quietly. When the selection is refused, a
    // message is shown first.
    if (!explorer->GetSelectedReader(node, port, multiple) || ForgiveSelectionRefused())
        return std::nullopt;
    return node;
}

ForgiveOutcome TForgiveCommands::ForgiveApb(quint16 first, quint16 last)
{
    ForgiveOutcome outcome;
    ExplorerServices* explorer = Neighbours.Explorer;
    // All1Click reaches this without ForgiveDialogNode, so the privilege and selection are checked
    // here too.
    if (shell_.RunState().ExpPriv > 1 || !explorer || !engine_)
        return outcome;
    int node = 0;
    int port = 0;
    bool multiple = false;
    if (!explorer->GetSelectedReader(node, port, multiple) || ForgiveSelectionRefused())
        return outcome;
    // A node from 1 to HighestBusNode with a port is a single reader. Its forgive is sent without
    // awaiting a reply, so Silent stays empty.
    if (node >= 1 && node <= comm::HighestBusNode && port != 0) {
        // One answering reader: one message, nothing awaited.
        engine_->TxApbForgive(port, static_cast<std::uint8_t>(node), first, last);
        outcome.Sent = true;
        return outcome;
    }
    const QString location = ConnectedLocationName();
    // Node 0 with port 0 is the whole location. Any other selection that is not a single reader is
    // treated as a group.
    const bool wholeLocation = node == 0 && port == 0;
    QList<SiteReader> readers;
    if (wholeLocation) {
        readers = explorer->ReadersOfLocation(location);
    } else {
        ExplorerReplyServices* lookups = Neighbours.ExplorerReplies;
        // Once the group lookup succeeds, GROUP_ID and GRP_NODE are read from the current record
        // of DM->ApllGroups.
        if (!lookups || !DM || !lookups->FindConnGroupRecord(explorer->SelectedReaderText(), location)) {
            vcl::MessageDlg(
                LoadLangString(NoGroupText), vcl::MsgKind::Error, vcl::mbOK, shell_.DialogParent());
            return outcome;
        }
        readers = explorer->ReadersOfGroup(location, DM->ApllGroups.FieldByName("GROUP_ID").AsString(),
            static_cast<int>(DM->ApllGroups.FieldByName("GRP_NODE").AsInteger()));
    }
    // The guard stays in scope to the end of the function, across the loop and the in/out
    // clearing.
    TBulkRunGuard guard(shell_);
    QStringList panels;
    for (const SiteReader& reader : readers) {
        // Readers that were not found, or that have no port, are neither addressed nor named as
        // silent.
        if (!reader.Found || reader.Port == 0)
            continue;
        // The doors of a multi-door panel share its anti-passback memory: the panel's first door takes it.
        if (reader.Model > 2) {
            // Example: three doors of one panel with a model above 2 send once, for the first
            // door. The next two are skipped. Models 1-2 are addressed door by door.
            if (panels.contains(reader.PanelSerial))
                continue;
            if (panels.size() < PanelListSize)
                panels << reader.PanelSerial;
        }
        // Sent is set before the wait, so a reader that never answers still counts as sent and is
        // named in Silent.
        outcome.Sent = true;
        if (!explorer->SendApbForgiveAndWait(reader.Port, reader.Node, first, last))
            outcome.Silent << reader.Name.trimmed();
    }
    // Only a whole-location run clears the stored in/out range. A group run does not.
    if (wholeLocation && Neighbours.Transactions)
        Neighbours.Transactions->ClearUserInOutRange(location, first, last);
    return outcome;
}

// Unlike ForgiveApb, this has no privilege or selection check and no panel deduplication. Only
// readers with no port are skipped.
ForgiveOutcome TForgiveCommands::ForgiveApbLocation(const QString& location, quint16 first, quint16 last)
{
    ForgiveOutcome outcome;
    ExplorerServices* explorer = Neighbours.Explorer;
    if (!explorer)
        return outcome;
    {
        // The guard is released before the in/out range is cleared, and that range is cleared even
        // when no reader was addressed.
        TBulkRunGuard guard(shell_);
        // Every door of a panel is addressed here.
        for (const SiteReader& reader : explorer->ReadersOfLocation(location)) {
            if (reader.Port == 0)
                continue;
            outcome.Sent = true;
            if (!explorer->SendApbForgiveAndWait(reader.Port, reader.Node, first, last))
                outcome.Silent << reader.Name.trimmed();
        }
    }
    if (Neighbours.Transactions)
        Neighbours.Transactions->ClearUserInOutRange(location, first, last);
    return outcome;
}

void TForgiveCommands::ReportForgive(
    int doneId, const ForgiveOutcome& outcome, quint16 first, quint16 last, const QString& logLine)
{
    // When nothing was sent, there is no message, no cloud update and no log line.
    if (!outcome.Sent)
        return;
    // The cloud is given the connected location's name.
    if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
        Neighbours.Cloud->CloudForgiveUserRange(ConnectedLocationName(), first, last);
    QString text = LoadLangString(doneId);
    QString line = logLine;
    if (!outcome.Silent.isEmpty()) {
        // Example: Silent {"Door A", "Door B"} adds "There were 2 doors, Door A, Door B, that were
        // unable…". The log line gains " with 2 readers not responding."
        text += QString("\nThere were %1 doors, %2 that were unable to perform the forgive!")
                    .arg(outcome.Silent.size())
                    .arg(outcome.Silent.join(", ") + ", ");
        line += QString(" with %1 readers not responding.").arg(outcome.Silent.size());
    }
    vcl::ShowMessage(text, shell_.DialogParent());
    if (Neighbours.ActivityLog)
        Neighbours.ActivityLog->LogActivity(line);
}

void TForgiveCommands::All1Click()
{
    // Covers cards 1 to 65535. Card 0 is not included.
    const ForgiveOutcome outcome = ForgiveApb(1, 65535);
    ReportForgive(AllForgivenText, outcome, 1, 65535, LoadLangString(AllForgivenText));
}

void TForgiveCommands::Range1Click()
{
    const std::optional<int> node = ForgiveDialogNode();
    if (!node)
        return;
    QString firstText;
    QString lastText;
    // AskForgiveRange fills the texts. False means no range was given.
    if (!Neighbours.CardHolders->AskForgiveRange(false, firstText, lastText))
        return;
    const std::optional<quint16> first = CardNumber(firstText);
    const std::optional<quint16> last = CardNumber(lastText);
    // Text that does not parse sends nothing and shows no message.
    if (!first || !last)
        return;
    const ForgiveOutcome outcome = ForgiveApb(*first, *last);
    // The log line joins language strings, the typed texts, the node from ForgiveDialogNode and
    // the connected location.
    ReportForgive(RangeForgivenText, outcome, *first, *last,
        LoadLangString(4163) + firstText + LoadLangString(366) + lastText + LoadLangString(4164)
            + QString::number(*node) + LoadLangString(4147) + ConnectedLocationName());
}

void TForgiveCommands::User1Click()
{
    const std::optional<int> node = ForgiveDialogNode();
    if (!node)
        return;
    QString cardText;
    QString unused;
    if (!Neighbours.CardHolders->AskForgiveRange(true, cardText, unused))
        return;
    const std::optional<quint16> card = CardNumber(cardText);
    if (!card)
        return;
    // One card is forgiven as a range from that card to itself.
    const ForgiveOutcome outcome = ForgiveApb(*card, *card);
    ReportForgive(CardForgivenText, outcome, *card, *card,
        LoadLangString(4165) + cardText + LoadLangString(4166) + QString::number(*node) + LoadLangString(4147)
            + ConnectedLocationName());
}
