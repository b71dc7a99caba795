// The Cards tab of the panel properties dialog: reads the status and limited-use state of a card range
// from the panel in numbered blocks and lists it with the card holders' names, programs a card range into
// a time zone, and gives a card range a limited-use rule.
#include "config/CardHolderNames.h"
#include "config/CardRangeControls.h"
#include "config/CardStatusLines.h"
#include "config/PanelPropsForm.h"
#include "config/PanelPropsTexts.h"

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

#include <QApplication>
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
#include <optional>

using namespace panelprops;

namespace {

// CheckDisplayEnd refuses end - start of 5000 or more, so one display covers at most 5000 cards.
constexpr int MaxDisplayRange = 5000;
// ProgLimUseBtnClick refuses end - start above 4000, so a limited-use range covers up to 4001
// cards.
constexpr int MaxLimitedUseRange = 4000;
constexpr int MaxLimitedUseValue = 500;
// A taken block is acknowledged with the report's own type, and a refused block with the same type
// plus the high bit.
constexpr std::uint8_t AcceptBlock = comm::MessageType::CardStatusReport;
constexpr std::uint8_t RefuseBlock = comm::MessageType::CardStatusReport | 0x80;
// Number of tmrCardActivity ticks without a block before the reader timeout.
constexpr int WatchdogTicks = 5;

} // namespace

