/*
 * Keeps an agenda's record lines in collation order with no two equal, beside an index of the days
 * they fall on and a revision number. Lookups are binary searches and so rely on that order;
 * whatever changes the lines must bring the index and the revision along in the same operation.
 * Bulk additions check, sort or merge whole batches instead of inserting line by line. The free
 * functions below turn a date into the keys the lines start with and apply the list's operations
 * to a day.
 */
#include "core/AgendaLines.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <numeric>

#include "core/DayIndex.h"
#include "core/LineCollator.h"

namespace {

constexpr std::size_t kCompactOffset = 3;  // positions 4-9

// Compares bytes, not collation: a line the collator holds equal to the key's text still fails
// when its characters differ.
bool HasDayKey(std::string_view line, std::string_view dayKey) {
    return line.size() >= dayKey.size() && line.compare(0, dayKey.size(), dayKey) == 0;
}

}  // namespace

namespace {

// Shared by all lists, so that no two states of any list have the same one.
std::uint64_t NextRevision() {
    // Atomic because lists may be filled on several threads at once. The first number given is 1,
    // so 0 can stand for no revision.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

}  // namespace

// Between operations `lines` is strictly ascending under `collator`, and `index` has counted
// exactly those lines. A list moved from has no Impl at all.
struct AgendaList::Impl {
    explicit Impl(const char* locale) : collator(locale) {}

    std::uint64_t revision = NextRevision();
    void changed() { revision = NextRevision(); }

    LineCollator collator;
    std::vector<std::string> lines;
    DayIndex index;

    void rebuildIndex() {
        DayIndex::Builder builder(index);
        for (const std::string& line : lines) builder.add(line);
    }

    // First position whose line is not below `text`.
    std::size_t lowerBound(std::string_view text) const {
        // The search halves the range each time, which gives a right answer only while the lines
        // are sorted by this same collator.
        const auto found = std::partition_point(
            lines.begin(), lines.end(),
            [&](const std::string& line) { return collator.compare(line, text) < 0; });
        return static_cast<std::size_t>(found - lines.begin());
    }

    // Positions of the lines starting with dayKey, in list order.
    std::vector<std::size_t> positionsOfDay(std::string_view dayKey) const {
        // The index says how many lines to expect, so a day without records costs no search, and
        // the walk stops at the last match. With three expected, it ends as soon as the third is
        // found. Collation may place a line with the key before the key's own place; the count
        // then falls short and the full walk gives the answer. Keys of another length are not
        // counted by the index and go straight to that walk.
        std::vector<std::size_t> positions;
        if (dayKey.size() == DayIndex::kDayKeyLength) {
            const std::size_t wanted = index.linesOfDay(dayKey);
            if (wanted == 0) return positions;
            // A day's lines normally follow one another from the key's place
            // on; the count proves that none was missed, else walk them all.
            for (std::size_t i = lowerBound(dayKey); i < lines.size() && positions.size() < wanted;
                 ++i) {
                if (HasDayKey(lines[i], dayKey)) positions.push_back(i);
            }
            if (positions.size() == wanted) return positions;
            positions.clear();
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (HasDayKey(lines[i], dayKey)) positions.push_back(i);
        }
        return positions;
    }

