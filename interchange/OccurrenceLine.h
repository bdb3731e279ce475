#pragma once
// One occurrence of an event as a record line of the agenda file.

#include <optional>
#include <string>
#include <string_view>

// Where an occurrence lands: a local date and the record's hour (0..24), the
// minutes put at the head of the text.
struct RecordSlot {
    int year = 0, month = 0, day = 0;
    int hour = 0;
    int minute = 0;
};

// A start at local wall time. Midnight sharp is the previous day's 24H, the
// row the day editor gives to midnight, so that an exported 24H record comes
// back where it was.
RecordSlot TimedSlot(int year, int month, int day, int hour, int minute);
// A day of an all-day event: the editor's first hour, 7H.
RecordSlot AllDaySlot(int year, int month, int day);

// The record's text, UTF-8: SUMMARY, then " (LOCATION)" when there is one;
// line breaks and other control characters become blanks; composed (NFC).
std::string EventText(std::string_view summary, std::string_view location);

// The record line, in Windows-1252 (characters it lacks become "?"), not
// acknowledged; minutes other than 0 head the text ("14h30 Dentiste").
// Nothing when the date cannot be a record's (year outside 1..9999).
std::optional<std::string> RecordLine(const RecordSlot& slot, std::string_view utf8Text);
// The same from the text in Windows-1252 already.
std::optional<std::string> Cp1252RecordLine(const RecordSlot& slot, std::string_view text);
