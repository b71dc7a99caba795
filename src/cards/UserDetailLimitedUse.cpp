// The user properties dialog's limited-use box: the card's state asked of the first connected extended
// panel, the value sent to each of them, and the value an end date gives.
#include "cards/LimitedUse.h"
#include "cards/TagUserForm.h"
#include "cards/UserDetail.h"
#include "comm/CardStatusBlock.h"
#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "services/CardHolderHostServices.h"
#include "widgets/BusyCursor.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Wait.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>

// Trims the card-number box and parses it as an unsigned 16-bit number. Anything that does not
// parse gives 0, such as "12a", an empty box or "70000", which is above 65535. Callers treat 0 as
// an invalid card.
quint16 TfrmUserDetail::CardNumberText() const
{
    bool ok = false;
    const quint16 card = edtCardNum->text().trimmed().toUShort(&ok);
    return ok ? card : 0;
}

// With silent set, both failure messages are suppressed and the method just returns. Only the
// first pin target is asked for the card's state, even when several panels are connected.
void TfrmUserDetail::RequestLimitedUse(bool silent)
{
    const quint16 card = CardNumberText();
    if (card == 0) {
        if (!silent)
            vcl::ShowMessage("Invalid Card Number", this);
        return;
    }
    engine_.BuildPinTargetList();
    if (engine_.PinTargetCount > 0 && engine_.Engine) {
        const TTagUserForm::PinTarget& first = engine_.PinTargets.front();
        // The port is kept so that HandleCardStatusReport acknowledges the report on the port the
        // request went out on.
        limitedUsePort_ = first.Port;
        // The reply wait is registered before the request is sent, so the status report already
        // has a handler when it comes in.
        WaitForCardStatus();
        // The card is passed as both ends of the range, so the request covers just this one card.
        engine_.Engine->TxRequestCardStatus(
            static_cast<comm::PortHandle>(first.Port), std::uint8_t(first.Node), card, card);
    } else if (!silent) {
        vcl::ShowMessage("No available connected devices to refresh from.", this);
    }
}

void TfrmUserDetail::WaitForCardStatus()
{
    ReplyWait wait;
    wait.MessageTypes = { comm::MessageType::CardStatusReport };
    // The registration is kept in cardStatusWait_ so that the report handler can close it once it
    // has what it needs.
    cardStatusWait_ = DialogReplies.Register(
        ReplyDialog::CardStatus, wait, [this](const std::uint8_t* message) { HandleCardStatusReport(message); });
}

void TfrmUserDetail::HandleCardStatusReport(const std::uint8_t* message)
{
    // Each report is acknowledged on the remembered port, echoing the report's second byte, and
    // this happens before the block is read.
    if (engine_.Engine)
        engine_.Engine->TxAck(
            static_cast<comm::PortHandle>(limitedUsePort_), message[1], comm::MessageType::CardStatusReport);
    const comm::CardStatusBlock block = comm::ReadCardStatusBlock(message);
    // Only a block flagged LimitedUse fills the type and value. The wait closes at the first such
    // block or at the block marked Last, whichever comes first.
    if (block.LimitedUse) {
        const LimitedUseShown shown = ShowLimitedUse(DecodeLimitedUseEntry(block.Data[0], block.Data[1]));
        // The decoded type is used directly as the combo index, so the combo's items must follow
        // the order of the type enumeration.
        cmbLimUseType->setCurrentIndex(int(shown.Type));
        edtLimUseValue->setText(shown.Value);
        cardStatusWait_.Close();
        // Called last so that the date edit's visibility follows the type just shown.
        cmbLimUseTypeChange();
    }
    if (block.Last)
        cardStatusWait_.Close();
}

void TfrmUserDetail::btnSendClick()
{
    const quint16 card = CardNumberText();
    if (card == 0) {
        vcl::ShowMessage("Invalid Card Number", this);
        return;
    }
    bool ok = false;
    // A blank or non-numeric limited-use value is sent as 0 rather than refused.
    quint16 value = edtLimUseValue->text().trimmed().toUShort(&ok);
    if (!ok)
        value = 0;
    TBusyCursor busy;
    engine_.BuildPinTargetList();
    if (engine_.PinTargetCount == 0 || !engine_.Engine) {
        vcl::ShowMessage("No available connected devices to send to.", this);
        return;
    }
    // Every panel gets the same type, card range and value.
    const auto type = std::uint8_t(cmbLimUseType->currentIndex());
    const std::vector<TTagUserForm::PinTarget> targets = engine_.PinTargets;
    for (const TTagUserForm::PinTarget& target : targets) {
        engine_.Engine->TxProgLimUse(
            static_cast<comm::PortHandle>(target.Port), std::uint8_t(target.Node), type, card, card, value);
        // The flag is set only by the acknowledgement handler. WaitUntil returns as soon as it is
        // true, or after kLimitedUseAckMs, and the loop then moves to the next panel either way.
        bool acknowledged = false;
        ReplyWait wait;
        wait.AckTypes = { comm::MessageType::ProgramLimitedUse };
        const DialogReplyRegistry::Registration ackWait = DialogReplies.Register(
            ReplyDialog::LimitedUse, wait, {}, [&acknowledged](const std::uint8_t*) { acknowledged = true; });
        // A silent panel is left after the wait, measured on the monotonic clock.
        vcl::WaitUntil([&acknowledged] { return acknowledged; }, kLimitedUseAckMs);
    }
    // The list cannot be empty here because of the check above. The card's state is read back from
    // the first panel to refresh the box.
    const TTagUserForm::PinTarget& first = targets.front();
    limitedUsePort_ = first.Port;
    WaitForCardStatus();
    engine_.Engine->TxRequestCardStatus(
        static_cast<comm::PortHandle>(first.Port), std::uint8_t(first.Node), card, card);
}

void TfrmUserDetail::cmbLimUseTypeChange()
{
    // Only the Days, DaysAfterUse and Weeks types show the date picker.
    const auto type = LimitedUseType(cmbLimUseType->currentIndex());
    dtLimUseDate->setVisible(type == LimitedUseType::Days || type == LimitedUseType::DaysAfterUse
        || type == LimitedUseType::Weeks);
}

void TfrmUserDetail::dtLimUseDateChange()
{
    const auto type = LimitedUseType(cmbLimUseType->currentIndex());
    // The value is computed from today's date to the chosen date for the current type and replaces
    // whatever was typed in the value box.
    edtLimUseValue->setText(
        QString::number(LimitedUseValueForDate(vcl::Now().date(), dtLimUseDate->date(), type)));
}
