#pragma once
// The day's series in the day editor: occurrences shown in the rows with
// their text and a mark, « Répéter... » on a row, and at the editor's save
// the question a changed or cleared occurrence asks, turned into record
// lines and series changes for the agenda.

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Calendar.h"
#include "core/SeriesCalendar.h"
#include "core/SeriesFile.h"
#include "ui/SeriesEditPlan.h"

class QWidget;
class TFormJour;

// « Uniquement cette occurrence » (the default) / « Cette occurrence et les
// suivantes » / « Toute la série » / « Annuler » (also Escape), for the
// series `words` says, its text being changed or, `cleared`, emptied.
SeriesScope AskSeriesScope(QWidget* parent, const Series& series, const QString& words,
                           bool cleared);
// « Supprimer toute la série ? » : true only for « Supprimer la série ».
bool ConfirmSeriesRemoval(QWidget* parent, const Series& series, const QString& words);

struct SeriesChanges {
    struct Replacement {
        Series was, now;
        // The row's text as a record of the day, kept when `was` changed
        // elsewhere meanwhile and the replacement cannot be made.
        std::optional<std::string> line;
    };
    std::vector<Series> added;
    std::vector<Replacement> replaced;
    std::vector<Series> removed;
    bool empty() const { return added.empty() && replaced.empty() && removed.empty(); }
};

class Agenda;
// Makes the changes in the agenda, each saved as it is made. A save that
// fails is reported once (the agenda keeps the change for its next save); a
// series changed elsewhere meanwhile is said, and its row's line joins
// `lines`.
void ApplySeriesChanges(Agenda& agenda, const SeriesChanges& changes,
                        std::vector<std::string>& lines, QWidget* parent);

class DaySeries {
  public:
    // `occurrences`: the day's occurrences no record stands in for;
    // `fallingOn`: every series' occurrence of the day, stood in for or not
    // (the agenda's occurrencesOn while the day's records are taken out), to
    // find those one of `dayRecords` stands in for.
    DaySeries(TFormJour& editor, TDateTime day, std::vector<Occurrence> occurrences,
              const std::vector<Occurrence>& fallingOn, const std::vector<std::string>& dayRecords);

    // Shows the occurrences in the rows (after FillDayEditor) and hands the
    // editor its « Répéter... » handler.
    void fill();

    struct WriteBack {
        std::vector<std::string> lines;  // record lines besides the editor's own
        SeriesChanges changes;
    };
    // Asks about each changed or cleared occurrence (`parent` owns the boxes).
    // Rows it wrote, or whose lines are no longer wanted, are ownsRow.
    WriteBack writeBack(QWidget* parent);
    // Whether the editor's own write-back must leave `row` alone.
    bool ownsRow(int row) const;

  private:
    enum class Kind {
        Occurrence,  // shows a computed occurrence
        StandIn,     // a record of the day stands in for the series' occurrence
        Made,        // made to repeat in this editor
    };
    struct RowSeries {
        Kind kind = Kind::Occurrence;
        Series series;
        std::string words;              // UTF-8
        std::string line;               // the occurrence's or the standing-in record's line
        std::optional<Series> changed;  // « Répéter... » on a repeated row: the series' new rule
        bool owned = false;
    };

    void repeat(int row);
    void mark(int row, const RowSeries& state);
    // The series in words, or nothing when its rule has no days.
    std::optional<std::string> wordsOf(const Series& series) const;

    TFormJour& editor_;
    TDateTime day_;
    int thisYear_;
    std::vector<Occurrence> occurrences_;
    std::vector<Occurrence> standIns_;  // occurrences a record of the day stands in for
    std::vector<std::string> dayRecords_;
    std::map<int, RowSeries> rows_;
};
