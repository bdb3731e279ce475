#pragma once
// The agenda of one main window: its data file, the record list read from it,
// and what the latest pending scan found. The window owns one; the grids, the
// tick, the close query and the day editor reach the list through it, and
// every change to the agenda goes through its operations, which save it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/AgendaLines.h"
#include "core/AgendaStore.h"
#include "core/Alarm.h"
#include "core/AlarmState.h"
#include "core/Calendar.h"
#include "core/FollowedSource.h"
#include "core/SeriesCalendar.h"
#include "core/SeriesStore.h"

// A load done away from the agenda that keeps it, on another thread: the list
// and what the read found are its own until they are handed over whole.
struct LoadedAgenda {
    AgendaList lines;
    AgendaStore::LoadedState state;
};

// The store's reading half of a load of `file`, into an empty list in the
// user's collation. Throws as the load does.
LoadedAgenda ReadAgendaFile(const std::filesystem::path& file);
// The days that load of `file` would find records on. Throws as the load does.
DayIndex ReadAgendaDays(const std::filesystem::path& file);

// One day out of the agenda while an editor shows it: what takeDay took,
// given back whole to putDayBack. Items of other kinds a day may hold
// (occurrences of a repeated series, events of a calendar kept elsewhere)
// come as members of their own beside the record lines.
struct DayEdit {
    TDateTime day = 0;
    // The day's record lines, in list order.
    std::vector<std::string> records;
    // The day's occurrences no record stands in for, as occurrencesOn gave them.
    std::vector<Occurrence> occurrences;
};

class Agenda;

// The side file of an agenda read and its series' days of one year worked
// out away from the agenda that shows them, on another thread: what the first
// picture needs of them. Handed over whole to Agenda::adoptSeries.
class SeriesAhead {
  public:
    SeriesAhead(SeriesAhead&&) noexcept;
    SeriesAhead& operator=(SeriesAhead&&) noexcept;
    ~SeriesAhead();

    // The series read.
    const std::vector<Series>& series() const;

  private:
    friend class Agenda;
    SeriesAhead();
    std::unique_ptr<Agenda> read_;
};

class Agenda : public OccurrenceSource {
  public:
    explicit Agenda(std::filesystem::path file);

    // The record list, to read: null before open and after close, so nothing
    // reads a list that is gone. It changes through the operations below.
    const AgendaList* AgendaLines() const { return lines_.get(); }
    // Creates the empty list; false (and nothing changes) when there is one.
    bool open();
    void close() {
        lines_.reset();
        ++revision_;
    }
    // Counts the changes to the list and the series (followed, edited, taken,
    // saved): a copy of them made earlier is still the agenda while it stays.
    std::uint64_t revision() const { return revision_; }

    // The store's load into the list, and the side file's series; false when
    // there is no list or no data file.
    bool load();
    // Takes over what ReadAgendaFile read of this agenda's file: the list
    // becomes its records (keeping its place) and the store knows the file as
    // load would have left it. Returns what load would.
    bool adopt(LoadedAgenda loaded);
    // How many lines of the file the list leaves out because they cannot be
    // read; every save writes them back.
    std::size_t unreadableLines() const { return store_.unreadableLines(); }
    const std::filesystem::path& path() const { return store_.path(); }

    // A day edit's (or a series') save failed and nothing got through since.
    bool hasUnsavedEdits() const { return store_.hasUnsavedEdits() || series_.hasUnsavedEdits(); }
    // Tries that save again; true when the edits are on disk now (or none
    // was waiting). Failures are kept for the next try, never thrown.
    bool retryFailedSave();

    // When the file changed on disk, reads it again with this copy's unsaved
    // edits and the conflict copies merged; the side file too. True when the
    // list or the series changed.
    bool followFile();

    // The day editor's protocol. takeDay takes the day's records out of the
    // list (none when the layout test fails) until putDayBack puts `records`
    // in their place and saves the day under the lock, merging what another
    // copy wrote meanwhile (see AgendaStore::saveDayEdit). Throws when the
    // save fails; the list then keeps `records` for the next save. Without a
    // list both do nothing.
    DayEdit takeDay(TDateTime day);
    void putDayBack(const DayEdit& taken, const std::vector<std::string>& records);
    // Sets the "V" of `line`, a record of `day`, and saves the day as the
    // editor does. `line` may be an occurrence's: its record line with the
    // "V" is added to the day, and stands in for it from then on. False, with
    // nothing changed, when the list no longer holds the line as it was (or
    // the day no such occurrence). Throws as putDayBack. A snooze of the line
    // goes.
    bool acknowledge(const std::string& line, TDateTime day);
    // Adds the records the list does not hold yet, acknowledged or not, under
    // the lock over the file as it is then (AgendaStore::addRecords). Returns
    // how many came; none without a list.
    std::size_t addRecords(std::vector<std::string> records);

    // The series of the side file (SeriesFile), to read. Each change below is
    // saved at once under the data file's lock, merged with what another copy
    // wrote meanwhile; it throws when the save fails, and the change stays
    // for the next save or retryFailedSave. Without a list they do nothing.
    const std::vector<Series>& series() const { return series_.series(); }
    void addSeries(const Series& series);
    // Several in one save.
    void addSeries(const std::vector<Series>& series);
    // False, with nothing changed, when `was` is no longer there.
    bool replaceSeries(const Series& was, const Series& now);
    bool removeSeries(const Series& was);
    const std::filesystem::path& seriesPath() const { return series_.path(); }
    // Lines of the side file that are no series: kept and written back.
    std::size_t unreadableSeriesLines() const { return series_.unreadableLines(); }
    // What stopped the side file's last read, in French; none when it was read.
    const std::optional<std::string>& seriesReadError() const { return seriesReadError_; }

