/*
 * Keeps an agenda's records and series in step with a folder of .ics files. A step has four
 * stages: snapshot copies the agenda, plan compares that copy with the folder and two index files,
 * applyRecords changes the agenda, and carryOut writes the folder, then the indexes. plan and
 * carryOut work from the snapshot, without the Agenda, and can be cancelled. The stages share the
 * listing, indexes and stamps as members without a lock, so they must not overlap. applyRecords
 * goes before carryOut because it may refuse an outdated plan, and the folder must then stay
 * untouched.
 */
#include "remote/FolderSync.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <unordered_set>

#include "core/Agenda.h"
#include "core/AgendaError.h"
#include "core/AtomicFile.h"
#include "core/Calendar.h"
#include "core/Clock.h"
#include "interchange/RecordPlacement.h"
#include "remote/SeriesItems.h"

namespace fs = std::filesystem;

FolderSync::FolderSync(fs::path folder, fs::path indexFile, const LocalZone& zone)
    : folder_(std::move(folder)), indexFile_(std::move(indexFile)), zone_(zone) {
    seriesIndexFile_ = indexFile_;
    // += appends to the file name without a separator, so "sync/index" gives "sync/index-series"
    // beside it; /= would have named a file inside it.
    seriesIndexFile_ += "-series";
}

namespace {

// An index file is read again only when its stamp moved; one that cannot be
// read counts as empty.
template <typename Entry, typename Reader>
void ReloadIndex(const fs::path& file, std::optional<FileStamp>& known, std::vector<Entry>& index,
                 Reader read) {
    FileStamp stamp;
    // The bytes are read on each call together with their stamp; an unchanged stamp saves the
    // parsing and keeps the index in memory.
    const std::optional<std::string> text = ReadFileIfPresent(file, &stamp);
    if (known && *known == stamp) return;
    // Cleared before parsing, so a missing or unparsable file leaves no entries of the former one
    // behind.
    index.clear();
    if (text) {
        if (std::optional<std::vector<Entry>> entries = read(*text)) index = std::move(*entries);
    }
    // Kept even when parsing failed: the same bad file is not parsed again until its stamp moves.
    known = stamp;
}

}  // namespace

void FolderSync::loadIndex() {
    ReloadIndex(indexFile_, indexStamp_, index_, ReadSyncIndex);
    ReloadIndex(seriesIndexFile_, seriesIndexStamp_, seriesIndex_, ReadSeriesIndex);
}

namespace {

// Text form of a stamp as the index stores it: size 120, time 5 and inode 7 give "120:5:7". The
// inode tells a file replaced by a rename from the old one even when size and time agree.
std::string StampText(const FileStamp& stamp) {
    return std::to_string(stamp.size) + ":" + std::to_string(stamp.modifiedNs) + ":" +
           std::to_string(stamp.inode);
}

}  // namespace

namespace {

// A null flag means the work cannot be cancelled. Relaxed order is enough, because the flag
// announces no other data.
bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

}  // namespace

// Parses one item, and a second time as a series only if the first reading says it repeats. The
// stamp is left for the caller to fill, since only the caller knows which file the bytes belong
// to.
FolderSync::Seen FolderSync::readOne(std::string_view bytes, TDateTime today) const {
    Seen now;
    now.reading = ReadItem(bytes, zone_);
    if (now.reading && now.reading->repeats) now.series = ReadSeriesItem(bytes, zone_, today);
    return now;
}

