/*
 * Turns the alarm's settings and marks into text lines and back, and keeps one agenda's copy of
 * them in step with a file that other processes may change. Bytes pass through ReadAlarmState into
 * an AlarmState, conflict copies are merged in, changes not yet written are made again on top, and
 * ComposeAlarmState gives the text to write. Reads without the lock only refresh the state in
 * memory; a write takes the lock, reads afresh, prunes, replaces the file and only then forgets
 * its pending changes. Ticks go the same way but are mostly held in memory between writes.
 */
#include "core/AlarmState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/AgendaError.h"
#include "core/AgendaFile.h"
#include "core/AgendaLines.h"
#include "core/AgendaLock.h"
#include "core/AgendaRecord.h"
#include "core/AgendaStore.h"
#include "core/AtomicFile.h"
#include "core/ConflictCopies.h"

namespace fs = std::filesystem;

namespace {

// These prefixes end with their blank: ReadLine thus matches whole words and finds the value right
// behind, and ComposeAlarmState adds no blank of its own after them.
constexpr std::string_view kSound = "SON ";
constexpr std::string_view kTick = "TIC ";
constexpr std::string_view kLead = "AVANCE ";
constexpr std::string_view kSnooze = "RAPPEL ";
constexpr std::string_view kMissed = "MANQUEE ";
constexpr std::size_t kTimeLength = 19;  // "yyyy-mm-dd hh:mm:ss"
constexpr std::size_t kKeyLength = 12;   // "yy/mm/dd hhH"
// One day more than kMissedDaysBack, so the mark of a listed record outlasts the span in which
// FindMissedAlarms can still find it.
constexpr int kMissedDaysKept = 8;
constexpr int kLeadDaysPruned = 366;
constexpr int kTickLockTimeoutMs = 2000;

// Gives -1 for an empty text or any character that is not a digit, signs and blanks included.
// Nothing guards against overflow: callers pass four characters at most.
int Digits(std::string_view text) {
    if (text.empty()) return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string TimeText(TDateTime time) {
    // Rounded to whole seconds before the day is split off, so 23:59:59.7 becomes 00:00:00 of the
    // next day and never a second 60.
    const long long seconds = std::llround(time * 86400.0);
    const long long day = seconds / 86400, second = seconds % 86400;
    const DateParts parts = SplitDate(static_cast<TDateTime>(day));
    char text[48];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02lld:%02lld:%02lld", unsigned{parts.year},
                  unsigned{parts.month}, unsigned{parts.day}, second / 3600, second / 60 % 60,
                  second % 60);
    return text;
}

std::optional<TDateTime> ReadTime(std::string_view text) {
    if (text.size() != kTimeLength || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const int year = Digits(text.substr(0, 4)), month = Digits(text.substr(5, 2)),
              day = Digits(text.substr(8, 2)), hour = Digits(text.substr(11, 2)),
              minute = Digits(text.substr(14, 2)), second = Digits(text.substr(17, 2));
    // The -1 of Digits must be caught here, before the casts below would turn it into 65535. A
    // month or day out of range is left to BuildDate, whose DateConversionError becomes nothing.
    if (year < 1 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return std::nullopt;
    try {
        // The day plus its fraction: 10:00:00 is 36000 seconds, and 36000 / 86400 adds about
        // 0.4167.
        return BuildDate(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                         static_cast<std::uint16_t>(day)) +
               ((hour * 60 + minute) * 60 + second) / 86400.0;
    } catch (const DateConversionError&) {
        return std::nullopt;
    }
}

// "yy/mm/dd hhH" as a record line starts.
bool IsLeadKey(std::string_view key) {
    return key.size() == kKeyLength && HasDayKeyShape(key) && key[8] == ' ' && key[11] == 'H';
}

// A record name: a key, a blank, a text.
bool IsRecordName(std::string_view name) {
    // The length test comes first: it guarantees the blank at index 12 and at least one character
    // of text after it.
    return name.size() > kKeyLength + 1 && IsLeadKey(name.substr(0, kKeyLength)) &&
           name[kKeyLength] == ' ' && HoldsActionText(name.substr(kKeyLength + 1));
}

// False means the caller keeps the line as unreadable. The state is touched only after a line has
// passed its tests, so a refused line leaves nothing half set.
bool ReadLine(std::string_view line, AlarmState& state) {
    if (line.starts_with(kSound)) {
        const std::string_view value = line.substr(kSound.size());
        if (value != "oui" && value != "non") return false;
        state.soundOn = value == "oui";
        return true;
    }
    if (line.starts_with(kTick)) {
        const std::string_view rest = line.substr(kTick.size());
        const auto time = ReadTime(rest.substr(0, kTimeLength));
        // Asks for 21 characters at least: 19 of time, the blank and one of the machine's name.
        if (!time || rest.size() < kTimeLength + 2 || rest[kTimeLength] != ' ') return false;
        const std::string machine(rest.substr(kTimeLength + 1));
        auto& known = state.lastTicks[machine];
        // A new entry starts at 0 and takes the time read; when a machine has several lines, the
        // latest time stays whatever their order.
        known = std::max(known, *time);
        return true;
    }
    if (line.starts_with(kLead)) {
        const std::string_view rest = line.substr(kLead.size());
        const std::size_t blank = rest.find(' ');
        // Four digits are enough for 1440, and the limit keeps Digits far from overflow. A blank
        // at once gives an empty number, which Digits refuses.
        if (blank == std::string_view::npos || blank > 4) return false;
        const int minutes = Digits(rest.substr(0, blank));
        const std::string_view key = rest.substr(blank + 1);
        if (minutes < 0 || minutes > kMaxAlarmLeadMinutes || !IsLeadKey(key)) return false;
        // Goes through SetLeadMinutes so that a line giving 5 leaves no entry, and removes one an
        // earlier line set for the same key.
        SetLeadMinutes(state, std::string(key), minutes);
        return true;
    }
    if (line.starts_with(kSnooze)) {
        const std::string_view rest = line.substr(kSnooze.size());
        const auto until = ReadTime(rest.substr(0, kTimeLength));
        if (!until || rest.size() <= kTimeLength || rest[kTimeLength] != ' ' ||
            !IsRecordName(rest.substr(kTimeLength + 1)))
            return false;
        auto& known = state.snoozes[std::string(rest.substr(kTimeLength + 1))];
        known = std::max(known, *until);
        return true;
    }
    if (line.starts_with(kMissed)) {
        const std::string_view name = line.substr(kMissed.size());
        if (!IsRecordName(name)) return false;
        state.listedMissed.emplace(name);
        return true;
    }
    return false;
}

// The day `key` ("yy/mm/dd...") starts with is one of the `count` days
// before `today`, or today when `fromToday`.
bool AmongDaysBefore(std::string_view key, TDateTime today, int count, bool fromToday) {
    // Compares key texts instead of reading a date from the key, so a key that names no real day
    // simply matches nothing.
    const std::string_view day = key.substr(0, 8);
    for (int back = fromToday ? 0 : 1; back <= count; ++back)
        if (DayKey(today - back) == day) return true;
    return false;
}

}  // namespace

std::string AlarmRecordName(std::string_view line) {
    return std::string(LinePart(line, 1, kKeyLength)) + ' ' + std::string(ActionText(line));
}

std::string AlarmLeadKey(std::string_view line) {
    return std::string(LinePart(line, 1, kKeyLength));
}

int LeadMinutesOf(const AlarmState& state, std::string_view line) {
    const auto found = state.leads.find(AlarmLeadKey(line));
    return found == state.leads.end() ? kDefaultAlarmLeadMinutes : found->second;
}

void SetLeadMinutes(AlarmState& state, const std::string& leadKey, int minutes) {
    minutes = std::clamp(minutes, 0, kMaxAlarmLeadMinutes);
    // The default is kept as the absence of an entry, so two states with the same leads compare
    // equal and compose the same text.
    if (minutes == kDefaultAlarmLeadMinutes) {
        state.leads.erase(leadKey);
    } else {
        state.leads[leadKey] = minutes;
    }
}

std::optional<TDateTime> SnoozedUntil(const AlarmState& state, std::string_view line) {
    const auto found = state.snoozes.find(AlarmRecordName(line));
    if (found == state.snoozes.end()) return std::nullopt;
    // Not compared with the present time: one already past is returned too.
    return found->second;
}

AlarmState ReadAlarmState(std::string_view bytes) {
    AgendaText text = ReadAgendaText(bytes);
    AlarmState state;
    state.unreadable = std::move(text.unreadable);
    for (std::string& line : text.lines) {
        if (!HoldsActionText(line)) continue;
        if (!ReadLine(line, state)) state.unreadable.push_back(std::move(line));
    }
    return state;
}

std::string ComposeAlarmState(const AlarmState& state) {
    std::string text;
    // Joins prefix, value and an optional third part: "AVANCE ", "15" and "26/12/15 15H" give
    // "AVANCE 15 26/12/15 15H". Without a third part no blank is added, so kept lines come out
    // unchanged.
    const auto line = [&text](std::string_view a, std::string_view b, std::string_view c = {}) {
        text.append(a).append(b);
        if (!c.empty()) text.append(" ").append(c);
        text += "\r\n";
    };
    line(kSound, state.soundOn ? "oui" : "non");
    for (const auto& [machine, time] : state.lastTicks) line(kTick, TimeText(time), machine);
    for (const auto& [key, minutes] : state.leads) line(kLead, std::to_string(minutes), key);
    for (const auto& [name, until] : state.snoozes) line(kSnooze, TimeText(until), name);
    for (const std::string& name : state.listedMissed) line(kMissed, name);
    for (const std::string& kept : state.unreadable) line(kept, "");
    return text;
}

void MergeAlarmState(AlarmState& state, const AlarmState& copy) {
    for (const auto& [name, until] : copy.snoozes) {
        auto& known = state.snoozes[name];
        known = std::max(known, until);
    }
    for (const auto& [machine, time] : copy.lastTicks) {
        auto& known = state.lastTicks[machine];
        known = std::max(known, time);
    }
    state.listedMissed.insert(copy.listedMissed.begin(), copy.listedMissed.end());
    // Insert leaves existing keys alone: the state's own lead wins, and among several copies the
    // one merged first.
    state.leads.insert(copy.leads.begin(), copy.leads.end());
    for (const std::string& kept : copy.unreadable)
        if (std::find(state.unreadable.begin(), state.unreadable.end(), kept) ==
            state.unreadable.end())
            state.unreadable.push_back(kept);
}

void PruneAlarmState(AlarmState& state, TDateTime today) {
    const std::string todayKey = DayKey(today);
    std::erase_if(state.snoozes,
                  [&](const auto& item) { return !item.first.starts_with(todayKey); });
    std::erase_if(state.listedMissed, [&](const std::string& name) {
        // With today 26/12/15, names from 26/12/07 to 26/12/15 stay; 26/12/06 goes, and so does a
        // day still to come.
        return !AmongDaysBefore(name, today, kMissedDaysKept, /*fromToday=*/true);
    });
    std::erase_if(state.leads, [&](const auto& item) {
        // The test is the reverse of the one for missed records: days inside the span are dropped,
        // while today and coming days keep the leads set for them.
        return AmongDaysBefore(item.first, today, kLeadDaysPruned, /*fromToday=*/false);
    });
}

fs::path AlarmStateFile(const fs::path& agendaFile) {
    std::string text = agendaFile.string();
    if (text.size() < 3) return text + ".alm";
    // Replaces the last three characters without looking for a dot: "notes.text" gives
    // "notes.talm".
    text.replace(text.size() - 3, 3, "alm");
    return text;
}

// file_ is built from the member agendaFile_, since the parameter has been moved from by then;
// agendaFile_ must therefore stay declared before file_.
AlarmStateStore::AlarmStateStore(fs::path agendaFile)
    : agendaFile_(std::move(agendaFile)), file_(AlarmStateFile(agendaFile_)) {}

AlarmState AlarmStateStore::readWithCopies(std::vector<fs::path>& copies) const {
    FileStamp stamp;
    const std::optional<std::string> bytes = ReadFileIfPresent(file_, &stamp);
    AlarmState state = bytes ? ReadAlarmState(*bytes) : AlarmState{};
    ForEachConflictCopy(file_, {}, [&](const fs::path& copy, const std::string& text) {
        MergeAlarmState(state, ReadAlarmState(text));
        copies.push_back(copy);
    });
    return state;
}

void AlarmStateStore::applyPending(AlarmState& state) const {
    // In the order they were made, so the later of two changes to the same item wins.
    for (const auto& change : pending_) change(state);
    // Assigned, not the later of the two: after the clock went back, this process's own tick must
    // replace the greater time in the file.
    for (const auto& [machine, time] : ticksNoted_) state.lastTicks[machine] = time;
}

void AlarmStateStore::load() {
    // Stamps taken first: a change arriving during the read is seen next time.
    const FileStamp folderStamp = StampOf(FolderOf(file_)), stamp = StampOf(file_);
    std::vector<fs::path> copies;
    AlarmState state = readWithCopies(copies);
    applyPending(state);
    // Members are set only once everything is read, so a read that throws leaves the state and
    // both stamps as they were.
    state_ = std::move(state);
    stamp_ = stamp;
    folderStamp_ = folderStamp;
}

bool AlarmStateStore::follow() {
    // The folder's stamp shows a new conflict copy, which leaves the file itself unchanged. Before
    // the first load both stamps are empty, so the file is read.
    if (stamp_ == StampOf(file_) && folderStamp_ == StampOf(FolderOf(file_))) return false;
    const AlarmState before = state_;
    try {
        load();
    } catch (const AgendaError&) {
        return false;
    }
    return state_ != before;
}

void AlarmStateStore::update(const std::function<void(AlarmState&)>& change, TDateTime today,
                             int lockTimeoutMs) {
    // Queued before anything can throw. The change runs on state_ now and again on the state read
    // from the file, and once more on every later read until a write succeeds, so repeating it
    // must do no harm.
    pending_.push_back(change);
    // Shown at once, whether or not the write gets through.
    change(state_);
    const AgendaFileLock lock(agendaFile_, kLockPrefix, lockTimeoutMs);
    std::vector<fs::path> copies;
    AlarmState state = readWithCopies(copies);
    applyPending(state);
    PruneAlarmState(state, today);
    const FileStamp written = ReplaceFileContents(file_, ComposeAlarmState(state));
    // Reached only when the write returned. ReplaceFileContents can also throw after its rename,
    // if the folder cannot be synced; the changes are then made again on a file that already holds
    // them.
    pending_.clear();
    state_ = std::move(state);
    stamp_ = written;
    // Set aside only now that the file holds what they brought in; moved earlier, a failed write
    // would leave their content out of the next read.
    for (const fs::path& copy : copies) MoveIntoSubfolder(copy, kMergedCopiesFolder);
    // Taken last, because the rename and the moves change the folder and follow would otherwise
    // read everything again for our own write.
    folderStamp_ = StampOf(FolderOf(file_));
}

void AlarmStateStore::noteTick(const std::string& machine, TDateTime now, bool force) {
    ticksNoted_[machine] = now;
    state_.lastTicks[machine] = now;
    const auto written = ticksWritten_.find(machine);
    const bool due = force || written == ticksWritten_.end() ||
                     now - written->second >= kTickSaveInterval || now < written->second;
    if (!due) return;
    try {
        // The empty change is enough: applyPending puts the noted ticks into what is written,
        // along with any change left from a failed update.
        update([](AlarmState&) {}, std::trunc(now), kTickLockTimeoutMs);
        // Set only after success, so a failed write is due again at the next tick instead of after
        // a whole interval.
        ticksWritten_[machine] = now;
    } catch (const AgendaError&) {
        // Kept in the state; the next write takes it.
    }
}
