/*
 * Lends the address of its own FixedClock to SetCurrentClock, so the object must outlive the code
 * that reads the time; set moves that time without installing the clock again.
 */
#pragma once
// Installs a fixed clock for the life of a test.

#include "Clock.h"

class TestClock {
  public:
    TestClock(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
              int millisecond = 0) {
        clock_.set(year, month, day, hour, minute, second, millisecond);
        SetCurrentClock(&clock_);
    }
    // Leaves null, not the clock installed before.
    ~TestClock() { SetCurrentClock(nullptr); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void set(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             int millisecond = 0) {
        clock_.set(year, month, day, hour, minute, second, millisecond);
    }

  private:
    FixedClock clock_;
};