void TfrmPropQVACB::BuildCardsTab()
{
    auto* layout = new QVBoxLayout(CardsSheet);

    ProgCardsBox = new QGroupBox(LoadLangString(kProgCardsBox), CardsSheet);
    ProgCardsBox->setObjectName("ProgCardsBox");
    auto* prog = new QGridLayout(ProgCardsBox);
    ProgZoneEdit = NamedEdit("ProgZoneEdit", "00", ProgCardsBox);
    ProgStartEdit = NamedEdit("ProgStartEdit", "00001", ProgCardsBox);
    ProgEndEdit = NamedEdit("ProgEndEdit", "65535", ProgCardsBox);
    SendProgCardsBtn = new QPushButton(LoadLangString(kProgCardsSend), ProgCardsBox);
    SendProgCardsBtn->setObjectName("SendProgCardsBtn");
    SendProgCardsBtn->setToolTip(LoadLangString(kProgCardsSendHint));
    prog->addWidget(FieldCaption(1672, ProgCardsBox), 0, 0);
    prog->addWidget(ProgStartEdit, 0, 1);
    prog->addWidget(FieldCaption(1673, ProgCardsBox), 0, 2);
    prog->addWidget(ProgEndEdit, 0, 3);
    prog->addWidget(FieldCaption(157, ProgCardsBox), 1, 0);
    prog->addWidget(ProgZoneEdit, 1, 1);
    prog->addWidget(SendProgCardsBtn, 1, 3);
    layout->addWidget(ProgCardsBox);

    LimUseBox = new QGroupBox(LoadLangString(kLimUseBox), CardsSheet);
    LimUseBox->setObjectName("LimUseBox");
    auto* lim = new QGridLayout(LimUseBox);
    ProgLimUseStartEdit = NamedEdit("ProgLimUseStartEdit", {}, LimUseBox);
    ProgLimUseEndEdit = NamedEdit("ProgLimUseEndEdit", {}, LimUseBox);
    ProgLimUseValueEdit = NamedEdit("ProgLimUseValueEdit", "500", LimUseBox);
    // The value is read-only until SetLimitedUseType selects a type from 0 to 3.
    ProgLimUseValueEdit->setReadOnly(true);
    RzDateTimeEdit1 = new QDateEdit(QDate::currentDate(), LimUseBox);
    RzDateTimeEdit1->setObjectName("RzDateTimeEdit1");
    // The date editor appears only for types 0 and 2, whose value RzDateTimeEdit1Change derives
    // from the chosen date.
    RzDateTimeEdit1->setVisible(false);
    QRadioButton** const radios[]
        = { &DaysButton, &DaysAfterButton, &WeeksButton, &UsesButton, &CounterButton, &NoneButton };
    // AddLimitedUseTypeButtons fills the six button members through the pointers in radios.
    AddLimitedUseTypeButtons(lim, LimUseBox, radios, this, [this](int type) { SetLimitedUseType(type); });
    NoneButton->setChecked(true);
    lim->addWidget(FieldCaption(1672, LimUseBox), 2, 0);
    lim->addWidget(ProgLimUseStartEdit, 2, 1);
    lim->addWidget(FieldCaption(1673, LimUseBox), 2, 2);
    lim->addWidget(ProgLimUseEndEdit, 2, 3);
    lim->addWidget(FieldCaption(420, LimUseBox), 3, 0);
    lim->addWidget(ProgLimUseValueEdit, 3, 1);
    lim->addWidget(RzDateTimeEdit1, 3, 2);
    ProgLimUseBtn = new QPushButton(LoadLangString(kLimUseSend), LimUseBox);
    ProgLimUseBtn->setObjectName("ProgLimUseBtn");
    ProgLimUseBtn->setToolTip(LoadLangString(kLimUseSendHint));
    lim->addWidget(ProgLimUseBtn, 3, 3);
    layout->addWidget(LimUseBox);

    const DisplayCardControls display = BuildDisplayCardBox(CardsSheet);
    DisplayCardBox = display.Box;
    DisplayCardStartEdit = display.Start;
    DisplayCardEndEdit = display.End;
    DisplayCardBtn = display.Display;
    layout->addWidget(DisplayCardBox);
    layout->addStretch();
    // A refused display-range edit is restored to these saved texts. The FocusIn watches refresh
    // them, so a refusal brings back the text the edit had when it was entered.
    DisplayStartSaved = DisplayCardStartEdit->text();
    DisplayEndSaved = DisplayCardEndEdit->text();
    new EditWatch(
        DisplayCardStartEdit, QEvent::FocusIn, [this] { DisplayStartSaved = DisplayCardStartEdit->text(); });
    new EditWatch(
        DisplayCardEndEdit, QEvent::FocusIn, [this] { DisplayEndSaved = DisplayCardEndEdit->text(); });
    // A mouse release in the end edit selects all of its text.
    new EditWatch(ProgLimUseEndEdit, QEvent::MouseButtonRelease, [this] { ProgLimUseEndEditClick(); });

    connect(DisplayCardBtn, &QPushButton::clicked, this, [this] { DisplayCardBtnClick(); });
    connect(SendProgCardsBtn, &QPushButton::clicked, this, [this] { SendProgCardsBtnClick(); });
    connect(ProgZoneEdit, &QLineEdit::editingFinished, this, [this] { ProgZoneEditExit(); });
    connect(ProgLimUseBtn, &QPushButton::clicked, this, [this] { ProgLimUseBtnClick(); });
    connect(ProgLimUseStartEdit, &QLineEdit::editingFinished, this, [this] { ProgLimUseStartEditExit(); });
    connect(ProgLimUseValueEdit, &QLineEdit::editingFinished, this, [this] { ProgLimUseValueEditExit(); });
    connect(RzDateTimeEdit1, &QDateEdit::dateChanged, this, [this] { RzDateTimeEdit1Change(); });
}

// ---- Display Card Range ----

bool TfrmPropQVACB::DisplayAborted() const
{
    // With a shared state object the flag is read from it, otherwise from displayAborted_.
    // SetDisplayAborted writes both places so that either reading agrees.
    return links_.State ? links_.State->CardDisplayDone : displayAborted_;
}

void TfrmPropQVACB::SetDisplayAborted(bool aborted)
{
    displayAborted_ = aborted;
    if (links_.State)
        links_.State->CardDisplayDone = aborted;
}

