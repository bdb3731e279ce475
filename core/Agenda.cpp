/*
 * Keeps the agenda's list of records in step with its data file, its series file and its alarm
 * state, and works out what falls on a day. open() makes the list, and load() or adopt() fills it.
 * Each series is prepared into a walk, the walks fill a table per year, and the table gives each
 * day's composed lines, from which those replaced by a record are dropped. These steps are cached,
 * and prepareSeries() empties the caches. Alarms, hints and day edits all read the result.
 */
#include "core/Agenda.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "core/AgendaError.h"
#include "core/AgendaRecord.h"
#include "core/Clock.h"

Agenda::Agenda(std::filesystem::path file) : store_(file), series_(file), alarmState_(file) {}

void Agenda::readAlarmState() {
    try {
        alarmState_.load();
    } catch (const AgendaError&) {
        // Defaults meanwhile: the next write reads it again first.
    }
}

bool Agenda::open() {
    // A second call leaves the list and its records alone, and returns false.
    if (lines_ != nullptr) return false;
    lines_ = std::make_unique<AgendaList>();
    ++revision_;
    return true;
}

bool Agenda::load() {
    if (lines_ == nullptr) return false;
    // Moved before the read, so the revision has changed even when store_.load() throws.
    ++revision_;
    const bool present = store_.load(*lines_);
    // Series handed over by adoptSeries() are kept for this one load. The exchange clears the
    // mark, so the next load reads the series file again.
    if (!std::exchange(seriesAdopted_, false)) loadSeries();
    readAlarmState();
    return present;
}

// The counterpart of load() for a file already read by ReadAgendaFile(): the lines are moved into
// the existing list and the store takes over the state of that read, without reading the records
// again here.
bool Agenda::adopt(LoadedAgenda loaded) {
    if (lines_ == nullptr) return false;
    ++revision_;
    *lines_ = std::move(loaded.lines);
    const bool present = store_.adoptLoad(std::move(loaded.state));
    if (!std::exchange(seriesAdopted_, false)) loadSeries();
    readAlarmState();
    return present;
}

LoadedAgenda ReadAgendaFile(const std::filesystem::path& file) {
    LoadedAgenda loaded;
    loaded.state = AgendaStore(file).readLoad(loaded.lines);
    return loaded;
}

DayIndex ReadAgendaDays(const std::filesystem::path& file) { return AgendaStore(file).readDays(); }

bool Agenda::retryFailedSave() {
    if (lines_ == nullptr || !hasUnsavedEdits()) return true;
    // The save merges what another copy wrote: the list may change.
    ++revision_;
    // Tried apart from the series below, so a failure of one file does not keep the other from
    // being saved. The exceptions are dropped because the answer comes from hasUnsavedEdits().
    try {
        store_.retryFailedSave(*lines_);
    } catch (const AgendaError&) {
    }
    try {
        series_.retryFailedSave();
    } catch (const AgendaError&) {
    }
    return !hasUnsavedEdits();
}

bool Agenda::followFile() {
    if (lines_ == nullptr) return false;
    // Another machine's snooze is honoured at the next tick.
    alarmState_.follow();
    // Both files are followed before the results are combined: writing the calls inside the ||
    // would skip the series whenever the records had changed. prepareSeries() moves the revision
    // by itself, so only the records need it done here.
    const bool records = store_.followFile(*lines_);
    const bool series = series_.followFile();
    if (series) prepareSeries();
    if (records) ++revision_;
    return records || series;
}

DayEdit Agenda::beginDayEdit(TDateTime day, std::vector<std::string> taken) {
    store_.beginDayEdit(day, taken);
    return {day, std::move(taken), {}};
}

DayEdit Agenda::takeDay(TDateTime day) {
    if (lines_ == nullptr) return {day, {}, {}};
    ++revision_;
    // Asked before the records leave the list. A record hides the occurrences of its hour, so
    // asking afterwards would bring back those that the taken records stand in for.
    std::vector<Occurrence> occurrences = occurrencesOn(day);
    DayEdit taken = beginDayEdit(day, TakeDayRecords(*lines_, day));
    taken.occurrences = std::move(occurrences);
    return taken;
}

