/*
 * Fills a map from day key to event lines once, in the constructor; both lookups then read that
 * map alone. Only calendars with alarms and a copy that is not empty add to it, and one whose copy
 * cannot be read is skipped while the rest still load.
 */
#include "remote/FollowedCopies.h"

#include <exception>

#include "core/AgendaLines.h"
#include "core/Clock.h"
#include "remote/FollowedContent.h"
#include "remote/FollowedList.h"

FollowedCopies::FollowedCopies(const std::filesystem::path& folder) {
    const FollowedList list(folder);
    if (!std::filesystem::exists(folder / "list.json")) return;
    const TDateTime today = Today();
    for (const FollowedCalendar& calendar : list.read()) {
        // Without alarms asked its events keep nothing running.
        if (!calendar.alarms) continue;
        const QByteArray copy = list.copy(calendar.id);
        if (copy.isEmpty()) continue;
        const std::string name = calendar.name.toStdString();
        try {
            for (PlannedRecord& event : ReadFollowedContent(copy, name, today).plan.added) {
                // Looked up before the line is moved away below. The line's first 8 characters,
                // such as 26/12/15, are the day key the lookups ask for.
                const bool acknowledged = calendar.acknowledged.contains(event.line);
                days_[event.line.substr(0, 8)].push_back(
                    {std::move(event.line), name, true, acknowledged});
            }
        } catch (const std::exception&) {
            // A copy is only ever replaced by a good one: this one is damaged.
        }
    }
}

std::vector<FollowedLine> FollowedCopies::followedOn(TDateTime day) const {
    const auto it = days_.find(DayKey(day));
    return it == days_.end() ? std::vector<FollowedLine>{} : it->second;
}

bool FollowedCopies::hasFollowed(TDateTime day) const { return days_.contains(DayKey(day)); }