namespace {
// Refuses an edit's entry: the message, the saved text back, the focus into it.
bool Refuse(QWidget* parent, QLineEdit* edit, int textId, const QString& restore = QString())
{
    vcl::MessageDlg(LoadLangString(textId), vcl::MsgKind::Error, vcl::mbOK, parent);
    // A null restore leaves the text as typed. A non-null restore, even an empty one, replaces the
    // text.
    if (!restore.isNull())
        edit->setText(restore);
    edit->setFocus();
    return false;
}

// The saved number without leading zeros (the text as it was when it is no number).
QString WithoutLeadingZeros(const QString& saved)
{
    bool ok = false;
    const int value = saved.trimmed().toInt(&ok);
    // For example, "00042" becomes "42" and " 7 " becomes "7", while "abc" is returned unchanged.
    return ok ? QString::number(value) : saved;
}
} // namespace

bool TfrmPropQVACB::CheckDisplayStart()
{
    const std::optional<int> start = EditNumber(DisplayCardStartEdit);
    if (!start || *start < 0)
        return Refuse(this, DisplayCardStartEdit, kStartInvalid, WithoutLeadingZeros(DisplayStartSaved));
    if (*start > 65535)
        return Refuse(this, DisplayCardStartEdit, kCardAbove65535, WithoutLeadingZeros(DisplayStartSaved));
    return true;
}

bool TfrmPropQVACB::CheckDisplayEnd()
{
    const std::optional<int> start = EditNumber(DisplayCardStartEdit);
    const std::optional<int> end = EditNumber(DisplayCardEndEdit);
    if (!end || *end < 0)
        return Refuse(this, DisplayCardEndEdit, kEndInvalid, DisplayEndSaved);
    // The span is checked only when the start parses. With start 100, an end of 5099 (a difference
    // of 4999) passes and 5100 is refused. An end below the start passes here and is refused by
    // DisplayCardBtnClick.
    if (start && *end - *start >= MaxDisplayRange)
        return Refuse(this, DisplayCardEndEdit, kRangeOver5000, DisplayEndSaved);
    // This refusal passes no restore text, so the typed end stays in the edit.
    if (*end > 65535)
        return Refuse(this, DisplayCardEndEdit, kCardAbove65535);
    return true;
}

void TfrmPropQVACB::DisplayCardBtnClick()
{
    if (!CheckDisplayStart() || !CheckDisplayEnd())
        return;
    // Both edits are known to parse here, because the two checks passed.
    const int start = *EditNumber(DisplayCardStartEdit);
    const int end = *EditNumber(DisplayCardEndEdit);
    if (start > end) {
        Refuse(this, DisplayCardEndEdit, kEndBelowStart, DisplayEndSaved);
        return;
    }
    const int d = end - start;
    // Progress steps for ModelCode 4 and above: with d = 999 that is 4 + 19 = 23. Other models get
    // their count from CardDisplayParts.
    displayProgress_.Start(links_.Shell, ModelCode >= 4 ? d / 200 + d / 50 : CardDisplayParts(d));
    SetDisplayAborted(false);
    if (TfrmTagUpdateWait* job = links_.JobDialog) {
        // The job's callback returns false when the display is already aborted; otherwise it marks
        // the display aborted and returns true.
        OpenCardDisplayJob(*job, this, start, end, [this] {
            if (DisplayAborted())
                return false;
            SetDisplayAborted(true);
            return true;
        });
    }
    DisplayFirst = start;
    DisplayLast = end;
    // The buffers are cleared for each display. They hold two status nibbles per byte (64000
    // cards) and two bytes per limited-use card (16000 cards), and the clamps in
    // ReceiveCardStatusReport keep every write inside them.
    CardStatusNibbles.assign(32000, 0);
    LimitedUseValues.assign(2 * 16000, 0);
    if (links_.Engine)
        links_.Engine->TxRequestCardStatus(static_cast<comm::PortHandle>(Port), NodeAddress,
            static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end));
    // The counters and lastBlock_ are cleared so that the first block received starts the
    // numbering afresh.
    StatusCardCount = 0;
    LimitedUseCount = 0;
    ActivityTicks = 0;
    BlockSequence = 0;
    lastBlock_.reset();
    // Starts the watchdog; each received block stops it and starts it again.
    tmrCardActivity->SetEnabled(true);
}