// The second half of takeDay(). The new records join the list first, then the store saves it
// knowing which records the day held when it was taken.
void Agenda::putDayBack(const DayEdit& taken, const std::vector<std::string>& records) {
    if (lines_ == nullptr) return;
    ++revision_;
    for (const std::string& record : records) AddAgendaLine(*lines_, record);
    store_.saveDayEdit(*lines_, taken.day, taken.records);
}

// Looks for the line among the day's records, then the followed events, then the series'
// occurrences, and returns false when none has it. The order matters: a line that is both a record
// and a followed event is acknowledged as the record.
bool Agenda::acknowledge(const std::string& line, TDateTime day) {
    if (lines_ == nullptr) return false;
    const std::string key = DayKey(day);
    const std::vector<std::string> present = lines_->linesOfDay(key);
    const bool isRecord = std::find(present.begin(), present.end(), line) != present.end();
    // A followed calendar is read only: its event's acknowledgement is kept
    // beside it, never in the data file.
    if (!isRecord && followed_ != nullptr) {
        const std::vector<FollowedLine> followed = pendingFollowedOn(day);
        if (std::any_of(followed.begin(), followed.end(),
                        [&line](const FollowedLine& event) { return event.line == line; })) {
            return followed_->acknowledgeFollowed(line);
        }
    }
    if (!isRecord) {
        const std::vector<Occurrence> occurrences = occurrencesAmong(day, present);
        if (std::none_of(occurrences.begin(), occurrences.end(),
                         [&](const Occurrence& occurrence) { return occurrence.line == line; }))
            return false;
    }
    ++revision_;
    // The whole day is taken out and put back, as an editor would do, so the save goes through the
    // same path. Identical records of that line are all flagged.
    const DayEdit taken = beginDayEdit(day, lines_->takeLinesOfDay(key));
    std::vector<std::string> records;
    for (const std::string& record : taken.records) {
        records.push_back(record == line ? WithDoneFlag(record, 'V') : record);
    }
    // An ordinary record of that day and hour stands in for the occurrence.
    if (!isRecord) records.push_back(WithDoneFlag(line, 'V'));
    putDayBack(taken, records);
    if (SnoozedUntil(alarmState_.state(), line)) {
        try {
            alarmState_.update(
                [name = AlarmRecordName(line)](AlarmState& state) { state.snoozes.erase(name); },
                Today());
        } catch (const AgendaError&) {
            // An acknowledged record is never due: the line only waits for
            // the next write or the day's end.
        }
    }
    return true;
}

void Agenda::snooze(const std::vector<std::string>& records, int minutes) {
    // Times are counted in days, so minutes are divided by 1440: a snooze of 36 minutes adds
    // 0.025. Snoozing a record again replaces its earlier time.
    const TDateTime until = CurrentClock().now() + minutes / 1440.0;
    std::vector<std::string> names;
    for (const std::string& line : records) names.push_back(AlarmRecordName(line));
    alarmState_.update(
        [names, until](AlarmState& state) {
            for (const std::string& name : names) state.snoozes[name] = until;
        },
        Today());
}

void Agenda::setAlarmSound(bool on) {
    alarmState_.update([on](AlarmState& state) { state.soundOn = on; }, Today());
}

std::size_t Agenda::addRecords(std::vector<std::string> records) {
    if (lines_ == nullptr) return 0;
    ++revision_;
    return store_.addRecords(*lines_, std::move(records));
}

// The function returned looks the state up at each call, so it follows later changes of leads. It
// holds this, and must not outlive the agenda.
AlarmLeads Agenda::leads() const {
    return [this](std::string_view line) { return LeadMinutesOf(alarmState_.state(), line); };
}

void Agenda::setAlarmLead(const std::string& leadKey, int minutes) {
    alarmState_.update(
        [leadKey, minutes](AlarmState& state) { SetLeadMinutes(state, leadKey, minutes); },
        Today());
}

