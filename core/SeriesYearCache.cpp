/*
 * Puts a file of already computed days in front of another SeriesCalendar. The constructor reads
 * the file into read_, all of it or nothing. walk then answers a known series with a KeptWalk, and
 * wraps the walker's result for any other in a NotedWalk, which records the year's days in the
 * shared Found. save gathers both sources for the series it is given and rewrites the file if the
 * result differs from read_. Entries are found by the digest of the composed series line, so an
 * edited series is simply not found.
 */
#include "core/SeriesYearCache.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/AgendaIdentity.h"
#include "core/AtomicFile.h"
#include "core/FileSystem.h"
#include "core/SeriesFile.h"

namespace fs = std::filesystem;

// Opens the header that is compared as a whole, so a change of file layout needs a new text here
// to make old files count for nothing.
constexpr std::string_view kFormat = "calepin series days 1";
// Far beyond what thousands of daily series keep: anything larger is no cache of ours.
constexpr std::uint64_t kMaxBytes = 64 << 20;

// Held by shared_ptr from the cache and from its NotedWalks, so a walk may outlive the cache and
// still have somewhere to record. The mutex guards entries between daysIn and save.
struct SeriesYearCache::Found {
    std::mutex mutex;
    std::map<std::uint64_t, Entry> entries;
};

namespace {

// The composed line holds every field of the series, its text included, so a change to one of them
// leads to another key.
std::uint64_t KeyOf(const Series& series) { return DigestOf(ComposeSeriesLine(series)).hash; }

std::string Hex(std::uint64_t value) {
    // Sixteen digits and the closing NUL; the zero padding gives keys and digests a fixed width.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(value));
    return hex;
}

template <typename T>
std::optional<T> Number(std::string_view text, int base = 10) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be the number: "12x" stops early and is refused, and a value too large
    // for T comes back as an error.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
    return value;
}

// Cuts off the text up to the first blank (or the end).
std::string_view Field(std::string_view& line) {
    const std::size_t blank = line.find(' ');
    const std::string_view field = line.substr(0, blank);
    line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    return field;
}

// A series found in the file: its year from there, a walk for anything else.
class KeptWalk : public SeriesWalk {
  public:
    KeptWalk(std::shared_ptr<const SeriesCalendar> walker, Series series, TDateTime first,
             TDateTime last, SeriesYearCache::Entry entry)
        : walker_(std::move(walker)),
          series_(std::move(series)),
          first_(first),
          last_(last),
          entry_(std::move(entry)) {}

    std::vector<TDateTime> daysIn(TDateTime first, TDateTime last) const override {
        // The window must match the year exactly. A single month inside it is still walked, not
        // cut out of the kept days.
        if (first == first_ && last == last_) return entry_.days;
        if (walked_ == nullptr) {
            auto made = walker_->walk(series_);
            if (auto* walk = std::get_if<std::unique_ptr<const SeriesWalk>>(&made)) {
                walked_ = std::move(*walk);
            } else {
                // walked_ stays null here, so the next window outside the year asks the walker
                // again.
                return {};  // rules that changed under the program: its year stays
            }
        }
        return walked_->daysIn(first, last);
    }
    const std::string& description() const override { return entry_.words; }

  private:
    std::shared_ptr<const SeriesCalendar> walker_;
    Series series_;
    TDateTime first_, last_;
    SeriesYearCache::Entry entry_;
    // Made on the first window outside the year, by the agenda's thread.
    mutable std::unique_ptr<const SeriesWalk> walked_;
};

// A walk of the walker's, whose days of the year are kept as it finds them.
class NotedWalk : public SeriesWalk {
  public:
    NotedWalk(std::unique_ptr<const SeriesWalk> walk, std::uint64_t key, TDateTime first,
              TDateTime last, std::shared_ptr<SeriesYearCache::Found> found)
        : walk_(std::move(walk)), key_(key), first_(first), last_(last), found_(std::move(found)) {}

