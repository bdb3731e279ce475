#pragma once
// What becomes of a series when the user changes or clears the text of one
// of its occurrences in the day editor, for each answer to the question
// « Uniquement cette occurrence / Cette occurrence et les suivantes / Toute
// la série / Annuler ». Pure: the editor asks, this decides, the agenda does.

#include <optional>
#include <string>

#include "core/Calendar.h"
#include "core/SeriesFile.h"

enum class SeriesScope { ThisOccurrence, ThisAndFollowing, WholeSeries, Cancel };

struct SeriesEditPlan {
    // The series as it becomes (replacing the one edited), when it changes.
    std::optional<Series> replaced;
    // The series is removed (no occurrence is left in it).
    bool removed = false;
    // A new series that starts at the occurrence's day.
    std::optional<Series> added;
    // An ordinary record line at the occurrence's day and hour.
    std::optional<std::string> line;

    bool operator==(const SeriesEditPlan&) const = default;
};

// The occurrence of `series` at `day` now reads `text` with the flag `flag`
// (" " or "V"); an empty `text` (no action text) clears it. `thisYear`
// places two-digit years, as the series' reading does. A flag "V" keeps its
// acknowledged line whatever the scope. Throws std::runtime_error with the
// rule's French message when the series' rule cannot be read.
SeriesEditPlan PlanSeriesEdit(const Series& series, TDateTime day, const std::string& text,
                              const std::string& flag, SeriesScope scope, int thisYear);

// Whether the answer needs a second « Supprimer toute la série ? »: the
// whole series cleared.
bool AsksAgain(SeriesScope scope, const std::string& text);