// Lists the folder's items, parsing only files whose stamp is new. A stamp is looked up first in
// the index, when seen_ is empty, then in seen_. None is returned only on cancel, and seen_ may by
// then have lost entries moved out of it, so the caller must clear it.
std::optional<std::vector<FolderItem>> FolderSync::readFolder(const std::atomic<bool>* cancel,
                                                              TDateTime today) {
    std::vector<FolderItem> items;
    std::map<std::string, Seen> seen;
    // After a restart: what the index says of each file.
    std::map<std::string_view, const SyncEntry*> indexed;
    if (seen_.empty()) {
        for (const SyncEntry& entry : index_) {
            // An entry without a stamp cannot vouch for its file, which is then read. The keys are
            // views into index_, which must not change while this map is used.
            if (!entry.stamp.empty()) indexed.emplace(entry.file, &entry);
        }
    }
    for (std::string& name : RegularFilesIn(folder_)) {
        if (Cancelled(cancel)) return std::nullopt;
        // Also passes over the "~name.ics.tmp" files of WriteItem, which do not end in ".ics".
        if (!name.ends_with(".ics") || name.starts_with(".")) continue;
        const fs::path file = folder_ / name;
        FileStamp stamp;
        Seen now;
        const auto before = seen_.find(name);
        const auto known = indexed.find(name);
        if (known != indexed.end()) {
            const FileStamp now = StampOf(file);
            if (StampText(now) == known->second->stamp) {
                // The uid comes from the index and the content stays empty; asIndexed tells later
                // stages that the file was not opened.
                FolderItem item{name, ItemReading{known->second->uid, std::nullopt, 0}};
                item.asIndexed = true;
                items.push_back(std::move(item));
                seen.emplace(std::move(name), Seen{now, std::nullopt, true});
                continue;
            }
        }
        if (before != seen_.end() && before->second.stamp == StampOf(file)) {
            now = std::move(before->second);
        } else {
            try {
                const std::optional<std::string> bytes = ReadFileIfPresent(file, &stamp);
                if (!bytes) continue;
                now = readOne(*bytes, today);
                // This stamp was filled by the read itself, so it goes with the bytes just parsed.
                // It is set after readOne, whose result replaces the whole of now.
                now.stamp = stamp;
            } catch (const AgendaError&) {
                continue;  // unreadable for now: left alone, as a missing file is not
            }
        }
        items.push_back({name, now.reading, now.asIndexed, now.series});
        seen.emplace(std::move(name), std::move(now));
    }
    // Replaced whole, so files that left the folder drop out of the cache.
    seen_ = std::move(seen);
    return items;
}

namespace {

// None when the time cannot be read: snapshot turns that into an error, and in itemsTime_ it makes
// the next plan list the folder again.
std::optional<fs::file_time_type> FolderTime(const fs::path& folder) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(folder, error);
    if (error) return std::nullopt;
    return time;
}

// The file clock's epoch depends on the library, so the time goes through the system clock to give
// seconds since 1970.
std::int64_t SecondsOf(fs::file_time_type time) {
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

}  // namespace

FolderSyncResult FolderSync::step(Agenda& agenda, int thisYear, std::int64_t nowUtc, bool synced) {
    const std::optional<FolderSyncSnapshot> taken = snapshot(agenda, thisYear, nowUtc, synced);
    if (!taken) return {};
    const std::optional<ReconcilePlan> planned = plan(*taken);
    // Without a cancel flag plan always returns a value, so it is used here unchecked. A refusal
    // leaves both sides alone, and the next step plans from a fresh copy.
    if (!applyRecords(agenda, *taken, *planned)) return {};
    return carryOut(*taken, *planned);
}

// Copies all that plan needs. None means there is nothing to do: no agenda lines, or neither the
// agenda files nor the folder moved since a step that changed nothing.
std::optional<FolderSyncSnapshot> FolderSync::snapshot(Agenda& agenda, int thisYear,
                                                       std::int64_t nowUtc, bool synced) {
    if (agenda.AgendaLines() == nullptr) return std::nullopt;
    // Outside changes are taken in before the stamps and lines are copied, so that the copy starts
    // from the file as it is now.
    agenda.followFile();
    FolderSyncSnapshot taken;
    taken.agendaStamp = StampOf(agenda.path());
    taken.seriesStamp = StampOf(agenda.seriesPath());
    taken.folderTime = FolderTime(folder_);
    // A folder that cannot be found stops the step here, before it could pass for one whose items
    // were all deleted.
    if (!taken.folderTime)
        throw AgendaError("Le dossier de synchronisation « " + folder_.string() +
                          " » est introuvable");
    if (quietAgenda_ && *quietAgenda_ == taken.agendaStamp && quietSeries_ == taken.seriesStamp &&
        quietFolder_ == taken.folderTime) {
        return std::nullopt;
    }
    const AgendaList& lines = *agenda.AgendaLines();
    taken.records.assign(lines.begin(), lines.end());
    taken.series = agenda.series();
    taken.revision = agenda.revision();
    std::error_code error;
    const fs::file_time_type agendaTime = fs::last_write_time(agenda.path(), error);
    taken.localChanged = error ? 0 : SecondsOf(agendaTime);
    // Nanoseconds to whole seconds, the unit of localChanged: 5'900'000'000 gives 5.
    taken.seriesChanged = taken.seriesStamp.modifiedNs / 1'000'000'000;
    taken.thisYear = thisYear;
    taken.today = Today();
    taken.nowUtc = nowUtc;
    taken.synced = synced;
    return taken;
}

