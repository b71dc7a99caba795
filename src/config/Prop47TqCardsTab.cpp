// The Cards page of the Dorvelle 46TQ+ panel dialog: program a card range into a time zone, program a
// card range as limited-use cards, and read the zones and limited-use state of up to 5000 cards back from
// the panel in numbered blocks, listed with the card holders' names. Both programming commands wait for
// the panel's acknowledgement before saying they were carried out.
#include "config/CardHolderNames.h"
#include "config/CardRangeControls.h"
#include "config/CardStatusLines.h"
#include "config/Prop47TqForm.h"
#include "config/Prop47TqPageTexts.h"
#include "config/Prop47TqTexts.h"

#include "comm/CardStatusBlock.h"
#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "services/CardHolderServices.h"
#include "services/ExplorerServices.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

using namespace tqprops;
namespace MessageType = comm::MessageType;

namespace {

// The panel's card status blocks are answered with the report's own type to accept one, or with
// bit 7 set to refuse it. CardsAck reads bit 7 of an acknowledgement the same way.
constexpr std::uint8_t AcceptBlock = MessageType::CardStatusReport;
constexpr std::uint8_t RefuseBlock = MessageType::CardStatusReport | 0x80;
// Only these four type values are named here. SetLimitedUseType makes the value editable for any
// type up to UsesType, and shows the date picker only for DaysType and WeeksType.
constexpr int DaysType = 0, WeeksType = 2, UsesType = 3, NoneType = 5;

// Refuses an edit's entry: the error box, the focus back in the edit.
bool Refuse(QWidget* parent, QLineEdit* edit, const QString& text)
{
    // Always returns false, so a validator that returns bool can end with `return Refuse(...)`.
    vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, parent);
    edit->setFocus();
    return false;
}

} // namespace

