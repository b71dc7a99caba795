// Live view of a 25 fps 1920x1080 MJPEG channel of the simulated recorder for ten seconds: the frames the
// panel paints per second as a ratio to the channel's rate, and the longest time the user-interface
// thread did not run its events (a 1 ms timer measures the gaps).
#include "platform/hcnet/FrameSink.h"
#include "platform/hcnet/HcNetSdk.h"
#include "sim/SimRecorder.h"
#include "support/BenchmarkMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int SourceFps = 25;

// Paints each frame scaled into a panel-sized picture, as the video panel does.
struct PaintingSink : hcnet::FrameSink {
    QImage panel{960, 540, QImage::Format_RGB32};
    int shown = 0;
    void ShowFrame(const QImage& frame) override
    {
        QPainter painter(&panel);
        painter.drawImage(panel.rect(), frame);
        ++shown;
    }
};

void BM_LiveView1080p(benchmark::State& state)
{
    sim::SimRecorder recorder(QStringLiteral("bench"), QStringLiteral("bench-pass"));
    recorder.AddChannel(1, qRgb(30, 90, 200), 1920, 1080, SourceFps);
    hcnet::HcNetSdk sdk;
    sdk.Init();
    double fps = 0;
    qint64 longestStall = 0;
    for (auto _ : state) {
        const int user = sdk.Login_V30(QStringLiteral("127.0.0.1"), recorder.OnvifPort(), QStringLiteral("bench"),
            QStringLiteral("bench-pass"), nullptr);
        PaintingSink sink;
        hcnet::LiveClientInfo client;
        client.channel = 1;
        client.playWindow = &sink;
        if (user < 0 || sdk.RealPlay_V30(user, client) < 0) {
            state.SkipWithError("live view did not start");
            return;
        }
        // Settle, then measure.
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        const int shownBefore = sink.shown;
        QElapsedTimer clock, gap;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, gap.restart());
        });
        clock.start();
        gap.start();
        tick.start();
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        fps = (sink.shown - shownBefore) * 1000.0 / clock.elapsed();
        sdk.Logout_V30(user);
    }
    state.counters["shown_fps"] = fps;
    state.counters["ratio_to_source"] = fps / SourceFps;
    state.counters["longest_stall_ms"] = static_cast<double>(longestStall);
}

BENCHMARK(BM_LiveView1080p)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
