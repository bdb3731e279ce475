// Twelve month grids of this year with a few records, laid out as in the main
// window, to look at under a real X server. Not a test.
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

#include "AgendaLines.h"
#include "Clock.h"
#include "TCalendrier.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
    window.setFont(QFont("MS Sans Serif", 8));
    const QLocale locale;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            const int month = i * 4 + j + 1;
            auto* label = new QLabel(locale.standaloneMonthName(month), &window);
            label->setAlignment(Qt::AlignHCenter);
            label->setAutoFillBackground(true);
            label->setStyleSheet("background: rgb(0,0,255); color: white; font: bold 11pt;");
            label->setGeometry(j * 180, i * 138, 180, 18);
            auto* grid = new TCalendrier(&window);
            grid->AgendaLines = &lines;
            grid->setDay(1);
            grid->setMonth(month);
            grid->setYear(now.year);
            grid->resize(180, 120);
            grid->move(j * 180, i * 138 + 18);
            GridOptions options = grid->options();
            options.setFlag(goDrawFocusSelected);
            options.setFlag(goRangeSelect, false);
            grid->setoptions(options);
            grid->setSelection(NoSelection);
            QObject::connect(grid, &DrawGrid::focusEntered, grid,
                             [grid] { grid->setSelection(NoSelection); });
            QObject::connect(grid, &DrawGrid::focusExited, grid,
                             [grid] { grid->setSelection(NoSelection); });
        }
    }
    window.setFixedSize(720, 414);
    window.show();
    window.activateWindow();  // tooltips show for the active window only
    // An optional number of seconds after which the preview quits by itself.
    if (argc > 1) QTimer::singleShot(std::atoi(argv[1]) * 1000, &app, &QApplication::quit);
    return app.exec();
}
