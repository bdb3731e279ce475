#pragma once
// The record lines: one sorted, duplicate-free list under the locale's
// case-insensitive collation. Lines are Windows-1252 bytes, never converted.
//
// The fields of a line: AgendaRecord.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/AgendaRecord.h"
#include "core/Calendar.h"

class DayIndex;

class LineCollator;  // ICU collator at secondary strength, blanks not ignored

class AgendaList {
  public:
    // The collation of ICU's default locale (the user's), or of the locale named.
    AgendaList();
    explicit AgendaList(const char* icuLocale);
    ~AgendaList();
    AgendaList(AgendaList&&) noexcept;
    // Keeps this object's address: the owner hands out pointers to the list.
    AgendaList& operator=(AgendaList&&) noexcept;
    AgendaList(const AgendaList&) = delete;
    // An empty list in this one's order: where a new list is built before it
    // takes this one's place.
    AgendaList emptyLike() const;
    AgendaList& operator=(const AgendaList&) = delete;

    std::size_t size() const;
    bool empty() const;
    // The line at a position in list order.
    const std::string& operator[](std::size_t index) const;
    std::vector<std::string>::const_iterator begin() const;
    std::vector<std::string>::const_iterator end() const;

    // Puts a line at its place; returns false (and keeps the present line)
    // when an equal line is already there.
    bool add(std::string line);
    // Adds lines given in file order; of equal lines the first one stays.
    void addAll(std::vector<std::string> lines);
    // What AddNewRecords does, in one sort and one merge where the records'
    // layout allows it: the same lines in the same order as one add each.
    std::size_t addNewRecords(std::vector<std::string> records);
    // Whether a line equal to `line` under the list's collation is there.
    bool contains(std::string_view line) const;
    // Removes the line equal to `line` under the collation; false when none.
    bool removeEqual(std::string_view line);
    // Removes the line that is byte for byte equal to `line`; false when none.
    bool removeExact(std::string_view line);
    void clear();

    // Lines whose first 8 characters equal `dayKey`, in list order.
    std::vector<std::string> linesOfDay(std::string_view dayKey) const;
    // Removes and returns them, in list order.
    std::vector<std::string> takeLinesOfDay(std::string_view dayKey);
    // Whether some line has `dayKey` at positions 1-8 or `compactKey` at 4-9.
    bool hasDay(std::string_view dayKey, std::string_view compactKey) const;

    // Whether the line starts with a date and an hour the collation orders
    // by their bytes alone, then an empty flag. Two lines of that layout are
    // equal only when their first kDoneFlagPosition bytes are, and neither is
    // the other's acknowledged form.
    bool hasPlainLayout(std::string_view line) const;

    // -1, 0 or +1 under the list's collation.
    int compare(std::string_view a, std::string_view b) const;
    // Changes with every change of the lines, and differs between lists: what
    // was worked out from them is good while it is the same.
    std::uint64_t revision() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

std::string DayKey(TDateTime day);         // "yy/mm/dd"
std::string CompactDayKey(TDateTime day);  // "yymmdd"

// DayKey, a blank, the hour cell, the flag cell, a blank and the action cell,
// exactly as they stand.
std::string ComposeAgendaLine(TDateTime day, std::string_view hourCell, std::string_view flagCell,
                              std::string_view actionCell);

void AddAgendaLine(AgendaList& lines, std::string line);

// Adds each record unless the list holds it already, acknowledged or not, so
// that adding the same records twice changes nothing. Returns how many came.
std::size_t AddNewRecords(AgendaList& lines, std::vector<std::string> records);

// True when the first line in list order that holds something other than
// blanks has "/" as its third character.
bool CheckAgendaLayout(const AgendaList& lines);

// The day's lines in list order, removed from the list; nothing when the
// layout test fails.
std::vector<std::string> TakeDayRecords(AgendaList& lines, TDateTime day);

// The HintText of each of the day's lines, joined by CR LF.
std::string DayRecordsText(const AgendaList& lines, TDateTime day);

bool DayHasRecords(const AgendaList& lines, TDateTime day);
// The same in the days read ahead of the list (ReadAgendaDays).
bool DayHasRecords(const DayIndex& days, TDateTime day);
