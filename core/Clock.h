#pragma once
// The one source of "now" in the program; tests install a fixed clock.

#include "Calendar.h"

class Clock {
  public:
    virtual ~Clock() = default;
    // Local date and time of day, to the millisecond, as a date value.
    virtual TDateTime now() const = 0;
};

// The clock in use: the system's local clock unless a test installed another.
const Clock& CurrentClock();
// Installs a clock (not owned); nullptr restores the system clock.
void SetCurrentClock(const Clock* clock);

// Today's date (whole day) and the time of day (fraction 0..1) from CurrentClock().
TDateTime Today();
TDateTime TimeOfDayNow();

class FixedClock : public Clock {
  public:
    explicit FixedClock(TDateTime value = 0) : value_(value) {}
    TDateTime now() const override { return value_; }
    void set(TDateTime value) { value_ = value; }
    // Sets the date and the time of day given as hours, minutes, seconds, milliseconds.
    void set(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             int millisecond = 0);

  private:
    TDateTime value_;
};