// Decides what each side must change without changing the agenda or the folder; only the cached
// listing, indexes and shown lines are updated. None means cancelled.
std::optional<ReconcilePlan> FolderSync::plan(const FolderSyncSnapshot& snapshot,
                                              const std::atomic<bool>* cancel) {
    loadIndex();
    // The listing is reused while the folder's time is the one it was read at. noteWrites keeps
    // both current after the program's own writes.
    if (!itemsTime_ || itemsTime_ != snapshot.folderTime) {
        std::optional<std::vector<FolderItem>> read = readFolder(cancel, snapshot.today);
        if (!read) {
            // Half a listing: the next step reads it all again.
            seen_.clear();
            itemsTime_.reset();
            return std::nullopt;
        }
        items_ = std::move(*read);
        itemsTime_ = snapshot.folderTime;
    }
    ReconcileInput input;
    input.records = &snapshot.records;
    input.index = &index_;
    input.folder = &items_;
    input.zone = &zone_;
    input.thisYear = snapshot.thisYear;
    input.nowUtc = snapshot.nowUtc;
    input.localChanged = snapshot.localChanged;
    input.synced = snapshot.synced;
    ReconcilePlan planned;
    // An empty folder while series are indexed would read as every series deleted, so the step is
    // refused. The index is carried over because writeIndex stores whatever the plan holds, and an
    // empty one would forget the items.
    if (items_.empty() && !seriesIndex_.empty()) {
        planned.index = index_;
        planned.refusedEmptyFolder = true;
    } else {
        planned = Reconcile(input);
    }
    if (planned.refusedEmptyFolder) {
        // Same reason for the series index: left empty, it would be written out as such.
        planned.series.index = seriesIndex_;
        return planned;
    }
    // Files that belong to records, so that the series step and shownLines can tell them apart.
    // The views point into planned.index, which must stay unchanged while the set is in use.
    std::unordered_set<std::string_view> recordFiles;
    recordFiles.reserve(planned.index.size());
    for (const SyncEntry& entry : planned.index) recordFiles.insert(entry.file);
    SeriesStepInput series;
    series.series = &snapshot.series;
    series.index = &seriesIndex_;
    series.folder = &items_;
    series.recordFiles = &recordFiles;
    series.zone = &zone_;
    series.today = snapshot.today;
    series.thisYear = snapshot.thisYear;
    series.localChanged = snapshot.seriesChanged;
    planned.series = PlanSeriesStep(series);
    planned.shown = shownLines(planned, recordFiles, snapshot.today);
    // The listing remains valid after this late cancel, so the next plan need not read the folder
    // again.
    if (Cancelled(cancel)) return std::nullopt;
    return planned;
}

// Collects the display lines of items that neither records nor series hold and that are not about
// to be removed. Lines are reused while both the file's stamp and the day are the same, since
// ShownLines depends on today.
std::vector<std::string> FolderSync::shownLines(
    const ReconcilePlan& plan, const std::unordered_set<std::string_view>& recordFiles,
    TDateTime today) {
    std::set<std::string_view> held(plan.removes.begin(), plan.removes.end());
    held.insert(plan.series.removes.begin(), plan.series.removes.end());
    held.insert(plan.series.claimed.begin(), plan.series.claimed.end());
    std::map<std::string, Shown> shown;
    std::vector<std::string> lines;
    for (const FolderItem& item : items_) {
        if (!item.reading || item.asIndexed || recordFiles.contains(item.file) ||
            held.contains(item.file)) {
            continue;
        }
        const auto seen = seen_.find(item.file);
        if (seen == seen_.end()) continue;
        Shown now;
        const auto before = shown_.find(item.file);
        if (before != shown_.end() && before->second.stamp == seen->second.stamp &&
            before->second.today == today) {
            now = std::move(before->second);
        } else {
            try {
                const std::optional<std::string> bytes = ReadFileIfPresent(folder_ / item.file);
                if (!bytes) continue;
                now = {seen->second.stamp, today, ShownLines(*bytes, zone_, today)};
            } catch (const AgendaError&) {
                continue;
            }
        }
        // Copied out before now is moved into the new cache on the next line.
        lines.insert(lines.end(), now.lines.begin(), now.lines.end());
        shown.emplace(item.file, std::move(now));
    }
    shown_ = std::move(shown);
    // Sorted as text, so the result does not depend on the order of the files.
    std::sort(lines.begin(), lines.end());
    return lines;
}

