#pragma once
// The main function of every benchmark program: a Qt application object (QCoreApplication, or
// QApplication for programs that open windows) around the benchmarks the
// command line selects. Widgets draw on Qt's offscreen platform unless QT_QPA_PLATFORM names another.
// prepare runs before the first benchmark, finish after the last while the application still stands.
// A run leaves nothing behind: the temporary folder, the settings folder and the data folder of the
// program are pointed into a folder of the run's own, removed at the end, so a fixture that is never
// freed (or a file the program writes beside itself) does not stay on the disk.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
    QTemporaryDir run(QDir::tempPath() + "/talvex-bench-XXXXXX");
    if (run.isValid()) {
        for (const char* folder : { "tmp", "config", "data" })
            QDir(run.path()).mkdir(folder);
        qputenv("TMPDIR", QFile::encodeName(run.filePath("tmp")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(run.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(run.filePath("data")));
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
