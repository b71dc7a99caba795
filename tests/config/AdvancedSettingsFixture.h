#pragma once
// The panel properties dialog of the QV-LPXE at node 9 with the Advanced Settings dialog, against an
// extended panel at that node and its firmware memory, over the panel dialog's simulated line, with the
// database folder in a temporary folder.
#include "config/PanelPropsFixture.h"
#include "config/TcpConfigForm.h"
#include "sim/ExtendedPanel.h"
#include "sim/FirmwareStore.h"

#include <QDir>
#include <QTemporaryDir>

namespace panelpropstest {

class AdvancedSettingsLine : public PanelPropsLine {
protected:
    AdvancedSettingsLine()
    {
        firstAnswer = [this](const sim::ReceivedMessage& m) {
            if (auto out = panel.Answer(m))
                return out;
            return store.Answer(m);
        };
    }

    void SetUpSite() override
    {
        PanelPropsLine::SetUpSite();
        main.DatabaseFolder = folder.path();
        QDir(folder.path()).mkdir("Device_firmware");
        TcpConfigLinks links;
        links.Engine = &engine;
        links.State = &main;
        links.Shell = &main;
        links.ActivityLog = dm.get();
        links.JobDialog = job.get();
        tcp = std::make_unique<TfrmTcp>(links);
        tcp->Exec = [](TfrmTcp& form) {
            form.show();
            return 0;
        };
        advanced = tcp.get();
    }

    void TearDown() override
    {
        PanelPropsLine::TearDown();
        advanced = nullptr;
        tcp.reset();
    }

    static sim::ExtendedPanel::State PanelAt(std::uint8_t node)
    {
        sim::ExtendedPanel::State state;
        state.node = node;
        state.model = 4;
        state.firmware = 314;
        return state;
    }

    void SetPanel(const sim::ExtendedPanel::State& state) { panel.Replace(state); }

    // The panel dialog of node 9 opened, then its Advanced button.
    TfrmTcp& OpenAdvanced(int model = 4)
    {
        TfrmPropQVACB& form = Make(Lpxe, model);
        auto* advancedButton = form.findChild<QPushButton*>("btnTCP");
        EXPECT_TRUE(advancedButton && advancedButton->isVisibleTo(&form));
        if (advancedButton)
            advancedButton->click();
        Run(500);
        return *tcp;
    }

    QString FirmwareFolder() const { return QDir(folder.path()).filePath("Device_firmware"); }

    QTemporaryDir folder;
    sim::ExtendedPanel panel { PanelAt(Lpxe) };
    sim::FirmwareStore store { Lpxe };
    std::unique_ptr<TfrmTcp> tcp;
};

} // namespace panelpropstest