void TfrmPropQVACB::ReceiveCardStatusReport(const std::uint8_t* m)
{
    comm::TQVProtocolForm* engine = links_.Engine;
    const auto port = static_cast<comm::PortHandle>(Port);
    // Acknowledgements go to the node address carried in m[1].
    auto ack = [&](std::uint8_t type) {
        if (engine)
            engine->TxAck(port, m[1], type);
    };
    // After an abort, every block is refused and nothing is stored.
    if (DisplayAborted()) {
        ack(RefuseBlock);
        return;
    }
    const comm::CardStatusBlock block = comm::ReadCardStatusBlock(m);
    // The watchdog is stopped while the block is handled, and its tick count starts again from
    // zero.
    tmrCardActivity->SetEnabled(false);
    ActivityTicks = 0;
    // The block just stored, sent again (limited-use blocks before the first status block too): taken
    // once.
    if (lastBlock_ && lastBlock_->Sequence == block.Sequence && lastBlock_->LimitedUse == block.LimitedUse
        && lastBlock_->FirstCard == block.FirstCard) {
        ack(AcceptBlock);
        tmrCardActivity->SetEnabled(true);
        return;
    }
    // BlockSequence becomes the expected number. While no status card is stored, any block sets it
    // to that block's own sequence. For example, after block 8 a 9 is stored, another 8 is
    // acknowledged and dropped, and an 11 aborts the display with a sequence error.
    BlockSequence += 1;
    if (StatusCardCount == 0) {
        BlockSequence = block.Sequence;
    } else if (block.Sequence == BlockSequence - 1) {
        // The panel repeated the block before: acknowledged again, stored once.
        ack(AcceptBlock);
        BlockSequence -= 1;
        return;
    } else if (block.Sequence != BlockSequence) {
        ack(RefuseBlock);
        if (links_.JobDialog)
            ShowJobStatus(links_.JobDialog, LoadLangString(kSequenceError));
        SetDisplayAborted(true);
        // tmrCardDisp starts with the aborted flag set, so its handler ends the job and offers a
        // retry instead of listing the cards.
        tmrCardDisp->SetEnabled(true);
        return;
    }
    if (links_.JobDialog)
        ShowJobStatus(links_.JobDialog, QStringLiteral("Got card packet ") + QString::number(BlockSequence));
    ack(AcceptBlock);
    lastBlock_ = block;

    // Never more cards than the range asked for, whatever the block says.
    const int rangeCards = DisplayLast - DisplayFirst + 1;
    if (!block.LimitedUse) {
        if (StatusCardCount == 0)
            FirstStatusCard = block.FirstCard;
        // The outer clamp keeps n between 0 and the room left in the 64000-nibble buffer.
        const int n = std::clamp(std::min(block.Cards, rangeCards - StatusCardCount), 0,
            int(CardStatusNibbles.size()) * 2 - StatusCardCount);
        for (int i = 0; i < n; ++i) {
            const int at = StatusCardCount + i;
            const std::uint8_t value = static_cast<std::uint8_t>(comm::StatusNibble(block.Data, i));
            std::uint8_t& byte = CardStatusNibbles[at / 2];
            // An even index fills the low nibble of its byte and an odd index the high one, so
            // card index 5 goes to the high nibble of byte 2.
            byte = at % 2 == 0 ? std::uint8_t((byte & 0xF0) | value) : std::uint8_t((byte & 0x0F) | value << 4);
        }
        StatusCardCount += n;
    } else {
        if (LimitedUseCount == 0)
            FirstLimitedUseCard = block.FirstCard;
        const int n = std::clamp(std::min(block.Cards, rangeCards - LimitedUseCount), 0,
            int(LimitedUseValues.size()) / 2 - LimitedUseCount);
        // Limited-use data is copied two bytes per card, in the order the block carries it.
        std::copy(block.Data, block.Data + 2 * n, LimitedUseValues.begin() + 2 * LimitedUseCount);
        LimitedUseCount += n;
    }
    displayProgress_.Advance(links_.Shell);
    // The last block leaves the watchdog off and starts tmrCardDisp to build the list under a busy
    // cursor.
    if (block.Last) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        if (links_.JobDialog)
            ShowJobStatus(links_.JobDialog, LoadLangString(kFormatting));
        tmrCardDisp->SetEnabled(true);
    } else {
        tmrCardActivity->SetEnabled(true);
    }
}

