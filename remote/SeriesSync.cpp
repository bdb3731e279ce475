/*
 * Plans one sync step for the series by comparing three things: the agenda's series, the index of
 * what was last agreed, and the folder's items. The run first pairs agenda series with index
 * entries, then settles the entries by which side changed, then pairs what is new here with what
 * is new in the folder, and sends conflict copies last. A series that stays ends in finish, which
 * builds its new index entry and decides whether its item must be written, or in keep when its
 * entry stands as it is.
 */
#include "remote/SeriesSync.h"

#include <map>
#include <unordered_set>

#include "core/StableHash.h"
#include "interchange/SeriesEvent.h"
#include "remote/FolderItem.h"
#include "remote/SeriesItems.h"
#include "remote/SyncIndex.h"

namespace {

constexpr std::string_view kHeader = "calepin-caldav-series 1";

}  // namespace

// The order of the fields is the one ReadSeriesIndex counts on. Nothing is escaped, so a tab or
// line break inside a UID would split its line; SafeField turns such items away before they get an
// entry.
std::string WriteSeriesIndex(const std::vector<SeriesEntry>& entries) {
    std::string text(kHeader);
    text += '\n';
    for (const SeriesEntry& entry : entries) {
        text += entry.uid + '\t' + entry.file + '\t' + HexOfHash(entry.localHash) + '\t' +
                HexOfHash(entry.remoteHash) + '\t' + entry.key + '\n';
    }
    return text;
}

std::optional<std::vector<SeriesEntry>> ReadSeriesIndex(std::string_view text) {
    std::vector<SeriesEntry> entries;
    const bool read = ForEachIndexLine<5>(text, kHeader, [&entries](const auto& fields) {
        const std::optional<std::uint64_t> local = HashOfHex(fields[2]);
        const std::optional<std::uint64_t> remote = HashOfHex(fields[3]);
        if (!local || !remote || fields[0].empty() || fields[1].empty()) return;
        // SeriesEntry holds the key before the hashes while the text has it last, hence field 4 in
        // third place.
        entries.push_back({std::string(fields[0]), std::string(fields[1]), std::string(fields[4]),
                           *local, *remote});
    });
    if (!read) return std::nullopt;
    return entries;
}

namespace {

// What became of one side since the index was written. Unknown is only for an item that could not
// be read.
enum class Side { Unchanged, Changed, Deleted, Unknown };

std::string KeyOf(const Series& series) { return series.firstDay + ' ' + series.hourField; }

std::uint64_t LineHash(const Series& series) { return FormHash(ComposeSeriesLine(series)); }

Series ConflictSeries(Series series) {
    series.text = "(conflit) " + series.text;
    return series;
}

bool SafeField(std::string_view text) {
    return !text.empty() && text.find_first_of("\t\r\n") == std::string_view::npos;
}

// Good for one run, as the plan is moved out at the end. The input must outlive it, since the
// members point into the agenda's series and the folder's items.
class SeriesPlanner {
  public:
    explicit SeriesPlanner(const SeriesStepInput& input) : in_(input) {}

    SeriesStepPlan run() {
        // An item that is no series, to an entry, is one deleted: only
        // series and unreadable items are looked up.
        for (const FolderItem& item : *in_.folder) {
            if (item.series || !item.reading) items_.emplace(item.file, &item);
        }
        // Must come before the loops below, as it also fills fresh_ with the series that have no
        // entry.
        std::vector<std::pair<Side, const Series*>> matches = matchSeries();
        std::unordered_set<std::string_view> indexed;
        for (std::size_t i = 0; i < in_.index->size(); ++i) {
            const SeriesEntry& entry = (*in_.index)[i];
            indexed.insert(entry.file);
            if (in_.recordFiles->contains(entry.file)) continue;
            settle(entry, matches[i].first, matches[i].second);
        }
        // Not known here: the same series made on both sides, or one born there.
        std::vector<const FolderItem*> arrived;
        for (const auto& [file, item] : items_) {
            if (!item->series || indexed.contains(file) || in_.recordFiles->contains(file) ||
                !SafeField(item->reading->uid)) {
                continue;
            }
            arrived.push_back(item);
        }
        // A fresh series whose line equals that of an arrived item takes over its UID and file
        // instead of being sent as a second item. An arrival is erased once paired, so two equal
        // series here need two items there.
        for (const Series* series : fresh_) {
            const std::string line = ComposeSeriesLine(*series);
            bool found = false;
            for (auto at = arrived.begin(); at != arrived.end(); ++at) {
                if (ComposeSeriesLine((*at)->series->series) != line) continue;
                const FolderItem& item = **at;
                finish({item.reading->uid, item.file, {}, 0, 0}, *series, item.series->hash);
                arrived.erase(at);
                found = true;
                break;
            }
            if (!found) send(*series);
        }
        for (const FolderItem* item : arrived) {
            take(*item->series);
            finish({item->reading->uid, item->file, {}, 0, 0}, item->series->series,
                   item->series->hash);
        }
        for (const Series& series : copies_) send(series);
        return std::move(plan_);
    }

