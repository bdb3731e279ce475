// The year view of this year with a few records, as the main window shows it,
// to look at under a real X server. Not a test.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

#include "core/AgendaLines.h"
#include "core/Clock.h"
#include "grid/LayoutFont.h"
#include "grid/TCalendrier.h"
#include "grid/YearView.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    MapLayoutFont();
    AgendaList lines;
    const TDateTime today = Today();
    const DateParts now = SplitDate(today);
    lines.add(DayKey(today) + " 15H  rendez-vous <b>chez</b> le dentiste");
    lines.add(DayKey(today) + " 18H V caf\xE9 avec Paul");
    lines.add(DayKey(BuildDate(now.year, now.month, now.day == 3 ? 4 : 3)) + " 10H  r\xE9union");
    lines.add(DayKey(BuildDate(now.year, 7, 14)) + " 12H  d\xE9\x66il\xE9");
    lines.add(DayKey(BuildDate(now.year, 12, 24)) + " 20H  r\xE9veillon");

    QWidget window;
    window.setWindowTitle("grid preview");
    window.setFont(LayoutFont());
    auto* months = new YearView(now.year, &window);
    months->setRecordSource([&lines] { return &lines; });
    for (TCalendrier* grid : months->grids()) {
        QObject::connect(grid, &DrawGrid::focusEntered, grid,
                         [grid] { grid->setSelection(NoSelection); });
        QObject::connect(grid, &DrawGrid::focusExited, grid,
                         [grid] { grid->setSelection(NoSelection); });
    }
    window.setFixedSize(months->size());
    window.show();
    window.activateWindow();  // tooltips show for the active window only
    // An optional number of seconds after which the preview quits by itself.
    if (argc > 1) QTimer::singleShot(std::atoi(argv[1]) * 1000, &app, &QApplication::quit);
    return app.exec();
}