FolderSyncResult FolderSync::carryOut(const FolderSyncSnapshot& snapshot, const ReconcilePlan& plan,
                                      const std::atomic<bool>* cancel) {
    FolderSyncResult result;
    result.refusedEmptyFolder = plan.refusedEmptyFolder;
    result.conflicts = plan.conflicts;
    // Counts what the plan asks for, before anything is written. On the received side a record
    // line removed and the one replacing it count as two.
    result.sent = plan.writes.size() + plan.removes.size() + plan.series.writes.size() +
                  plan.series.removes.size();
    result.received = plan.recordsRemoved.size() + plan.recordsAdded.size() +
                      plan.series.removed.size() + plan.series.added.size() +
                      plan.series.records.size();
    // Forgotten before the first write: if an error is thrown below, the next snapshot cannot take
    // the state for a quiet one.
    quietAgenda_.reset();
    quietSeries_.reset();
    quietFolder_.reset();
    if (!writeItems(plan, cancel)) {
        // What was written is in the folder; the listing is read again.
        itemsTime_.reset();
        return result;
    }
    // Must precede writeIndex, which takes the stamps of the new files from seen_.
    noteWrites(plan, snapshot.today);
    writeIndex(plan);
    // Only a step that changed nothing on either side lets later snapshots return early; after any
    // change one more full step has to confirm that both agree.
    if (!plan.changesFolder() && !plan.changesRecords() && !plan.refusedEmptyFolder) {
        quietAgenda_ = snapshot.agendaStamp;
        quietSeries_ = snapshot.seriesStamp;
        quietFolder_ = FolderTime(folder_);
    }
    return result;
}

namespace {

// An item written whole under a temporary name, then renamed over the old
// one: vdirsyncer never reads half an item. Not synced to disk one by one (a
// first upload writes thousands): an item a crash cuts short is unreadable,
// and an unreadable item is left alone until it is written again.
void WriteItem(const fs::path& file, const std::string& text) {
    // "a.ics" is written as "~a.ics.tmp" in the same folder, so the rename stays within one file
    // system.
    fs::path temporary = file;
    std::string name = "~";
    name += file.filename().string();
    name += ".tmp";
    temporary.replace_filename(name);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closed before the check, because buffered bytes may fail to reach the file only at this
        // point.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw AgendaError("Erreur d'écriture dans le fichier « " + file.string() + " »");
        }
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    if (error) {
        fs::remove(temporary, error);
        throw AgendaError("Erreur d'écriture dans le fichier « " + file.string() + " »");
    }
}

}  // namespace

// Brings the listing and seen_ up to date from the texts just written, so the next plan need not
// read the folder again. It has to run after writeItems, since it takes the stamps of the files on
// disk.
void FolderSync::noteWrites(const ReconcilePlan& plan, TDateTime today) {
    if (!plan.changesFolder()) return;
    std::map<std::string, const std::string*> written;
    for (const auto& [name, text] : plan.writes) written.emplace(name, &text);
    for (const auto& [name, text] : plan.series.writes) written.emplace(name, &text);
    std::set<std::string> removed(plan.removes.begin(), plan.removes.end());
    removed.insert(plan.series.removes.begin(), plan.series.removes.end());
    std::vector<FolderItem> items;
    items.reserve(items_.size() + written.size());
    for (FolderItem& item : items_) {
        if (removed.contains(item.file) || written.contains(item.file)) continue;
        items.push_back(std::move(item));
    }
    for (const auto& [name, text] : written) {
        // Parsed from the text in memory, through the same readOne as a file from the folder.
        Seen seen = readOne(*text, today);
        seen.stamp = StampOf(folder_ / name);
        items.push_back({name, seen.reading, false, seen.series});
        seen_[name] = std::move(seen);
    }
    for (const std::string& name : removed) seen_.erase(name);
    items_ = std::move(items);
    itemsTime_ = FolderTime(folder_);
}

