#pragma once
// The alarm check: which records of today are pending, which one is due now.
// Window-side effects (tip, text width, painting) go through AlarmWindowSide.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/AgendaLines.h"
#include "core/Calendar.h"

// What the tick needs from the window system.
class AlarmWindowSide {
  public:
    virtual ~AlarmWindowSide() = default;
    virtual void setTip(const std::string& tip) = 0;  // Windows-1252 bytes
    // Width in pixels of the message in the main window's font.
    virtual int textWidth(const std::string& message) = 0;
    virtual int screenWidth() = 0;
    virtual int screenHeight() = 0;
    virtual void showDesktopMessage(int x, int y, const std::string& message) = 0;
};

// True when today has a line not acknowledged; calls setTip with characters
// 10.. (at most 1024) of every such line, in list order. A null list, an empty
// one or one failing the layout test gives false and leaves the tip alone.
bool ScanPendingToday(const AgendaList* lines,
                      const std::function<void(const std::string&)>& setTip);

// The first of today's unacknowledged lines whose alarm is due now, or nothing.
std::optional<std::string> FindDueAlarm(const AgendaList* lines);

// "hh:mm:ss" (blanks allowed before numbers and separators, after the end) as a
// fraction of a day; nothing when it is no valid time of day.
std::optional<TDateTime> ReadTimeOfDay(std::string_view text);

// Compares the fractional parts; within a millisecond counts as equal.
int CompareTimeOfDay(TDateTime a, TDateTime b);

// "Alarme calendrier:" followed by characters 14.. (at most 1024) of the line.
std::string AlarmMessage(std::string_view line);

// Five minutes, as a fraction of a day.
TDateTime AlarmLead();

struct ScreenPoint {
    int x = 0;
    int y = 0;
};
// Where the message goes: ((screen width - 4 x measured width) div 2, screen height div 2).
ScreenPoint AlarmMessagePosition(int screenWidth, int screenHeight, int measuredWidth);

// The tick's second half, once the scan found something pending: paints the
// message of the first due line, if any. The scan and the pending flag it
// sets: Agenda::alarmTick.
void ShowDueAlarm(const AgendaList* lines, AlarmWindowSide& side);