void TfrmPropQVACB::EndCardDisplayJob()
{
    tmrCardActivity->SetEnabled(false);
    CloseCardDisplayJob(links_.Shell, links_.JobDialog, this);
    setEnabled(true);
}

void TfrmPropQVACB::tmrCardActivityTimer()
{
    // An abort seen on a watchdog tick ends the job directly and brings this dialog to the front.
    if (DisplayAborted()) {
        EndCardDisplayJob();
        raise();
        return;
    }
    ++ActivityTicks;
    // Ticks 1 to 4 without a block each send an accept acknowledgement to the panel. The fifth
    // shows the timeout and aborts the display, and because the timer stays enabled, the following
    // tick ends the job.
    if (ActivityTicks < WatchdogTicks) {
        if (links_.Engine)
            links_.Engine->TxAck(static_cast<comm::PortHandle>(Port), NodeAddress, AcceptBlock);
        return;
    }
    ActivityTicks = 0;
    vcl::MessageDlg(LoadLangString(kReaderTimeout), vcl::MsgKind::Error, vcl::mbOK, this);
    SetDisplayAborted(true);
}

void TfrmPropQVACB::tmrCardDispTimer()
{
    tmrCardDisp->SetEnabled(false);
    // Not aborted means the last block arrived, so the list is shown. After a sequence error or a
    // cancel the job ends instead, and a retry restarts from DisplayCardBtnClick.
    if (!DisplayAborted()) {
        ShowCardStatusList();
        return;
    }
    EndCardDisplayJob();
    QApplication::restoreOverrideCursor();
    // While the dialog is closing, the retry question is skipped.
    if (closing_)
        return;
    if (RetryCardDisplay(this))
        DisplayCardBtnClick();
}

QStringList TfrmPropQVACB::CardStatusLines() const
{
    // The line count comes from the edits' current numbers. When an edit no longer parses, the
    // requested range is used instead. Names are looked up for the same span starting at
    // FirstStatusCard.
    const int start = EditNumber(DisplayCardStartEdit).value_or(DisplayFirst);
    const int end = EditNumber(DisplayCardEndEdit).value_or(DisplayLast);
    const QMap<int, QString> names
        = HolderNamesInRange(LocationName, FirstStatusCard, FirstStatusCard + std::max(0, end - start));
    CardStatusRead read;
    read.FirstCard = FirstStatusCard;
    read.Zones = CardStatusNibbles.data();
    read.ZoneCount = StatusCardCount;
    read.LimitedUse = LimitedUseValues.data();
    read.LimitedUseFirst = FirstLimitedUseCard;
    read.LimitedUseCount = LimitedUseCount;
    // Asks for end - start + 1 lines, so edits of 100 and 149 give 50.
    return ::CardStatusLines(read, end - start + 1, names);
}

