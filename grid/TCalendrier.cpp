#include "grid/TCalendrier.h"

#include <QKeyEvent>
#include <QLocale>
#include <QResizeEvent>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/RecordText.h"
#include "core/Clock.h"
#include "grid/GridCanvas.h"
#include "grid/WeekdayName.h"

namespace {

// Weekday abbreviations of the UI's locale, Sunday first.
WeekdayNames LocaleWeekdayNames() {
    WeekdayNames names;
    for (TDayOfWeek day = 0; day < 7; ++day)
        names[day] = WeekdayName(day, QLocale::ShortFormat).toStdString();
    return names;
}

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kLime(0, 255, 0);
// The days of the calendars followed: fuchsia, a colour of their own, inside the lime.
const QColor kFuchsia(255, 0, 255);

}  // namespace

TCalendrier::TCalendrier(QWidget* owner) : DrawGrid(owner), weekdayNames_(LocaleWeekdayNames()) {
    // Header row and week column are ordinary cells the current cell can reach.
    setFixedCols(0);
    setFixedRows(0);
    setColCount(8);
    setRowCount(7);
    setCalendardate(Today());
    setStartOfWeek(1);
    showCurrentDay_ = true;
    connect(this, &DrawGrid::mouseMoved, this, &TCalendrier::UpdateDayHint);
    setShowHint(true);
}

void TCalendrier::setCalendardate(TDateTime value) {
    calendardate_ = value;
    RefreshLayout();
    NotifyChange();
}

int TCalendrier::Day() const { return GetDatePart(calendardate_, DatePart::Day); }
int TCalendrier::Month() const { return GetDatePart(calendardate_, DatePart::Month); }
int TCalendrier::Year() const { return GetDatePart(calendardate_, DatePart::Year); }
void TCalendrier::setDay(int value) { setDatePart(DatePart::Day, value); }
void TCalendrier::setMonth(int value) { setDatePart(DatePart::Month, value); }
void TCalendrier::setYear(int value) { setDatePart(DatePart::Year, value); }

void TCalendrier::setDatePart(DatePart part, int value) {
    // SetDatePart throws before anything is stored when the day does not exist.
    const auto changed = SetDatePart(calendardate_, part, value, CurrentMonthLength());
    if (!changed) return;
    calendardate_ = *changed;
    RefreshLayout();
    NotifyChange();
}

void TCalendrier::setStartOfWeek(TDayOfWeek value) {
    if (value == startOfWeek_) return;
    startOfWeek_ = value;
    RefreshLayout();
}

void TCalendrier::setShowCurrentDay(bool value) {
    showCurrentDay_ = value;
    RefreshLayout();
}

int TCalendrier::MonthLength(int year, int month) const {
    if (month == 2) return IsLeap(year) ? 29 : 28;
    return ::MonthLength(year, month);
}

int TCalendrier::CurrentMonthLength() const {
    const DateParts parts = SplitDate(calendardate_);
    return MonthLength(parts.year, parts.month);
}

bool TCalendrier::IsLeap(int year) const { return ::IsLeap(year); }

void TCalendrier::RefreshLayout() {
    firstDayShift_ = ::FirstDayShift(calendardate_, startOfWeek_);
    const GridCell cell = CellOfDay(Day(), firstDayShift_);
    moveCurrent(cell.col, cell.row, true);
    update();
}

void TCalendrier::NotifyChange() {
    if (OnChange) OnChange(this);
}

MonthView TCalendrier::monthView() const {
    return {calendardate_, startOfWeek_, firstDayShift_, CurrentMonthLength()};
}

std::string TCalendrier::CellLabel(int col, int row) const {
    return ::CellLabel(col, row, monthView(), weekdayNames_);
}

int TCalendrier::dayOfCell(int col, int row) const { return ::DayOfCell(col, row, monthView()); }

TDateTime TCalendrier::dayOfMonth(int day) const {
    const DateParts parts = SplitDate(calendardate_);
    return BuildDate(parts.year, parts.month, static_cast<std::uint16_t>(day));
}

void TCalendrier::click() {
    DrawGrid::click();
    if (const int day = dayOfCell(col(), row())) setDay(day);
}

void TCalendrier::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_F2) {
        DrawGrid::keyPressEvent(event);
        return;
    }
    // Only a highlighted day: a grid just entered has none, and a header or
    // week cell is no day.
    if (selection().left >= 0 && dayOfCell(col(), row()) > 0) emit dayOpenRequested(this);
}