// Builds three boxes on the Cards page: zone programming, limited-use programming and the card
// display range. It also creates the two retrieval timers and wires every edit's exit check and
// every button.
void TProp47TqForm::BuildCardsSheet()
{
    auto* layout = new QVBoxLayout(CardsSheet);

    ProgCardsBox = new QGroupBox(LoadLangString(kProgCardsBox), CardsSheet);
    ProgCardsBox->setObjectName("ProgCardsBox");
    auto* prog = new QGridLayout(ProgCardsBox);
    ProgZoneEdit = NamedEdit("ProgZoneEdit", "00", ProgCardsBox);
    ProgStartEdit = NamedEdit("ProgStartEdit", "00001", ProgCardsBox);
    // With the start edit at 00001, the default range covers every card that ProgCardEditExit
    // accepts.
    ProgEndEdit = NamedEdit("ProgEndEdit", QString::number(TopCard), ProgCardsBox);
    SendProgCardsBtn = new QPushButton(LoadLangString(kProgCardsSend), ProgCardsBox);
    SendProgCardsBtn->setObjectName("SendProgCardsBtn");
    SendProgCardsBtn->setToolTip(LoadLangString(kProgCardsSend + 1));
    prog->addWidget(FieldCaption(kTimeZone, ProgCardsBox), 0, 0);
    prog->addWidget(ProgZoneEdit, 0, 1);
    prog->addWidget(FieldCaption(kStart, ProgCardsBox), 1, 0);
    prog->addWidget(ProgStartEdit, 1, 1);
    prog->addWidget(FieldCaption(kEnd, ProgCardsBox), 1, 2);
    prog->addWidget(ProgEndEdit, 1, 3);
    prog->addWidget(SendProgCardsBtn, 1, 4);
    layout->addWidget(ProgCardsBox);

    LimUseBox = new QGroupBox(LoadLangString(kLimUseBox), CardsSheet);
    LimUseBox->setObjectName("LimUseBox");
    auto* lim = new QGridLayout(LimUseBox);
    QRadioButton** const typeButtons[]
        = { &DaysButton, &DaysAfterButton, &WeeksButton, &UsesButton, &CounterButton, &NoneButton };
    AddLimitedUseTypeButtons(
        lim, LimUseBox, typeButtons, this, [this](int type) { SetLimitedUseType(type); });
    // The None type is chosen at build time, so the value edit starts read-only and the date
    // picker starts hidden. ShowCardsSheet does the same each time the page is shown.
    NoneButton->setChecked(true);
    ProgLimUseStartEdit = NamedEdit("ProgLimUseStartEdit", {}, LimUseBox);
    ProgLimUseEndEdit = NamedEdit("ProgLimUseEndEdit", {}, LimUseBox);
    // Starts at the ceiling that ProgLimUseValueEditExit clamps to and ProgLimUseBtnClick checks
    // against.
    ProgLimUseValueEdit = NamedEdit("ProgLimUseValueEdit", QString::number(MaxLimitedUseValue), LimUseBox);
    // Hidden until a Days or Weeks type is chosen. Picking a date writes the matching count of
    // days or weeks into the value edit.
    RzDateTimeEdit1 = new QDateEdit(QDate::currentDate(), LimUseBox);
    RzDateTimeEdit1->setObjectName("RzDateTimeEdit1");
    RzDateTimeEdit1->setVisible(false);
    ProgLimUseBtn = new QPushButton(LoadLangString(kLimUseSend), LimUseBox);
    ProgLimUseBtn->setObjectName("ProgLimUseBtn");
    ProgLimUseBtn->setToolTip(LoadLangString(kLimUseSend + 1));
    lim->addWidget(FieldCaption(kStart, LimUseBox), 2, 0);
    lim->addWidget(ProgLimUseStartEdit, 2, 1);
    lim->addWidget(FieldCaption(kEnd, LimUseBox), 2, 2);
    lim->addWidget(ProgLimUseEndEdit, 2, 3);
    lim->addWidget(FieldCaption(kValue, LimUseBox), 3, 0);
    lim->addWidget(ProgLimUseValueEdit, 3, 1);
    lim->addWidget(RzDateTimeEdit1, 3, 2);
    lim->addWidget(ProgLimUseBtn, 3, 3);
    layout->addWidget(LimUseBox);
    SetLimitedUseType(NoneType);

    const DisplayCardControls display = BuildDisplayCardBox(CardsSheet);
    DisplayCardBox = display.Box;
    DisplayCardStartEdit = display.Start;
    DisplayCardEndEdit = display.End;
    DisplayCardBtn = display.Display;
    layout->addWidget(DisplayCardBox);
    layout->addStretch();

    // tmrCardActivity drives idle counting and the renewed acceptance prompts while blocks are
    // awaited. tmrCardDisp hands over, once, either to the listing or to the cleanup after a
    // failed retrieval.
    tmrCardActivity = new vcl::TTimer(this, 2000, false);
    tmrCardActivity->SetOnTimer([this] { tmrCardActivityTimer(); });
    tmrCardDisp = new vcl::TTimer(this, 1000, false);
    tmrCardDisp->SetOnTimer([this] { tmrCardDispTimer(); });

    // On focus the last parsable number is remembered, so a refused entry can be put back. If the
    // text doesn't parse, value_or keeps the earlier saved value.
    new EditWatch(DisplayCardStartEdit, QEvent::FocusIn,
        [this] { SavedDisplayStart = EditNumber(DisplayCardStartEdit).value_or(SavedDisplayStart); });
    new EditWatch(DisplayCardEndEdit, QEvent::FocusIn,
        [this] { SavedDisplayEnd = EditNumber(DisplayCardEndEdit).value_or(SavedDisplayEnd); });
    new EditWatch(ProgLimUseEndEdit, QEvent::MouseButtonRelease, [this] { ProgLimUseEndEditClick(); });
    // The exit checks run on editingFinished. The send buttons run the same checks again, so a
    // value never committed from its edit is still checked.
    connect(ProgZoneEdit, &QLineEdit::editingFinished, this, [this] { ProgZoneEditExit(); });
    connect(ProgStartEdit, &QLineEdit::editingFinished, this, [this] { ProgCardEditExit(ProgStartEdit); });
    connect(ProgEndEdit, &QLineEdit::editingFinished, this, [this] { ProgCardEditExit(ProgEndEdit); });
    connect(SendProgCardsBtn, &QPushButton::clicked, this, [this] { SendProgCardsBtnClick(); });
    connect(RzDateTimeEdit1, &QDateEdit::dateChanged, this, [this] { RzDateTimeEdit1Change(); });
    connect(ProgLimUseValueEdit, &QLineEdit::editingFinished, this, [this] { ProgLimUseValueEditExit(); });
    connect(ProgLimUseStartEdit, &QLineEdit::editingFinished, this, [this] { ProgLimUseStartEditExit(); });
    connect(ProgLimUseBtn, &QPushButton::clicked, this, [this] { ProgLimUseBtnClick(); });
    connect(DisplayCardStartEdit, &QLineEdit::editingFinished, this, [this] { DisplayCardStartEditExit(); });
    connect(DisplayCardEndEdit, &QLineEdit::editingFinished, this, [this] { DisplayCardEndEditExit(); });
    connect(DisplayCardBtn, &QPushButton::clicked, this, [this] { DisplayCardBtnClick(); });
}

