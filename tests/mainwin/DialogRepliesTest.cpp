// Dialogs that wait for panel messages: a dialog registered for a message type gets it from the pump only
// while it is open and only from the port and node it waits on; once it is closed or destroyed it is never
// called, and while it is open the line is not idle.
#include "PumpFixture.h"

#include "services/DialogReplies.h"

#include <QDialog>
#include <QHideEvent>
#include <QShowEvent>

using namespace pumptest;

namespace {

// A holidays reader dialog in miniature: registers on show, ends its registration on hide, and writes
// what reaches it into a list that outlives it.
class WaitingDialog : public QDialog {
public:
    WaitingDialog(QStringList& received, int port, int node)
        : received_(&received)
        , port_(port)
        , node_(node)
    {
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        ReplyWait wait;
        wait.MessageTypes = { MessageType::HolidayReport };
        wait.Port = port_;
        wait.Node = node_;
        wait.HoldsLine = true;
        replies_ = DialogReplies.Register(ReplyDialog::PanelHolidays, wait,
            [this](const std::uint8_t* m) { received_->append(QString("%1/%2").arg(m[3]).arg(m[1])); });
    }
    void hideEvent(QHideEvent* event) override
    {
        replies_.Close();
        QDialog::hideEvent(event);
    }

private:
    QStringList* received_;
    int port_;
    int node_;
    DialogReplyRegistry::Registration replies_;
};

class DialogReplies_ : public PumpFixture {
protected:
    // Each (line, node) sends one holiday report and one time-zone report; one tick hands them out.
    void EveryLineAndNodeSends()
    {
        for (comm::PortHandle line : { north, south })
            for (int node : { 5, 6 }) {
                Receive(line, PanelMessage(node, 0, MessageType::HolidayReport));
                Receive(line, PanelMessage(node, 0, MessageType::TimeZoneReport));
            }
        Tick();
    }
    QStringList received;
};

} // namespace

TEST_F(DialogReplies_, ADialogGetsItsTypeOnlyWhileOpenAndOnlyFromItsPortAndNode)
{
    WaitingDialog dialog(received, north, 5);
    EveryLineAndNodeSends();
    EXPECT_TRUE(received.isEmpty()) << "before it is shown";
    EXPECT_TRUE(form.IsCommIdle());

    dialog.show();
    EXPECT_FALSE(form.IsCommIdle());
    EveryLineAndNodeSends();
    EXPECT_EQ(received, QStringList { QString("%1/5").arg(MessageType::HolidayReport) });

    dialog.close();
    received.clear();
    EveryLineAndNodeSends();
    EXPECT_TRUE(received.isEmpty()) << "after it closed";
    EXPECT_TRUE(form.IsCommIdle());
}

TEST_F(DialogReplies_, ADestroyedDialogIsNeverCalled)
{
    auto dialog = std::make_unique<WaitingDialog>(received, AnyPort, AnyNode);
    dialog->show();
    dialog.reset(); // destroyed while shown: no hide event ends its registration
    EveryLineAndNodeSends();
    EXPECT_TRUE(received.isEmpty());
    EXPECT_FALSE(DialogReplies.IsOpen(ReplyDialog::PanelHolidays));
    EXPECT_TRUE(form.IsCommIdle());
}

TEST_F(DialogReplies_, AnAcknowledgementReachesTheWaitOnlyWhileItIsRegistered)
{
    int acks = 0;
    ReplyWait wait;
    wait.AckTypes = { MessageType::ProgramLimitedUse };
    wait.Port = north;
    {
        const auto limitedUse
            = DialogReplies.Register(ReplyDialog::LimitedUse, wait, {}, [&acks](const std::uint8_t*) { ++acks; });
        Receive(south, PanelMessage(5, MessageType::ProgramLimitedUse, MessageType::Ack));
        Receive(north, PanelMessage(5, MessageType::ProgramCards, MessageType::Ack));
        Receive(north, PanelMessage(5, MessageType::ProgramLimitedUse, MessageType::Ack));
        Tick();
        EXPECT_EQ(acks, 1);
    }
    Receive(north, PanelMessage(5, MessageType::ProgramLimitedUse, MessageType::Ack));
    Tick();
    EXPECT_EQ(acks, 1);
}

TEST_F(DialogReplies_, ABusAcknowledgementFromNodeZeroReachesTheWaitForItsFullType)
{
    QStringList acks;
    ReplyWait wait;
    wait.AckTypes = { MessageType::DownloadFirmware, MessageType::ModifyWirelessReaders };
    const auto firmware = DialogReplies.Register(ReplyDialog::FirmwareSend, wait, {},
        [&acks](const std::uint8_t* m) { acks << QString("firmware %1").arg(m[2]); });
    const auto wireless = DialogReplies.Register(ReplyDialog::WirelessReaders, wait, {},
        [&acks](const std::uint8_t* m) { acks << QString("wireless %1").arg(m[2]); });
    Receive(north, PanelMessage(0, MessageType::DownloadFirmware, MessageType::Ack));
    Receive(north, PanelMessage(0, MessageType::ModifyWirelessReaders, MessageType::Ack));
    Tick();
    EXPECT_EQ(acks,
        (QStringList { QString("firmware %1").arg(MessageType::DownloadFirmware),
            QString("wireless %1").arg(MessageType::ModifyWirelessReaders) }));
}
