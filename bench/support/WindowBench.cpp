/*
 * Sets the platform and locale, then picks the data file to measure.
 */
#include "bench/support/WindowBench.h"

#include <benchmark/benchmark.h>

#include <QLocale>
#include <cstdlib>

#include "bench/support/BenchAgenda.h"
#include "grid/LayoutFont.h"

WindowBench::Platform::Platform() {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}

WindowBench::WindowBench(int& argc, char** argv) : app_(argc, argv) {
    MapLayoutFont();
    benchmark::Initialize(&argc, argv);
    // Initialize has taken its own flags out of argv, so what remains first is the file.
    records_ = argc > 1 ? std::filesystem::path(argv[1]) : GeneratedRecords(100000);
}
