// Anti-passback forgive: clears the readers' in/out memory for all cards, a range or one card, on the
// site pane's selection (a reader, a group or the connected location) or on every reader of a location.
// A multi-door panel shares that memory, so a selection's run addresses each panel once. Only what was
// sent is reported, logged and mirrored to the cloud, naming the readers that never answered.
#include "mainwin/MainForm.h"

#include "comm/NetMessage.h"
#include "comm/TQVProtocolForm.h"
#include "data/ActivityLogService.h"
#include "data/DataModule.h"
#include "services/BulkRunGuard.h"
#include "services/CardHolderServices.h"
#include "services/CloudServices.h"
#include "services/ExplorerReplyServices.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "services/TransactionServices.h"
#include "texts/LangStrings.h"

#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"

#include <QTreeWidgetItem>
#include <optional>

namespace {

// Language-string ids of the three done messages, also used as the log line for all cards.
constexpr int AllForgivenText = 207;
constexpr int RangeForgivenText = 208;
constexpr int CardForgivenText = 210;
constexpr int NoGroupText = 4695; // "Could not find the group database entry."
constexpr int NotConnectedText = 123; // "Not currently connected to "
// The most panel serials remembered in one ForgiveApb run.
constexpr int PanelListSize = 100;

// A card number as typed in the forgive dialog; nothing when it is no 16-bit number.
std::optional<quint16> CardNumber(const QString& text)
{
    // Example: "65535" gives 65535, "65536" or "abc" gives nothing, and a leading "+" or
    // surrounding spaces are accepted.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > 0xFFFF)
        return std::nullopt;
    return static_cast<quint16>(value);
}

} // namespace

bool TQVMainForm::ForgiveSelectionRefused()
{
    // Column 0 of the selected location node is compared with the connected location's name. With
    // no selection, the message names nothing.
    const QString selected = SelectedLocationNode ? SelectedLocationNode->text(0) : QString();
    if (ConnectedLocationNode && SelectedLocationNode && ConnectedLocationName() == selected)
        return false;
    vcl::MessageDlg(LoadLangString(NotConnectedText) + selected, vcl::MsgKind::Error, vcl::mbOK, this);
    return true;
}

std::optional<int> TQVMainForm::ForgiveDialogNode()
{
    ExplorerServices* explorer = Neighbours.Explorer;
    // ExpPriv above 1 refuses without a message. CardHolders is required because the callers ask
    // for the cards through it.
    if (ExpPriv > 1 || !explorer || !Neighbours.CardHolders)
        return std::nullopt;
    int node = 0;
    int port = 0;
    bool multiple = false;
    // The node is returned only to appear in the log line. The forgive itself selects the reader
    // again in ForgiveApb.
    if (!explorer->GetSelectedReader(node, port, multiple) || ForgiveSelectionRefused())
        return std::nullopt;
    return node;
}

TQVMainForm::ForgiveOutcome TQVMainForm::ForgiveApb(quint16 first, quint16 last)
{
    ForgiveOutcome outcome;
    ExplorerServices* explorer = Neighbours.Explorer;
    // The check is repeated because All1Click calls ForgiveApb directly. Without ProtocolEngine
    // nothing is sent, even to a group.
    if (ExpPriv > 1 || !explorer || !ProtocolEngine)
        return outcome;
    int node = 0;
    int port = 0;
    bool multiple = false;
    if (!explorer->GetSelectedReader(node, port, multiple) || ForgiveSelectionRefused())
        return outcome;
    // A single reader gets one TxApbForgive and no wait, so nothing can be reported as silent.
    if (node >= 1 && node <= comm::HighestBusNode && port != 0) {
        // One answering reader: one message, nothing awaited.
        ProtocolEngine->TxApbForgive(port, static_cast<std::uint8_t>(node), first, last);
        outcome.Sent = true;
        return outcome;
    }
    const QString location = ConnectedLocationName();
    // Node 0 with port 0 means the whole connected location. Other selections go through the group
    // lookup.
    const bool wholeLocation = node == 0 && port == 0;
    QList<SiteReader> readers;
    if (wholeLocation) {
        readers = explorer->ReadersOfLocation(location);
    } else {
        ExplorerReplyServices* lookups = Neighbours.ExplorerReplies;
        // The lookup must succeed before GROUP_ID and GRP_NODE are read from the current record of
        // DM->ApllGroups. Otherwise the group error is shown and nothing is sent.
        if (!lookups || !DM || !lookups->FindConnGroupRecord(explorer->SelectedReaderText(), location)) {
            vcl::MessageDlg(LoadLangString(NoGroupText), vcl::MsgKind::Error, vcl::mbOK, this);
            return outcome;
        }
        readers = explorer->ReadersOfGroup(location, DM->ApllGroups.FieldByName("GROUP_ID").AsString(),
            static_cast<int>(DM->ApllGroups.FieldByName("GRP_NODE").AsInteger()));
    }
    // The guard spans every wait and the in/out clearing.
    TBulkRunGuard guard(*this);
    QStringList panels;
    for (const SiteReader& reader : readers) {
        if (!reader.Found || reader.Port == 0)
            continue;
        // The doors of a multi-door panel share its anti-passback memory: the panel's first door takes it.
        if (reader.Model > 2) {
            // A panel serial already seen means this door's panel has already been sent the
            // forgive.
            if (panels.contains(reader.PanelSerial))
                continue;
            if (panels.size() < PanelListSize)
                panels << reader.PanelSerial;
        }
        // Marked as sent even if the reader never answers. That reader's trimmed name is then
        // added to Silent.
        outcome.Sent = true;
        if (!explorer->SendApbForgiveAndWait(reader.Port, reader.Node, first, last))
            outcome.Silent << reader.Name.trimmed();
    }
    // The user in/out range is cleared only for a whole-location run.
    if (wholeLocation && Neighbours.Transactions)
        Neighbours.Transactions->ClearUserInOutRange(location, first, last);
    return outcome;
}

