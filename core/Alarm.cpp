/*
 * Works out which agenda records should alarm: at this moment, at the next turn, or during a
 * stretch of time that was missed. Times are fractions of a day, and a record's hour digits with
 * its lead in minutes become a DueTime, which the checks ask whether it is due. One CheckAlarms
 * merges ready-made occurrences into today's pending records at every call; the other gives the
 * same order from places worked out beforehand in a ReadyAlarms. That object must have been built
 * from the same occurrences and the same lines of today, since the two are matched by index.
 */
#include "core/Alarm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

#include "core/Clock.h"

namespace {

// One millisecond as a fraction of a day: the slack the comparisons allow, so that rounding in the
// divisions does not delay an alarm.
constexpr double kMillisecond = 1.0 / 86400000.0;

// Skips blanks; reads one or more digits (at most a few, enough for any valid field).
bool ReadNumber(std::string_view text, std::size_t& at, int& value) {
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Six digits at most, so the value stays within 999999 and cannot overflow; a seventh
        // digit refuses the whole number.
        if (at - start >= 6) return false;
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    return at > start;
}

bool ReadSeparator(std::string_view text, std::size_t& at) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size() || text[at] != ':') return false;
    ++at;
    return true;
}

// The time of day of a record's hour digits (" 9", "9 ", "09", "14"), as
// "hh:00:00" reads; nothing when they name no hour of the day.
std::optional<TDateTime> HourOfDay(std::string_view digits) {
    std::size_t at = 0;
    int hour = 0;
    if (!ReadNumber(digits, at, hour)) return std::nullopt;
    while (at < digits.size() && digits[at] == ' ') ++at;
    // "24" is refused here, so callers that accept 24H test for it before calling. Trailing text
    // other than blanks is refused too.
    if (at != digits.size() || hour > 23) return std::nullopt;
    return hour * 3600000.0 / 86400000.0;
}

// Whatever the callback answers is brought into 0..kMaxAlarmLeadMinutes; without a callback the
// default lead applies.
int LeadOf(std::string_view line, const AlarmLeads& leads) {
    if (!leads) return kDefaultAlarmLeadMinutes;
    return std::clamp(leads(line), 0, kMaxAlarmLeadMinutes);
}

TDateTime Minutes(int minutes) { return minutes / 1440.0; }

}  // namespace

// Pending records keep the order linesOfDay gives, which FindDueAlarm and CheckAlarms rely on to
// pick the first. A null list or a failed layout check gives an empty result.
std::vector<std::string> ScanPendingToday(const AgendaList* lines) {
    std::vector<std::string> pending;
    if (!lines || !CheckAgendaLayout(*lines)) return pending;
    const std::string today = DayKey(Today());
    for (std::string& line : lines->linesOfDay(today)) {
        if (PendingOnDay(line, today)) pending.push_back(std::move(line));
    }
    return pending;
}

DueTime::DueTime(std::string_view line, const AlarmLeads& leads) {
    const std::string_view hour = HourDigits(line);
    lead_ = Minutes(LeadOf(line, leads));
    // 24H has no time of day of its own: due for the last five minutes of the
    // day, or from earlier when its lead says so.
    if (hour == "24") {
        kind_ = Kind::DayEnd;
        // The longer lead wins: with 30 minutes the record is due from 23:30, with 2 minutes still
        // from 23:55.
        hour_ = 1.0 - std::max(lead_, AlarmLead());
        return;
    }
    const std::optional<TDateTime> recordTime = HourOfDay(hour);
    if (!recordTime) return;  // no valid hour: never alarms
    kind_ = Kind::FromHour;
    hour_ = *recordTime;
}

bool DueTime::dueAt(TDateTime now) const {
    switch (kind_) {
        case Kind::Never:
            return false;
        case Kind::DayEnd:
            return CompareTimeOfDay(now, hour_) >= 0;
        case Kind::FromHour:
            // From 23:55 the five-minute lead passes midnight: the last minutes are 24H's.
            if (now + AlarmLead() >= 1.0) return false;
            // Once reached, it stays due until the cut above: a 14H record with a 15-minute lead
            // is due from 13:45 to 23:55. The millisecond lets a time rounded just under 13:45
            // count.
            return now + lead_ - hour_ > -kMillisecond;
    }
    return false;
}

