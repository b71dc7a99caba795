#pragma once
// The wireless reader set-up offscreen on the real engine, message pump and explorer, against two
// simulated multi-reader panels behind a converter on loopback TCP ("Line"), over a real database in a
// temporary folder; every timer on the test clock. Panel 1000001 has wireless on and a provisioned hub
// H000001 hearing R000001 (provisioned here, in READERS as "Wireless 1"), R000002 (ready) and R000003
// (provisioned elsewhere), and a wired reader W000001; panel 1000002 has wireless off, no hub and a wired
// reader W000002.
#include "config/EnterPanelSnDlg.h"
#include "config/ManageCon.h"
#include "config/WirelessSiteKey.h"
#include "explorer/DoorLineFixture.h"
#include "services/ConfigServices.h"
#include "services/FirmwareFileSender.h"
#include "sim/WirelessPanels.h"
#include "support/RecordingNeighbours.h"

#include "platform/vcl/IniFile.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

namespace wirelesstest {

namespace MessageType = comm::MessageType;
using Provisioning = sim::WirelessPanels::Provisioning;

struct RecordingSender : FirmwareFileSender {
    QStringList calls;
    bool sends = true;
    bool SendFirmwareFileBySerial(int port, const QString& file, int kind, const QString& serial) override
    {
        calls << QString("%1 %2 %3 %4").arg(port).arg(file).arg(kind).arg(serial);
        return sends;
    }
};

struct SenderConfig : RecordingConfig {
    FirmwareFileSender* sender = nullptr;
    FirmwareFileSender* FirmwareSender() override { return sender; }
};

class WirelessSetup : public DoorLineFixture {
protected:
    void SetUp() override
    {
        DoorLineFixture::SetUp();
        if (HasFatalFailure())
            return;
        wireless.AddPanel({ "1000001", true, "H000001", true,
            { { "W000001", 13, 0 }, { "R000001", 14, 200, Provisioning::Here }, { "R000002", 14, 185 },
                { "R000003", 14, 170, Provisioning::Elsewhere } },
            "", 1 });
        wireless.AddPanel({ "1000002", false, "", false, { { "W000002", 6, 0 } }, "", 2 });
        bus.SetResponder([this](const sim::ReceivedMessage& message) {
            if (auto answers = wireless.Answer(message))
                return *answers;
            return doors.Answer(message).value_or(std::vector<sim::Bytes> {});
        });
        Add("READERS.DBF",
            { { "READER_ID", "Wireless 1" }, { "NODE_ID", 9 }, { "LOCATION", Site }, { "GROUP_ID", "Line" },
                { "RDR_IMG", 14 }, { "COMM_OK", true }, { "COM_HANDEL", handle }, { "SERIAL_NUM", "R000001" } });
        explorer->RefreshDisplay();
        config.sender = &sender;
    }

    void TearDown() override
    {
        dialog.reset();
        DoorLineFixture::TearDown();
    }

    ManageConLinks Links()
    {
        ManageConLinks links;
        links.Engine = &engine;
        links.Explorer = explorer.get();
        links.ExplorerReplies = explorer.get();
        links.Config = &config;
        links.PreviousSerialDialog = &previousSerial;
        links.DatabaseFolder = folder.path();
        links.Exec = [this](QDialog& shown) { return previousSerialAnswer ? previousSerialAnswer(shown) : 0; };
        return links;
    }

    // The dialog for the group "Line", shown; refreshed waits for the panel reader scan to end.
    TfrmManageCon& Open(int groupNode = 0, bool refreshed = true)
    {
        dialog = std::make_unique<TfrmManageCon>(Links());
        dialog->Port = handle;
        dialog->GroupNode = groupNode;
        dialog->GroupName = "Line";
        dialog->show();
        dialog->FormShow();
        if (refreshed) {
            EXPECT_TRUE(RunUntil([&] { return Status().startsWith("Refresh complete"); }, 30000))
                << Status().toStdString();
        }
        return *dialog;
    }

    bool RunUntil(const std::function<bool()>& done, std::int64_t ms) { return vcl::WaitUntil(done, ms); }

    QString Status() const { return dialog->StatusBar->currentMessage(); }

    // The tree as lines: indent, text, image, state image and data.
    static QStringList Printed(QTreeWidgetItem* node, int depth = 0)
    {
        QStringList out { QString(depth * 2, ' ')
            + QString("%1 %2/%3/%4").arg(node->text(0)).arg(ExplorerNodeKind(node)).arg(NodeStateImage(node)).arg(
                NodeDataValue(node)) };
        for (int i = 0; i < node->childCount(); ++i)
            out << Printed(node->child(i), depth + 1);
        return out;
    }
    QStringList Tree() const
    {
        return dialog->panelTreeView->topLevelItemCount() ? Printed(dialog->panelTreeView->topLevelItem(0))
                                                          : QStringList {};
    }
    QStringList List() const
    {
        QStringList out;
        for (int i = 0; i < dialog->readerListView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = dialog->readerListView->topLevelItem(i);
            out << QString("%1 %2 %3 %4/%5").arg(row->text(0), row->text(1), row->text(2)).arg(NodeStateImage(row)).arg(
                NodeDataValue(row));
        }
        return out;
    }

    QTreeWidgetItem* TreeNode(const QString& text) const
    {
        const auto found = dialog->panelTreeView->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    void SelectNode(const QString& text) { dialog->panelTreeView->setCurrentItem(TreeNode(text)); }
    void SelectRow(const QString& serial)
    {
        const auto found = dialog->readerListView->findItems(serial, Qt::MatchExactly);
        dialog->readerListView->setCurrentItem(found.isEmpty() ? nullptr : found.first());
    }

    // The hub's reader list, shown and settled.
    void ShowHubReaders()
    {
        SelectNode("H000001");
        dialog->ActionShowCurrentReaders->trigger();
        EXPECT_TRUE(RunUntil([&] { return !dialog->ReaderListWanted; }, 5000));
    }

    // The wireless messages the panels received since mark, decoded.
    std::vector<sim::DecodedMessage> WirelessSent(std::size_t mark = 0) const
    {
        std::vector<sim::DecodedMessage> out;
        const auto all = sim::DecodeReceived(bus);
        for (std::size_t i = mark; i < all.size(); ++i)
            if (all[i].type >= MessageType::ModifyWirelessReaders && all[i].type <= MessageType::SetWirelessConfig)
                out.push_back(all[i]);
        return out;
    }
    std::size_t Mark() const { return bus.ReceivedCount(); }

    QString StoredKeyHex() const
    {
        const auto key = static_cast<std::uint32_t>(
            vcl::TIniFile(SiteKeyFile(folder.path())).ReadInteger("Site", "key", 0));
        return QString("%1").arg(key, 8, 16, QChar('0')).toUpper();
    }

    sim::WirelessPanels wireless;
    RecordingSender sender;
    SenderConfig config;
    TenterPanelSnDlg previousSerial;
    std::function<int(QDialog&)> previousSerialAnswer;
    std::unique_ptr<TfrmManageCon> dialog;
};

} // namespace wirelesstest