    // Sorts lines given in file order; of equal lines the earliest stays.
    void sortKeepingFirst(std::vector<std::string>& input) const {
        // All sort keys lie end to end in one string, which spares an allocation per line and
        // makes each comparison a plain byte comparison. Their order must agree with the
        // collator's compare, or later binary searches would miss lines.
        std::string keys;
        std::size_t textBytes = 0;
        for (const std::string& line : input) textBytes += line.size();
        keys.reserve(textBytes * 2 + input.size() * 8);  // about what the keys take
        std::vector<std::size_t> offsets;
        offsets.reserve(input.size() + 1);
        for (const std::string& line : input) {
            offsets.push_back(keys.size());
            collator.appendSortKey(line, keys);
        }
        // The closing offset gives the last key its end. Keys of 10 and 12 bytes give offsets 0,
        // 10 and 22, so key 1 is the 12 bytes from 10.
        offsets.push_back(keys.size());
        const auto key = [&](std::uint32_t i) {
            return std::string_view(keys).substr(offsets[i], offsets[i + 1] - offsets[i]);
        };
        std::vector<std::uint32_t> order(input.size());
        std::iota(order.begin(), order.end(), 0u);
        // Stability leaves equal lines in file order, so the first of each run is the earliest
        // one. Only the 32-bit numbers move during the sort, not the strings.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
        std::vector<std::string> sorted;
        sorted.reserve(input.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            // Compares keys, not lines, since the previous line may already have been moved out of
            // `input`.
            if (k > 0 && key(order[k]) == key(order[k - 1])) continue;
            sorted.push_back(std::move(input[order[k]]));
        }
        input = std::move(sorted);
    }
};

AgendaList::AgendaList() : AgendaList(nullptr) {}
AgendaList::AgendaList(const char* icuLocale) : impl_(std::make_unique<Impl>(icuLocale)) {}
AgendaList::~AgendaList() = default;
// Leaves `other` without an Impl: it may then only be destroyed or assigned to.
AgendaList::AgendaList(AgendaList&& other) noexcept : impl_(std::move(other.impl_)) {}
// Swaps, so the old contents live on in `other` until it is destroyed.
AgendaList& AgendaList::operator=(AgendaList&& other) noexcept {
    std::swap(impl_, other.impl_);
    return *this;
}

AgendaList AgendaList::emptyLike() const { return AgendaList(impl_->collator.locale().c_str()); }

std::size_t AgendaList::size() const { return impl_->lines.size(); }
bool AgendaList::empty() const { return impl_->lines.empty(); }
const std::string& AgendaList::operator[](std::size_t index) const { return impl_->lines[index]; }
std::vector<std::string>::const_iterator AgendaList::begin() const { return impl_->lines.cbegin(); }
std::vector<std::string>::const_iterator AgendaList::end() const { return impl_->lines.cend(); }

bool AgendaList::add(std::string line) {
    const std::size_t place = impl_->lowerBound(line);
    // The place found is the first line not below the new one, so an equal line can only be there.
    if (place < impl_->lines.size() && impl_->collator.compare(impl_->lines[place], line) == 0) {
        return false;
    }
    // The index must read the line before it is moved into the list.
    impl_->index.add(line);
    impl_->changed();
    impl_->lines.insert(impl_->lines.begin() + static_cast<std::ptrdiff_t>(place), std::move(line));
    return true;
}

// The revision changes even when every line turns out to be a duplicate. A list that already has
// lines takes the new ones one at a time through add.
void AgendaList::addAll(std::vector<std::string> input) {
    impl_->changed();
    if (!impl_->lines.empty()) {
        for (std::string& line : input) add(std::move(line));
        return;
    }
    // Files saved by the program are in list order: check neighbours and keep
    // the lines where they are; sort only when some pair is out of order.
    // The index is counted in the same pass: on a big file every pass over
    // the lines costs a cache miss per line.
    std::size_t kept = 0;
    bool sorted = true;
    {
        // The builder's scope ends before rebuildIndex may open another one on the same index.
        DayIndex::Builder index(impl_->index);
        for (std::size_t i = 0; i < input.size(); ++i) {
            if (kept > 0) {
                // Neighbours mostly differ first in the date or the hour,
                // which the collator's fast path orders without ICU.
                const int order = impl_->collator.compare(input[kept - 1], input[i]);
                // The comparison is with the last line kept, so a run of equal lines shrinks to
                // its first.
                if (order == 0) continue;
                if (order > 0) {
                    sorted = false;
                    // The first pair out of order ends the checking: the rest is only moved down
                    // over the gaps left by duplicates. From a, a, c, b the second a is dropped, c
                    // is kept, and b stops the pass, leaving a, c, b to be sorted.
                    for (; i < input.size(); ++i) {
                        if (kept != i) input[kept] = std::move(input[i]);
                        ++kept;
                    }
                    break;
                }
            }
            index.add(input[i]);
            if (kept != i) input[kept] = std::move(input[i]);
            ++kept;
        }
    }
    input.resize(kept);
    impl_->lines = std::move(input);
    if (!sorted) {
        impl_->sortKeepingFirst(impl_->lines);
        // Lines from the first one out of order on were never counted, and the sort may have
        // dropped some that were, so the count starts over.
        impl_->rebuildIndex();
    }
}

std::size_t AgendaList::addNewRecords(std::vector<std::string> records) {
    Impl& impl = *impl_;
    // A record is left out when the list holds it or its acknowledged form,
    // the records added before it included. Records of the plain layout
    // cannot be another one's acknowledged form: then only equal records
    // meet, and the first stays, which a stable sort keeps.
    const bool plainLayout = std::all_of(records.begin(), records.end(),
                                         [&](const auto& line) { return hasPlainLayout(line); });
    // Here one record may be the acknowledged form of another in the batch, so each is checked
    // against the list as the earlier ones have left it. add then refuses a record equal to one
    // already there.
    if (!plainLayout) {
        std::size_t added = 0;
        for (std::string& record : records) {
            if (contains(WithDoneFlag(record, 'V'))) continue;
            if (add(std::move(record))) ++added;
        }
        return added;
    }
    if (!impl.lines.empty()) {
        std::erase_if(records, [&](const std::string& record) {
            return contains(record) || contains(WithDoneFlag(record, 'V'));
        });
    }
    const auto less = [&](const std::string& a, const std::string& b) {
        return impl.collator.compare(a, b) < 0;
    };
    // An import's records come slot by slot (a date, an hour and the flag),
    // mostly in order: each slot is sorted alone when the slots come in
    // order, else all at once. Equal records share their slot.
    const auto slot = [](const std::string& line) {
        // The cut ends just before the flag. hasPlainLayout has made sure that every record is at
        // least this long.
        return std::string_view(line).substr(0, kDoneFlagPosition);
    };
    bool slotsInOrder = true;
    for (std::size_t first = 0, end = 0; first < records.size() && slotsInOrder; first = end) {
        end = first + 1;
        while (end < records.size() && slot(records[end]) == slot(records[first])) ++end;
        // Each slot must come strictly after the one before. A slot that returns later, such as
        // 09H, 10H, 09H, fails here and sends the whole batch to the full sort.
        if (first > 0 && impl.collator.compare(slot(records[first - 1]), slot(records[first])) >= 0)
            slotsInOrder = false;
        else if (end - first > 1)
            std::stable_sort(records.begin() + static_cast<std::ptrdiff_t>(first),
                             records.begin() + static_cast<std::ptrdiff_t>(end), less);
    }
    // Slots already sorted alone do no harm: that sort was stable too, so the earliest of equal
    // records still comes first.
    if (!slotsInOrder) std::stable_sort(records.begin(), records.end(), less);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Comparing the slots' bytes is cheap and mostly settles it, which saves a collation.
        if (kept > 0 && slot(records[kept - 1]) == slot(records[i]) &&
            impl.collator.compare(records[kept - 1], records[i]) == 0)
            continue;
        if (kept != i) records[kept] = std::move(records[i]);
        ++kept;
    }
    records.resize(kept);
    // Nothing new leaves the revision as it was, so copies made at that revision stay good.
    if (records.empty()) return 0;
    impl.changed();
    for (const std::string& record : records) impl.index.add(record);
    if (impl.lines.empty()) {
        impl.lines = std::move(records);
        return kept;
    }
    // One merge moves each line once, where inserting n records singly would shift the list's tail
    // n times. Both sides are sorted, and the records the list already held were erased above, so
    // no equal pair can arise.
    std::vector<std::string> merged;
    merged.reserve(impl.lines.size() + records.size());
    std::merge(std::make_move_iterator(impl.lines.begin()),
               std::make_move_iterator(impl.lines.end()), std::make_move_iterator(records.begin()),
               std::make_move_iterator(records.end()), std::back_inserter(merged), less);
    impl.lines = std::move(merged);
    return kept;
}

