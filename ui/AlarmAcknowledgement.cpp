/*
 * Looks the line up among its day's lines, takes the whole day out of the list, adds it back with
 * the flag set and saves it.
 */
#include "ui/AlarmAcknowledgement.h"

#include <algorithm>
#include <vector>

#include "core/AgendaRecord.h"

bool AcknowledgeRecord(AgendaList& lines, AgendaStore& store, const std::string& line,
                       TDateTime day) {
    const std::string key = DayKey(day);
    const std::vector<std::string> present = lines.linesOfDay(key);
    if (std::find(present.begin(), present.end(), line) == present.end()) return false;
    const std::vector<std::string> taken = lines.takeLinesOfDay(key);
    store.beginDayEdit(day, taken);
    for (const std::string& record : taken) {
        // Duplicates identical to the line are all flagged, as the comparison is by text.
        lines.add(record == line ? WithDoneFlag(record, 'V') : record);
    }
    store.saveDayEdit(lines, day, taken);
    return true;
}