void TProp47TqForm::ShowCardsSheet()
{
    // Resetting to today makes a later date pick count from zero. Because this runs before the
    // type is set to None, the dateChanged handler may write a value under the previous type.
    RzDateTimeEdit1->setDate(QDate::currentDate());
    NoneButton->setChecked(true);
    SetLimitedUseType(NoneType);
}

// ---- Program Cards into a Time Zone ----

bool TProp47TqForm::ProgZoneEditExit()
{
    // A time zone must parse and lie in 0..15. A missing or negative number and one above 15 get
    // different messages.
    const std::optional<int> zone = EditNumber(ProgZoneEdit);
    if (!zone || *zone < 0)
        return Refuse(this, ProgZoneEdit, LoadLangString(kInvalidZone));
    if (*zone > 15)
        return Refuse(this, ProgZoneEdit, LoadLangString(kZoneAbove15));
    return true;
}

// A card must parse and lie in 1..TopCard. The limited-use edits share this check.
bool TProp47TqForm::ProgCardEditExit(QLineEdit* edit)
{
    const std::optional<int> card = EditNumber(edit);
    if (!card || *card < 1)
        return Refuse(this, edit, LoadLangString(kCardBelow1));
    if (*card > TopCard)
        return Refuse(this, edit, LoadLangString(kCardAboveTop));
    return true;
}

void TProp47TqForm::SendProgCardsBtnClick()
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    // Every field is checked before anything goes out: a zone the panel has not, a card it cannot hold
    // or a reversed range is refused.
    if (!ProgZoneEditExit() || !ProgCardEditExit(ProgStartEdit) || !ProgCardEditExit(ProgEndEdit))
        return;
    // Dereferencing is valid here because the three checks just confirmed that each edit parses.
    const int zone = *EditNumber(ProgZoneEdit);
    const int start = *EditNumber(ProgStartEdit);
    const int end = *EditNumber(ProgEndEdit);
    // The order of start and end is checked only here; each edit's own check looks at its value
    // alone.
    if (start > end) {
        Refuse(this, ProgEndEdit, LoadLangString(kEndLessThanStart));
        return;
    }
    const QString question = LoadLangString(kProgCardsQuestion) + ReaderName + "\n\r"
        + LoadLangString(kProgCardsQuestion + 1) + LoadLangString(kProgCardsQuestion + 2)
        + LoadLangString(kProgCardsQuestion + 3);
    if (vcl::MessageDlg(question, vcl::MsgKind::Warning, vcl::mbYesNo, this) != vcl::mrYes)
        return;
    CardsAckAwaited = MessageType::ProgramCards;
    if (links_.Engine)
        links_.Engine->TxProgCards(static_cast<comm::PortHandle>(Port), NodeId, static_cast<std::uint16_t>(start),
            static_cast<std::uint16_t>(end), static_cast<std::uint8_t>(zone), false);
    // Without an engine nothing is sent, so the wait runs out and the command is reported as not
    // confirmed.
    const bool confirmed = AwaitCardsAck(MessageType::ProgramCards);
    ReportCardsCommand(confirmed);
    if (confirmed)
        LogActivity(LoadLangString(kProgrammedCards) + QString::number(start) + LoadLangString(kTo)
            + QString::number(end) + LoadLangString(kInPanel) + ReaderInLocation());
    // Whether or not the panel confirmed it, the panel may now differ from the database.
    if (links_.Explorer)
        links_.Explorer->MarkFullSendNeeded(LocationName);
}

