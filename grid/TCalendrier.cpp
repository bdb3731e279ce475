#include "grid/TCalendrier.h"

#include <QKeyEvent>
#include <QLocale>
#include <QResizeEvent>
#include <QStringList>
#include <algorithm>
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

// Each occurrence's row without its lead, made once while the source keeps
// the same occurrences: a hovered day is asked for again at every move.
const QStringList& OccurrenceRows(const std::shared_ptr<const std::vector<Occurrence>>& ready) {
    // The GUI thread's; the weak pointer holds the owner, so no other list
    // can come at the same place.
    static std::weak_ptr<const std::vector<Occurrence>> rowsOf;
    static QStringList rows;
    if (!rowsOf.owner_before(ready) && !ready.owner_before(rowsOf) && rowsOf.lock() == ready)
        return rows;
    rows.clear();
    if (ready != nullptr) {
        rows.reserve(static_cast<qsizetype>(ready->size()));
        for (const Occurrence& occurrence : *ready)
            rows << RecordText(HintText(occurrence.line)) + QStringLiteral("  ") +
                        QString::fromStdString(occurrence.description);
    }
    rowsOf = ready;
    return rows;
}

}  // namespace

QString DayHintText(const AgendaList& lines, const OccurrenceSource* source, TDateTime day,
                    const AlarmLeads& leads) {
    const std::shared_ptr<const std::vector<Occurrence>> ready =
        source != nullptr ? source->readyOccurrencesOn(day) : nullptr;
    if ((ready == nullptr || ready->empty()) && !leads)
        return RecordText(DayRecordsText(lines, day));
    // Occurrences (in list order already) among the records, each with what
    // its series repeats. Records in a row are converted at once.
    const QStringList& rows = OccurrenceRows(ready);
    const std::vector<std::string> records = lines.linesOfDay(DayKey(day));
    QString hint;
    std::string run;
    const auto flush = [&] {
        if (!run.empty()) hint += RecordText(run);
        run.clear();
    };
    bool first = true;
    auto record = records.begin();
    qsizetype occurrence = 0;
    while (record != records.end() || occurrence < rows.size()) {
        if (!std::exchange(first, false)) run += "\r\n";
        if (occurrence == rows.size() ||
            (record != records.end() &&
             lines.compare(*record, (*ready)[static_cast<std::size_t>(occurrence)].line) <= 0)) {
            run += HintText(*record);
            if (const QString note = LeadNote(leads, *record); !note.isEmpty()) {
                flush();
                hint += note;
            }
            ++record;
        } else {
            flush();
            hint += rows[occurrence] +
                    LeadNote(leads, (*ready)[static_cast<std::size_t>(occurrence)].line);
            ++occurrence;
        }
    }
    flush();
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