// The first moment after `now` at which dueAt may change its answer. 2.0 lies past any time of day
// and means no more change today.
TDateTime DueTime::nextChange(TDateTime now) const {
    // Where the comparisons of dueAt turn, less the millisecond they allow.
    std::array<TDateTime, 2> turns{2.0, 2.0};
    if (kind_ == Kind::DayEnd) turns[0] = hour_ - kMillisecond;
    // Two turns: where the record becomes due and where 24H's last minutes end it. A start before
    // midnight, as for hour 0 with a lead, is negative and so is skipped below.
    if (kind_ == Kind::FromHour) turns = {hour_ - lead_ - kMillisecond, 1.0 - AlarmLead()};
    TDateTime next = 2.0;
    for (const TDateTime turn : turns)
        if (turn > now) next = std::min(next, turn);
    return next;
}

std::optional<std::string> FindDueAlarm(const std::vector<std::string>& pending,
                                        const AlarmLeads& leads) {
    const TDateTime now = TimeOfDayNow();
    for (const std::string& line : pending) {
        if (DueTime(line, leads).dueAt(now)) return line;
    }
    return std::nullopt;
}

// The date and time at which the record's alarm begins, by the same leads as DueTime but without
// the 23:55 cut.
std::optional<TDateTime> AlarmStart(std::string_view line, TDateTime day, int leadMinutes) {
    const std::string_view hour = HourDigits(line);
    const TDateTime lead = Minutes(std::clamp(leadMinutes, 0, kMaxAlarmLeadMinutes));
    if (hour == "24") return day + 1.0 - std::max(lead, AlarmLead());
    const std::optional<TDateTime> recordTime = HourOfDay(hour);
    if (!recordTime) return std::nullopt;
    // The lead stops at the day's own midnight: 09H with 15 minutes begins at 08:45, but 00H with
    // 15 minutes begins at 00:00, not on the day before.
    return day + std::max(0.0, *recordTime - lead);
}

std::vector<MissedAlarm> FindMissedAlarms(const AgendaList* lines, TDateTime from, TDateTime to,
                                          const AlarmLeads& leads, const DayLines& occurrencesOn) {
    std::vector<MissedAlarm> missed;
    // Written as a negation so that a NaN bound is refused as well as an empty or reversed
    // stretch.
    if (!lines || !(to > from) || !CheckAgendaLayout(*lines)) return missed;
    const TDateTime since = std::max(from, to - kMissedDaysBack);
    // Starts at the midnight of the first day, as `since` may fall in the middle of it; the exact
    // bounds are tested on each alarm below.
    for (TDateTime day = std::trunc(since); day <= std::trunc(to); day += 1) {
        const std::string key = DayKey(day);
        std::vector<std::string> ofDay = lines->linesOfDay(key);
        if (occurrencesOn) {
            for (std::string& line : occurrencesOn(day)) ofDay.push_back(std::move(line));
        }
        for (std::string& line : ofDay) {
            if (!PendingOnDay(line, key)) continue;
            const std::optional<TDateTime> due = AlarmStart(line, day, LeadOf(line, leads));
            // `since` is excluded and `to` included, so back-to-back stretches do not report the
            // same alarm twice.
            if (!due || *due <= since || *due > to) continue;
            missed.push_back({day, *due, std::move(line), {}});
        }
    }
    // Stable, so alarms due at the same moment keep their day order, a day's records before its
    // occurrences.
    std::stable_sort(missed.begin(), missed.end(),
                     [](const MissedAlarm& a, const MissedAlarm& b) { return a.due < b.due; });
    return missed;
}