std::vector<MissedAlarm> Agenda::missedAlarms(TDateTime from, TDateTime to) const {
    // The followed events' calendars, by line: FindMissedAlarms knows lines only.
    std::map<std::string, std::string> calendars;
    std::vector<MissedAlarm> missed =
        FindMissedAlarms(lines_.get(), from, to, leads(), [this, &calendars](TDateTime day) {
            std::vector<std::string> lines;
            for (Occurrence& occurrence : occurrencesOn(day))
                lines.push_back(std::move(occurrence.line));
            for (FollowedLine& event : pendingFollowedOn(day)) {
                // The line is copied as the key here, before the next statement moves it away.
                // When two events give the same line, emplace keeps the calendar of the first.
                calendars.emplace(event.line, std::move(event.calendar));
                lines.push_back(std::move(event.line));
            }
            return lines;
        });
    const std::set<std::string>& listed = alarmState_.state().listedMissed;
    // Records already passed to noteListedMissed() are left out, so they are not listed a second
    // time.
    std::erase_if(missed, [&listed](const MissedAlarm& record) {
        return listed.contains(AlarmRecordName(record.line));
    });
    if (!calendars.empty()) {
        for (MissedAlarm& record : missed) {
            const auto it = calendars.find(record.line);
            if (it == calendars.end()) continue;
            // A record of the same day, hour and text is the record.
            const std::vector<std::string> present = lines_->linesOfDay(DayKey(record.day));
            if (std::find(present.begin(), present.end(), record.line) == present.end())
                record.calendar = it->second;
        }
    }
    return missed;
}

void Agenda::noteListedMissed(const std::vector<MissedAlarm>& records) {
    std::vector<std::string> names;
    for (const MissedAlarm& record : records) names.push_back(AlarmRecordName(record.line));
    alarmState_.update(
        [names](AlarmState& state) { state.listedMissed.insert(names.begin(), names.end()); },
        Today());
}

// Gathers what can ring today and hands it to CheckAlarms() in one of three ways: with followed
// events merged among the occurrences, with the records alone when there is no list or no series,
// or with the occurrences and their due times kept from the last tick. The last spares the usual
// tick from working the due times out again.
AlarmCheck Agenda::checkAlarms() {
    std::vector<std::string> followed = pendingFollowedToday();
    const AlarmState& state = alarmState_.state();
    const TDateTime now = CurrentClock().now();
    // Left empty when nothing is snoozed, which spares a lookup for each line.
    AlarmSnoozed snoozed;
    if (!state.snoozes.empty()) {
        snoozed = [&state, now](std::string_view line) {
            const std::optional<TDateTime> until = SnoozedUntil(state, line);
            // Within a millisecond counts as over: the file keeps whole seconds.
            return until && *until - now > 1.0 / 86400000.0;
        };
    }
    const AlarmLeads leadsOf = leads();
    AlarmCheck check;
    if (!followed.empty() && lines_ != nullptr) {
        // Merged among the records in list order, as the occurrences are:
        // the tip is the day's last line, whichever kind it is.
        std::vector<std::string> beside = pendingOccurrencesToday();
        // std::merge needs both sides sorted by the same comparison. The occurrences come sorted
        // from dayLines(), so only the followed events are sorted here.
        std::sort(followed.begin(), followed.end(),
                  [this](const auto& a, const auto& b) { return lines_->compare(a, b) < 0; });
        std::vector<std::string> merged;
        merged.reserve(beside.size() + followed.size());
        std::merge(std::make_move_iterator(beside.begin()), std::make_move_iterator(beside.end()),
                   std::make_move_iterator(followed.begin()),
                   std::make_move_iterator(followed.end()), std::back_inserter(merged),
                   [this](const auto& a, const auto& b) { return lines_->compare(a, b) < 0; });
        check = CheckAlarms(lines_.get(), std::move(merged), leadsOf, snoozed);
    } else if (lines_ == nullptr || prepared_.empty()) {
        check = CheckAlarms(lines_.get(), {}, leadsOf, snoozed);
    } else {
        // When each of today's occurrences is due, and where among today's lines, stays
        // until they, the list or the leads change.
        const ReadyDay& today = readyDay(Today());
        // Comparing the pointers is enough to see a change: readyDay() makes a new vector whenever
        // the list's revision has moved, and after its cache is emptied.
        if (tick_.of != today.found || tick_.leads != state.leads) {
            tick_.of = today.found;
            tick_.leads = state.leads;
            tick_.ready = ReadyAlarms(*lines_, today.lines, leadsOf);
        }
        check = CheckAlarms(lines_.get(), today.lines, tick_.ready, leadsOf, snoozed);
    }
    check.sound = state.soundOn;
    alarmPending_ = check.pending;
    return check;
}

