#pragma once
// A month grid at its main-window size with a fixed "now" and a French list,
// plus pixel helpers for checking what it painted.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <functional>
#include <memory>

#include "core/AgendaLines.h"
#include "grid/TCalendrier.h"
#include "tests/support/FixedClock.h"

class GridFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A grid of 180 x 120 showing the given day, shown and laid out. Today is
    // 10 July 2003 (a Thursday) unless a test sets the clock first.
    std::unique_ptr<TCalendrier> makeGrid(TDateTime day);
    std::unique_ptr<TCalendrier> makeGrid() { return makeGrid(BuildDate(2003, 7, 10)); }
    // Shows the grid in an active window so that focus changes are real.
    void activate(TCalendrier& grid);
    // Counts OnChange calls.
    void countChanges(TCalendrier& grid);

    static QRect cellOfDay(const TCalendrier& grid, int day);
    static QPoint dayCenter(const TCalendrier& grid, int day);
    static QImage shot(TCalendrier& grid);
    static int countPixels(const QImage& image, const QRect& rect,
                           const std::function<bool(QColor)>& match);

    FixedClock clock;
    AgendaList lines{"fr"};
    int changes = 0;
};

bool IsRed(QColor c);
bool IsLime(QColor c);
bool IsBlack(QColor c);
bool IsWhite(QColor c);