// Blocks in vcl::WaitUntil until the matching acknowledgement arrives, the form starts closing, or
// CardsAckWait passes. The result is true only for an acknowledgement that arrived and was not
// refused.
bool TProp47TqForm::AwaitCardsAck(int type)
{
    CardsAckAwaited = type;
    CardsAckReceived = false;
    CardsAckRefused = false;
    vcl::WaitUntil([this] { return CardsAckReceived || closing_; }, CardsAckWait);
    // -1 can never equal `m[2] & 0x7F` (0..127), so once the wait is over CardsAck ignores late
    // acknowledgements.
    CardsAckAwaited = -1;
    return CardsAckReceived && !CardsAckRefused;
}

// Matches the low seven bits of the message type against the awaited command and ignores any
// repeat after the first. For example, awaiting ProgramCards and receiving `ProgramCards | 0x80`
// sets both flags, and AwaitCardsAck returns false.
void TProp47TqForm::CardsAck(const std::uint8_t* m)
{
    if ((m[2] & 0x7F) != CardsAckAwaited || CardsAckReceived)
        return;
    CardsAckRefused = (m[2] & 0x80) != 0;
    CardsAckReceived = true;
}

// Only the failure message names the reader.
void TProp47TqForm::ReportCardsCommand(bool confirmed)
{
    if (confirmed)
        vcl::MessageDlg(LoadLangString(kCommandSent), vcl::MsgKind::Information, vcl::mbOK, this);
    else
        vcl::MessageDlg(LoadLangString(kNotConfirmed).arg(ReaderName), vcl::MsgKind::Error, vcl::mbOK, this);
}

// ---- Program Limited Use Cards ----

void TProp47TqForm::SetLimitedUseType(int type)
{
    LimitedUseType = type;
    // Types 0 through 3 get an editable value. NoneType (5), and 4 as well, leave it read-only.
    const bool editable = type <= UsesType;
    ProgLimUseValueEdit->setReadOnly(!editable);
    SetTqEditable(ProgLimUseValueEdit, editable);
    RzDateTimeEdit1->setVisible(type == DaysType || type == WeeksType);
}

void TProp47TqForm::RzDateTimeEdit1Change()
{
    // A past date counts as 0. DaysType uses the day count as it is; every other type divides it
    // by 7 as whole weeks (20 days gives 2). The result is capped at MaxLimitedUseValue.
    const qint64 days = QDate::currentDate().daysTo(RzDateTimeEdit1->date());
    const qint64 value = days < 0 ? 0 : LimitedUseType == DaysType ? days : days / 7;
    ProgLimUseValueEdit->setText(QString::number(std::min<qint64>(value, MaxLimitedUseValue)));
}

void TProp47TqForm::ProgLimUseValueEditExit()
{
    // Only a parsable value above the ceiling is clamped. Unparsable or negative text stays for
    // ProgLimUseBtnClick to refuse.
    if (EditNumber(ProgLimUseValueEdit).value_or(0) > MaxLimitedUseValue)
        ProgLimUseValueEdit->setText(QString::number(MaxLimitedUseValue));
}

void TProp47TqForm::ProgLimUseStartEditExit()
{
    // An empty end takes the start, so one entry programs a single card.
    if (ProgLimUseEndEdit->text().isEmpty())
        ProgLimUseEndEdit->setText(ProgLimUseStartEdit->text());
}

void TProp47TqForm::ProgLimUseEndEditClick()
{
    ProgLimUseEndEdit->selectAll();
}