TQVMainForm::ForgiveOutcome TQVMainForm::ForgiveApbLocation(const QString& location, quint16 first, quint16 last)
{
    ForgiveOutcome outcome;
    ExplorerServices* explorer = Neighbours.Explorer;
    if (!explorer)
        return outcome;
    {
        // The guard is scoped to the loop alone. The in/out range below is cleared after it is
        // released, whether or not any reader was addressed.
        TBulkRunGuard guard(*this);
        // Every door of a panel is addressed here.
        for (const SiteReader& reader : explorer->ReadersOfLocation(location)) {
            // No Found check and no panel deduplication here: every reader with a port is
            // addressed.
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

void TQVMainForm::ReportForgive(
    int doneId, const ForgiveOutcome& outcome, quint16 first, quint16 last, const QString& logLine)
{
    // An empty outcome (refused, cancelled or no readers) reports nothing.
    if (!outcome.Sent)
        return;
    // The cloud is given the same card range, only while MobileAccessOn is set.
    if (MobileAccessOn && Neighbours.Cloud)
        Neighbours.Cloud->CloudForgiveUserRange(ConnectedLocationName(), first, last);
    QString text = LoadLangString(doneId);
    QString line = logLine;
    if (!outcome.Silent.isEmpty()) {
        // Example: two silent readers "A" and "B" give "There were 2 doors, A, B, that were…", and
        // the log line gains " with 2 readers not responding."
        text += QString("\nThere were %1 doors, %2 that were unable to perform the forgive!")
                    .arg(outcome.Silent.size())
                    .arg(outcome.Silent.join(", ") + ", ");
        line += QString(" with %1 readers not responding.").arg(outcome.Silent.size());
    }
    vcl::ShowMessage(text, this);
    if (Neighbours.ActivityLog)
        Neighbours.ActivityLog->LogActivity(line);
}

void TQVMainForm::All1Click()
{
    // All cards are 1 to 65535, and the done text is also the log line.
    const ForgiveOutcome outcome = ForgiveApb(1, 65535);
    ReportForgive(AllForgivenText, outcome, 1, 65535, LoadLangString(AllForgivenText));
}

void TQVMainForm::Range1Click()
{
    const std::optional<int> node = ForgiveDialogNode();
    if (!node)
        return;
    QString firstText;
    QString lastText;
    if (!Neighbours.CardHolders->AskForgiveRange(false, firstText, lastText))
        return;
    const std::optional<quint16> first = CardNumber(firstText);
    const std::optional<quint16> last = CardNumber(lastText);
    // A text that is not a 16-bit number ends the command without a message.
    if (!first || !last)
        return;
    const ForgiveOutcome outcome = ForgiveApb(*first, *last);
    ReportForgive(RangeForgivenText, outcome, *first, *last,
        LoadLangString(4163) + firstText + LoadLangString(366) + lastText + LoadLangString(4164)
            + QString::number(*node) + LoadLangString(4147) + ConnectedLocationName());
}

void TQVMainForm::User1Click()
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
    // One card is sent as a range from that card to itself.
    const ForgiveOutcome outcome = ForgiveApb(*card, *card);
    ReportForgive(CardForgivenText, outcome, *card, *card,
        LoadLangString(4165) + cardText + LoadLangString(4166) + QString::number(*node) + LoadLangString(4147)
            + ConnectedLocationName());
}
