#pragma once
// The start of a benchmark of the window side, made first in its main():
// offscreen unless QT_QPA_PLATFORM says otherwise, French, the layout font,
// the benchmark's own flags read, and 15 June 2026 at 10:00 as "now" (the
// generated agenda's today) until it ends.
//
//   program [agenda.dat] [benchmark flags]
// Without a file, 100 000 records are generated with gen_data.py.

#include <QApplication>
#include <filesystem>

#include "tests/support/FixedClock.h"

class WindowBench {
  public:
    WindowBench(int& argc, char** argv);

    const std::filesystem::path& records() const { return records_; }

  private:
    // Before the application: it reads the platform as it starts.
    struct Platform {
        Platform();
    };

    Platform platform_;
    QApplication app_;
    TestClock clock_{2026, 6, 15, 10};
    std::filesystem::path records_;
};
