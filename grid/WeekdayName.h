#pragma once
// Weekday names from the UI's locale, for our weekday numbers.

#include <QLocale>
#include <QString>

#include "core/Calendar.h"

// Ours count Sunday = 0 ... Saturday = 6; Qt's Monday = 1 ... Sunday = 7.
inline QString WeekdayName(TDayOfWeek sundayZero, QLocale::FormatType format) {
    return QLocale().dayName(sundayZero == 0 ? 7 : sundayZero, format);
}
