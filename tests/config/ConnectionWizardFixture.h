#pragma once
// The reader-group dialog of connection group "Line" (location "Main", not connected) over the real main
// window, job dialog, explorer and engine and a real database, for the connection wizard: serial ports
// COM1..9 map to missing devices unless a test puts a simulated line on one (a pseudo-terminal with a
// text device in front of reader 1, heard only at the speeds given), and every timer and wait runs on
// the test clock once StartWizardClock has run; the lines the engine has open settle before virtual
// time moves on.
#include "explorer/ExplorerLineFixture.h"

#include "config/PropGrpForm.h"
#include "data/LocationRows.h"
#include "services/DialogOpeners.h"
#include "sim/PtyPanelSimulator.h"
#include "sim/ReaderLogins.h"
#include "sim/SerialFrontEnds.h"
#include "support/RealTimeUntil.h"
#include "texts/LangStrings.h"

#include "platform/vcl/Registry.h"

#include <QComboBox>
#include <QPushButton>
#include <map>
#include <memory>
#include <set>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class ConnectionWizardFixture : public ExplorerLineFixture {
protected:
    static constexpr int ReaderNode = 1;

    ConnectionWizardFixture()
    {
        bus.SetPassword(Password);
        readers.AddReader(ReaderNode, 0);
        bus.SetResponder([this](const sim::ReceivedMessage& message) {
            return readers.Answer(message).value_or(std::vector<sim::Bytes> {});
        });
        AppendLocationWithFixedGroups(dm->TalvexConnection, Site, Password, { { "AUTO_LOGIN", false } });
        Add("GROUPS.DBF",
            { { "GROUP_ID", "Line" }, { "LOCATION", Site }, { "GRP_NODE", 0 }, { "CON_TYPE", 0 }, { "COM_PORT", 1 },
                { "BAUD_RATE", 2400 }, { "GATEWAY", false }, { "SEND_OK", true } });
        Add("READERS.DBF",
            { { "READER_ID", "Door 1" }, { "NODE_ID", ReaderNode }, { "LOCATION", Site }, { "GROUP_ID", "Line" },
                { "RDR_IMG", 10 }, { "RDR_TYPE", 4 }, { "SW_REV", 311 } });
        for (int com = 1; com <= 9; ++com)
            vcl::Registry::WriteString("Com", QString("Port%1").arg(com), folder.path() + "/no-such-tty");
        explorer->SetExplorerTableIndexes();
        form->BuildExplorerTree();
        ConnectedLocationNode = SelectedLocationNode = nullptr;
    }
    ~ConnectionWizardFixture() override
    {
        dialog_.reset();
        for (int com = 1; com <= 9; ++com)
            vcl::Registry::WriteString("Com", QString("Port%1").arg(com), QString());
        vcl::Registry::WriteString("Config", "LinksetupProgram", QString());
        for (comm::PortHandle handle = 1; handle <= 99; ++handle)
            if (engine.Channel(handle))
                engine.closeTALVEXCom(handle);
    }

    // A text device the fixture keeps until every line is gone.
    template <class Device, class... Arguments>
    Device& Make(Arguments&&... arguments)
    {
        auto device = std::make_unique<Device>(std::forward<Arguments>(arguments)...);
        Device& made = *device;
        devices_.push_back(std::move(device));
        return made;
    }

    // A simulated serial line on COM com: device (nullptr: the readers themselves) hears it only at those
    // speeds; the gate records every byte.
    sim::SpeedGate& SerialLine(int com, std::set<int> speeds, sim::LinkFrontEnd* device)
    {
        lines_.erase(com);
        gates_.erase(com);
        auto pty = std::make_unique<sim::PtyPanelSimulator>(bus);
        sim::PtyPanelSimulator* line = pty.get();
        gates_[com] = std::make_unique<sim::SpeedGate>([line] { return line->Speed(); }, std::move(speeds), device);
        pty->SetFrontEnd(gates_[com].get());
        vcl::Registry::WriteString("Com", QString("Port%1").arg(com), QString::fromStdString(pty->SlavePath()));
        lines_[com] = std::move(pty);
        return *gates_[com];
    }

    // Only the lines the engine has open settle: a closed line keeps what was sent after its close.
    void Settle() override
    {
        std::vector<const sim::SimLink*> open;
        for (comm::PortHandle handle = 1; handle <= 99; ++handle) {
            const comm::CommChannel* channel = engine.Channel(handle);
            if (!channel || !channel->port || !channel->port->Open())
                continue;
            if (auto line = lines_.find(channel->port->ComNumber()); line != lines_.end())
                open.push_back(line->second.get());
            if (tcpLine && channel->kind == comm::TcpLink)
                open.push_back(tcpLine);
        }
        EXPECT_TRUE(SettleLines(open)) << "the lines did not settle";
    }

    void StartWizardClock()
    {
        StartTestClock();
        clock->SetSettle([this] { Settle(); });
    }

    // Back to real time, for the parts of a connect that wait without letting the test clock move (a
    // modem dial): the engine's clock and the message pump run on real time again.
    void StopWizardClock()
    {
        engine.TimingThread().SetTimeSource(nullptr);
        clock.reset();
        form->Timer1->SetEnabled(false);
        form->Timer1->SetEnabled(true);
    }

    // The dialog, shown, with its link settings being edited and "Connect using" on entry.
    TPropGrpForm& Dialog(const QString& entry = QString())
    {
        dialog_ = std::make_unique<TPropGrpForm>(form.get(), explorer.get(), explorer.get(), &openers);
        dialog_->Engine = &engine;
        dialog_->GroupName = "Line";
        dialog_->GroupNumber = 0;
        dialog_->LocationName = Site;
        dialog_->FormShow();
        dialog_->show();
        dialog_->btnEditComClick();
        if (!entry.isEmpty()) {
            dialog_->CBConnectWith->setCurrentIndex(dialog_->CBConnectWith->findText(entry));
            dialog_->CBConnectWithChange();
        }
        return *dialog_;
    }

    QVariant Stored(const char* field, const QString& group = "Line")
    {
        ads::TAdsTable groups(dm->TalvexConnection, "GROUPS.DBF");
        groups.SetIndexName("Groups");
        groups.Open();
        EXPECT_TRUE(groups.FindKey({ group, QString(Site) }));
        return groups.FieldByName(field).Value();
    }
    // "COM_PORT/BAUD_RATE/GATEWAY/CON_TYPE/TCP_ADDR/TCP_PORT" of the group's row.
    QString StoredLink()
    {
        return QString("%1/%2/%3/%4/%5/%6")
            .arg(Stored("COM_PORT").toInt())
            .arg(Stored("BAUD_RATE").toInt())
            .arg(Stored("GATEWAY").toBool())
            .arg(Stored("CON_TYPE").toInt())
            .arg(Stored("TCP_ADDR").toString().trimmed(), Stored("TCP_PORT").toString().trimmed());
    }
    int OpenChannels()
    {
        int open = 0;
        for (comm::PortHandle handle = 1; handle <= 99; ++handle)
            open += engine.Channel(handle) != nullptr;
        return open;
    }

    // Connects the group from the dialog and asks the reader for its status; true when it answered.
    bool ConnectAndHearReader(TPropGrpForm& dialog)
    {
        dialog.btnConnect->click();
        const int handle = Stored("COM_HANDEL").toInt();
        if (!Stored("CONNECTED").toBool() || handle == 0)
            return false;
        engine.TxRequestStatus(static_cast<comm::PortHandle>(handle), ReaderNode);
        const auto heard = [&] { return NodeHeardFrom.Get(handle, ReaderNode); };
        return clock ? RunUntil(heard, 5000) : RealTimeUntil(heard);
    }

    static QString Text(int id) { return LoadLangString(id); }

    sim::PanelBus bus;
    sim::ReaderLogins readers;
    DialogOpeners openers;
    const sim::SimLink* tcpLine = nullptr;

private:
    std::vector<std::unique_ptr<sim::LinkFrontEnd>> devices_;
    std::map<int, std::unique_ptr<sim::SpeedGate>> gates_;
    std::map<int, std::unique_ptr<sim::PtyPanelSimulator>> lines_;
    std::unique_ptr<TPropGrpForm> dialog_;
};