void TCalendrier::drawCell(int col, int row, const QRect& rect, GridCanvas& canvas) {
    QString t = QString::fromStdString(CellLabel(col, row));
    while (!t.isEmpty() && canvas.textWidth(t) > rect.width()) t.chop(1);

    const QColor savedFont = canvas.fontColor;
    const QColor savedBrush = canvas.brushColor;
    if (row == 0 || col == 7) {
        canvas.brushColor = kBlack;
        canvas.brushSolid = true;
        canvas.fontColor = kWhite;
    }
    const int n = dayOfCell(col, row);
    if (n > 0 && IsHoliday(dayOfMonth(n))) canvas.fontColor = kRed;

    // Today is read per cell, so a grid painted across midnight follows the clock.
    const DateParts today = SplitDate(Today());
    if (showCurrentDay_ && Month() == today.month && n == today.day && n > 0) {
        canvas.brushSolid = false;
        canvas.ellipse(rect, penWidth(4), kRed);
    }
    const int x = rect.left() + (rect.width() - canvas.textWidth(t)) / 2;
    const int y = rect.top() + (rect.height() - canvas.textHeight()) / 2;
    canvas.textRect(rect, x, y, t);
    canvas.fontColor = savedFont;
    canvas.brushColor = savedBrush;

    if (n > 0 && HasRecordMark(dayOfMonth(n))) {
        canvas.brushSolid = false;
        canvas.ellipse(rect, penWidth(2), kLime);
    }
    if (n > 0 && HasFollowedMark(dayOfMonth(n))) {
        canvas.brushSolid = false;
        const int inset = penWidth(2);
        canvas.ellipse(rect.adjusted(inset, inset, -inset, -inset), penWidth(2), kFuchsia);
    }
}

bool TCalendrier::HasFollowedMark(TDateTime day) const {
    const FollowedSource* followed = followedSource();
    return followed != nullptr && followed->hasFollowed(day);
}

QStringList FollowedHintRows(const FollowedSource* followed, TDateTime day) {
    QStringList rows;
    if (followed == nullptr) return rows;
    for (const FollowedLine& event : followed->followedOn(day)) {
        rows << RecordText(HintText(event.line)) + QStringLiteral("  (") +
                    QString::fromStdString(event.calendar) + QLatin1Char(')');
    }
    return rows;
}

int TCalendrier::penWidth(int width) const {
    return std::max(width, static_cast<int>(width * scale() + 0.5));
}

bool TCalendrier::HasRecordMark(TDateTime day) const {
    const OccurrenceSource* occurrences = occurrenceSource();
    if (occurrences != nullptr && occurrences->hasOccurrences(day)) return true;
    if (const DayIndex* preview = preview_ ? preview_() : nullptr)
        return DayHasRecords(*preview, day);
    const AgendaList* lines = AgendaLines();
    return lines != nullptr && DayHasRecords(*lines, day);
}

namespace {

// After a record whose alarm has a lead other than the default.
QString LeadNote(const AlarmLeads& leads, std::string_view line) {
    const int lead = leads ? leads(line) : kDefaultAlarmLeadMinutes;
    if (lead == kDefaultAlarmLeadMinutes) return {};
    return QStringLiteral(" (prévenir %1 min avant)").arg(lead);
}

}  // namespace

namespace {

constexpr QStringView kLineBreak = u"\r\n";

// What the hint shows of a source's occurrences of one day, made once while
// the source keeps them: a hovered day is asked for again at every move.
struct OccurrenceHint {
    std::weak_ptr<const std::vector<Occurrence>> of;
    // Each occurrence's row without its lead, and their length together.
    QStringList rows;
    qsizetype rowsLength = 0;
    // The occurrences that come together between two of the day's records
    // in the list of placesRevision: how many records come before them,
    // and their rows as the hint shows them when none has a lead of its own.
    struct Group {
        std::size_t place = 0;
        qsizetype first = 0, end = 0;
        QString text;
    };
    std::uint64_t placesRevision = 0;
    std::vector<Group> groups;
};

const OccurrenceHint& ReadyOccurrenceHint(
    const std::shared_ptr<const std::vector<Occurrence>>& ready, const AgendaList& lines,
    const std::vector<std::string>& records) {
    // The GUI thread's, of the last few days hovered; the weak pointer holds
    // the owner, so no other list can come at the same place.
    static std::array<OccurrenceHint, 4> kept;
    static std::size_t oldest = 0;
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const OccurrenceHint& one) {
        return !one.of.owner_before(ready) && !ready.owner_before(one.of) && one.of.lock() == ready;
    });
    const bool same = found != kept.end();
    OccurrenceHint& hint = same ? *found : kept[std::exchange(oldest, (oldest + 1) % kept.size())];
    if (!same) {
        hint = {};
        hint.of = ready;
        if (ready != nullptr) {
            hint.rows.reserve(static_cast<qsizetype>(ready->size()));
            for (const Occurrence& occurrence : *ready) {
                hint.rows << RecordText(HintText(occurrence.line)) + QStringLiteral("  ") +
                                 QString::fromStdString(occurrence.description);
                hint.rowsLength += hint.rows.back().size();
            }
        }
    }
    if (same && hint.placesRevision == lines.revision()) return hint;
    // A record goes before an occurrence it does not sort after.
    hint.groups.clear();
    hint.placesRevision = lines.revision();
    std::size_t record = 0;
    for (qsizetype occurrence = 0; occurrence < hint.rows.size(); ++occurrence) {
        while (record < records.size() &&
               lines.compare(records[record],
                             (*ready)[static_cast<std::size_t>(occurrence)].line) <= 0)
            ++record;
        if (hint.groups.empty() || hint.groups.back().place != record) {
            hint.groups.push_back({record, occurrence, occurrence, {}});
        } else {
            hint.groups.back().text += kLineBreak;
        }
        hint.groups.back().text += hint.rows[occurrence];
        hint.groups.back().end = occurrence + 1;
    }
    return hint;
}

}  // namespace