    std::vector<TDateTime> daysIn(TDateTime first, TDateTime last) const override {
        // The walk runs before the lock is taken, so a long one does not hold up other walks or
        // save.
        std::vector<TDateTime> days = walk_->daysIn(first, last);
        // Only the full year is recorded; days from a shorter window would later pass for all the
        // year's days.
        if (first == first_ && last == last_) {
            const std::lock_guard lock(found_->mutex);
            found_->entries[key_] = {days, walk_->description()};
        }
        return days;
    }
    const std::string& description() const override { return walk_->description(); }

  private:
    std::unique_ptr<const SeriesWalk> walk_;
    std::uint64_t key_;
    TDateTime first_, last_;
    std::shared_ptr<SeriesYearCache::Found> found_;
};

}  // namespace

SeriesYearCache::SeriesYearCache(std::shared_ptr<const SeriesCalendar> walker, fs::path file,
                                 int year, int thisYear, std::string rules)
    : walker_(std::move(walker)),
      file_(std::move(file)),
      first_(BuildDate(static_cast<std::uint16_t>(year), 1, 1)),
      last_(BuildDate(static_cast<std::uint16_t>(year), 12, 31)),
      year_(year),
      thisYear_(thisYear),
      rules_(std::move(rules)),
      found_(std::make_shared<Found>()) {
    // One line each: a rules text with a line end would never read back.
    for (char& c : rules_)
        if (c == '\n' || c == '\r') c = ' ';
    if (file_.empty()) return;
    std::optional<std::string> bytes;
    try {
        // The size is looked at before reading, so an oversized file is never brought into memory.
        if (StampOf(file_).size > kMaxBytes) {
            present_ = true;
            return;
        }
        bytes = ReadFileIfPresent(file_);
    } catch (const std::exception&) {
        return;
    }
    if (!bytes) return;
    present_ = true;
    std::string_view text = *bytes;
    // The digest of everything before it closes the file: a cut or mixed
    // file has none that fits.
    if (text.size() < 2 || text.back() != '\n') return;
    // Starts the search before the final line end, to find the one that closes the body. In
    // "ab\nff\n" it finds position 2: the body is "ab\n" and the digest text "ff".
    const std::size_t lastLine = text.rfind('\n', text.size() - 2);
    if (lastLine == std::string_view::npos) return;
    const std::string_view body = text.substr(0, lastLine + 1);
    const auto sum =
        Number<std::uint64_t>(text.substr(lastLine + 1, text.size() - lastLine - 2), 16);
    if (!sum || *sum != DigestOf(body).hash) return;

    const std::string header = std::string(kFormat) + '\n' + rules_ + '\n' + std::to_string(year) +
                               ' ' + std::to_string(thisYear) + '\n';
    // Format, rules and both years are checked in one comparison; a difference in one of them
    // leaves read_ empty and every series is walked.
    if (!body.starts_with(header)) return;
    // Both ends count, so a common year gives 365 and the highest offset accepted is 364.
    const auto length = static_cast<std::int64_t>(last_ - first_) + 1;
    std::map<std::uint64_t, Entry> entries;
    for (std::string_view rest = body.substr(header.size()); !rest.empty();) {
        // Always found: the body ends with a line end, so a remainder that is not empty does too.
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = rest.substr(end + 1);
        const auto key = Number<std::uint64_t>(Field(line), 16);
        const std::string_view days = Field(line);
        if (!key || days.empty()) return;
        Entry entry;
        // Two fields have been cut off by now, so the words are all that remains, blanks included.
        entry.words = std::string(line);
        if (days != "-") {
            std::int64_t previous = -1;
            for (std::string_view list = days; !list.empty();) {
                const std::size_t comma = list.find(',');
                const auto day = Number<std::int64_t>(list.substr(0, comma));
                // Offsets must rise strictly within the year. Starting from -1 lets 0 through and
                // refuses negative numbers: "0,7,14" gives 1, 8 and 15 January, while "7,7" is
                // refused.
                if (!day || *day <= previous || *day >= length) return;
                previous = *day;
                entry.days.push_back(first_ + static_cast<TDateTime>(*day));
                list =
                    comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
                // A comma with nothing after it would otherwise end the loop as if the list were
                // complete.
                if (comma != std::string_view::npos && list.empty()) return;
            }
        }
        entries[*key] = std::move(entry);
    }
    // Assigned only once the last line has been read, so a bad line anywhere leaves no partial set
    // of entries.
    read_ = std::move(entries);
}

