#pragma once
// The twelve months of one year, four to a row, each grid under a label with
// its month's name. Owns its grids and labels. At its default size the
// months have their layout's sizes; a larger view scales them, their fonts
// and hints by the factor it grew by (the smaller of width and height).

#include <QWidget>
#include <array>
#include <functional>

#include "core/AgendaLines.h"
#include "core/Alarm.h"
#include "core/Calendar.h"
#include "core/FollowedSource.h"
#include "core/SeriesCalendar.h"

class QLabel;
class QMenu;
class TCalendrier;

class YearView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMonthWidth = 180;
    static constexpr int kLabelHeight = 18;
    static constexpr int kGridHeight = 120;
    static constexpr QSize kDefaultSize{4 * kMonthWidth, 3 * (kLabelHeight + kGridHeight)};

    // Month names come from the default locale; the labels' font from the parent's.
    explicit YearView(int year, QWidget* parent = nullptr);

    // Three rows of four months: [i][j] shows month i * 4 + j + 1.
    std::array<std::array<TCalendrier*, 4>, 3> MonthGrids{};
    std::array<std::array<QLabel*, 4>, 3> MonthLabels{};

    // Month 1..12.
    TCalendrier* grid(int month) const { return atMonth(MonthGrids, month); }
    QLabel* label(int month) const { return atMonth(MonthLabels, month); }
    // In month order.
    std::array<TCalendrier*, 12> grids() const;

    // Where every grid reads the records from; the list it gives may be null,
    // and an empty source unlinks the grids.
    void setRecordSource(std::function<const AgendaList*()> source);
    // The list the grids read; null when there is none.
    const AgendaList* AgendaLines() const { return records_ ? records_() : nullptr; }
    // The days read ahead of the list, which the grids circle until the list
    // is there; null (the default) once it is. Not owned; the caller repaints.
    void setDayPreview(const DayIndex* days);
    const DayIndex* DayPreview() const { return preview_; }
    // The occurrences of repeated records every grid marks and hints; null
    // (the default) for none. Not owned.
    void setOccurrenceSource(const OccurrenceSource* source) { occurrences_ = source; }
    const OccurrenceSource* occurrenceSource() const { return occurrences_; }
    // The calendars followed every grid circles and hints; null for none.
    void setFollowedSource(const FollowedSource* source) { followed_ = source; }
    const FollowedSource* followedSource() const { return followed_; }
    // The records' alarm leads, which the hints tell where not the default.
    void setLeads(AlarmLeads leads) { leads_ = std::move(leads); }
    const AlarmLeads& leads() const { return leads_; }
    void setPopupMenu(QMenu* menu);
    // Repaints the grids when the day is no longer the one they circled:
    // at midnight nothing else may repaint them.
    void followToday();

    // How many times its default size the view is drawn; 1 at that size.
    double scale() const { return scale_; }
    // Resizes the view and lays the months out in it at once, shown or not
    // (a hidden widget has its resize event only when shown).
    void fitTo(QSize size);
    // The factor a view of `size` is drawn at.
    static double ScaleFor(QSize size);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Places the months in the view's size, and scales the fonts when the
    // factor changed.
    void layOutMonths();

    QFont gridFont_;
    QFont labelFont_;
    double scale_ = 0.0;
    std::function<const AgendaList*()> records_;
    const DayIndex* preview_ = nullptr;
    const OccurrenceSource* occurrences_ = nullptr;
    const FollowedSource* followed_ = nullptr;
    AlarmLeads leads_;
    TDateTime circledDay_;

    template <typename T>
    static T* atMonth(const std::array<std::array<T*, 4>, 3>& months, int month) {
        const auto index = static_cast<std::size_t>(month - 1);
        return months.at(index / 4).at(index % 4);
    }
};
