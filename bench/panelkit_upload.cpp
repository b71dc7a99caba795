// A 256 KiB firmware upload through the boot loader on a pseudo-terminal whose loader paces frames and
// answers as a 115200-baud line would, as a ratio to the wire floor: frames x (1033 + answer bytes) x 10
// bits / 115200 s. The capture is done before the clock starts.
#include "panelkit/Fwloader.h"
#include "panelkit/LoaderFrames.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "sim/BootLoader.h"
#include "sim/PtyPanelSimulator.h"
#include "support/BenchmarkMain.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int Baud = 115200;
constexpr int ComNumber = 3;
constexpr std::size_t ImageSize = 256 * 1024;
constexpr std::size_t AnswerBytes = 9; // what the simulated loader answers a block with

void BM_FirmwareUpload(benchmark::State& state)
{
    QByteArray image(static_cast<qsizetype>(ImageSize), '\0');
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 7919) >> 3);
    vcl::MessageBoxRecorder boxes;
    double seconds = 0;
    int frames = 0;
    for (auto _ : state) {
        sim::PanelBus bus;
        sim::PtyPanelSimulator pty(bus);
        sim::BootLoader loader(sim::BootLoader::Script { true, true, Baud });
        pty.SetFrontEnd(&loader);
        vcl::Registry::WriteString("Com", QString("Port%1").arg(ComNumber), QString::fromStdString(pty.SlavePath()));
        TfrmLdr window;
        window.ApdComPort1.SetComNumber(ComNumber);
        window.SetImage(image);
        window.btnCaptureClick();
        if (!window.btnProgram->isEnabled()) {
            state.SkipWithError("the loader was not captured");
            return;
        }
        const auto start = bench::Clock::now();
        window.btnProgramClick();
        seconds += bench::SecondsSince(start);
        if (!window.Completed() || loader.Flash().size() != ImageSize) {
            state.SkipWithError("the upload did not complete");
            return;
        }
        frames += loader.FramesReceived();
        window.ApdComPort1.SetOpen(false);
        pty.SetFrontEnd(nullptr);
    }
    const double floor = static_cast<double>(frames) * (panelkit::LoaderFrameSize + AnswerBytes) * 10 / Baud;
    state.counters["upload_s"] = seconds / static_cast<double>(state.iterations());
    state.counters["wire_floor_s"] = floor / static_cast<double>(state.iterations());
    state.counters["ratio_to_floor"] = seconds / floor;
}

BENCHMARK(BM_FirmwareUpload)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
    return bench::RunBenchmarks<QApplication>(argc, argv, [] {
        QCoreApplication::setOrganizationName("Halvorine");
        QCoreApplication::setApplicationName("Talvex");
    });
}