void TfrmPropQVACB::ShowCardStatusList()
{
    const QStringList lines = CardStatusLines();
    tmrCardActivity->SetEnabled(false);
    // Marking the display aborted here means any block still arriving is refused.
    SetDisplayAborted(true);
    QApplication::restoreOverrideCursor();
    EndCardDisplayJob();
    const CardStatusListing listing = CardStatusListingFor(ReaderName, lines);
    // A ShowCardList callback takes precedence over the card-holder service.
    if (ShowCardList)
        ShowCardList(listing.Caption, listing.Lines);
    else if (links_.CardHolders)
        links_.CardHolders->ShowCardStatusList(listing);
}

// ---- Program Cards into a Time Zone ----

void TfrmPropQVACB::ProgZoneEditExit()
{
    const std::optional<int> zone = EditNumber(ProgZoneEdit);
    // Refusing here only reports the problem and puts the focus back. SendProgCardsBtnClick
    // repeats the same checks before sending.
    if (!zone || *zone < 0)
        Refuse(this, ProgZoneEdit, kInvalidZone);
    else if (*zone > 15)
        Refuse(this, ProgZoneEdit, kZoneAbove15);
}

void TfrmPropQVACB::SendProgCardsBtnClick()
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    // A zone the panel has not, or a reversed range, is refused rather than sent.
    const std::optional<int> zone = EditNumber(ProgZoneEdit);
    if (!zone || *zone < 0) {
        Refuse(this, ProgZoneEdit, kInvalidZone);
        return;
    }
    if (*zone > 15) {
        Refuse(this, ProgZoneEdit, kZoneAbove15);
        return;
    }
    // Each card edit must hold a number from 1 to 65535 before the two are compared.
    for (QLineEdit* edit : { ProgStartEdit, ProgEndEdit }) {
        const std::optional<int> card = EditNumber(edit);
        if (!card || *card < 1) {
            Refuse(this, edit, kCardBelow1);
            return;
        }
        if (*card > 65535) {
            Refuse(this, edit, kCardOver65535);
            return;
        }
    }
    const int start = *EditNumber(ProgStartEdit);
    const int end = *EditNumber(ProgEndEdit);
    if (start > end) {
        Refuse(this, ProgEndEdit, kEndLessThanStart);
        return;
    }
    // The question is built from four consecutive language texts starting at kProgCardsQuestion,
    // with the reader name quoted after the first.
    const QString question = LoadLangString(kProgCardsQuestion) + "'" + ReaderName + "'\n\r"
        + LoadLangString(kProgCardsQuestion + 1) + LoadLangString(kProgCardsQuestion + 2)
        + LoadLangString(kProgCardsQuestion + 3);
    if (vcl::MessageDlg(question, vcl::MsgKind::Warning, vcl::mbYesNo, this) != vcl::mrYes)
        return;
    if (links_.Engine)
        links_.Engine->TxProgCards(static_cast<comm::PortHandle>(Port), NodeAddress, static_cast<std::uint16_t>(start),
            static_cast<std::uint16_t>(end), static_cast<std::uint8_t>(*zone), false);
    vcl::MessageDlg(LoadLangString(kCommandSent), vcl::MsgKind::Information, vcl::mbOK, this);
    LogActivity(LoadLangString(kProgrammedCards) + QString::number(start) + LoadLangString(kTo)
        + QString::number(end) + LoadLangString(kIn) + ReaderName + LoadLangString(kInLocation) + LocationName);
    // After the send, the location is marked as needing a full send.
    if (links_.Explorer)
        links_.Explorer->MarkFullSendNeeded(LocationName);
}

// ---- Program Limited Use Cards ----

void TfrmPropQVACB::SetLimitedUseType(int type)
{
    LimitedUseType = type;
    // Types 0 to 3 make the value editable; any higher type makes it read-only.
    const bool editable = type <= 3;
    ProgLimUseValueEdit->setReadOnly(!editable);
    RzDateTimeEdit1->setVisible(type == 0 || type == 2);
}

void TfrmPropQVACB::ProgLimUseStartEditExit()
{
    // An empty end takes the start's text, which makes a one-card range.
    if (ProgLimUseEndEdit->text().isEmpty())
        ProgLimUseEndEdit->setText(ProgLimUseStartEdit->text());
}