// `occurrences` must already be sorted by the list's compare, as std::merge requires, and are
// taken as pending without a test. With a null list they are ignored.
AlarmCheck CheckAlarms(const AgendaList* lines, std::vector<std::string> occurrences,
                       const AlarmLeads& leads, const AlarmSnoozed& snoozed) {
    AlarmCheck check;
    std::vector<std::string> pending = ScanPendingToday(lines);
    if (lines != nullptr && !occurrences.empty()) {
        if (pending.empty()) {
            pending = std::move(occurrences);
        } else {
            std::vector<std::string> merged;
            merged.reserve(pending.size() + occurrences.size());
            // On a tie std::merge takes from the first range, so a record comes before an equal
            // occurrence.
            std::merge(std::make_move_iterator(pending.begin()),
                       std::make_move_iterator(pending.end()),
                       std::make_move_iterator(occurrences.begin()),
                       std::make_move_iterator(occurrences.end()), std::back_inserter(merged),
                       [lines](const std::string& a, const std::string& b) {
                           return lines->compare(a, b) < 0;
                       });
            pending = std::move(merged);
        }
    }
    if (pending.empty()) return check;
    check.pending = true;
    // Taken before the snoozed records are erased: the tip and `pending` still count a record that
    // was put off.
    check.tip = std::string(HintText(pending.back()));
    // A record put off is left out of the walk, so the next due one is shown.
    if (snoozed) std::erase_if(pending, snoozed);
    const TDateTime now = TimeOfDayNow();
    for (std::string& line : pending)
        if (DueTime(line, leads).dueAt(now)) check.dueRecords.push_back(std::move(line));
    if (!check.dueRecords.empty()) check.due = check.dueRecords.front();
    return check;
}

ReadyAlarms::ReadyAlarms(const AgendaList& lines, const std::vector<std::string>& occurrences,
                         const AlarmLeads& leads) {
    const std::vector<std::string> today = lines.linesOfDay(DayKey(Today()));
    times_.reserve(occurrences.size());
    places_.reserve(occurrences.size());
    // A record goes before an occurrence it does not sort after, as in CheckAlarms' merge.
    std::size_t place = 0;
    for (const std::string& line : occurrences) {
        while (place < today.size() && lines.compare(today[place], line) <= 0) ++place;
        times_.emplace_back(line, leads);
        places_.push_back(place);
    }
}

// Returns the indexes of the due occurrences, kept between calls while no turn can have come. The
// reference is to a member, which a later call may refill.
const std::vector<std::size_t>& ReadyAlarms::dueAt(TDateTime now) {
    // A clock set back before `from_` also forces a new look, as does the passage to a new day's
    // early hours.
    if (now >= from_ && now < until_) return due_;
    due_.clear();
    TDateTime next = 2.0;
    for (std::size_t i = 0; i < times_.size(); ++i) {
        if (times_[i].dueAt(now)) due_.push_back(i);
        next = std::min(next, times_[i].nextChange(now));
    }
    // Kept until a little before the next turn: each side of it is looked at exactly.
    from_ = now;
    // With a single 14H occurrence at a 15-minute lead, a look at 10:00 holds until just before
    // 13:45. When the turn is nearer than two milliseconds the range is empty and the next call
    // looks again.
    until_ = next - 2 * kMillisecond;
    return due_;
}

