/*
 * Builds a month grid under a fixed clock and reads back what it painted. SetUp installs the clock
 * before a test makes its grid, and TearDown removes it. The pixel helpers go from a day to its
 * cell, then count the pixels of a grabbed image that match a colour test.
 */
#include "GridFixture.h"

#include <QApplication>
#include <QTest>

void GridFixture::SetUp() {
    clock.set(2003, 7, 10, 9, 30);
    SetCurrentClock(&clock);
}

// The clock is a member of the fixture, so the global pointer must be dropped before it is
// destroyed.
void GridFixture::TearDown() { SetCurrentClock(nullptr); }

// Source and date are set before the grid is shown, and the pending events are run so that it is
// laid out on return.
std::unique_ptr<TCalendrier> GridFixture::makeGrid(TDateTime day) {
    auto grid = std::make_unique<TCalendrier>();
    grid->resize(180, 120);
    grid->setRecordSource([this] { return &lines; });
    grid->setCalendardate(day);
    grid->show();
    QApplication::processEvents();
    return grid;
}

void GridFixture::activate(TCalendrier& grid) {
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
}

void GridFixture::countChanges(TCalendrier& grid) {
    changes = 0;
    grid.OnChange = [this, &grid](QObject* sender) {
        EXPECT_EQ(sender, &grid);
        ++changes;
    };
}

QRect GridFixture::cellOfDay(const TCalendrier& grid, int day) {
    const GridCell cell = CellOfDay(day, grid.FirstDayShift());
    return grid.cellRect(cell.col, cell.row);
}

QPoint GridFixture::dayCenter(const TCalendrier& grid, int day) {
    return cellOfDay(grid, day).center();
}

QImage GridFixture::shot(TCalendrier& grid) {
    // RGB32 has no alpha, so every pixel read is opaque.
    return grid.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int GridFixture::countPixels(const QImage& image, const QRect& rect,
                             const std::function<bool(QColor)>& match) {
    int count = 0;
    // QRect's bottom and right are its last pixels, hence <=.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (match(image.pixelColor(x, y))) ++count;
        }
    }
    return count;
}

bool IsRed(QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }
bool IsLime(QColor c) { return c.green() > 200 && c.red() < 80 && c.blue() < 80; }
bool IsBlack(QColor c) { return c.red() == 0 && c.green() == 0 && c.blue() == 0; }
bool IsWhite(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }
