/*
 * Cuts a record line into fields at fixed 1-based positions; the views returned point into the
 * caller's line and must not outlive it.
 */
#include "core/AgendaRecord.h"

#include <algorithm>

std::string_view LinePart(std::string_view line, std::size_t from, std::size_t to) {
    if (from < 1) from = 1;
    if (from > line.size() || to < from) return {};
    // Asked for 10 to 12, an 11-byte line gives last = 11, so two bytes come back.
    const std::size_t last = std::min(to, line.size());
    return line.substr(from - 1, last - from + 1);
}

std::string_view HourField(std::string_view line) { return LinePart(line, 10, 12); }
std::string_view HourDigits(std::string_view line) { return LinePart(line, 10, 11); }
std::string_view DoneFlag(std::string_view line) {
    return LinePart(line, kDoneFlagPosition, kDoneFlagPosition);
}

std::string WithDoneFlag(std::string_view line, char flag) {
    std::string changed(line);
    if (!DoneFlag(line).empty()) changed[kDoneFlagPosition - 1] = flag;
    return changed;
}
bool Acknowledged(std::string_view line) { return DoneFlag(line) == "V"; }
bool PendingOnDay(std::string_view line, std::string_view dayKey) {
    // A line too short to have a flag counts as pending.
    return line.starts_with(dayKey) && !Acknowledged(line);
}
std::string_view ActionText(std::string_view line) { return LinePart(line, 15); }
std::string_view HintText(std::string_view line) { return LinePart(line, 10, 1033); }
std::string_view AlarmText(std::string_view line) { return LinePart(line, 14, 1037); }

bool HoldsActionText(std::string_view bytes) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast accented letters
    // would count as blanks.
    return std::any_of(bytes.cbegin(), bytes.cend(),
                       [](char c) { return static_cast<unsigned char>(c) > 0x20; });
}

bool HasDayKeyShape(std::string_view line) {
    // The size test keeps both indexes in range; digits are not checked.
    return line.size() >= 8 && line[2] == '/' && line[5] == '/';
}
