#pragma once
// One month as a grid of 8 x 7 cells: weekday names in row 0, day numbers in
// rows 1 to 6, ISO week numbers in column 7. Holidays red, today circled red,
// days with records circled lime; hovering a day lists its records.

#include <functional>

#include "core/AgendaLines.h"
#include "core/Alarm.h"
#include "core/Calendar.h"
#include "core/FollowedSource.h"
#include "core/SeriesCalendar.h"
#include "grid/DrawGrid.h"

// The hint of a day: its records' HintText in list order, its occurrences
// among them, each followed by its series in words, and by its alarm's lead
// where that is not the default.
QString DayHintText(const AgendaList& lines, const OccurrenceSource* occurrences, TDateTime day,
                    const AlarmLeads& leads = {});
// The rows the hint shows after the records: the events of the calendars
// followed, each with its calendar's name.
QStringList FollowedHintRows(const FollowedSource* followed, TDateTime day);

class TCalendrier : public DrawGrid {
    Q_OBJECT
  public:
    explicit TCalendrier(QWidget* owner = nullptr);

    // Where the records come from: the year view's list (YearView::AgendaLines).
    using RecordSource = std::function<const AgendaList*()>;
    void setRecordSource(RecordSource source) { records_ = std::move(source); }
    // The record list, only read, never owned; null when there is none.
    const AgendaList* AgendaLines() const { return records_ ? records_() : nullptr; }
    // While the list is still being read, the days read ahead of it that
    // have records (the first picture of a big file); null once the list is
    // there. YearView::DayPreview.
    using DayPreview = std::function<const DayIndex*()>;
    void setDayPreview(DayPreview preview) { preview_ = std::move(preview); }
    // Where the occurrences of repeated records come from (YearView's); none
    // when it gives null.
    using Occurrences = std::function<const OccurrenceSource*()>;
    void setOccurrenceSource(Occurrences source) { occurrences_ = std::move(source); }
    const OccurrenceSource* occurrenceSource() const {
        return occurrences_ ? occurrences_() : nullptr;
    }
    // Where the events of the calendars followed come from (YearView's);
    // none when it gives null.
    using Followed = std::function<const FollowedSource*()>;
    void setFollowedSource(Followed source) { followed_ = std::move(source); }
    const FollowedSource* followedSource() const { return followed_ ? followed_() : nullptr; }
    // Whether the day is circled fuchsia: a followed calendar has an event then.
    bool HasFollowedMark(TDateTime day) const;
    // The records' alarm leads, for the hint; none: every one the default.
    void setLeads(AlarmLeads leads) { leads_ = std::move(leads); }
    // Whether the day is circled lime: from the preview while there is one,
    // and for a day a series falls on.
    bool HasRecordMark(TDateTime day) const;
    // Called by NotifyChange with this grid as sender.
    std::function<void(QObject* Sender)> OnChange;

    // Writing always lays out again and announces the change, even for the same value.
    TDateTime calendardate() const { return calendardate_; }
    void setCalendardate(TDateTime value);
    TDateTime date() const { return calendardate_; }
    void setDate(TDateTime value) { setCalendardate(value); }

    // Writing a value out of range or already held changes nothing. Writing a
    // month or year whose month lacks the grid's day throws DateConversionError
    // and keeps everything as it was.
    int Day() const;
    void setDay(int value);
    int Month() const;
    void setMonth(int value);
    int Year() const;
    void setYear(int value);

    TDayOfWeek StartOfWeek() const { return startOfWeek_; }
    void setStartOfWeek(TDayOfWeek value);
    bool ShowCurrentDay() const { return showCurrentDay_; }
    void setShowCurrentDay(bool value);
    // Kept for the owner; the grid itself never reads it.
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool value) { readOnly_ = value; }

    // The day number in column 0 of row 1.
    int FirstDayShift() const { return firstDayShift_; }

    virtual int MonthLength(int year, int month) const;
    virtual int CurrentMonthLength() const;
    virtual bool IsLeap(int year) const;
    virtual void RefreshLayout();

    void NotifyChange();
    std::string CellLabel(int col, int row) const;
    // The day of the month a cell shows, or 0 (header, week column, blank).
    int dayOfCell(int col, int row) const;
    void UpdateDayHint(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y);

  signals:
    // Return or F2 on a highlighted day: the day is to be opened, as a double
    // click opens it.
    void dayOpenRequested(QObject* sender);

  protected:
    void drawCell(int col, int row, const QRect& rect, GridCanvas& canvas) override;
    void click() override;
    void keyPressEvent(QKeyEvent* event) override;
    // Cells share the client area evenly; the base's own handling is not wanted.
    void resizeEvent(QResizeEvent* event) override;

  private:
    MonthView monthView() const;
    // A circle's pen, as thick for the cell as at the layout's size.
    int penWidth(int width) const;
    void setDatePart(DatePart part, int value);
    // The grid's year and month with day n.
    TDateTime dayOfMonth(int day) const;

    RecordSource records_;
    AlarmLeads leads_;
    DayPreview preview_;
    Occurrences occurrences_;
    Followed followed_;
    TDateTime calendardate_ = 0;
    int firstDayShift_ = 1;
    bool readOnly_ = false;
    TDayOfWeek startOfWeek_ = 0;
    bool showCurrentDay_ = false;
    WeekdayNames weekdayNames_;
};
