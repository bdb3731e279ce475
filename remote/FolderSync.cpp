#include "remote/FolderSync.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "core/Agenda.h"
#include "core/AgendaError.h"
#include "core/AtomicFile.h"
#include "core/Calendar.h"
#include "interchange/RecordPlacement.h"
#include "remote/SeriesItems.h"

namespace fs = std::filesystem;

FolderSync::FolderSync(fs::path folder, fs::path indexFile, const LocalZone& zone)
    : folder_(std::move(folder)), indexFile_(std::move(indexFile)), zone_(zone) {}

void FolderSync::loadIndex() {
    FileStamp stamp;
    const std::optional<std::string> text = ReadFileIfPresent(indexFile_, &stamp);
    if (indexStamp_ && *indexStamp_ == stamp) return;
    index_.clear();
    if (text) {
        if (std::optional<std::vector<SyncEntry>> read = ReadSyncIndex(*text)) {
            index_ = std::move(*read);
        }
    }
    indexStamp_ = stamp;
}

namespace {

std::string StampText(const FileStamp& stamp) {
    return std::to_string(stamp.size) + ":" + std::to_string(stamp.modifiedNs) + ":" +
           std::to_string(stamp.inode);
}

}  // namespace

std::vector<FolderItem> FolderSync::readFolder() {
    std::vector<FolderItem> items;
    std::map<std::string, Seen> seen;
    // After a restart: what the index says of each file.
    std::map<std::string_view, const SyncEntry*> indexed;
    if (seen_.empty()) {
        for (const SyncEntry& entry : index_) {
            if (!entry.stamp.empty()) indexed.emplace(entry.file, &entry);
        }
    }
    for (std::string& name : RegularFilesIn(folder_)) {
        if (!name.ends_with(".ics") || name.starts_with(".")) continue;
        const fs::path file = folder_ / name;
        FileStamp stamp;
        Seen now;
        const auto before = seen_.find(name);
        const auto known = indexed.find(name);
        if (known != indexed.end()) {
            const FileStamp now = StampOf(file);
            if (StampText(now) == known->second->stamp) {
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
                now = {stamp, ReadItem(*bytes, zone_)};
            } catch (const AgendaError&) {
                continue;  // unreadable for now: left alone, as a missing file is not
            }
        }
        items.push_back({name, now.reading, now.asIndexed});
        seen.emplace(std::move(name), std::move(now));
    }
    seen_ = std::move(seen);
    return items;
}

namespace {

std::optional<fs::file_time_type> FolderTime(const fs::path& folder) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(folder, error);
    if (error) return std::nullopt;
    return time;
}

std::int64_t SecondsOf(fs::file_time_type time) {
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

}  // namespace

FolderSyncResult FolderSync::step(Agenda& agenda, int thisYear, std::int64_t nowUtc, bool synced) {
    FolderSyncResult result;
    const AgendaList* lines = agenda.AgendaLines();
    if (lines == nullptr) return result;
    agenda.followFile();
    const FileStamp agendaStamp = StampOf(agenda.path());
    const FileStamp seriesStamp = StampOf(agenda.seriesPath());
    const std::optional<fs::file_time_type> folderTime = FolderTime(folder_);
    if (!folderTime)
        throw AgendaError("Le dossier de synchronisation « " + folder_.string() +
                          " » est introuvable");
    if (quietAgenda_ && *quietAgenda_ == agendaStamp && quietSeries_ == seriesStamp &&
        quietFolder_ == folderTime) {
        return result;
    }

    loadIndex();
    if (!itemsTime_ || *itemsTime_ != *folderTime) {
        items_ = readFolder();
        itemsTime_ = folderTime;
    }
    const std::vector<FolderItem>& items = items_;
    const std::vector<std::string> records(lines->begin(), lines->end());
    std::error_code error;
    const fs::file_time_type agendaTime = fs::last_write_time(agenda.path(), error);
    ReconcileInput input;
    input.records = &records;
    input.index = &index_;
    input.folder = &items;
    input.zone = &zone_;
    input.thisYear = thisYear;
    input.nowUtc = nowUtc;
    input.localChanged = error ? 0 : SecondsOf(agendaTime);
    input.synced = synced;
    const ReconcilePlan plan = Reconcile(input);
    result.refusedEmptyFolder = plan.refusedEmptyFolder;
    result.conflicts = plan.conflicts;
    result.sent = plan.writes.size() + plan.removes.size();
    result.received = plan.recordsRemoved.size() + plan.recordsAdded.size();
    apply(agenda, plan, thisYear);
    noteWrites(plan);
    writeIndex(plan);
    const std::size_t seriesSent = sendSeries(agenda, thisYear);
    result.sent += seriesSent;
    if (!plan.changesFolder() && !plan.changesRecords() && !plan.refusedEmptyFolder &&
        seriesSent == 0) {
        quietAgenda_ = StampOf(agenda.path());
        quietSeries_ = StampOf(agenda.seriesPath());
        quietFolder_ = FolderTime(folder_);
    } else {
        quietAgenda_.reset();
        quietSeries_.reset();
        quietFolder_.reset();
    }
    return result;
}

