// The reference for first_window.sh: a bare Qt Widgets program that shows
// what the main window shows at start, twelve month labels over twelve
// 8x7 table widgets, with no data file, no tray icon and no timer.
// With --idle, the reference for idle_cpu.sh instead: no window, and a timer
// every 10 s, as the program's alarm tick.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--idle") == 0) {
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [] {});
        tick.start(10000);
        return QApplication::exec();
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Reference window"));
    constexpr int kWidth = 200, kLabel = 24, kTable = 150;
    for (int month = 0; month < 12; ++month) {
        const int x = month % 4 * kWidth;
        const int y = month / 4 * (kLabel + kTable);
        auto* label = new QLabel(QStringLiteral("Mois %1").arg(month + 1), &window);
        label->setGeometry(x, y, kWidth, kLabel);
        auto* table = new QTableWidget(7, 8, &window);
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 8; ++col)
                table->setItem(row, col, new QTableWidgetItem(QString::number(row * 8 + col)));
        table->setGeometry(x, y + kLabel, kWidth, kTable);
    }
    window.setFixedSize(4 * kWidth, 3 * (kLabel + kTable));
    window.show();
    return QApplication::exec();
}
