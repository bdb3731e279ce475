/*
 * Compares the records, the folder's items and the index of the last step, and returns what to
 * change without touching any of them. Each index entry is first paired with a record and an item,
 * judged on both sides and settled; then items unknown to the index are taken in, and the records
 * still unpaired are sent last. The stages share the list of fresh forms and the set of occupied
 * hours, so their order matters. An entry not pushed onto the plan's index is forgotten.
 */
#include "remote/Reconcile.h"

#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/AgendaRecord.h"
#include "core/StableHash.h"
#include "interchange/RecordPlacement.h"

// Keeps everything up to and including the done flag and puts the mark in front of the action
// text, so the day and hour do not move.
std::string ConflictForm(std::string_view form) {
    std::string line(form.substr(0, kDoneFlagPosition + 1));
    line += "(conflit) ";
    line += ActionText(form);
    return line;
}

namespace {

// Unknown is an item that could not be read: it proves neither a change nor a deletion.
enum class Side { Unchanged, Changed, Deleted, Unknown };

// Deleted is the starting value: an entry that no record claims keeps it.
struct LocalMatch {
    Side side = Side::Deleted;
    const std::string* line = nullptr;
};

// A blank in the hour becomes 0: "26/01/05  9H" gives "260105-09".
std::string FileOfKey(std::string_view key) {
    // "26/12/15 14H" gives "261215-14"
    std::string name;
    for (const char c : key.substr(0, 8)) {
        if (c != '/') name += c;
    }
    name += '-';
    for (const char c : key.substr(9, 2)) {
        name += c == ' ' ? '0' : c;
    }
    return name;
}

bool SafeField(std::string_view text) {
    return text.find_first_of("\t\r\n") == std::string_view::npos;
}

// Good for one run, which moves the plan out. It holds a reference to the input and pointers into
// its records and items, so the input must outlive it.
class Planner {
  public:
    explicit Planner(const ReconcileInput& input) : in_(input) {}

    ReconcilePlan run() {
        // An empty folder after a step that knew items is taken as a folder gone missing, not as a
        // mass deletion. Without this, every unchanged record would be planned for removal. The
        // index is handed back as it was.
        if (!in_.index->empty() && in_.folder->empty()) {
            plan_.index = *in_.index;
            plan_.refusedEmptyFolder = true;
            return std::move(plan_);
        }
        std::unordered_map<std::string, const FolderItem*> items;
        for (const FolderItem& item : *in_.folder) items.emplace(item.file, &item);
        // Has to come before the loops: it also fills fresh_ and occupied_, which takeArrived
        // relies on.
        std::vector<LocalMatch> matches = matchRecords();
        std::set<std::string> claimed;
        for (std::size_t i = 0; i < in_.index->size(); ++i) {
            const SyncEntry& entry = (*in_.index)[i];
            const auto found = items.find(entry.file);
            const FolderItem* item = found == items.end() ? nullptr : found->second;
            if (item != nullptr) claimed.insert(entry.file);
            settle(entry, matches[i], item);
        }
        // Comes before the sending, since an arrived item may use up a fresh form. In the other
        // order a record made on both sides would get a second item.
        for (const FolderItem& item : *in_.folder) {
            if (!claimed.contains(item.file)) takeArrived(item);
        }
        for (const std::string& form : fresh_) send(form);
        return std::move(plan_);
    }

