#pragma once
// Where a record line stands in time: its date and hour, as the export needs
// them. A record holds a two-digit year, so the century is a choice.

#include <cstddef>
#include <optional>
#include <string_view>

struct RecordPlace {
    int year = 0, month = 0, day = 0;
    int hour = 0;  // 0..24; 24 is midnight at the end of the day
};

// The year ending in `twoDigits` nearest to `thisYear`: from 50 years before
// it to 49 after.
int YearNear(int twoDigits, int thisYear);

// The line's date ("yy/mm/dd") and hour (" 9H", "14H"); nothing when either is
// not a real date or an hour from 0 to 24.
std::optional<RecordPlace> PlaceOfRecord(std::string_view line, int thisYear);

// The minutes a record's text starts with when they follow its own hour, as
// the import writes them ("14h30 Dentiste" in the 14H row; "0h30" in the 24H
// row), and the length of that prefix with its blank.
struct OwnMinutes {
    int minute = 0;
    std::size_t length = 0;
};
std::optional<OwnMinutes> OwnMinutesOf(std::string_view text, int hour);