void TProp47TqForm::ProgLimUseBtnClick()
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    // Empty or unparsable ends get their own message before ProgCardEditExit checks the card
    // range.
    if (ProgLimUseStartEdit->text().trimmed().isEmpty() || !EditNumber(ProgLimUseStartEdit)) {
        Refuse(this, ProgLimUseStartEdit, LoadLangString(kStartInvalid));
        return;
    }
    if (ProgLimUseEndEdit->text().trimmed().isEmpty() || !EditNumber(ProgLimUseEndEdit)) {
        Refuse(this, ProgLimUseEndEdit, LoadLangString(kEndInvalid));
        return;
    }
    if (!ProgCardEditExit(ProgLimUseStartEdit) || !ProgCardEditExit(ProgLimUseEndEdit))
        return;
    const int start = *EditNumber(ProgLimUseStartEdit);
    const int end = *EditNumber(ProgLimUseEndEdit);
    if (start > end) {
        Refuse(this, ProgLimUseEndEdit, LoadLangString(kEndLessThanStart));
        return;
    }
    // The span is end minus start, so up to MaxLimitedUseSpan + 1 cards pass. For example, a start
    // of 100 allows an end of at most 100 + MaxLimitedUseSpan.
    if (end - start > MaxLimitedUseSpan) {
        Refuse(this, ProgLimUseStartEdit, LoadLangString(kLimUseOver4000));
        return;
    }
    const std::optional<int> value = EditNumber(ProgLimUseValueEdit);
    if (!value || *value < 0 || *value > MaxLimitedUseValue) {
        Refuse(this, ProgLimUseValueEdit, LoadLangString(kNumberRange).arg(0).arg(MaxLimitedUseValue));
        return;
    }
    // Stay-on-top is off while the question and any result box are shown. It is restored at the
    // end whichever answer was given.
    SetStayOnTop(false);
    const bool yes = vcl::MessageDlg(LoadLangString(kLimUseQuestion), vcl::MsgKind::Warning, vcl::mbYesNo, this)
        == vcl::mrYes;
    if (yes) {
        CardsAckAwaited = MessageType::ProgramLimitedUse;
        if (links_.Engine)
            links_.Engine->TxProgLimUse(static_cast<comm::PortHandle>(Port), NodeId,
                static_cast<std::uint8_t>(LimitedUseType), static_cast<std::uint16_t>(start),
                static_cast<std::uint16_t>(end), static_cast<std::uint16_t>(*value));
        const bool confirmed = AwaitCardsAck(MessageType::ProgramLimitedUse);
        ReportCardsCommand(confirmed);
        // An unconfirmed range stays in the edits, to be sent again.
        if (confirmed) {
            LogActivity(LoadLangString(kProgrammedLimUse) + QString::number(start) + LoadLangString(kTo)
                + QString::number(end) + LoadLangString(kInPanel) + ReaderInLocation());
            // The edits are cleared only after a confirmed send.
            ProgLimUseStartEdit->clear();
            ProgLimUseEndEdit->clear();
        }
    }
    SetStayOnTop(true);
}

// ---- Display Card Range ----

bool TProp47TqForm::CardStatusStopped() const
{
    // Reads the flag from the shared main form state when it is linked, otherwise the form's own
    // copy. SetCardStatusStopped writes both, so they agree.
    return links_.State ? links_.State->CardDisplayDone : OwnCardStatusStopped;
}

void TProp47TqForm::SetCardStatusStopped(bool stopped)
{
    OwnCardStatusStopped = stopped;
    if (links_.State)
        links_.State->CardDisplayDone = stopped;
}

bool TProp47TqForm::DisplayCardStartEditExit()
{
    // A bad start is replaced by the value saved on focus before the refusal. The message tells
    // unparsable, below 1 and above the top card apart.
    const std::optional<int> start = EditNumber(DisplayCardStartEdit);
    if (start && *start >= 1 && *start <= TopCard)
        return true;
    DisplayCardStartEdit->setText(QString::number(SavedDisplayStart));
    return Refuse(this, DisplayCardStartEdit,
        LoadLangString(!start ? kStartInvalid : *start < 1 ? kCardBelow1 : kCardAbove65503));
}

bool TProp47TqForm::DisplayCardEndEditExit()
{
    // The end is limited to fewer than MaxDisplayCards past the start. With a start of 10, the
    // last end allowed is 9 + MaxDisplayCards. An end above TopCard is refused but not reset to
    // the saved value.
    const std::optional<int> start = EditNumber(DisplayCardStartEdit);
    const std::optional<int> end = EditNumber(DisplayCardEndEdit);
    if (!end || *end < 1) {
        DisplayCardEndEdit->setText(QString::number(SavedDisplayEnd));
        return Refuse(this, DisplayCardEndEdit, LoadLangString(!end ? kEndInvalid : kCardBelow1));
    }
    if (start && *end >= *start + MaxDisplayCards) {
        DisplayCardEndEdit->setText(QString::number(SavedDisplayEnd));
        return Refuse(this, DisplayCardEndEdit, LoadLangString(kRangeOver5000));
    }
    if (*end > TopCard)
        return Refuse(this, DisplayCardEndEdit, LoadLangString(kCardAbove65503));
    return true;
}