  private:
    // Each index entry's record: the same text first, then the same day and hour.
    std::vector<LocalMatch> matchRecords() {
        // Two passes keep neighbours apart. Take records A and B on the same hour, with A edited
        // to C: B first claims its own entry by hash, then C takes A's by key. In one pass C could
        // claim B's entry and make both look changed.
        const std::vector<SyncEntry>& index = *in_.index;
        std::vector<LocalMatch> matches(index.size());
        std::unordered_multimap<std::uint64_t, std::size_t> byHash;
        std::unordered_multimap<std::string, std::size_t> byKey;
        for (std::size_t i = 0; i < index.size(); ++i) {
            byHash.emplace(index[i].localHash, i);
            byKey.emplace(index[i].key, i);
        }
        std::vector<const std::string*> unmatched;
        for (const std::string& line : *in_.records) {
            // A record that has no place takes no part in the step: it is not sent and its hour
            // does not count as occupied.
            if (!PlaceOfRecord(line, in_.thisYear)) continue;
            occupied_.insert(std::string(RecordKey(line)));
            const std::uint64_t hash = FormHash(SyncForm(line));
            bool found = false;
            for (auto [at, end] = byHash.equal_range(hash); at != end; ++at) {
                // An entry serves one record. Of two identical records with a single entry, the
                // second goes on to the next pass and may end up as a new item.
                if (matches[at->second].line == nullptr) {
                    matches[at->second] = {Side::Unchanged, &line};
                    found = true;
                    break;
                }
            }
            if (!found) unmatched.push_back(&line);
        }
        for (const std::string* line : unmatched) {
            bool found = false;
            for (auto [at, end] = byKey.equal_range(std::string(RecordKey(*line))); at != end;
                 ++at) {
                if (matches[at->second].line == nullptr) {
                    matches[at->second] = {Side::Changed, line};
                    found = true;
                    break;
                }
            }
            // A record moved to another hour lands here, since its key is new. Its old entry stays
            // Deleted, so against an unchanged item the move becomes one removal and one new item.
            if (!found) fresh_.push_back(SyncForm(*line));
        }
        return matches;
    }

    static Side RemoteSide(const SyncEntry& entry, const FolderItem* item) {
        if (item == nullptr) return Side::Deleted;
        if (item->asIndexed) return Side::Unchanged;
        if (!item->reading) return Side::Unknown;
        // With an unchanged record, this removes the record and drops the entry, while the item
        // itself stays in the folder.
        if (!item->reading->form) return Side::Deleted;  // no longer fits a record
        return FormHash(*item->reading->form) == entry.remoteHash ? Side::Unchanged : Side::Changed;
    }

    void settle(SyncEntry entry, LocalMatch local, const FolderItem* item) {
        const Side remote = RemoteSide(entry, item);
        // The sync put the server's change over one of ours: both changed.
        if (entry.sent && remote == Side::Changed && local.side == Side::Unchanged) {
            local.side = Side::Changed;
        }
        // Cleared only after the test above, which needs the flag as the last step left it. Until
        // a sync gets through it stays set; write sets it again for an item it rewrites.
        if (in_.synced) entry.sent = false;
        // For an unreadable item the old entry is kept even if the record changed or went, so that
        // difference is found again once the item can be read.
        if (remote == Side::Unknown ||
            (local.side == Side::Unchanged && remote == Side::Unchanged)) {
            plan_.index.push_back(entry);
            return;
        }
        const std::string localForm = local.line ? SyncForm(*local.line) : std::string();
        const std::string remoteForm =
            remote == Side::Deleted ? std::string() : *item->reading->form;
        // The same edit made on both sides is no conflict: only the hashes move on.
        if (local.side == Side::Changed && remote == Side::Changed && localForm == remoteForm) {
            keep(entry, localForm, remoteForm);
            return;
        }
        // Gone on both sides: returning without keeping the entry is what forgets the pair.
        if (local.side == Side::Deleted && remote == Side::Deleted) return;
        if (remote == Side::Unchanged) {
            if (local.side == Side::Deleted) {
                plan_.removes.push_back(entry.file);
            } else {
                write(entry, localForm);
            }
            return;
        }
        if (local.side == Side::Unchanged && remote == Side::Deleted) {
            plan_.recordsRemoved.push_back(*local.line);
            return;
        }
        if (remote == Side::Deleted) {  // changed here, deleted there: the change stays
            write(entry, localForm);
            return;
        }
        // Changed there.
        if (local.side == Side::Changed) {
            ++plan_.conflicts;
            // The later change wins and a tie goes to the record: with both at 1000, the item is
            // rewritten from the record. The losing text becomes a marked record, and through
            // fresh_ an item of its own, so neither version is lost.
            if (in_.localChanged >= item->reading->modified) {
                write(entry, localForm);
                fresh_.push_back(ConflictForm(remoteForm));
                plan_.recordsAdded.push_back(ConflictForm(remoteForm));
                return;
            }
            fresh_.push_back(ConflictForm(localForm));
            plan_.recordsAdded.push_back(ConflictForm(localForm));
        }
        // No line here means the record was deleted while the item changed: the change wins and
        // the record comes back.
        if (local.line != nullptr) plan_.recordsRemoved.push_back(*local.line);
        // An acknowledgement survives a change made in the folder alone, so an acknowledged record
        // comes back with V. After a conflict, or for a record that comes back, the flag is blank.
        const char flag =
            local.line && local.side == Side::Unchanged && Acknowledged(*local.line) ? 'V' : ' ';
        plan_.recordsAdded.push_back(WithDoneFlag(remoteForm, flag));
        keep(entry, remoteForm, remoteForm);
    }

