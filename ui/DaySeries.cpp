/*
 * Carries repeated entries through one editing session, from computed occurrences to rows and back
 * to record lines and series changes. DaySeries sorts out the day's occurrences when built, fill()
 * puts them in rows after FillDayEditor has placed the records, and repeat() changes a row's rule
 * on request. The shared state is rows_, keyed by table row, which writeBack() turns into lines
 * and changes at the save. ownsRow() then tells the editor's own write-back which rows to leave
 * out, so it is to be asked after writeBack(). ApplySeriesChanges finally passes the changes to
 * the agenda.
 */
#include "ui/DaySeries.h"

#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <variant>

#include "bridge/RecordText.h"
#include "core/Agenda.h"
#include "core/AgendaLines.h"
#include "core/AgendaRecord.h"
#include "core/Clock.h"
#include "interchange/SeriesDescription.h"
#include "interchange/SeriesRule.h"
#include "ui/DayEditorRecords.h"
#include "ui/ErrorReport.h"
#include "ui/RepeatDialog.h"
#include "ui/TFormJour.h"

namespace {

// The hour row of a series' hour, or -1 when its hour has none.
int HourRow(const Series& series) {
    // Row 0 is the header, so with the first hour at 7, hour 9 gives 9 - 7 + 1 = row 3.
    const int hour = SeriesHour(series);
    return hour >= kFirstHour && hour < kFirstHour + TFormJour::kHourRows ? hour - kFirstHour + 1
                                                                          : -1;
}

QString Quoted(const Series& series) {
    return QStringLiteral("« %1 »").arg(RecordText(series.text).trimmed());
}

QMessageBox* Box(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    auto* box =
        new QMessageBox(icon, QStringLiteral("Répétition"), text, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    // The callers hold the box in a unique_ptr and read clickedButton() after exec(), so closing
    // must not delete it.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    return box;
}

}  // namespace

SeriesScope AskSeriesScope(QWidget* parent, const Series& series, const QString& words,
                           bool cleared) {
    const std::unique_ptr<QMessageBox> box(
        Box(parent, QMessageBox::Question,
            QStringLiteral("%1 se répète (%2).\n%3")
                .arg(Quoted(series), words,
                     cleared ? QStringLiteral("Que faut-il effacer ?")
                             : QStringLiteral("À quoi s'applique la modification ?"))));
    QPushButton* thisOne =
        box->addButton(QStringLiteral("Uniquement cette occurrence"), QMessageBox::ActionRole);
    QPushButton* following = box->addButton(QStringLiteral("Cette occurrence et les suivantes"),
                                            QMessageBox::ActionRole);
    QPushButton* whole = box->addButton(QStringLiteral("Toute la série"), QMessageBox::ActionRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    box->setDefaultButton(thisOne);
    box->setEscapeButton(cancel);
    box->exec();
    const QAbstractButton* chosen = box->clickedButton();
    if (chosen == thisOne) return SeriesScope::ThisOccurrence;
    if (chosen == following) return SeriesScope::ThisAndFollowing;
    if (chosen == whole) return SeriesScope::WholeSeries;
    // Whatever is not one of the three scope buttons counts as Cancel, so an unclear answer
    // changes nothing.
    return SeriesScope::Cancel;
}

bool ConfirmSeriesRemoval(QWidget* parent, const Series& series, const QString& words) {
    const std::unique_ptr<QMessageBox> box(
        Box(parent, QMessageBox::Warning,
            QStringLiteral("Supprimer toute la série %1 (%2) ?\nAucun de ses jours ne restera.")
                .arg(Quoted(series), words)));
    QPushButton* remove =
        box->addButton(QStringLiteral("Supprimer la série"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    // Enter alone does not remove a whole series.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->exec();
    return box->clickedButton() == remove;
}

// Removals go first, then replacements, then additions. Lines of refused replacements are appended
// to `lines` here, so the caller must not write `lines` out before this returns.
void ApplySeriesChanges(Agenda& agenda, const SeriesChanges& changes,
                        std::vector<std::string>& lines, QWidget* parent) {
    bool reported = false;
    std::vector<QString> refused;
    // Each change runs in its own try block, so one failed save does not keep the following
    // changes from being made.
    const auto run = [&](auto&& change) {
        try {
            change();
        } catch (...) {
            // The agenda keeps the change for its next save: say it once.
            if (!reported) ReportCurrentError();
            reported = true;
        }
    };
    for (const Series& series : changes.removed) {
        run([&] {
            // A false result is a refusal, not an error: the series' name is gathered for the
            // single message at the end.
            if (!agenda.removeSeries(series)) refused.push_back(Quoted(series));
        });
    }
    for (const SeriesChanges::Replacement& change : changes.replaced) {
        run([&] {
            if (agenda.replaceSeries(change.was, change.now)) return;
            refused.push_back(Quoted(change.was));
            // Only a refused replacement brings its line back; after a successful one the line
            // would store a second copy of the day's text.
            if (change.line) lines.push_back(*change.line);
        });
    }
    for (const Series& series : changes.added) run([&] { agenda.addSeries(series); });
    if (refused.empty()) return;
    QStringList names;
    for (const QString& name : refused) names << name;
    ShowOkBox(QMessageBox::Warning,
              QStringLiteral("La répétition %1 a été changée entre-temps par une autre copie de "
                             "Calepin : ce changement n'est pas fait, le texte de la ligne est "
                             "gardé pour ce jour.")
                  .arg(names.join(QStringLiteral(", "))),
              parent);
}

DaySeries::DaySeries(TFormJour& editor, TDateTime day, std::vector<Occurrence> occurrences,
                     const std::vector<Occurrence>& fallingOn,
                     const std::vector<std::string>& dayRecords)
    : editor_(editor),
      day_(day),
      thisYear_(SplitDate(Today()).year),
      occurrences_(std::move(occurrences)),
      dayRecords_(dayRecords) {
    for (const Occurrence& one : fallingOn) {
        const bool shown = std::any_of(occurrences_.begin(), occurrences_.end(),
                                       [&](const Occurrence& o) { return o.series == one.series; });
        const bool recordAtItsHour = std::any_of(
            dayRecords.begin(), dayRecords.end(),
            [&](const std::string& line) { return HourField(line) == one.series.hourField; });
        if (!shown && recordAtItsHour) standIns_.push_back(one);
    }
}

std::optional<std::string> DaySeries::wordsOf(const Series& series) const {
    // Make gives either a rule or something else in its variant; only a rule can be put into
    // words.
    const auto made = SeriesRule::Make(series, thisYear_);
    if (const auto* rule = std::get_if<SeriesRule>(&made)) return DescribeSeries(*rule);
    return std::nullopt;
}

void DaySeries::mark(int row, const RowSeries& state) {
    editor_.setRowRepeat(row, QString::fromStdString(state.words));
}

// Needs the records already in the rows: the test for a free hour row reads their text. Rows added
// here also have to follow those of FillDayEditor, because WriteDayEditorBack matches its added
// lines to the rows after the hour rows by counting.
void DaySeries::fill() {
    for (const Occurrence& occurrence : occurrences_) {
        // An occurrence takes its hour row only if that row exists and neither a series nor a
        // record's text holds it. With two series at 9H and no record, the first takes row 3 and
        // the second gets an added row.
        int row = HourRow(occurrence.series);
        if (row < 0 || rows_.count(row) > 0 ||
            HoldsActionText(editor_.cellBytes(TFormJour::kActionCol, row))) {
            row = editor_.addRow();
            editor_.setCellBytes(TFormJour::kHourCol, row, occurrence.series.hourField);
        }
        editor_.setCellBytes(TFormJour::kFlagCol, row, " ");
        editor_.setCellBytes(TFormJour::kActionCol, row, occurrence.series.text);
        // Owned from the start, so that the editor's write-back does not store a computed
        // occurrence as an ordinary record.
        rows_[row] = {Kind::Occurrence, occurrence.series, occurrence.description,
                      occurrence.line,  std::nullopt,      true};
        mark(row, rows_[row]);
    }
    for (const Occurrence& standIn : standIns_) {
        const Series& series = standIn.series;
        const int row = HourRow(series);
        if (row < 0 || rows_.count(row) > 0) continue;
        // The row shows the record of that hour (the later one when two share it).
        const std::string shown = editor_.cellBytes(TFormJour::kActionCol, row);
        // Searching from the end finds the later of two equal matches. The text must match too,
        // because the row may show another line: a record at " 9h" can fill the row of a series at
        // " 9H".
        const auto record =
            std::find_if(dayRecords_.rbegin(), dayRecords_.rend(), [&](const std::string& line) {
                return HourField(line) == series.hourField && ActionText(line) == shown;
            });
        if (record == dayRecords_.rend()) continue;
        // Not owned: the record is still written by the editor, unless writeBack() takes the row
        // over.
        rows_[row] = {Kind::StandIn, series, standIn.description, *record, std::nullopt, false};
        mark(row, rows_[row]);
    }
    // The handler holds `this`, so this object must stay alive and in place as long as the editor
    // may call it.
    editor_.setRepeatHandler([this](int row) { repeat(row); });
}

void DaySeries::repeat(int row) {
    const auto found = rows_.find(row);
    Series current;
    TDateTime firstDay = day_;
    if (found != rows_.end()) {
        // A second visit to the dialog starts from the rule chosen on the first, not from the
        // stored one.
        current = found->second.changed.value_or(found->second.series);
        const auto made = SeriesRule::Make(current, thisYear_);
        // A repeated row opens on its rule's first day, which may be long before the day shown;
        // without a usable rule the day shown is kept.
        if (const auto* rule = std::get_if<SeriesRule>(&made)) firstDay = rule->firstDay();
    } else {
        current.hourField = editor_.cellBytes(TFormJour::kHourCol, row);
        current.text = editor_.cellBytes(TFormJour::kActionCol, row);
    }
    // A new series takes the row's text as it is now.
    if (found == rows_.end() || found->second.kind == Kind::Made)
        current.text = editor_.cellBytes(TFormJour::kActionCol, row);
    RepeatDialog dialog(firstDay, current.hourField, current.text, thisYear_, &editor_);
    if (found != rows_.end()) {
        // The dialog is preset only when the rule can be read back as one of its choices.
        if (const auto choice = ReadRepeatChoice(current, firstDay)) dialog.showChoice(*choice);
    }
    if (dialog.exec() != QDialog::Accepted) return;
    Series now = dialog.series();
    const std::optional<std::string> words = wordsOf(now);
    if (!words) return;  // the dialog accepts only series that have days
    if (found == rows_.end()) {
        rows_[row] = {Kind::Made, now, *words, {}, std::nullopt, false};
    } else if (found->second.kind == Kind::Made) {
        // A series made in this editor is not in the agenda yet, so it is simply overwritten, with
        // no earlier version to keep.
        found->second.series = now;
        found->second.words = *words;
    } else {
        // The days taken out are carried over from the stored series, and that series itself stays
        // in `series`: replaceSeries needs it to recognise what is being replaced.
        now.takenOut = found->second.series.takenOut;
        found->second.changed = now;
        found->second.words = *words;
    }
    mark(row, rows_[row]);
}

// Each row ends in one of these ways: a new series, a replaced rule, an untouched or merely
// acknowledged entry, or a question about scope. Text and flag are read from the cells now, so
// edits made after fill() or repeat() count.
DaySeries::WriteBack DaySeries::writeBack(QWidget* parent) {
    WriteBack back;
    for (auto& [row, state] : rows_) {
        const std::string text = editor_.cellBytes(TFormJour::kActionCol, row);
        const std::string flag = editor_.cellBytes(TFormJour::kFlagCol, row);
        const bool cleared = !HoldsActionText(text);
        const std::string rowLine = ComposeAgendaLine(day_, state.series.hourField, flag, text);
        if (state.kind == Kind::Made) {
            // A row emptied after it was made to repeat creates no series.
            if (cleared) continue;
            Series made = state.series;
            made.text = text;
            back.changes.added.push_back(made);
            // The day's own occurrence is computed from now on, unless the
            // rule does not fall on it or the row was acknowledged.
            const auto rule = SeriesRule::Make(made, thisYear_);
            // When this is false the row stays with the editor, which writes it as an ordinary
            // record. An acknowledged row needs that, since a computed occurrence is shown with a
            // blank flag.
            state.owned = flag == " " && std::holds_alternative<SeriesRule>(rule) &&
                          std::get<SeriesRule>(rule).fallsOn(day_);
            continue;
        }
        // A new rule chosen through the dialog already applies to the series, so no scope is
        // asked.
        if (state.changed && !cleared) {
            Series now = *state.changed;
            if (state.kind == Kind::Occurrence) {
                // The dialog was given the series' text, not the row's, so text typed in the row
                // is brought in here.
                if (text != state.series.text) now.text = text;
                if (flag != " ") back.lines.push_back(rowLine);
            }
            // A standing-in record is the editor's to write.
            const bool keepsLine = state.kind == Kind::Occurrence && flag == " ";
            back.changes.replaced.push_back(
                {state.series, now,
                 keepsLine ? std::optional<std::string>(rowLine) : std::nullopt});
            continue;
        }
        if (state.kind == Kind::StandIn && !cleared) continue;  // an ordinary record
        // Unchanged text asks nothing. Without a flag nothing is written and the occurrence is
        // computed again next time; with one, its line becomes a record marked 'V'.
        if (state.kind == Kind::Occurrence && text == state.series.text) {
            if (flag != " ") back.lines.push_back(WithDoneFlag(state.line, 'V'));
            continue;
        }
        const QString words = QString::fromStdString(state.words);
        SeriesScope scope = AskSeriesScope(parent, state.series, words, cleared);
        // Declining the second question cancels the whole edit instead of returning to the first.
        if (AsksAgain(scope, text) && !ConfirmSeriesRemoval(parent, state.series, words))
            scope = SeriesScope::Cancel;
        // Set before the answer is looked at: from here on the row's lines come from this function
        // alone, even after Cancel. A cancelled occurrence writes nothing and so comes back as
        // computed.
        state.owned = true;
        if (scope == SeriesScope::Cancel) {
            // Nothing changes: a standing-in record stays as it was.
            if (state.kind == Kind::StandIn) back.lines.push_back(state.line);
            continue;
        }
        try {
            // Planning may throw, and it comes before any change is recorded for the row.
            const SeriesEditPlan plan =
                PlanSeriesEdit(state.series, day_, text, flag, scope, thisYear_);
            if (plan.replaced)
                back.changes.replaced.push_back(
                    {state.series, *plan.replaced,
                     cleared ? std::nullopt : std::optional<std::string>(rowLine)});
            if (plan.removed) back.changes.removed.push_back(state.series);
            if (plan.added) back.changes.added.push_back(*plan.added);
            if (plan.line) back.lines.push_back(*plan.line);
        } catch (...) {
            ReportCurrentError();
            // The series stays as it was, but text the user typed is kept as a record of the day.
            if (!cleared) back.lines.push_back(rowLine);
        }
    }
    return back;
}

bool DaySeries::ownsRow(int row) const {
    // Rows without an entry have no series and belong to the editor.
    const auto found = rows_.find(row);
    return found != rows_.end() && found->second.owned;
}