namespace {

// An item written whole under a temporary name, then renamed over the old
// one: vdirsyncer never reads half an item. Not synced to disk one by one (a
// first upload writes thousands): an item a crash cuts short is unreadable,
// and an unreadable item is left alone until it is written again.
void WriteItem(const fs::path& file, const std::string& text) {
    fs::path temporary = file;
    temporary.replace_filename("~" + file.filename().string() + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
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

void FolderSync::noteWrites(const ReconcilePlan& plan) {
    if (!plan.changesFolder()) return;
    std::map<std::string, const std::string*> written;
    for (const auto& [name, text] : plan.writes) written.emplace(name, &text);
    std::set<std::string> removed(plan.removes.begin(), plan.removes.end());
    std::vector<FolderItem> items;
    items.reserve(items_.size() + written.size());
    for (FolderItem& item : items_) {
        if (removed.contains(item.file) || written.contains(item.file)) continue;
        items.push_back(std::move(item));
    }
    for (const auto& [name, text] : written) {
        Seen seen{StampOf(folder_ / name), ReadItem(*text, zone_)};
        items.push_back({name, seen.reading});
        seen_[name] = std::move(seen);
    }
    for (const std::string& name : removed) seen_.erase(name);
    items_ = std::move(items);
    itemsTime_ = FolderTime(folder_);
}

void FolderSync::apply(Agenda& agenda, const ReconcilePlan& plan, int thisYear) {
    for (const auto& [name, text] : plan.writes) WriteItem(folder_ / name, text);
    for (const std::string& name : plan.removes) {
        std::error_code error;
        fs::remove(folder_ / name, error);
        if (error) {
            throw AgendaError("Impossible de supprimer le fichier « " + (folder_ / name).string() +
                              " » : " + error.message());
        }
    }
    // Records changed or removed: as the day editor writes its day back.
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> days;
    for (const std::string& line : plan.recordsRemoved)
        days[line.substr(0, 8)].first.push_back(line);
    std::vector<std::string> added;
    for (const std::string& line : plan.recordsAdded) {
        const auto day = days.find(line.substr(0, 8));
        if (day != days.end()) {
            day->second.second.push_back(line);
        } else {
            added.push_back(line);
        }
    }
    for (auto& [key, change] : days) {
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
}

std::size_t FolderSync::sendSeries(const Agenda& agenda, int thisYear) {
    std::size_t sent = 0;
    std::set<std::string> wanted;
    for (const auto& [name, text] : SeriesItems(agenda.series(), zone_, thisYear)) {
        wanted.insert(name);
        std::optional<std::string> present;
        try {
            present = ReadFileIfPresent(folder_ / name);
        } catch (const AgendaError&) {
        }
        if (present == text) continue;
        WriteItem(folder_ / name, text);
        ++sent;
    }
    for (const std::string& name : RegularFilesIn(folder_)) {
        if (!name.starts_with(kSeriesItemPrefix) || !name.ends_with(".ics") ||
            wanted.contains(name)) {
            continue;
        }
        std::error_code error;
        if (fs::remove(folder_ / name, error)) ++sent;
    }
    if (sent > 0) itemsTime_.reset();
    return sent;
}

void FolderSync::writeIndex(const ReconcilePlan& plan) {
    std::vector<SyncEntry> next = plan.index;
    for (SyncEntry& entry : next) {
        const auto seen = seen_.find(entry.file);
        entry.stamp = seen == seen_.end() ? std::string() : StampText(seen->second.stamp);
    }
    if (next != index_) {
        indexStamp_ = ReplaceFileContents(indexFile_, WriteSyncIndex(next));
        index_ = std::move(next);
    }
}