void Agenda::alarmTick(AlarmWindowSide& side) { side.showAlarm(checkAlarms()); }

void Agenda::loadSeries() {
    seriesReadError_.reset();
    try {
        series_.load();
    } catch (const AgendaError& error) {
        // The records are there all the same; the next save merges the file.
        seriesReadError_ = error.what();
    }
    // Run after a failed read too, so that the walks and caches match whatever series_ holds.
    prepareSeries();
}

SeriesAhead::SeriesAhead() = default;
SeriesAhead::SeriesAhead(SeriesAhead&&) noexcept = default;
SeriesAhead& SeriesAhead::operator=(SeriesAhead&&) noexcept = default;
SeriesAhead::~SeriesAhead() = default;
// Needs a SeriesAhead filled by ReadSeriesAhead(): a default-made or moved-from one has no agenda
// to read from.
const std::vector<Series>& SeriesAhead::series() const { return read_->series(); }

// Reads and prepares the series in an agenda of its own, which is never opened: neither
// loadSeries() nor yearDays() needs the list of records. The calendar is assigned directly because
// loadSeries() prepares the series anyway. Hand the result to adoptSeries() before load() or
// adopt(), which then skip the series file.
SeriesAhead Agenda::ReadSeriesAhead(const std::filesystem::path& file,
                                    std::shared_ptr<const SeriesCalendar> calendar, int year) {
    SeriesAhead ahead;
    ahead.read_ = std::make_unique<Agenda>(file);
    Agenda& read = *ahead.read_;
    read.calendar_ = std::move(calendar);
    read.loadSeries();
    try {
        read.yearDays(year);
    } catch (const DateConversionError&) {
        // A year the calendar has not: worked out when shown, as any other.
    }
    return ahead;
}

void Agenda::adoptSeries(SeriesAhead ahead) {
    if (ahead.read_ == nullptr) return;
    ++revision_;
    Agenda& read = *ahead.read_;
    series_ = std::move(read.series_);
    seriesReadError_ = std::move(read.seriesReadError_);
    calendar_ = std::move(read.calendar_);
    // The year tables hold positions in prepared_, so the two move together. prepareSeries() is
    // not called here, as it would throw away the tables made ahead.
    prepared_ = std::move(read.prepared_);
    years_ = std::move(read.years_);
    days_.clear();
    ready_.clear();
    seriesAdopted_ = true;
}

void Agenda::setSeriesCalendar(std::shared_ptr<const SeriesCalendar> calendar) {
    calendar_ = std::move(calendar);
    prepareSeries();
}

void Agenda::prepareSeries() {
    ++revision_;
    // The year tables and the day lines refer to series by their position in prepared_, so none of
    // them may outlive a change of it.
    years_.clear();
    days_.clear();
    ready_.clear();
    // Walks of series that did not change are kept: making one may cost a
    // walk to its COUNT.
    std::vector<PreparedSeries> prepared;
    prepared.reserve(series_.series().size());
    for (const Series& series : series_.series()) {
        const auto same = std::find_if(prepared_.begin(), prepared_.end(),
                                       [&](const PreparedSeries& p) { return p.series == series; });
        // A series prepared while there was no calendar has neither walk nor problem, and is tried
        // again. The others keep their result: changing one series out of 200 makes one new walk.
        if (same != prepared_.end() && (same->walk != nullptr || !same->problem.empty())) {
            prepared.push_back(std::move(*same));
            // Erased once moved from, so a duplicate of the series cannot match the emptied entry.
            prepared_.erase(same);
            continue;
        }
        PreparedSeries one{series, nullptr, {}};
        if (calendar_ != nullptr) {
            auto walk = calendar_->walk(series);
            if (auto* made = std::get_if<std::unique_ptr<const SeriesWalk>>(&walk)) {
                one.walk = std::move(*made);
            } else {
                // The walk stays null, so yearDays() passes over this series, and seriesProblems()
                // reports the reason.
                one.problem = std::get<std::string>(walk);
            }
        }
        prepared.push_back(std::move(one));
    }
    prepared_ = std::move(prepared);
}