  private:
    // Each index entry's series: the same line first, then the same first day and hour.
    std::vector<std::pair<Side, const Series*>> matchSeries() {
        // The hash pass runs over all series before the key pass. With one entry of hash 7 and key
        // K, and two series of key K hashing to 9 and 7, the second is found unchanged and the
        // first is fresh; a single pass would give the entry to the first.
        const std::vector<SeriesEntry>& index = *in_.index;
        std::vector<std::pair<Side, const Series*>> matches(index.size(), {Side::Deleted, nullptr});
        std::vector<const Series*> unmatched;
        for (const Series& series : *in_.series) {
            const std::uint64_t hash = LineHash(series);
            bool found = false;
            for (std::size_t i = 0; i < index.size() && !found; ++i) {
                if (matches[i].second == nullptr && index[i].localHash == hash) {
                    matches[i] = {Side::Unchanged, &series};
                    found = true;
                }
            }
            if (!found) unmatched.push_back(&series);
        }
        for (const Series* series : unmatched) {
            const std::string key = KeyOf(*series);
            bool found = false;
            for (std::size_t i = 0; i < index.size() && !found; ++i) {
                if (matches[i].second == nullptr && index[i].key == key) {
                    matches[i] = {Side::Changed, series};
                    found = true;
                }
            }
            // A series whose first day or hour was changed lands here, unless another entry has
            // its new key, while its old entry stays Deleted.
            if (!found) fresh_.push_back(series);
        }
        return matches;
    }

    Side remoteSide(const SeriesEntry& entry, const FolderItem* item) const {
        if (item == nullptr) return Side::Deleted;
        if (!item->reading) return Side::Unknown;
        // No longer a series: it is shown as the server's own.
        if (!item->series) return Side::Deleted;
        return item->series->hash == entry.remoteHash ? Side::Unchanged : Side::Changed;
    }

    void settle(const SeriesEntry& entry, Side local, const Series* series) {
        const auto found = items_.find(entry.file);
        const FolderItem* item = found == items_.end() ? nullptr : found->second;
        const Side remote = remoteSide(entry, item);
        // An unreadable item is left alone even when the series changed here. The entry keeps its
        // old hashes, so that change is seen again at the next step.
        if (remote == Side::Unknown || (local == Side::Unchanged && remote == Side::Unchanged)) {
            keep(entry);
            return;
        }
        if (local == Side::Deleted && remote == Side::Deleted) return;
        if (remote == Side::Unchanged) {
            if (local == Side::Deleted) {
                plan_.removes.push_back(entry.file);
            } else {
                finish(entry, *series, item->series->hash);
            }
            return;
        }
        if (remote == Side::Deleted) {
            if (local == Side::Unchanged) {
                plan_.removed.push_back(*series);
            } else {  // changed here, deleted there: the change stays
                finish(entry, *series, std::nullopt);
            }
            return;
        }
        // From here on the server's side has changed, and series is null when it was deleted here.
        const SeriesReading& there = *item->series;
        if (local == Side::Changed) {
            if (ComposeSeriesLine(there.series) == ComposeSeriesLine(*series) &&
                there.records.empty()) {
                finish(entry, *series, there.hash);
                return;
            }
            ++plan_.conflicts;
            // On equal times the agenda wins: 1000 here against 1000 there keeps ours.
            if (in_.localChanged >= item->reading->modified) {
                copies_.push_back(ConflictSeries(there.series));
                plan_.added.push_back(copies_.back());
                // The losing version's changed occurrences still come in as records.
                plan_.records.insert(plan_.records.end(), there.records.begin(),
                                     there.records.end());
                finish(entry, *series, there.hash);
                return;
            }
            // The server wins: ours goes on as a copy, and the lines below replace the original.
            copies_.push_back(ConflictSeries(*series));
            plan_.added.push_back(copies_.back());
        }
        // Equal series are not removed and added again; only the changed occurrences come in then.
        if (series != nullptr && *series != there.series) plan_.removed.push_back(*series);
        if (series == nullptr || *series != there.series) plan_.added.push_back(there.series);
        plan_.records.insert(plan_.records.end(), there.records.begin(), there.records.end());
        finish(entry, there.series, there.hash);
    }

