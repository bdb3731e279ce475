#pragma once
// One record as one iCalendar item of the sync folder, and back. What travels
// is the day, the hour and the text; the done flag "V" stays in the data file.
// A record's "sync form" is its line with a blank in place of the flag, so
// that two forms are equal exactly when the server has nothing new to say.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "interchange/LocalZone.h"

// The line with its done flag blanked: what is compared and hashed.
std::string SyncForm(std::string_view line);

// The item text (UTF-8, CR LF, written through libical) of the record whose
// sync form is `form`, under `uid`, stamped `nowUtc` (seconds since 1970).
// Nothing when the line has no readable day and hour.
std::optional<std::string> EventOfRecord(std::string_view form, const std::string& uid,
                                         const LocalZone& zone, int thisYear, std::int64_t nowUtc);

// What an item of the folder says.
struct ItemReading {
    std::string uid;
    // The record it stands for; none when the event does not fit one (several
    // starts, all day, longer than an hour, repeated, no start).
    std::optional<std::string> form;
    // When it last changed, seconds since 1970 (LAST-MODIFIED, else DTSTAMP);
    // 0 when it does not say.
    std::int64_t modified = 0;
    // A repeated event (a rule, dates, or occurrences of its own): a series,
    // or one shown only.
    bool repeats = false;
};
// Nothing when the bytes are no calendar with an event and a UID.
std::optional<ItemReading> ReadItem(std::string_view bytes, const LocalZone& zone);
