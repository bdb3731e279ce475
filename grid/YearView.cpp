/*
 * Builds a year as twelve month grids under name labels and keeps them fitted to the view's size.
 * The constructor makes the grids, hands them closures that read the view's fields when called,
 * and then lays them out; later resizes come back through the same layout. Fonts and grid scales
 * are derived from one factor, remembered so that they are set again only when it changes.
 */
#include "grid/YearView.h"

#include <QLabel>
#include <QLocale>
#include <algorithm>

#include "core/Clock.h"
#include "grid/LayoutFont.h"
#include "grid/TCalendrier.h"

namespace {

QLabel* MakeMonthLabel(int month, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(QLocale().standaloneMonthName(month, QLocale::LongFormat));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Without this the label would not paint its Window colour.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 255));
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setFont(font);
    return label;
}

}  // namespace

YearView::YearView(int year, QWidget* parent) : QWidget(parent), circledDay_(Today()) {
    gridFont_ = font();
    labelFont_ = font();
    labelFont_.setPointSize(11);
    labelFont_.setBold(true);
    for (int month = 1; month <= 12; ++month) {
        const int row = (month - 1) / 4;
        const int col = (month - 1) % 4;
        auto* grid = new TCalendrier(this);
        MonthGrids.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col)) = grid;
        QLabel* label = MakeMonthLabel(month, labelFont_, this);
        MonthLabels.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col)) = label;

        // The day goes first: a new grid holds today's date, and on the 31st setMonth(2) would
        // throw because February lacks that day. Day 1 exists in every month, so the month and
        // year can then follow.
        grid->setDay(1);
        grid->setMonth(month);
        grid->setYear(year);
        grid->setObjectName(QStringLiteral("mois%1").arg(month));
        grid->setOptions((grid->options() | goDrawFocusSelected) & ~GridOptions(goRangeSelect));
        grid->setSelection(NoSelection);
        // The closures look the source up at each call, so one set on the view later reaches the
        // grids without linking them again.
        grid->setRecordSource([this] { return AgendaLines(); });
        grid->setDayPreview([this] { return DayPreview(); });
        grid->setOccurrenceSource([this] { return occurrenceSource(); });
        grid->setFollowedSource([this] { return followedSource(); });
        grid->setLeads([this](std::string_view line) {
            return leads_ ? leads_(line) : kDefaultAlarmLeadMinutes;
        });
    }
    resize(kDefaultSize);
    layOutMonths();
}

// The smaller ratio wins, so nothing outgrows its share: 1440 x 621 against the default 720 x 414
// gives 2.0 and 1.5, hence 1.5.
double YearView::ScaleFor(QSize size) {
    return std::min(static_cast<double>(size.width()) / kDefaultSize.width(),
                    static_cast<double>(size.height()) / kDefaultSize.height());
}

void YearView::fitTo(QSize size) {
    resize(size);
    layOutMonths();
}

void YearView::resizeEvent(QResizeEvent* /*event*/) { layOutMonths(); }

void YearView::layOutMonths() {
    const double scale = ScaleFor(size());
    // scale_ starts at 0, so the first layout sets the fonts even at factor 1.
    if (scale != scale_) {
        scale_ = scale;
        // Scaled from the font kept at construction, not from the grid's present one, so that
        // repeated resizes do not compound.
        const QFont gridFont = ScaledFont(gridFont_, scale);
        for (TCalendrier* grid : grids()) {
            grid->setFont(gridFont);
            grid->setScale(scale);
        }
        const QFont labelFont = ScaledFont(labelFont_, scale);
        for (int month = 1; month <= 12; ++month) label(month)->setFont(labelFont);
    }
    // The months share the view evenly; each label keeps its share of the row.
    const int labelHeight = static_cast<int>(kLabelHeight * scale + 0.5);
    // Neighbours share an edge, so rounding leaves no gap or overlap: a width of 722 gives edges
    // 0, 180, 361, 541 and 722. The product is taken in long long so that it cannot overflow an
    // int.
    const auto edge = [](int index, int extent, int parts) {
        return static_cast<int>(static_cast<long long>(index) * extent / parts);
    };
    for (int month = 1; month <= 12; ++month) {
        const int row = (month - 1) / 4;
        const int col = (month - 1) % 4;
        const int left = edge(col, width(), 4);
        const int right = edge(col + 1, width(), 4);
        const int top = edge(row, height(), 3);
        const int bottom = edge(row + 1, height(), 3);
        label(month)->setGeometry(left, top, right - left, labelHeight);
        grid(month)->setGeometry(left, top + labelHeight, right - left, bottom - top - labelHeight);
    }
}

std::array<TCalendrier*, 12> YearView::grids() const {
    std::array<TCalendrier*, 12> inOrder{};
    for (int month = 1; month <= 12; ++month)
        inOrder.at(static_cast<std::size_t>(month - 1)) = grid(month);
    return inOrder;
}

void YearView::setRecordSource(std::function<const AgendaList*()> source) {
    records_ = std::move(source);
}

void YearView::setDayPreview(const DayIndex* days) { preview_ = days; }

void YearView::setPopupMenu(QMenu* menu) {
    for (TCalendrier* grid : grids()) grid->setPopupMenu(menu);
}

void YearView::followToday() {
    const TDateTime today = Today();
    if (today == circledDay_) return;
    circledDay_ = today;
    // A repaint is enough, as drawCell asks for today's date itself; circledDay_ serves just to
    // notice the change.
    for (TCalendrier* grid : grids()) grid->update();
}
