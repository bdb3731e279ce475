#pragma once
// Clocks for tests and benchmarks: "now" is whatever was last set.

#include "core/Clock.h"

class FixedClock : public Clock {
  public:
    explicit FixedClock(TDateTime value = 0) : value_(value) {}
    TDateTime now() const override { return value_; }
    void set(TDateTime value) { value_ = value; }
    void set(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             int millisecond = 0) {
        value_ = LocalDateTime(year, month, day, hour, minute, second, millisecond);
    }

  private:
    TDateTime value_;
};

// A fixed clock that is the program's clock for as long as it lives.
class TestClock : public FixedClock {
  public:
    TestClock(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
              int millisecond = 0) {
        set(year, month, day, hour, minute, second, millisecond);
        SetCurrentClock(this);
    }
    ~TestClock() override { SetCurrentClock(nullptr); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;
};