void TProp47TqForm::DisplayCardBtnClick()
{
    // Both checks pass before the order check below, which neither exit check makes.
    if (!DisplayCardStartEditExit() || !DisplayCardEndEditExit())
        return;
    const int start = *EditNumber(DisplayCardStartEdit);
    const int end = *EditNumber(DisplayCardEndEdit);
    if (start > end) {
        DisplayCardEndEdit->setText(QString::number(SavedDisplayEnd));
        Refuse(this, DisplayCardEndEdit, LoadLangString(kEndBelowStart));
        return;
    }
    // The progress parts come from the span, and the stop flag is cleared before the request so
    // that arriving blocks are accepted. The abort callback returns false if the retrieval has
    // already stopped, and true when it stops it.
    displayProgress_.Start(links_.Shell, CardDisplayParts(end - start));
    SetCardStatusStopped(false);
    if (TfrmTagUpdateWait* job = links_.JobDialog) {
        // The job dialog's Abort ends the retrieval; its blocks are refused from then on.
        OpenCardDisplayJob(*job, this, start, end, [this] {
            if (CardStatusStopped())
                return false;
            SetCardStatusStopped(true);
            return true;
        });
    }
    if (links_.Shell)
        links_.Shell->StartJobDialog();
    if (links_.Engine)
        links_.Engine->TxRequestCardStatus(static_cast<comm::PortHandle>(Port), NodeId,
            static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end));
    // A zero CardZoneCount makes the next zone block the first, whose sequence becomes the base.
    CardZoneCount = 0;
    LimitedUseCount = 0;
    CardIdleTicks = 0;
    tmrCardActivity->SetEnabled(true);
}

// Each block is answered to the sender's node, m[1], on this dialog's port.
void TProp47TqForm::ReceiveCardStatusReport(const std::uint8_t* m)
{
    const auto port = static_cast<comm::PortHandle>(Port);
    auto answer = [&](std::uint8_t type) {
        if (links_.Engine)
            links_.Engine->TxAck(port, m[1], type);
    };
    // After a stop (Abort, timeout or error) every block is refused.
    if (CardStatusStopped()) {
        answer(RefuseBlock);
        return;
    }
    // The activity timer pauses while a block is handled. It restarts only when another block is
    // expected.
    tmrCardActivity->SetEnabled(false);
    CardIdleTicks = 0;
    CardBlockSequence += 1;
    const std::optional<comm::CardStatusBlock> block = comm::ReadCardStatusBlock(m, ReportLength);
    // If the block can't be read, the sequence comes from bytes 4 and 5, high byte first.
    const int sequence = block ? block->Sequence : m[4] << 8 | m[5];
    // CardBlockSequence holds the sequence expected next. After accepting block 7 it is 7, and the
    // next arrival raises it to 8. Block 7 again counts as a repeat and puts it back to 7. Block 8
    // proceeds. Block 9 is refused and the retrieval stops.
    if (CardZoneCount == 0) {
        CardBlockSequence = sequence;
    } else if (sequence == CardBlockSequence - 1) {
        // The panel sent the last block again: accepted, its data already held.
        answer(AcceptBlock);
        CardBlockSequence -= 1;
        tmrCardActivity->SetEnabled(true);
        return;
    } else if (sequence != CardBlockSequence) {
        answer(RefuseBlock);
        if (links_.JobDialog)
            ShowJobStatus(links_.JobDialog, LoadLangString(kSequenceError));
        SetCardStatusStopped(true);
        tmrCardDisp->SetEnabled(true);
        return;
    }
    // A block whose data would run past the message or past what the dialog holds is refused.
    const bool fits = block
        && (block->LimitedUse
                ? 2 * (LimitedUseCount + block->Cards) <= int(LimitedUseValues.size())
                : CardZoneCount / 2 + block->Cards / 2 <= int(CardZones.size()) && CardZoneCount % 2 == 0);
    if (!fits) {
        answer(RefuseBlock);
        if (links_.JobDialog)
            ShowJobStatus(links_.JobDialog, LoadLangString(kSequenceError));
        SetCardStatusStopped(true);
        tmrCardDisp->SetEnabled(true);
        return;
    }
    answer(AcceptBlock);
    if (block->LimitedUse) {
        if (LimitedUseCount == 0)
            LimitedUseFirst = block->FirstCard;
        std::copy(block->Data, block->Data + 2 * block->Cards, LimitedUseValues.begin() + 2 * LimitedUseCount);
        LimitedUseCount += block->Cards;
    } else {
        if (CardZoneCount == 0)
            CardZoneFirst = block->FirstCard;
        std::copy(block->Data, block->Data + block->Cards / 2, CardZones.begin() + CardZoneCount / 2);
        CardZoneCount += block->Cards;
    }
    // One progress part per accepted block.
    displayProgress_.Advance(links_.Shell);
    if (!block->Last) {
        tmrCardActivity->SetEnabled(true);
        return;
    }
    if (links_.JobDialog)
        ShowJobStatus(links_.JobDialog, LoadLangString(kFormatting));
    // The retrieval is still marked running, so tmrCardDisp's next tick lists the cards.
    tmrCardDisp->SetEnabled(true);
    CloseCardDisplayJob(links_.Shell, links_.JobDialog, this);
}