    // As it is: the index entry and the series stay.
    void keep(const SeriesEntry& entry) {
        plan_.index.push_back(entry);
        plan_.claimed.insert(entry.file);
    }

    // A series the server brought that is not in the agenda.
    void take(const SeriesReading& reading) {
        plan_.added.push_back(reading.series);
        plan_.records.insert(plan_.records.end(), reading.records.begin(), reading.records.end());
    }

    // The series kept under the entry's item, written when what the item
    // says (`present`) is not what our writing of it says.
    void finish(SeriesEntry entry, const Series& series, std::optional<std::uint64_t> present) {
        entry.key = KeyOf(series);
        entry.localHash = LineHash(series);
        plan_.claimed.insert(entry.file);
        const std::optional<std::string> text =
            SeriesItemText(series, entry.uid, *in_.zone, in_.thisYear);
        if (text) {
            // The text is read back because the index must hold the hash the import gives this
            // item, not one of our line. If the item there has one changed occurrence, its hash
            // covers that record too and differs from ours, so the item is written again from the
            // series alone.
            const std::optional<SeriesReading> back = ReadSeriesItem(*text, *in_.zone, in_.today);
            entry.remoteHash = back ? back->hash : 0;
            if (!present || *present != entry.remoteHash)
                plan_.writes.emplace_back(entry.file, *text);
        }
        plan_.index.push_back(std::move(entry));
    }

    // The names and UIDs in use, gathered when the first item is made.
    void gatherNames() {
        if (namesGathered_) return;
        namesGathered_ = true;
        for (const FolderItem& item : *in_.folder) {
            usedFiles_.insert(item.file);
            if (item.reading) usedUids_.insert(item.reading->uid);
        }
        // Names in the index count as used even when their item has gone from the folder.
        for (const SeriesEntry& entry : *in_.index) {
            usedFiles_.insert(entry.file);
            usedUids_.insert(entry.uid);
        }
    }

    void send(const Series& series) {
        gatherNames();
        std::string uid = SeriesUid(series);
        for (int n = 2; usedUids_.contains(uid); ++n) uid = SeriesUid(series, n);
        const std::string stem = kSeriesItemPrefix + StableHashHex(uid);
        std::string file = stem + ".ics";
        // A taken "series-ab.ics" gives "series-ab-2.ics", then "series-ab-3.ics". The chosen
        // names join both sets below, so two series sent in one step cannot share one.
        for (int n = 2; usedFiles_.contains(file); ++n) {
            file = stem + "-" + std::to_string(n) + ".ics";
        }
        usedUids_.insert(uid);
        usedFiles_.insert(file);
        finish({uid, file, {}, 0, 0}, series, std::nullopt);
    }

    const SeriesStepInput& in_;
    SeriesStepPlan plan_;
    // The keys view the file names inside the folder's items.
    std::map<std::string_view, const FolderItem*> items_;  // in the folder's order
    std::vector<const Series*> fresh_;
    std::vector<Series> copies_;  // conflict copies, new to the folder
    std::unordered_set<std::string> usedFiles_, usedUids_;
    bool namesGathered_ = false;
};

}  // namespace

SeriesStepPlan PlanSeriesStep(const SeriesStepInput& input) { return SeriesPlanner(input).run(); }