    // The two hashes are stored apart because an item may read back differently from the record it
    // was made of. Each side is later compared with its own.
    void keep(SyncEntry entry, const std::string& localForm, const std::string& remoteForm) {
        entry.key = std::string(RecordKey(localForm));
        entry.localHash = FormHash(localForm);
        entry.remoteHash = FormHash(remoteForm);
        plan_.index.push_back(std::move(entry));
    }

    // The item rewritten from the record; what it reads back as is what the
    // next step compares with.
    void write(SyncEntry entry, const std::string& form) {
        const std::optional<std::string> text =
            EventOfRecord(form, entry.uid, *in_.zone, in_.thisYear, in_.nowUtc);
        if (!text) return;
        const std::optional<ItemReading> back = ReadItem(*text, *in_.zone);
        plan_.writes.emplace_back(entry.file, *text);
        entry.sent = true;
        keep(std::move(entry), form, back && back->form ? *back->form : form);
    }

    // An item the index does not know: the same record made on both sides, or
    // an event born there that fits a free hour.
    void takeArrived(const FolderItem& item) {
        // An item passed over here gets no index entry, so the next step looks at it afresh.
        if (item.asIndexed || !item.reading || !item.reading->form || !SafeField(item.reading->uid))
            return;
        const std::string& form = *item.reading->form;
        SyncEntry entry{
            item.reading->uid, item.file, std::string(RecordKey(form)), 0, 0, false, {}};
        for (auto at = fresh_.begin(); at != fresh_.end(); ++at) {
            if (*at == form) {
                // The erase invalidates the iterator, so the loop must end here.
                fresh_.erase(at);
                keep(std::move(entry), form, form);
                return;
            }
        }
        // The insert both tests the hour and claims it: of two arrived events on one free hour,
        // the first becomes a record and the second is left in the folder.
        if (!occupied_.insert(entry.key).second) return;
        plan_.recordsAdded.push_back(form);
        keep(std::move(entry), form, form);
    }

    // The names and UIDs in use, gathered when the first item is made.
    void gatherNames() {
        if (namesGathered_) return;
        namesGathered_ = true;
        for (const SyncEntry& entry : *in_.index) {
            usedFiles_.insert(entry.file);
            usedUids_.insert(entry.uid);
        }
        // Items the index does not know count too, or a new item could overwrite one of them.
        for (const FolderItem& item : *in_.folder) {
            usedFiles_.insert(item.file);
            if (item.reading) usedUids_.insert(item.reading->uid);
        }
    }

    void send(const std::string& form) {
        gatherNames();
        const std::string hash = StableHashHex(form);
        std::string uid = hash + "@calepin";
        // Two records with the same text have the same hash, so the second gets "-2" before the @.
        for (int n = 2; usedUids_.contains(uid); ++n) {
            uid = hash + "-" + std::to_string(n) + "@calepin";
        }
        const std::string stem = FileOfKey(RecordKey(form));
        std::string file = stem + ".ics";
        // Records on one hour share a stem: 261215-14.ics is followed by 261215-14-2.ics. A
        // conflict record usually takes this path, since it keeps the hour of the item it came
        // from.
        for (int n = 2; usedFiles_.contains(file); ++n) {
            file = stem + "-" + std::to_string(n) + ".ics";
        }
        usedUids_.insert(uid);
        usedFiles_.insert(file);
        // The key and both hashes are left empty here, because keep fills them from the form.
        write({uid, file, {}, 0, 0, false, {}}, form);
    }

    const ReconcileInput& in_;
    ReconcilePlan plan_;
    std::vector<std::string> fresh_;  // sync forms of records new to the folder
    std::set<std::string> occupied_;  // record keys with a record
    std::unordered_set<std::string> usedFiles_, usedUids_;
    bool namesGathered_ = false;
};

}  // namespace

ReconcilePlan Reconcile(const ReconcileInput& input) { return Planner(input).run(); }