// Carries out all writes before the first removal, so a cancel or an error in between leaves an
// extra item, not a missing one. Returns false only on cancel; errors are thrown.
bool FolderSync::writeItems(const ReconcilePlan& plan, const std::atomic<bool>* cancel) {
    for (const auto* writes : {&plan.writes, &plan.series.writes}) {
        for (const auto& [name, text] : *writes) {
            if (Cancelled(cancel)) return false;
            WriteItem(folder_ / name, text);
        }
    }
    std::vector<std::string> removes = plan.removes;
    removes.insert(removes.end(), plan.series.removes.begin(), plan.series.removes.end());
    for (const std::string& name : removes) {
        if (Cancelled(cancel)) return false;
        std::error_code error;
        // A file that is already gone sets no error, so it counts as removed.
        fs::remove(folder_ / name, error);
        if (error) {
            throw AgendaError("Impossible de supprimer le fichier « " + (folder_ / name).string() +
                              " » : " + error.message());
        }
    }
    return true;
}

// Brings the plan's changes into the agenda, or returns false and changes nothing when the agenda
// has moved since the snapshot.
bool FolderSync::applyRecords(Agenda& agenda, const FolderSyncSnapshot& snapshot,
                              const ReconcilePlan& plan) {
    // A save, a day taken into the editor or a file followed since the
    // copy: the plan may undo it. A stat tells of a write not followed yet.
    if (agenda.AgendaLines() == nullptr || agenda.revision() != snapshot.revision ||
        StampOf(agenda.path()) != snapshot.agendaStamp ||
        StampOf(agenda.seriesPath()) != snapshot.seriesStamp) {
        return false;
    }
    const int thisYear = snapshot.thisYear;
    // Records changed or removed: as the day editor writes its day back.
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> days;
    for (const std::string& line : plan.recordsRemoved)
        days[line.substr(0, 8)].first.push_back(line);
    std::vector<std::string> added;
    std::vector<std::string> coming = plan.recordsAdded;
    coming.insert(coming.end(), plan.series.records.begin(), plan.series.records.end());
    for (const std::string& line : coming) {
        // A new line joins its day when that day also loses one, so the day is rewritten once. The
        // key is the first 8 characters: "24/03/05 14H  text" falls under "24/03/05".
        const auto day = days.find(line.substr(0, 8));
        if (day != days.end()) {
            day->second.second.push_back(line);
        } else {
            added.push_back(line);
        }
    }
    for (auto& [key, change] : days) {
        // The line's year has two digits; thisYear helps place it in a full one.
        const std::optional<RecordPlace> place = PlaceOfRecord(change.first.front(), thisYear);
        if (!place) continue;
        const TDateTime day = BuildDate(static_cast<std::uint16_t>(place->year),
                                        static_cast<std::uint16_t>(place->month),
                                        static_cast<std::uint16_t>(place->day));
        const DayEdit taken = agenda.takeDay(day);
        std::vector<std::string> records;
        for (const std::string& line : taken.records) {
            if (std::find(change.first.begin(), change.first.end(), line) == change.first.end()) {
                records.push_back(line);
            }
        }
        for (std::string& line : change.second) records.push_back(std::move(line));
        agenda.putDayBack(taken, records);
    }
    if (!added.empty()) agenda.addRecords(added);
    // Series: as a series edit in the editor writes them.
    for (const Series& series : plan.series.removed) agenda.removeSeries(series);
    // Added after the removals, so the old form of a changed series is gone before the new one
    // arrives.
    for (const Series& series : plan.series.added) agenda.addSeries(series);
    return true;
}

void FolderSync::writeIndex(const ReconcilePlan& plan) {
    std::vector<SyncEntry> next = plan.index;
    for (SyncEntry& entry : next) {
        const auto seen = seen_.find(entry.file);
        // A file not in seen_ gets an empty stamp, which readFolder ignores, so after a restart
        // that file is read and not assumed unchanged.
        entry.stamp = seen == seen_.end() ? std::string() : StampText(seen->second.stamp);
    }
    if (next != index_) {
        // Keeping the stamp of the program's own write spares loadIndex from parsing it again.
        // index_ is replaced only after the file, so an error thrown by the write leaves the old
        // index in memory.
        indexStamp_ = ReplaceFileContents(indexFile_, WriteSyncIndex(next));
        index_ = std::move(next);
    }
    if (plan.series.index != seriesIndex_) {
        seriesIndexStamp_ =
            ReplaceFileContents(seriesIndexFile_, WriteSeriesIndex(plan.series.index));
        seriesIndex_ = plan.series.index;
    }
}