void TfrmPropQVACB::ProgLimUseEndEditClick()
{
    ProgLimUseEndEdit->selectAll();
}

void TfrmPropQVACB::ProgLimUseValueEditExit()
{
    // Values above 500 are clipped to 500. Text that is not a number is left for
    // ProgLimUseBtnClick to refuse.
    if (EditNumber(ProgLimUseValueEdit).value_or(0) > MaxLimitedUseValue)
        ProgLimUseValueEdit->setText(QString::number(MaxLimitedUseValue));
}

void TfrmPropQVACB::RzDateTimeEdit1Change()
{
    // For example, a date 13 days ahead gives n = 14: type 0 shows 14 and type 2 shows 14 / 7 = 2.
    // A past date shows 0 whatever the type, and values are capped at 500.
    const qint64 days = QDate::currentDate().daysTo(RzDateTimeEdit1->date());
    if (days < 0) {
        ProgLimUseValueEdit->setText("0");
        return;
    }
    const qint64 n = days + 1;
    const qint64 value = LimitedUseType == 2 ? n / 7 : n;
    if (LimitedUseType == 0 || LimitedUseType == 2)
        ProgLimUseValueEdit->setText(QString::number(std::min<qint64>(value, MaxLimitedUseValue)));
}

void TfrmPropQVACB::ProgLimUseBtnClick()
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    const std::optional<int> start = EditNumber(ProgLimUseStartEdit);
    const std::optional<int> end = EditNumber(ProgLimUseEndEdit);
    // A start of 0 is accepted here, unlike the one-card minimum of the time-zone programming.
    if (!start || *start < 0 || *start > 65535) {
        Refuse(this, ProgLimUseStartEdit, kStartInvalid);
        return;
    }
    if (!end || *end < 0 || *end > 65535) {
        Refuse(this, ProgLimUseEndEdit, kEndInvalid);
        return;
    }
    if (*start > *end) {
        Refuse(this, ProgLimUseEndEdit, kEndLessThanStart);
        return;
    }
    // A range of 1 to 4001 (a difference of 4000) is accepted, while 1 to 4002 is refused.
    if (*end - *start > MaxLimitedUseRange) {
        Refuse(this, ProgLimUseStartEdit, kLimUseOver4000);
        return;
    }
    // A value that is no whole number stops the send rather than going out as 0.
    const std::optional<int> value = EditNumber(ProgLimUseValueEdit);
    if (!value || *value < 0 || *value > MaxLimitedUseValue) {
        vcl::MessageDlg(LoadLangString(kNumberRange).arg(0).arg(MaxLimitedUseValue), vcl::MsgKind::Error, vcl::mbOK,
            this);
        ProgLimUseValueEdit->setFocus();
        return;
    }
    if (vcl::MessageDlg(LoadLangString(kLimUseQuestion), vcl::MsgKind::Warning, vcl::mbYesNo, this) != vcl::mrYes)
        return;
    if (links_.Engine)
        links_.Engine->TxProgLimUse(static_cast<comm::PortHandle>(Port), NodeAddress,
            static_cast<std::uint8_t>(LimitedUseType), static_cast<std::uint16_t>(*start),
            static_cast<std::uint16_t>(*end), static_cast<std::uint16_t>(*value));
    vcl::MessageDlg(LoadLangString(kCommandSent), vcl::MsgKind::Information, vcl::mbOK, this);
    LogActivity(LoadLangString(kProgrammedLimUse) + QString::number(*start) + LoadLangString(kTo)
        + QString::number(*end) + LoadLangString(kIn) + ReaderName + LoadLangString(kInLocation) + LocationName);
    // Only the range edits are cleared after a send; the value and the chosen type stay as they
    // were.
    ProgLimUseStartEdit->clear();
    ProgLimUseEndEdit->clear();
}