std::vector<std::pair<Series, std::string>> Agenda::seriesProblems() const {
    std::vector<std::pair<Series, std::string>> problems;
    for (const PreparedSeries& one : prepared_)
        if (!one.problem.empty()) problems.emplace_back(one.series, one.problem);
    return problems;
}

void Agenda::addSeries(const Series& series) { addSeries(std::vector<Series>{series}); }

void Agenda::addSeries(const std::vector<Series>& series) {
    if (lines_ == nullptr) return;
    // The walks follow the change even when its save fails: it stays.
    try {
        series_.add(series);
    } catch (...) {
        prepareSeries();
        throw;
    }
    prepareSeries();
}

bool Agenda::replaceSeries(const Series& was, const Series& now) {
    if (lines_ == nullptr) return false;
    bool replaced = false;
    try {
        replaced = series_.replace(was, now);
    } catch (...) {
        // As in addSeries(), the walks are brought in line with series_ before the error goes on
        // to the caller.
        prepareSeries();
        throw;
    }
    prepareSeries();
    return replaced;
}

bool Agenda::removeSeries(const Series& was) {
    if (lines_ == nullptr) return false;
    bool removed = false;
    try {
        removed = series_.remove(was);
    } catch (...) {
        prepareSeries();
        throw;
    }
    prepareSeries();
    return removed;
}

// One entry per day of the year, entry 0 being 1 January, each listing the positions in prepared_
// of the series that fall on it. The reference lasts until a later call empties the tables, so it
// must not be kept across a request for another year.
const Agenda::YearDays& Agenda::yearDays(int year) const {
    if (const auto known = years_.find(year); known != years_.end()) return known->second;
    // The one shown, today's, and the one left: no more to keep.
    if (years_.size() >= 3) years_.clear();
    const TDateTime first = BuildDate(static_cast<std::uint16_t>(year), 1, 1);
    const TDateTime last = BuildDate(static_cast<std::uint16_t>(year), 12, 31);
    // Both ends count: 31 December 2026 less 1 January is 364, which gives 365 entries, and 366 in
    // a leap year.
    YearDays days(static_cast<std::size_t>(last - first) + 1);
    for (std::size_t i = 0; i < prepared_.size(); ++i) {
        if (prepared_[i].walk == nullptr) continue;
        for (const TDateTime day : prepared_[i].walk->daysIn(first, last)) {
            const auto at = static_cast<std::ptrdiff_t>(day - first);
            if (at >= 0 && static_cast<std::size_t>(at) < days.size()) days[at].push_back(i);
        }
    }
    return years_.emplace(year, std::move(days)).first->second;
}

namespace {

// The day's index in its year, and the year.
std::pair<int, std::size_t> YearPlace(TDateTime day) {
    const DateParts parts = SplitDate(day);
    const TDateTime first = BuildDate(parts.year, 1, 1);
    // 15 June 2026 at any hour gives 2026 and 165: 151 days from January to May, then 14 from 1
    // June. Truncating drops the hour.
    return {parts.year, static_cast<std::size_t>(std::trunc(day) - first)};
}

}  // namespace

// Looks at the series alone: a day whose occurrences are all replaced by records still answers
// true.
bool Agenda::hasOccurrences(TDateTime day) const {
    if (lines_ == nullptr || prepared_.empty()) return false;
    try {
        const auto [year, at] = YearPlace(day);
        const YearDays& days = yearDays(year);
        return at < days.size() && !days[at].empty();
    } catch (const DateConversionError&) {
        return false;
    }
}