bool AgendaList::contains(std::string_view line) const {
    const std::size_t place = impl_->lowerBound(line);
    return place < impl_->lines.size() && impl_->collator.compare(impl_->lines[place], line) == 0;
}

bool AgendaList::removeEqual(std::string_view line) {
    const std::size_t place = impl_->lowerBound(line);
    if (place >= impl_->lines.size() || impl_->collator.compare(impl_->lines[place], line) != 0)
        return false;
    // The index is given the stored line, whose bytes may differ from the caller's, and before the
    // erase destroys it.
    impl_->index.remove(impl_->lines[place]);
    impl_->changed();
    impl_->lines.erase(impl_->lines.begin() + static_cast<std::ptrdiff_t>(place));
    return true;
}

bool AgendaList::removeExact(std::string_view line) {
    const std::size_t place = impl_->lowerBound(line);
    // Only the line at the found place is looked at, as no other can collate equal. If its bytes
    // differ from `line`, nothing is removed, unlike in removeEqual.
    if (place >= impl_->lines.size() || impl_->lines[place] != line) return false;
    impl_->index.remove(line);
    impl_->changed();
    impl_->lines.erase(impl_->lines.begin() + static_cast<std::ptrdiff_t>(place));
    return true;
}

void AgendaList::clear() {
    impl_->changed();
    impl_->lines.clear();
    impl_->index.clear();
}

std::vector<std::string> AgendaList::linesOfDay(std::string_view dayKey) const {
    std::vector<std::string> found;
    for (const std::size_t i : impl_->positionsOfDay(dayKey)) found.push_back(impl_->lines[i]);
    return found;
}

