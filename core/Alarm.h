#pragma once
// The alarm check: which records of today are pending, which one is due now.
// The window system takes the result through AlarmWindowSide.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AgendaLines.h"
#include "core/AlarmState.h"
#include "core/Calendar.h"

// What one look at today's records found: worked out once a tick, then
// handed whole to the window system.
struct AlarmCheck {
    // Whether today has a record not acknowledged.
    bool pending = false;
    // Characters 10.. (at most 1024) of the last such record, in list order;
    // empty when nothing is pending.
    std::string tip;
    // The first such record whose alarm is due now.
    std::optional<std::string> due;
    // Every such record due now, in list order: `due` first.
    std::vector<std::string> dueRecords;
    // Whether a record that becomes due plays the alarm sound.
    bool sound = true;
};

// Where the tick's result goes: the tip, the alarm text and the notification.
class AlarmWindowSide {
  public:
    virtual ~AlarmWindowSide() = default;
    // Once a tick, also when nothing is pending.
    virtual void showAlarm(const AlarmCheck& check) = 0;
};

// The minutes before a record's hour from which it is due, asked of each
// record line; an empty one gives every record kDefaultAlarmLeadMinutes.
using AlarmLeads = std::function<int(std::string_view line)>;

// Today's lines not acknowledged, in list order. A null list, an empty one or
// one failing the layout test has none.
std::vector<std::string> ScanPendingToday(const AgendaList* lines);

// The first of `pending` (ScanPendingToday's lines) whose alarm is due now, or nothing.
// A record is due from its hour less its lead (not before 00:00) until 23:55;
// a 24H record from 24:00 less its lead, and always for the day's last five
// minutes, which belong to 24H alone.
std::optional<std::string> FindDueAlarm(const std::vector<std::string>& pending,
                                        const AlarmLeads& leads = {});

// Whether a pending record is put off now (snoozed): it is then not due,
// and the next due one is shown.
using AlarmSnoozed = std::function<bool(std::string_view line)>;

// When in its day a line's alarm is due under its lead, as FindDueAlarm
// decides it: read once from the line, for lines looked at every tick.
class DueTime {
  public:
    DueTime(std::string_view line, const AlarmLeads& leads);
    // At `timeOfDay`, a fraction of a day.
    bool dueAt(TDateTime timeOfDay) const;
    // The first time of day after `timeOfDay` from which dueAt may answer
    // otherwise, to within a few milliseconds; 2 when none comes.
    TDateTime nextChange(TDateTime timeOfDay) const;

  private:
    enum class Kind : unsigned char { Never, FromHour, DayEnd };
    Kind kind_ = Kind::Never;
    TDateTime hour_ = 0;  // FromHour: the record's time of day; DayEnd: when it starts
    TDateTime lead_ = 0;
};

// The scan, the tip of its last line and the due lines, from one pass over the
// list. `occurrences` are today's pending occurrence lines of repeated
// records, in list order: pending as the list's are, merged among them.
AlarmCheck CheckAlarms(const AgendaList* lines, std::vector<std::string> occurrences = {},
                       const AlarmLeads& leads = {}, const AlarmSnoozed& snoozed = {});

// Today's pending occurrence lines, in list order, as the tick looks at them
// while they, today's lines and the leads stay: where each goes among
// today's lines, and which are due, found again only when one of them comes
// due or stops being due.
class ReadyAlarms {
  public:
    ReadyAlarms() = default;
    ReadyAlarms(const AgendaList& lines, const std::vector<std::string>& occurrences,
                const AlarmLeads& leads);
    // How many of today's lines (AgendaList::linesOfDay) come before occurrence i.
    std::size_t place(std::size_t i) const { return places_[i]; }
    // The occurrences due at `timeOfDay`, by index, in list order.
    const std::vector<std::size_t>& dueAt(TDateTime timeOfDay);

  private:
    std::vector<DueTime> times_;
    std::vector<std::size_t> places_;
    std::vector<std::size_t> due_;
    // When due_ holds: from `from_` until before `until_`.
    TDateTime from_ = 1, until_ = 0;
};
// CheckAlarms with `occurrences` ready as `ready`.
AlarmCheck CheckAlarms(const AgendaList* lines, const std::vector<std::string>& occurrences,
                       ReadyAlarms& ready, const AlarmLeads& leads, const AlarmSnoozed& snoozed);

// When a record of `day` first comes due under its lead; nothing for a line
// with no valid hour.
std::optional<TDateTime> AlarmStart(std::string_view line, TDateTime day, int leadMinutes);

// A record whose alarm came due while no tick ran.
struct MissedAlarm {
    TDateTime day = 0;
    // When it came due.
    TDateTime due = 0;
    std::string line;
    // The followed calendar the event comes from (UTF-8); empty for a record.
    std::string calendar;
};
// More than this between two ticks is a jump of the wall clock: the machine
// slept or was off, or the clock was set.
inline constexpr TDateTime kClockJump = 1.0 / (24 * 60);
// How far back a gap is looked into, in days.
inline constexpr int kMissedDaysBack = 7;
// The records not acknowledged whose alarm came due after `from` and at or
// before `to`, at most kMissedDaysBack days before `to`, in the order they
// came due. Nothing when the clock went back (`to` not after `from`).
// `occurrencesOn` gives a day's pending lines that the list does not hold
// (occurrences of repeated records).
using DayLines = std::function<std::vector<std::string>(TDateTime day)>;
std::vector<MissedAlarm> FindMissedAlarms(const AgendaList* lines, TDateTime from, TDateTime to,
                                          const AlarmLeads& leads = {},
                                          const DayLines& occurrencesOn = {});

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
