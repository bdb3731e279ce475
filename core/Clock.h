#pragma once
// The one source of "now" in the program; tests install a clock of their own.

#include "core/Calendar.h"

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

// The date value of a day and a time of day given in hours, minutes, seconds, milliseconds.
TDateTime LocalDateTime(int year, int month, int day, int hour, int minute, int second,
                        int millisecond);
