// The panel properties dialog's card range display: 5000 cards read from a simulated reader on a
// loopback TCP link in status blocks of 200 cards and limited-use blocks of 50, each block acknowledged
// before the next comes, through the real engine and the main window's message pump, in real time, up to
// the finished list.
// Counters: cards, blocks, and ratio_to_floor: the floor's time over the measured time, the floor being,
// for every message the PC sent (the request and each acknowledgement), the least gap the line-idle and
// back-off rules allow (bench/support/LineFloor.h).
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "config/PanelPropsForm.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "sim/ReaderCardStatus.h"
#include "sim/ReaderSettings.h"

#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"
#include "support/BenchmarkMain.h"
#include "support/LineFloor.h"
#include "support/LoopbackBus.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <optional>
#include <vector>

namespace {

constexpr char Password[] = "bench";
constexpr std::uint8_t Node = 7;
constexpr int Cards = 5000;

// The reader: its settings for the dialog's opening requests, and its card memory.
struct Reader {
    sim::ReaderSettings settings;
    sim::ReaderCardStatus& memory;
    std::optional<std::vector<sim::Bytes>> Answer(const sim::ReceivedMessage& m)
    {
        if (auto answer = settings.Answer(m))
            return answer;
        return memory.Answer(m);
    }
};

void BM_CardDisplay(benchmark::State& state)
{
    for (auto _ : state) {
        sim::ReaderCards cards;
        sim::ReaderLimitedUse limitedUse;
        sim::ReaderCardStatus memory(cards, limitedUse);
        cards.AddReader(Node);
        limitedUse.AddReader(Node);
        memory.AddReader(Node);
        Reader reader { {}, memory };
        reader.settings.AddReader(Node, { 4, 314, 311, 118, "LPE0000007", "Bench" });
        bench::LoopbackBus site(Password, reader);
        comm::PortHandle handle = 0;
        if (!site.Connect(&handle)) {
            state.SkipWithError("no connection to the simulator");
            return;
        }
        TNeighbourServices saved = Neighbours;
        {
            TQVMainForm form;
            form.ProtocolEngine = &site.engine;
            form.ExpPriv = PrivFull;
            form.ConnectionSlots[0].PortHandle = handle;
            form.Timer1->SetEnabled(true);
            PanelPropsLinks links;
            links.Engine = &site.engine;
            links.State = &form;
            links.Shell = &form;
            TfrmPropQVACB dialog(links);
            dialog.ModelCode = 4;
            dialog.Port = handle;
            dialog.NodeAddress = Node;
            int listed = 0;
            dialog.ShowCardList = [&](const QString&, const QStringList& lines) { listed = int(lines.size()); };
            // Opened as the explorer opens it: registered for its reader's reports, its settings read.
            dialog.FormShow();
            dialog.DisplayCardStartEdit->setText("1");
            dialog.DisplayCardEndEdit->setText(QString::number(Cards));

            bench::LineFloor lineFloor;
            vcl::TTimer watch(nullptr, 1, false);
            watch.SetOnTimer([&] { lineFloor.Watch(site.engine.Channel(handle)); });
            watch.SetEnabled(true);
            const double seconds = bench::SecondsOf([&] {
                dialog.DisplayCardBtnClick();
                vcl::WaitUntil([&] { return listed != 0 || form.CardDisplayDone; }, 120000);
            });
            watch.SetEnabled(false);
            const double floorSeconds = lineFloor.Seconds();
            state.counters["cards"] = listed;
            state.counters["blocks"] = memory.BlocksSent(Node);
            state.counters["ratio_to_floor"] = floorSeconds / seconds;
            form.Timer1->SetEnabled(false);
            site.engine.closeTALVEXCom(handle);
        }
        Neighbours = saved;
    }
}

BENCHMARK(BM_CardDisplay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