QString DayHintText(const AgendaList& lines, const OccurrenceSource* source, TDateTime day,
                    const AlarmLeads& leads) {
    const std::shared_ptr<const std::vector<Occurrence>> ready =
        source != nullptr ? source->readyOccurrencesOn(day) : nullptr;
    if ((ready == nullptr || ready->empty()) && !leads)
        return RecordText(DayRecordsText(lines, day));
    // Occurrences (in list order already) among the records, each with what
    // its series repeats.
    const std::vector<std::string> records = lines.linesOfDay(DayKey(day));
    const OccurrenceHint& occurrences = ReadyOccurrenceHint(ready, lines, records);

    // The records' text as DayRecordsText has it, converted at once: one byte
    // is one character, so a run of records is found again by its offsets.
    // Converted one by one where that fails.
    std::string bytes;
    std::vector<qsizetype> begins, ends;
    begins.reserve(records.size());
    ends.reserve(records.size());
    for (const std::string& record : records) {
        if (!begins.empty()) bytes += "\r\n";
        begins.push_back(static_cast<qsizetype>(bytes.size()));
        bytes += HintText(record);
        ends.push_back(static_cast<qsizetype>(bytes.size()));
    }
    QString converted = RecordText(bytes);
    if (converted.size() != static_cast<qsizetype>(bytes.size())) {
        converted.clear();
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i > 0) converted += kLineBreak;
            begins[i] = converted.size();
            converted += RecordText(HintText(records[i]));
            ends[i] = converted.size();
        }
    }

    QString hint;
    hint.reserve(converted.size() + occurrences.rowsLength + 2 * occurrences.rows.size());
    bool first = true;
    const auto lineBreak = [&] {
        if (!std::exchange(first, false)) hint += kLineBreak;
    };
    // Records up to `to`, a run at a time: up to and with the next one whose
    // lead is not the default.
    std::size_t record = 0;
    const auto addRecords = [&](std::size_t to) {
        while (record < to) {
            const std::size_t from = record;
            QString note;
            while (record < to && note.isEmpty()) {
                if (leads) note = LeadNote(leads, records[record]);
                ++record;
            }
            lineBreak();
            hint += QStringView(converted).sliced(begins[from], ends[record - 1] - begins[from]);
            hint += note;
        }
    };
    const auto leadOf = [&](qsizetype occurrence) {
        return LeadNote(leads, (*ready)[static_cast<std::size_t>(occurrence)].line);
    };
    for (const OccurrenceHint::Group& group : occurrences.groups) {
        addRecords(group.place);
        bool plain = true;
        for (qsizetype i = group.first; leads && plain && i < group.end; ++i)
            plain = leadOf(i).isEmpty();
        if (plain) {
            lineBreak();
            hint += group.text;
            continue;
        }
        for (qsizetype i = group.first; i < group.end; ++i) {
            lineBreak();
            hint += occurrences.rows[i];
            hint += leadOf(i);
        }
    }
    addRecords(records.size());
    return hint;
}

void TCalendrier::UpdateDayHint(QObject* /*Sender*/, Qt::KeyboardModifiers /*Shift*/, int X,
                                int Y) {
    // Built first and set once: clearing the hint before setting it again would
    // take a showing pop-up down and put it back up at every move.
    QString hint;
    const QPoint cell = mouseCoord(X, Y);
    const int n = dayOfCell(cell.x(), cell.y());
    const AgendaList* lines = AgendaLines();
    const OccurrenceSource* occurrences = occurrenceSource();
    if (n > 0 && lines != nullptr && (!lines->empty() || occurrences != nullptr)) {
        try {
            hint = DayHintText(*lines, occurrences, dayOfMonth(n), leads_);
        } catch (...) {
            // A hint is a convenience: whatever went wrong, show none.
            hint.clear();
        }
    }
    // After the records: what the calendars followed hold that day.
    if (n > 0) {
        const QStringList followed = FollowedHintRows(followedSource(), dayOfMonth(n));
        if (!followed.isEmpty()) {
            if (!hint.isEmpty()) hint += QStringLiteral("\r\n");
            hint += followed.join(QStringLiteral("\r\n"));
        }
    }
    setHint(hint);
}

void TCalendrier::resizeEvent(QResizeEvent* /*event*/) {
    const QRect client = contentsRect();
    // The row height subtracts the column count's lines too.
    const int lines = (ColCount() - 1) * GridLineWidth();
    setDefaultColWidth((client.width() - lines) / ColCount());
    setDefaultRowHeight((client.height() - lines) / RowCount());
}
