#pragma once
// The fields of one record line, read by name. Positions from 1: 1-8 DayKey
// "yy/mm/dd", 9 blank, 10-12 HourField "%2dH", 13 DoneFlag "V" or blank, 14
// blank, 15.. ActionText. A position beyond the end of a line reads as nothing.

#include <cstddef>
#include <string>
#include <string_view>

// Where the done flag stands (1-based): the day key, a blank and the hour
// field come first, so a line's first kDoneFlagPosition bytes say whether it
// is a pending record of a day.
inline constexpr std::size_t kDoneFlagPosition = 13;

// Characters from..to (1-based, inclusive) of a line; beyond the end reads as nothing.
std::string_view LinePart(std::string_view line, std::size_t from,
                          std::size_t to = std::string_view::npos);

// Whether a line starts as a record does: "xx/xx/xx".
bool HasDayKeyShape(std::string_view line);

std::string_view HourField(std::string_view line);
// The hour's number as written ("14", " 9"), without the "H".
std::string_view HourDigits(std::string_view line);
std::string_view DoneFlag(std::string_view line);
// The record was acknowledged: its DoneFlag is "V" (a small "v" is not).
bool Acknowledged(std::string_view line);
// A record of the day `dayKey` ("yy/mm/dd") that was not acknowledged: what
// the alarm looks for, in the list and in the file alike.
bool PendingOnDay(std::string_view line, std::string_view dayKey);
// The line with its DoneFlag set to `flag`; a line too short to have one
// comes back as it is.
std::string WithDoneFlag(std::string_view line, char flag);
std::string_view ActionText(std::string_view line);
// The part that hints and the tray tip show: the hour field on, at most 1024 characters.
std::string_view HintText(std::string_view line);
// The part that the alarm message shows: the blank before the action on, at most 1024.
std::string_view AlarmText(std::string_view line);

// Whether bytes count as a record's text: anything left once blanks and
// control characters are trimmed from both ends.
bool HoldsActionText(std::string_view bytes);