SeriesYearCache::~SeriesYearCache() = default;

std::variant<std::unique_ptr<const SeriesWalk>, std::string> SeriesYearCache::walk(
    const Series& series) const {
    const std::uint64_t key = KeyOf(series);
    // No rule is walked here; the KeptWalk gets the walker and the series for the day another
    // window is asked for.
    if (const auto kept = read_.find(key); kept != read_.end())
        return std::make_unique<const KeptWalk>(walker_, series, first_, last_, kept->second);
    auto made = walker_->walk(series);
    if (auto* walk = std::get_if<std::unique_ptr<const SeriesWalk>>(&made))
        return std::make_unique<const NotedWalk>(std::move(*walk), key, first_, last_, found_);
    // The walker's message for a series it gives no walk for is passed on as it is, and nothing is
    // recorded, so it will be asked again.
    return made;
}

void SeriesYearCache::save(const std::vector<Series>& series) const {
    std::map<std::uint64_t, Entry> entries;
    {
        // Held only while entries are copied; the file is written after it is released.
        const std::lock_guard lock(found_->mutex);
        for (const Series& one : series) {
            const std::uint64_t key = KeyOf(one);
            // Days found in this run win over those read from the file. A series with neither,
            // because its year was never asked for, gets no entry, and entries of series not in
            // the list are left out.
            if (const auto found = found_->entries.find(key); found != found_->entries.end()) {
                entries[key] = found->second;
            } else if (const auto kept = read_.find(key); kept != read_.end()) {
                entries[key] = kept->second;
            }
        }
    }
    if (file_.empty() || (entries == read_ && (present_ || entries.empty()))) return;
    std::string text = std::string(kFormat) + '\n' + rules_ + '\n' + std::to_string(year_) + ' ' +
                       std::to_string(thisYear_) + '\n';
    // The map gives the keys in rising order, so the same entries produce the same bytes whatever
    // the order of `series`.
    for (const auto& [key, entry] : entries) {
        // Words are one line; a series whose words are not is walked each time.
        if (entry.words.find_first_of("\r\n") != std::string::npos) continue;
        text += Hex(key) + ' ';
        if (entry.days.empty()) text += '-';
        for (std::size_t i = 0; i < entry.days.size(); ++i) {
            if (i > 0) text += ',';
            // Stored as the distance from 1 January: 8 January is written as 7, and the
            // constructor adds first_ back.
            text += std::to_string(static_cast<std::int64_t>(entry.days[i] - first_));
        }
        text += ' ' + entry.words + '\n';
    }
    // The digest is computed before its line is appended, so it covers exactly the bytes the
    // constructor takes as the body.
    text += Hex(DigestOf(text).hash) + '\n';
    try {
        std::error_code error;
        // The error_code forms report instead of throwing, and their result is ignored: if the
        // folder cannot be used, the write below fails and is caught.
        fs::create_directories(file_.parent_path(), error);
        fs::permissions(file_.parent_path(), fs::perms::owner_all, error);
        ReplaceFileContents(file_, text);
    } catch (const std::exception&) {
        // Walked again at the next start.
    }
}

fs::path SeriesYearCacheFile(const fs::path& cacheHome, const fs::path& agendaFile) {
    // The empty path makes the constructor return before reading and save return before writing,
    // so the cache then only passes walks through.
    if (cacheHome.empty()) return {};
    return cacheHome / "calepin" / AgendaIdentity(agendaFile) / "series-days";
}
