#pragma once
// What the alarm keeps between runs and shares with the other machines of a
// synchronised folder, in a side file beside the data file: Windows-1252
// bytes, CR LF, one item a line, readable and mendable by hand.
//
//   SON non
//   TIC 2026-12-15 10:00:00 portable
//   AVANCE 15 26/12/15 15H
//   RAPPEL 2026-12-15 15:10:00 26/12/15 15H Réunion budget
//   MANQUEE 26/12/14 15H Réunion budget
//
// SON: the alarm's sound, "oui" or "non" (no line: on). TIC: when the tick
// last ran on a machine, wall clock, then the machine's name (each machine
// has its own: one that was off must not take another's tick for its own).
// AVANCE: the lead in minutes, 0 to 1440, before the hour of the records of
// a key "yy/mm/dd hhH" (no line: 5). RAPPEL: a record put off until a time.
// MANQUEE: a record already listed as missed. A record is named by its key
// and its text, as AlarmRecordName gives it: the acknowledgement flag is not
// part of it, any change of its text makes another record. Times are local,
// "yyyy-mm-dd hh:mm:ss". A line that does not have one of these shapes is
// kept as it is, after the others; lines of blanks only are dropped.
//
// The file is written as the data file is: under the data file's lock, read
// again first and the change made to what it holds then, conflict copies of
// a sync engine merged and set aside, atomic replace, 0600 when new.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Calendar.h"
#include "core/FileSystem.h"

inline constexpr int kDefaultAlarmLeadMinutes = 5;
inline constexpr int kMaxAlarmLeadMinutes = 1440;

struct AlarmState {
    bool soundOn = true;
    std::map<std::string, TDateTime> lastTicks;  // machine -> wall clock
    std::map<std::string, int> leads;            // "yy/mm/dd hhH" -> minutes, never 5
    std::map<std::string, TDateTime> snoozes;    // record name -> until
    std::set<std::string> listedMissed;          // record names
    std::vector<std::string> unreadable;         // kept as they are

    bool operator==(const AlarmState&) const = default;
};

// "yy/mm/dd hhH text": a record line's key and its action text.
std::string AlarmRecordName(std::string_view line);
// "yy/mm/dd hhH": the key a lead is kept under.
std::string AlarmLeadKey(std::string_view line);

// The lead of the record `line`, in minutes.
int LeadMinutesOf(const AlarmState& state, std::string_view line);
// Sets the lead of the key (clamped to 0..1440); 5 removes the line.
void SetLeadMinutes(AlarmState& state, const std::string& leadKey, int minutes);
// Until when `line` is put off, when it is.
std::optional<TDateTime> SnoozedUntil(const AlarmState& state, std::string_view line);

// The file's text read; the text written. ComposeAlarmState(ReadAlarmState(x))
// gives back x for any text it wrote.
AlarmState ReadAlarmState(std::string_view bytes);
std::string ComposeAlarmState(const AlarmState& state);
// What a conflict copy brings in: snoozes (the later time of the same
// record), ticks (the later one of a machine), records listed, leads of keys
// the state has none of, lines kept. The sound stays the state's own.
void MergeAlarmState(AlarmState& state, const AlarmState& copy);
// Drops what can no longer matter on `today`: snoozes of records of other
// days (a snooze outliving its day), missed records more than 8 days old,
// leads of the past year's days.
void PruneAlarmState(AlarmState& state, TDateTime today);

// The side file beside the data file: its last three characters "alm"
// ("calepin.dat" gives "calepin.alm").
std::filesystem::path AlarmStateFile(const std::filesystem::path& agendaFile);

// The alarm state of one agenda as this copy of the program knows it.
class AlarmStateStore {
  public:
    explicit AlarmStateStore(std::filesystem::path agendaFile);

    const std::filesystem::path& path() const { return file_; }
    const AlarmState& state() const { return state_; }

    // Reads the file and the conflict copies beside it. A missing file is
    // the defaults; one that cannot be read leaves the state as it is and
    // throws (the next write reads it again first).
    void load();
    // Reads the file again when it or its folder changed (a conflict copy
    // arrived): two stats when nothing did. True when the state changed.
    // Never throws: a file that cannot be read is tried again at the next look.
    bool follow();
    // Makes `change` to the state as the file holds it now, under the data
    // file's lock, prunes for `today` and writes it. On failure throws, and
    // the change is kept: the state shows it, the next update makes it
    // again (so it holds copies of what it uses) and writes it.
    void update(const std::function<void(AlarmState&)>& change, TDateTime today,
                int lockTimeoutMs = 10000);
    // Keeps `now` as the machine's last tick in the state. Written only when
    // the one written last is kTickSaveInterval old or later than `now` (the clock went back), or
    // when `force` (at quit): a write every tick would keep a synchronised
    // folder busy. A failed write is left for the next one. Waits a tick's
    // time at most for the lock.
    void noteTick(const std::string& machine, TDateTime now, bool force = false);
    static constexpr TDateTime kTickSaveInterval = 5.0 / (24 * 60);

  private:
    AlarmState readWithCopies(std::vector<std::filesystem::path>& copies) const;
    void applyPending(AlarmState& state) const;

    std::filesystem::path agendaFile_;
    std::filesystem::path file_;
    AlarmState state_;
    std::optional<FileStamp> stamp_, folderStamp_;
    // Changes not written yet (a failed update), made again on every read.
    std::vector<std::function<void(AlarmState&)>> pending_;
    // Ticks noted, and the ones last written: the state shows the former.
    std::map<std::string, TDateTime> ticksNoted_, ticksWritten_;
};