    // Where the series' days come from; none (no occurrences) until given.
    void setSeriesCalendar(std::shared_ptr<const SeriesCalendar> calendar);
    // The side file of `file` read and the days of `year` worked out with
    // `calendar`, as load would; touches no agenda, so it may run on any thread.
    static SeriesAhead ReadSeriesAhead(const std::filesystem::path& file,
                                       std::shared_ptr<const SeriesCalendar> calendar, int year);
    // Takes over what ReadSeriesAhead read of this agenda's side file; the
    // next load or adopt then keeps it instead of reading the file again.
    void adoptSeries(SeriesAhead ahead);
    // The series whose rule has no days, with the French reason.
    std::vector<std::pair<Series, std::string>> seriesProblems() const;

    // The occurrences of `day` that no record of the list at the same day
    // and hour stands in for, in list order. None without a list.
    std::vector<Occurrence> occurrencesOn(TDateTime day) const override;
    std::shared_ptr<const std::vector<Occurrence>> readyOccurrencesOn(TDateTime day) const override;
    // Whether some series falls on `day`, stood in for or not: the mark of a
    // day with something on it. Worked out a year at a time, once until the
    // series change.
    bool hasOccurrences(TDateTime day) const override;
    // The record lines of today's occurrencesOn, in list order: pending, as
    // no record stands in.
    std::vector<std::string> pendingOccurrencesToday() const;

    // The alarm's side file (snoozes, the sound, leads, last ticks), read at
    // load and followed with the data file.
    AlarmStateStore& alarmState() { return alarmState_; }
    const AlarmStateStore& alarmState() const { return alarmState_; }
    // The lead of the records of `leadKey` ("yy/mm/dd hhH"), in minutes.
    // Throws when the side file cannot be written; this copy keeps the lead
    // all the same and writes it with the next change.
    void setAlarmLead(const std::string& leadKey, int minutes);
    // The records, occurrences and events of calendars followed with alarms
    // not acknowledged whose alarm came due after `from` and at or before
    // `to` (FindMissedAlarms), less those listed once.
    std::vector<MissedAlarm> missedAlarms(TDateTime from, TDateTime to) const;
    // Keeps them as listed: no later gap lists them again. Throws as setAlarmLead.
    void noteListedMissed(const std::vector<MissedAlarm>& records);
    // The calendars followed at an address; their events alarm like records
    // when the user asked for alarms from their calendar. None when null.
    void setFollowedSource(FollowedSource* source) { followed_ = source; }
    // Today's events of the calendars followed with alarms, not acknowledged
    // (they are not records: the calendar keeps the acknowledgement).
    std::vector<std::string> pendingFollowedToday() const;
    // The same of any day.
    std::vector<FollowedLine> pendingFollowedOn(TDateTime day) const;
    // Puts `records` off for `minutes` from now: not due until then. Throws
    // when the state file cannot be written; this copy holds the snooze all
    // the same and writes it with the next change.
    void snooze(const std::vector<std::string>& records, int minutes);
    // The alarm sound on or off. Throws as snooze.
    void setAlarmSound(bool on);

    // The result of the latest check; false until the first one.
    bool AlarmPending() const { return alarmPending_; }
    // Looks at today's records (a missing list counts as empty), snoozed ones
    // left out until their time, keeps whether something is pending and
    // returns the whole result.
    AlarmCheck checkAlarms();
    // One tick of the alarm timer: checkAlarms, handed to `side`.
    void alarmTick(AlarmWindowSide& side);

  private:
    DayEdit beginDayEdit(TDateTime day, std::vector<std::string> taken);
    void loadSeries();
    void readAlarmState();
    AlarmLeads leads() const;
    // The walks of the series, made again when they change.
    void prepareSeries();
    // The series falling on each day of `year` (indices into prepared_).
    using YearDays = std::vector<std::vector<std::size_t>>;
    const YearDays& yearDays(int year) const;
    // occurrencesOn with the day's lines given.
    std::vector<Occurrence> occurrencesAmong(TDateTime day,
                                             const std::vector<std::string>& dayLines) const;

    struct PreparedSeries {
        Series series;
        std::unique_ptr<const SeriesWalk> walk;  // none when its rule has no days
        std::string problem;
    };

    AgendaStore store_;
    SeriesStore series_;
    AlarmStateStore alarmState_;
    FollowedSource* followed_ = nullptr;
    std::optional<std::string> seriesReadError_;
    bool seriesAdopted_ = false;
    std::shared_ptr<const SeriesCalendar> calendar_;
    std::vector<PreparedSeries> prepared_;
    // A few years at most: the one shown and today's.
    mutable std::map<int, YearDays> years_;
    // Of a few days: the series falling on it and their record lines, in list order.
    using DayLines = std::vector<std::pair<std::size_t, std::string>>;
    const DayLines& dayLines(TDateTime day) const;
    mutable std::map<std::int64_t, DayLines> days_;
    // Of a few days: their occurrencesOn and its record lines, good while the
    // list has the revision they were found at.
    struct ReadyDay {
        std::uint64_t revision = 0;
        std::shared_ptr<const std::vector<Occurrence>> found;
        std::vector<std::string> lines;
    };
    const ReadyDay& readyDay(TDateTime day) const;
    mutable std::map<std::int64_t, ReadyDay> ready_;
    // Today's occurrences as the tick looks at them, under the leads they
    // were worked out with.
    struct TickOccurrences {
        std::shared_ptr<const std::vector<Occurrence>> of;
        std::map<std::string, int> leads;
        ReadyAlarms ready;
    };
    TickOccurrences tick_;
    std::unique_ptr<AgendaList> lines_;
    bool alarmPending_ = false;
    std::uint64_t revision_ = 0;
};