// The day's lines from the series, whatever the records are, each with its series' position in
// prepared_. Leaving the records out lets the lines stay cached while the list changes;
// occurrencesAmong() drops the replaced ones. The reference lasts until the cache is next emptied.
const Agenda::DayLines& Agenda::dayLines(TDateTime day) const {
    static const DayLines kNone;
    if (prepared_.empty() || lines_ == nullptr) return kNone;
    const auto key = static_cast<std::int64_t>(std::floor(day));
    if (const auto known = days_.find(key); known != days_.end()) return known->second;
    std::pair<int, std::size_t> place;
    try {
        place = YearPlace(day);
    } catch (const DateConversionError&) {
        return kNone;
    }
    const YearDays& days = yearDays(place.first);
    if (place.second >= days.size()) return kNone;
    DayLines lines;
    for (const std::size_t i : days[place.second]) {
        const Series& series = prepared_[i].series;
        lines.emplace_back(i, ComposeAgendaLine(day, series.hourField, " ", series.text));
    }
    // Sorted once here, so that the tick and the hints merge instead of sorting.
    std::stable_sort(lines.begin(), lines.end(), [this](const auto& a, const auto& b) {
        return lines_->compare(a.second, b.second) < 0;
    });
    // The days asked for are today's, the editor's and the hovered ones.
    if (days_.size() >= 64) days_.clear();
    return days_.emplace(key, std::move(lines)).first->second;
}

namespace {

// A record at that day and hour is the occurrence, changed or acknowledged.
bool StoodIn(const std::vector<std::string>& records, std::string_view hourField) {
    return std::any_of(records.begin(), records.end(),
                       [&](const std::string& line) { return HourField(line) == hourField; });
}

}  // namespace

std::vector<Occurrence> Agenda::occurrencesAmong(TDateTime day,
                                                 const std::vector<std::string>& records) const {
    std::vector<Occurrence> found;
    for (const auto& [i, line] : dayLines(day)) {
        // The walk is never null here: yearDays() lists only series that have one.
        const PreparedSeries& one = prepared_[i];
        if (!StoodIn(records, one.series.hourField))
            found.push_back({one.series, line, one.walk->description()});
    }
    return found;
}

// The day's occurrences left after the records have replaced theirs, kept until the list's own
// revision moves. Callers check first that lines_ is not null.
const Agenda::ReadyDay& Agenda::readyDay(TDateTime day) const {
    const auto key = static_cast<std::int64_t>(std::floor(day));
    const std::uint64_t revision = lines_->revision();
    const auto known = ready_.find(key);
    if (known != ready_.end() && known->second.revision == revision) return known->second;
    // The days asked for are today's, the editor's and the hovered ones.
    if (known == ready_.end() && ready_.size() >= 64) ready_.clear();
    ReadyDay made;
    made.revision = revision;
    // Held by a shared pointer, so a caller of readyOccurrencesOn() keeps its vector when this
    // entry is replaced or dropped.
    auto found = std::make_shared<const std::vector<Occurrence>>(
        occurrencesAmong(day, lines_->linesOfDay(DayKey(day))));
    made.lines.reserve(found->size());
    for (const Occurrence& occurrence : *found) made.lines.push_back(occurrence.line);
    made.found = std::move(found);
    return ready_[key] = std::move(made);
}

std::vector<Occurrence> Agenda::occurrencesOn(TDateTime day) const {
    if (lines_ == nullptr || prepared_.empty()) return {};
    return *readyDay(day).found;
}

// Shares the cached vector where occurrencesOn() copies it. With no list or no series it gives one
// shared empty vector, never null.
std::shared_ptr<const std::vector<Occurrence>> Agenda::readyOccurrencesOn(TDateTime day) const {
    static const auto kNone = std::make_shared<const std::vector<Occurrence>>();
    if (lines_ == nullptr || prepared_.empty()) return kNone;
    return readyDay(day).found;
}

std::vector<std::string> Agenda::pendingFollowedToday() const {
    std::vector<std::string> pending;
    for (FollowedLine& event : pendingFollowedOn(Today())) pending.push_back(std::move(event.line));
    return pending;
}

// Followed events that may still ring: those without alarms and those already acknowledged are
// removed.
std::vector<FollowedLine> Agenda::pendingFollowedOn(TDateTime day) const {
    if (followed_ == nullptr) return {};
    std::vector<FollowedLine> events = followed_->followedOn(day);
    std::erase_if(events,
                  [](const FollowedLine& event) { return !event.alarms || event.acknowledged; });
    return events;
}

// In list order, as dayLines() sorted them, which the merge in checkAlarms() depends on.
std::vector<std::string> Agenda::pendingOccurrencesToday() const {
    if (lines_ == nullptr || prepared_.empty()) return {};
    return readyDay(Today()).lines;
}
