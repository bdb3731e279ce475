// gtest main for widget tests: offscreen unless a platform is set, French
// locale whatever the machine says, so tests never depend on the machine;
// the windows' face mapped as the program maps it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include <cstdlib>

#include "grid/LayoutFont.h"

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QApplication app(argc, argv);
    MapLayoutFont();
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
