#pragma once
// Proleptic Gregorian day counts (days since 1 January 1970) through the
// standard calendar types: the building block of the date value arithmetic.
// Years within +-32767; a day past its month's end counts on into the next.

#include <chrono>
#include <cstdint>

struct CivilDate {
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
};

constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    using namespace std::chrono;
    const sys_days days =
        year(static_cast<int>(y)) / month(static_cast<unsigned>(m)) / day(static_cast<unsigned>(d));
    return days.time_since_epoch().count();
}

constexpr std::chrono::weekday WeekdayFromDays(std::int64_t z) {
    using namespace std::chrono;
    return weekday{sys_days{days{z}}};
}

constexpr CivilDate CivilFromDays(std::int64_t z) {
    using namespace std::chrono;
    const year_month_day date{sys_days{days{z}}};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}
