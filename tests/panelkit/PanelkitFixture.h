#pragma once
// The panel utility's windows on Qt's offscreen platform against the simulated extended panel behind
// its gateway menu, or its boot loader, on a pseudo-terminal mapped to COM 3. Every timer runs on the
// test clock; before virtual time moves on, the exchange in flight on the line is let finish.
#include "comm/TalvexComEngine.h"
#include "panelkit/Fwloader.h"
#include "panelkit/Utilmain.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Wait.h"
#include "sim/BootLoader.h"
#include "sim/ExtendedPanel.h"
#include "sim/PanelGateway.h"
#include "sim/PtyPanelSimulator.h"
#include "support/DbfWriter.h"
#include "widgets/TerminalForm.h"

#include <QDir>
#include <QPushButton>
#include <QFile>
#include <gtest/gtest.h>
#include <chrono>
#include <memory>
#include <thread>

namespace panelkittest {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

inline constexpr int PanelCom = 3;

inline void WriteProductTable(const QString& folder)
{
    DbfWriter table({ { "RTYPE", 'C', 20 }, { "DESCRIP", 'C', 99 }, { "INTERFACE", 'C', 10 },
        { "FW_VER", 'C', 10 }, { "FW_FILE", 'C', 50 }, { "ASSY", 'C', 30 }, { "MODEL", 'C', 2 },
        { "FCC", 'C', 14 } });
    table.Row({ "LPXE", "QV-LPXE door panel", "RS485", "2.91", "lpxe291", "A-100", "01", "FCC-1" });
    table.Row({ "KELD", "QV-KELD keypad panel", "RS485", "1.10", "keld110", "A-200", "02", "FCC-2" });
    table.Save(folder, "armLPXType", ".dbf");
}

class PanelkitFixture : public ::testing::Test {
protected:
    PanelkitFixture()
        : pty(std::make_unique<sim::PtyPanelSimulator>(bus))
    {
        bus.SetPassword("90517");
        folder = vcl::ConfigFolder();
        QDir().mkpath(folder);
        for (int com = 1; com <= 8; ++com)
            vcl::Registry::WriteString("Com", QString("Port%1").arg(com), "/nonexistent/tty" + QString::number(com));
        vcl::Registry::WriteString("Com", QString("Port%1").arg(PanelCom), QString::fromStdString(pty->SlavePath()));
        vcl::TIniFile(vcl::WritableFileBesideProgram("setup.ini")).WriteInteger("Com", "Port Number", PanelCom);
        WriteProductTable(folder);
    }
    ~PanelkitFixture() override
    {
        if (form)
            form->FormClose();
        clock.reset();
        form.reset();
        if (pty)
            pty->SetFrontEnd(nullptr);
        QFile::remove(vcl::WritableFileBesideProgram("setup.ini"));
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QFile::remove(QDir(folder).filePath(name));
    }

    // Starts the main window (its FormShow) on the test clock.
    void Start()
    {
        form = std::make_unique<TfrmMain>();
        form->frmLdr = &loader;
        form->frmTerminal = &terminal;
        form->ExecModal = [this](QDialog& dialog) { RunModal(dialog); };
        form->FormShow();
        clock = std::make_unique<vcl::TestClock>();
        clock->SetSettle([this] { Settle(); });
        comm::TalvexComEngine()->TimingThread().SetTimeSource(
            [] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(vcl::TickCount())); });
    }

    // A dialog runs until it closes itself or its sequence is done; the upload window is then aborted.
    void RunModal(QDialog& dialog)
    {
        modalShown.push_back(dialog.windowTitle());
        dialog.show();
        if (&dialog == &loader) {
            vcl::WaitUntil([&] { return !dialog.isVisible() || loader.Done(); }, 3600000);
            if (dialog.isVisible())
                loader.Button3->click();
        } else {
            dialog.accept();
        }
    }

    // Lets the line settle: the simulator read and answered all the PC wrote, and the PC read every
    // answer. The line counts as settled once it stayed quiet for QuietWindow, so that an answer the
    // PC's event loop is still handing on is seen.
    void Settle()
    {
        using std::chrono::steady_clock;
        if (!pty)
            return;
        const auto giveUp = steady_clock::now() + 5s;
        auto quietSince = steady_clock::now();
        while (steady_clock::now() < giveUp) {
            vcl::ProcessMessages();
            if (!pty->Quiet() || (lineIdle && !lineIdle()))
                quietSince = steady_clock::now();
            else if (steady_clock::now() - quietSince >= QuietWindow)
                return;
            std::this_thread::sleep_for(100us);
        }
    }
    static constexpr auto QuietWindow = 15ms;

    void UseGateway() { pty->SetFrontEnd(&gateway); }
    void UseLoader(sim::BootLoader& loaderOnLine)
    {
        pty->SetFrontEnd(&loaderOnLine);
        // Every frame the upload window wrote reached the loader, and every answer reached the window.
        lineIdle = [this, &loaderOnLine] {
            return loaderOnLine.Idle()
                && loader.FramesSent() == loaderOnLine.FramesReceived() + loaderOnLine.EndFrames()
                && loader.AnswersTaken() == loaderOnLine.FramesAnswered();
        };
    }

    // Waits (bounded) until the simulator has read count messages: a line closed right after its last
    // write leaves those bytes in the kernel until the simulator's thread reads them.
    void WaitForReceived(std::size_t count)
    {
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (bus.Received().size() < count && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
    }

    std::vector<std::uint8_t> TypesReceived() const
    {
        std::vector<std::uint8_t> types;
        for (const auto& message : bus.Received())
            types.push_back(message.bytes[3]);
        return types;
    }

    vcl::MessageBoxRecorder boxes;
    sim::PanelBus bus;
    sim::PanelGateway gateway { sim::PanelGateway::Script {} };
    std::unique_ptr<sim::PtyPanelSimulator> pty;
    QString folder;
    TfrmLdr loader;
    TfrmTerminal terminal;
    std::unique_ptr<TfrmMain> form;
    std::unique_ptr<vcl::TestClock> clock;
    QStringList modalShown;
    std::function<bool()> lineIdle; // the front end has no half-received frame
};

} // namespace panelkittest
