#include "grid/YearView.h"

#include <QLabel>
#include <QLocale>

#include "core/Clock.h"
#include "grid/TCalendrier.h"

namespace {

QLabel* MakeMonthLabel(int month, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(QLocale().standaloneMonthName(month, QLocale::LongFormat));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 255));
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    QFont font = parent->font();
    font.setPointSize(11);
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

YearView::YearView(int year, QWidget* parent) : QWidget(parent), circledDay_(Today()) {
    for (int month = 1; month <= 12; ++month) {
        const int row = (month - 1) / 4;
        const int col = (month - 1) % 4;
        auto* grid = new TCalendrier(this);
        MonthGrids.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col)) = grid;
        QLabel* label = MakeMonthLabel(month, this);
        MonthLabels.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col)) = label;
        label->setGeometry(col * kMonthWidth, (kLabelHeight + grid->height()) * row, kMonthWidth,
                           kLabelHeight);

        grid->setDay(1);
        grid->setMonth(month);
        grid->setYear(year);
        grid->setObjectName(QStringLiteral("mois%1").arg(month));
        grid->resize(kMonthWidth, grid->height());
        grid->setOptions((grid->options() | goDrawFocusSelected) & ~GridOptions(goRangeSelect));
        grid->move(col * kMonthWidth, label->y() + kLabelHeight);
        grid->setSelection(NoSelection);
        grid->setRecordSource([this] { return AgendaLines(); });
        grid->setDayPreview([this] { return DayPreview(); });
    }
    // Sized to the months once and for all.
    const QRect months = childrenRect();
    setFixedSize(months.right() + 1, months.bottom() + 1);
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
    for (TCalendrier* grid : grids()) grid->update();
}