AlarmCheck CheckAlarms(const AgendaList* lines, const std::vector<std::string>& occurrences,
                       ReadyAlarms& ready, const AlarmLeads& leads, const AlarmSnoozed& snoozed) {
    AlarmCheck check;
    // ScanPendingToday, each line with its place among today's.
    std::vector<std::pair<std::size_t, std::string>> pending;
    if (lines != nullptr && CheckAgendaLayout(*lines)) {
        const std::string today = DayKey(Today());
        std::vector<std::string> ofDay = lines->linesOfDay(today);
        for (std::size_t i = 0; i < ofDay.size(); ++i)
            if (PendingOnDay(ofDay[i], today)) pending.emplace_back(i, std::move(ofDay[i]));
    }
    const bool beside = lines != nullptr && !occurrences.empty();
    if (pending.empty() && !beside) return check;
    check.pending = true;
    // Compares a line's index among all of today's lines with the occurrence's place, which
    // replaces comparing the texts at each check.
    const auto before = [&](std::size_t record, std::size_t occurrence) {
        return pending[record].first < ready.place(occurrence);
    };
    // The last line in merged order, found from the two last elements alone since both sequences
    // are sorted.
    const std::string& last = !beside           ? pending.back().second
                              : pending.empty() ? occurrences.back()
                              : before(pending.size() - 1, occurrences.size() - 1)
                                  ? occurrences.back()
                                  : pending.back().second;
    check.tip = std::string(HintText(last));
    // A record put off is left out, so the next due one is shown.
    const TDateTime now = TimeOfDayNow();
    std::vector<std::size_t> dueRecords;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const std::string& line = pending[i].second;
        // The time is tested first, so `snoozed` is asked about due records only.
        if (DueTime(line, leads).dueAt(now) && !(snoozed && snoozed(line))) dueRecords.push_back(i);
    }
    static const std::vector<std::size_t> kNone;
    // Both branches are lasting objects, so the reference binds without copying the list. `ready`
    // is left alone when there are no occurrences.
    const std::vector<std::size_t>& dueOccurrences = beside ? ready.dueAt(now) : kNone;
    check.dueRecords.reserve(dueRecords.size() + dueOccurrences.size());
    auto record = dueRecords.begin();
    auto occurrence = dueOccurrences.begin();
    // Merges the two index lists in the order the other CheckAlarms gives: an occurrence is taken
    // when no record is left or the next record does not go before it.
    while (record != dueRecords.end() || occurrence != dueOccurrences.end()) {
        if (occurrence != dueOccurrences.end() &&
            (record == dueRecords.end() || !before(*record, *occurrence))) {
            const std::string& line = occurrences[*occurrence++];
            if (!(snoozed && snoozed(line))) check.dueRecords.push_back(line);
        } else {
            // Moves the text only; the index that `before` reads stays valid, and the tip was
            // already copied.
            check.dueRecords.push_back(std::move(pending[*record++].second));
        }
    }
    if (!check.dueRecords.empty()) check.due = check.dueRecords.front();
    return check;
}

// Blanks are allowed around each number and single digits are accepted: "8:05:00" gives 29100000 /
// 86400000, about 0.3368. "24:00:00" and trailing text give nothing.
std::optional<TDateTime> ReadTimeOfDay(std::string_view text) {
    std::size_t at = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    if (!ReadNumber(text, at, hours) || !ReadSeparator(text, at) ||
        !ReadNumber(text, at, minutes) || !ReadSeparator(text, at) ||
        !ReadNumber(text, at, seconds)) {
        return std::nullopt;
    }
    while (at < text.size() && text[at] == ' ') ++at;
    if (at != text.size() || hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
    return (hours * 3600000.0 + minutes * 60000.0 + seconds * 1000.0) / 86400000.0;
}

// Dates are dropped, so 1.0 compares as 00:00. Times less than a millisecond apart are equal, but
// not across midnight: the last instant of a day sorts after 00:00.
int CompareTimeOfDay(TDateTime a, TDateTime b) {
    const double fa = a - std::trunc(a);
    const double fb = b - std::trunc(b);
    if (std::fabs(fa - fb) < kMillisecond) return 0;
    return fa < fb ? -1 : 1;
}

std::string AlarmMessage(std::string_view line) {
    return "Alarme calendrier:" + std::string(AlarmText(line));
}

TDateTime AlarmLead() {
    // Parsed once; the dereference relies on the literal being a valid time, so any change must
    // keep the hh:mm:ss form.
    static const TDateTime lead = *ReadTimeOfDay("00:05:00");
    return lead;
}

ScreenPoint AlarmMessagePosition(int screenWidth, int screenHeight, int measuredWidth) {
    // Centres a width of four times the measured one: 1920 and 200 give (1920 - 800) / 2 = 560.
    // The result is negative when that width exceeds the screen.
    return {(screenWidth - 4 * measuredWidth) / 2, screenHeight / 2};
}