std::vector<std::string> AgendaList::takeLinesOfDay(std::string_view dayKey) {
    const std::vector<std::size_t> positions = impl_->positionsOfDay(dayKey);
    std::vector<std::string> taken;
    if (positions.empty()) return taken;
    impl_->changed();
    taken.reserve(positions.size());
    auto& lines = impl_->lines;
    std::size_t next = 0;
    std::size_t kept = positions.front();
    for (std::size_t i = positions.front(); i < lines.size(); ++i) {
        if (next < positions.size() && positions[next] == i) {
            ++next;
            impl_->index.remove(lines[i]);
            taken.push_back(std::move(lines[i]));
        } else {
            lines[kept++] = std::move(lines[i]);
        }
    }
    lines.resize(kept);
    return taken;
}

// A line counts for the day in either of two layouts: starting with the key with slashes, or
// holding the compact key after its first three characters.
bool AgendaList::hasDay(std::string_view dayKey, std::string_view compactKey) const {
    if (dayKey.size() == DayIndex::kDayKeyLength && compactKey.size() == DayIndex::kCompactLength) {
        return impl_->index.hasDay(dayKey, compactKey);
    }
    // Keys of other lengths are not indexed: one pass.
    for (const std::string& line : impl_->lines) {
        if (HasDayKey(line, dayKey)) return true;
        if (line.size() >= kCompactOffset + compactKey.size() &&
            line.compare(kCompactOffset, compactKey.size(), compactKey) == 0) {
            return true;
        }
    }
    return false;
}

// Looks only at what precedes the flag: an 'H' and a blank just before it, and before those only
// bytes to which the collator gives a plain rank. The length test comes first because the fixed
// positions are read without further checks.
bool AgendaList::hasPlainLayout(std::string_view line) const {
    if (line.size() < kDoneFlagPosition || line[kDoneFlagPosition - 2] != 'H' ||
        line[kDoneFlagPosition - 1] != ' ')
        return false;
    for (std::size_t i = 0; i + 2 < kDoneFlagPosition; ++i)
        if (impl_->collator.plainByteRank(line[i]) == 0) return false;
    return true;
}

int AgendaList::compare(std::string_view a, std::string_view b) const {
    return impl_->collator.compare(a, b);
}

std::uint64_t AgendaList::revision() const { return impl_->revision; }

// 5 March 2024 gives "24/03/05". The century is dropped, so days a hundred years apart share a
// key.
std::string DayKey(TDateTime day) {
    const DateParts parts = SplitDate(day);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", parts.year % 100, parts.month % 100,
                  parts.day % 100);
    return text;
}

std::string CompactDayKey(TDateTime day) {
    std::string key = DayKey(day);
    std::erase(key, '/');
    return key;
}

// Nothing is put between the hour and the flag, so the hour cell brings its own blank: "09H ", "V"
// and "Dentiste" on 5 March 2024 give "24/03/05 09H V Dentiste".
std::string ComposeAgendaLine(TDateTime day, std::string_view hourCell, std::string_view flagCell,
                              std::string_view actionCell) {
    std::string line = DayKey(day);
    line += ' ';
    line += hourCell;
    line += flagCell;
    line += ' ';
    line += actionCell;
    return line;
}

void AddAgendaLine(AgendaList& lines, std::string line) { lines.add(std::move(line)); }

std::size_t AddNewRecords(AgendaList& lines, std::vector<std::string> records) {
    return lines.addNewRecords(std::move(records));
}

// The first line that is not blank decides for the whole list: its third character must be a
// slash, as in "24/03/05". An empty list, or one of blank lines only, fails.
bool CheckAgendaLayout(const AgendaList& lines) {
    for (const std::string& line : lines) {
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        return line.size() >= 3 && line[2] == '/';
    }
    return false;
}

std::vector<std::string> TakeDayRecords(AgendaList& lines, TDateTime day) {
    // When the layout test fails the list stays untouched, its revision included.
    if (!CheckAgendaLayout(lines)) return {};
    return lines.takeLinesOfDay(DayKey(day));
}

std::string DayRecordsText(const AgendaList& lines, TDateTime day) {
    std::string text;
    for (const std::string& line : lines.linesOfDay(DayKey(day))) {
        // The break goes in only once there is text before it, so the result never starts with
        // one.
        if (!text.empty()) text += "\r\n";
        text += HintText(line);
    }
    return text;
}

bool DayHasRecords(const AgendaList& lines, TDateTime day) {
    return lines.hasDay(DayKey(day), CompactDayKey(day));
}

// Answers from an index alone, so a day can be tested without holding the lines.
bool DayHasRecords(const DayIndex& days, TDateTime day) {
    return days.hasDay(DayKey(day), CompactDayKey(day));
}