// Once stopped, the next tick closes the job and gives the form back. Otherwise each idle tick
// below CardIdleLimit re-prompts the panel. At the limit a timeout box is shown and the retrieval
// stops, so the following tick does the cleanup.
void TProp47TqForm::tmrCardActivityTimer()
{
    if (CardStatusStopped()) {
        CloseCardDisplayJob(links_.Shell, links_.JobDialog, this);
        setEnabled(true);
        raise();
        tmrCardActivity->SetEnabled(false);
        return;
    }
    if (++CardIdleTicks < CardIdleLimit) {
        // A renewed acceptance prompts the panel for the next block.
        if (links_.Engine)
            links_.Engine->TxAck(static_cast<comm::PortHandle>(Port), NodeId, AcceptBlock);
        return;
    }
    CardIdleTicks = 0;
    vcl::MessageDlg(LoadLangString(kReaderTimeout), vcl::MsgKind::Information, vcl::mbOK, this);
    SetCardStatusStopped(true);
}

// Fires once. A retrieval still running here has finished, and its cards are listed. A stopped one
// failed or was aborted, so the job is closed and, unless the form is closing, a retry is offered.
void TProp47TqForm::tmrCardDispTimer()
{
    tmrCardDisp->SetEnabled(false);
    if (!CardStatusStopped()) {
        ShowCardStatusList();
        return;
    }
    RestoreCursor();
    CloseCardDisplayJob(links_.Shell, links_.JobDialog, this);
    setEnabled(true);
    if (closing_)
        return;
    if (RetryCardDisplay(this))
        DisplayCardBtnClick();
}

// The number of lines comes from the display edits. Start 100 and end 149 gives 50 lines. An
// unparsable start falls back to the first zone card, and an unparsable end gives one line. Holder
// names are looked up for the same card span.
QStringList TProp47TqForm::CardStatusLines() const
{
    const int start = EditNumber(DisplayCardStartEdit).value_or(CardZoneFirst);
    const int end = EditNumber(DisplayCardEndEdit).value_or(start);
    const int lines = std::max(0, end - start + 1);
    CardStatusRead read;
    read.FirstCard = CardZoneFirst;
    read.Zones = CardZones.data();
    read.ZoneCount = CardZoneCount;
    read.LimitedUse = LimitedUseValues.data();
    read.LimitedUseFirst = LimitedUseFirst;
    read.LimitedUseCount = LimitedUseCount;
    return ::CardStatusLines(read, lines, HolderNamesInRange(LocationName, CardZoneFirst, CardZoneFirst + lines - 1));
}

void TProp47TqForm::ShowCardStatusList()
{
    // The listing is built before the flag is set to stopped, which makes any later block refused.
    const CardStatusListing listing = CardStatusListingFor(ReaderName, CardStatusLines());
    tmrCardActivity->SetEnabled(false);
    SetCardStatusStopped(true);
    SetStayOnTop(false);
    // A ShowCardList hook, when set, takes the listing instead of the card holder service.
    if (ShowCardList)
        ShowCardList(listing);
    else if (links_.CardHolders)
        links_.CardHolders->ShowCardStatusList(listing);
    SetStayOnTop(true);
}
