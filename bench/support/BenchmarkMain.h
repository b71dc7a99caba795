#pragma once
// The main function of every benchmark program: a Qt application object (QCoreApplication, or
// QApplication for programs that open windows) around the benchmarks the
// command line selects. Widgets draw on Qt's offscreen platform unless QT_QPA_PLATFORM names another.
// prepare runs before the first benchmark, finish after the last while the application still stands.
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <functional>
#include <type_traits>

namespace bench {

template <class Application>
int RunBenchmarks(int argc, char** argv, const std::function<void()>& prepare = {},
    const std::function<void()>& finish = {})
{
    if constexpr (!std::is_same_v<Application, QCoreApplication>) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (prepare)
        prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finish)
        finish();
    return 0;
}

} // namespace bench
