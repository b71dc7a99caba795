// A 64 KiB firmware image loaded into a simulated panel on a loopback TCP link by the Advanced Settings
// dialog's download, 116 bytes a block, each block waiting for its acknowledgement, through the real engine
// and the main window's message pump, in real time, from the image check to the last acknowledgement.
// Counters: blocks, and ratio_to_floor: the floor's time over the measured time, the floor being, for
// every block the PC sent, the least gap the line-idle and back-off rules allow (bench/support/LineFloor.h).
#include "comm/TQVProtocolForm.h"
#include "config/PanelPropsForm.h"
#include "config/TcpConfigForm.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "sim/FirmwareStore.h"
#include "sim/ReaderSettings.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "support/BenchmarkMain.h"
#include "support/LineFloor.h"
#include "support/LoopbackBus.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <optional>
#include <vector>

namespace {

constexpr char Password[] = "bench";
constexpr std::uint8_t Node = 7;
constexpr int ImageSize = 64 * 1024;
constexpr int PanelDevice = 4;

// The panel: its settings for the dialog's opening requests, and its firmware memory.
struct Panel {
    sim::ReaderSettings settings;
    sim::FirmwareStore store { Node };
    std::optional<std::vector<sim::Bytes>> Answer(const sim::ReceivedMessage& m)
    {
        if (auto answer = store.Answer(m))
            return answer;
        return settings.Answer(m);
    }
};

bool WriteImage(const QString& folder, const QByteArray& image)
{
    QDir(folder).mkpath("Device_firmware");
    QFile file(QDir(folder).filePath("Device_firmware/panel.bin"));
    QFile digest(file.fileName() + ".sha256");
    return file.open(QIODevice::WriteOnly) && file.write(image) == image.size()
        && digest.open(QIODevice::WriteOnly)
        && digest.write(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex()) == 64;
}

void BM_FirmwareDownload(benchmark::State& state)
{
    QByteArray image(ImageSize, '\0');
    for (int i = 0; i < ImageSize; ++i)
        image[i] = static_cast<char>((i * 7919) >> 3);
    vcl::MessageBoxRecorder boxes;
    for (auto _ : state) {
        Panel panel;
        panel.settings.AddReader(Node, { 4, 314, 311, 118, "LPE0000007", "Bench" });
        bench::LoopbackBus site(Password, panel);
        comm::PortHandle handle = 0;
        if (!site.Connect(&handle) || !WriteImage(site.folder.path(), image)) {
            state.SkipWithError("no connection to the simulator, or no image");
            return;
        }
        TNeighbourServices saved = Neighbours;
        {
            TQVMainForm form;
            form.ProtocolEngine = &site.engine;
            form.ExpPriv = PrivFull;
            form.DatabaseFolder = site.folder.path();
            form.ConnectionSlots[0].PortHandle = handle;
            form.Timer1->SetEnabled(true);
            TcpConfigLinks tcpLinks;
            tcpLinks.Engine = &site.engine;
            tcpLinks.State = &form;
            tcpLinks.Shell = &form;
            TfrmTcp tcp(tcpLinks);
            PanelPropsLinks links;
            links.Engine = &site.engine;
            links.State = &form;
            links.Shell = &form;
            links.Advanced = &tcp;
            TfrmPropQVACB dialog(links);
            dialog.ModelCode = 4;
            dialog.Port = handle;
            dialog.NodeAddress = Node;
            dialog.FormShow();
            tcp.FirmwareFilePath = QDir(site.folder.path()).filePath("Device_firmware/panel.bin");

            bench::LineFloor lineFloor;
            vcl::TTimer watch(nullptr, 1, false);
            watch.SetOnTimer([&] { lineFloor.Watch(site.engine.Channel(handle)); });
            watch.SetEnabled(true);
            bool sent = false;
            const double seconds = bench::SecondsOf([&] { sent = tcp.SendFirmwareFile(PanelDevice, true, true); });
            watch.SetEnabled(false);
            const auto load = panel.store.LoadOf(PanelDevice);
            if (!sent || !load || !load->complete || load->image.size() != std::size_t(ImageSize)) {
                state.SkipWithError("the image did not arrive whole");
                return;
            }
            state.counters["blocks"] = static_cast<double>(panel.store.Blocks().size());
            state.counters["ratio_to_floor"] = lineFloor.Seconds() / seconds;
            form.Timer1->SetEnabled(false);
            site.engine.closeTALVEXCom(handle);
        }
        Neighbours = saved;
    }
}

BENCHMARK(BM_FirmwareDownload)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
