// Any bytes as the data file: loading, the day queries, and a save followed
// by a load must neither crash nor change a line; a day edit saved through
// the store keeps every line outside that day.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "core/AgendaFile.h"
#include "core/AgendaLines.h"
#include "core/AgendaStore.h"
#include "core/AtomicFile.h"
#include "core/FileSystem.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// The day a line's key names, when it reads as one.
bool DayOfLine(const std::string& line, TDateTime& day) {
    unsigned year = 0, month = 0, dayOfMonth = 0;
    if (std::sscanf(line.c_str(), "%2u/%2u/%2u", &year, &month, &dayOfMonth) != 3) return false;
    if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > 28) return false;
    day = BuildDate(static_cast<std::uint16_t>(2000 + year), static_cast<std::uint16_t>(month),
                    static_cast<std::uint16_t>(dayOfMonth));
    return true;
}

bool SameLines(const AgendaList& a, const AgendaList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // One list for all inputs: opening a collator each time would slow the run.
    static AgendaList lines("fr");
    lines.clear();
    lines.addAll(SplitAgendaText(bytes));
    for (std::size_t i = 1; i < lines.size(); ++i)
        Require(lines.compare(lines[i - 1], lines[i]) < 0, "sorted and without equal lines");

    CheckAgendaLayout(lines);
    TDateTime days[8] = {BuildDate(2003, 3, 15)};
    int dayCount = 1;
    for (std::size_t i = 0; i < lines.size() && dayCount < 8; ++i)
        if (DayOfLine(lines[i], days[dayCount])) ++dayCount;
    for (int d = 0; d < dayCount; ++d) {
        DayHasRecords(lines, days[d]);
        DayRecordsText(lines, days[d]);
    }

    // The day editor's round trip: all lines of the day out, then back.
    const std::size_t before = lines.size();
    std::vector<std::string> taken = TakeDayRecords(lines, days[dayCount - 1]);
    for (const std::string& line : taken)
        Require(line.compare(0, 8, DayKey(days[dayCount - 1])) == 0, "taken line of the day");
    for (std::string& line : taken) AddAgendaLine(lines, std::move(line));
    Require(lines.size() == before, "lines taken and put back");

    const std::string text = JoinAgendaText(lines);
    const std::vector<std::string> split = SplitAgendaText(text);
    Require(std::equal(lines.begin(), lines.end(), split.begin(), split.end()),
            "saved text reads back line for line");

    // Through a real file now and then: syncing every input would be slow.
    if (size % 8 == 0) {
        static const std::string file =
            "/dev/shm/calepin-fuzz-" + std::to_string(::getpid()) + ".dat";
        ReplaceFileContents(file, text);
        static AgendaList loaded("fr");
        loaded.clear();
        LoadAgendaFile(loaded, file);
        Require(SameLines(lines, loaded), "save and load give the same list");

        // The input itself as the file, and the day editor's save of one day.
        ReplaceFileContents(file, std::string(bytes));
        AgendaStore store(file);
        loaded.clear();
        store.load(loaded);
        const TDateTime day = days[dayCount - 1];
        std::vector<std::string> dayLines = TakeDayRecords(loaded, day);
        store.beginDayEdit(day, dayLines);
        const std::string added = ComposeAgendaLine(day, "13H", " ", "fuzz");
        AddAgendaLine(loaded, added);
        store.saveDayEdit(loaded, day, dayLines);
        const AgendaText before = ReadAgendaText(bytes);
        const AgendaText after = ReadAgendaText(ReadWholeFile(file));
        Require(after.unreadable == before.unreadable, "unreadable lines kept byte for byte");
        const std::unordered_set<std::string_view> read(before.lines.begin(), before.lines.end());
        for (const std::string& line : after.lines)
            Require(read.count(line) != 0 || line == added, "no line made up");
        const std::string key = DayKey(day);
        for (const std::string& line : before.lines)
            Require(line.compare(0, key.size(), key) == 0 || loaded.contains(line),
                    "every line outside the day kept");
    }
    return 0;
}
