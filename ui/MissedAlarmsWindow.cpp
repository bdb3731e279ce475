/*
 * Lists alarms that went by unseen and lets the user acknowledge them one at a time or all
 * together. The window stores nothing itself: it announces acknowledged records by a signal, after
 * taking them off the list. Row n of the table always stands for element n of `listed_`, so both
 * are changed together. Records may be added while the window is open, and it closes itself when
 * the last one is gone.
 */
#include "ui/MissedAlarmsWindow.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "bridge/RecordText.h"
#include "core/AgendaRecord.h"

namespace {

// The order has to match the header labels given in the constructor; the button column has an
// empty title.
enum Column { kDayCol, kHourCol, kTextCol, kButtonCol };

// Day and month names follow the default locale; in French, "vendredi 7 mars 2025".
QString DayText(TDateTime day) {
    const DateParts parts = SplitDate(day);
    return QLocale().toString(QDate(parts.year, parts.month, parts.day),
                              QStringLiteral("dddd d MMMM yyyy"));
}

// The flags leave out editing but allow selection, which works by whole rows here.
void SetText(QTableWidget* table, int row, int col, const QString& text) {
    auto* item = new QTableWidgetItem(text);  // items never read markup
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    table->setItem(row, col, item);
}

}  // namespace

MissedAlarmsWindow::MissedAlarmsWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Alarmes manquées"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Not modal, so the rest of the program can be used while the list stays open.
    setModal(false);
    setMinimumWidth(560);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("Ces alarmes sont passées pendant que l'ordinateur était éteint ou en "
                       "veille :"),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    table = new QTableWidget(0, 4, this);
    table->setObjectName(QStringLiteral("missed"));
    table->setAccessibleName(windowTitle());
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Jour"), QStringLiteral("Heure"), QStringLiteral("Action"), QString()});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab goes from the rows to their buttons and on, not from cell to cell.
    table->setTabKeyNavigation(false);
    table->setWordWrap(false);
    table->horizontalHeader()->setSectionResizeMode(kTextCol, QHeaderView::Stretch);
    intro->setBuddy(table);
    layout->addWidget(table);

    auto* buttons = new QDialogButtonBox(this);
    acknowledgeAllButton =
        buttons->addButton(QStringLiteral("Tout &acquitter"), QDialogButtonBox::AcceptRole);
    closeButton = buttons->addButton(QStringLiteral("&Fermer"), QDialogButtonBox::RejectRole);
    acknowledgeAllButton->setObjectName(QStringLiteral("acknowledgeAll"));
    closeButton->setObjectName(QStringLiteral("close"));
    connect(acknowledgeAllButton, &QPushButton::clicked, this, [this] {
        // The list and the table are emptied before the signal goes out, so a receiver that calls
        // back into addMissed() finds the two in step.
        std::vector<MissedAlarm> all = std::exchange(listed_, {});
        table->setRowCount(0);
        close();
        emit acknowledgeRequested(all);
    });
    // Closing acknowledges nothing: the rows and `listed_` stay as they are.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(buttons);
    // Return therefore closes the window rather than acknowledging everything.
    closeButton->setDefault(true);
}

void MissedAlarmsWindow::fitRows() {
    // Every row shown up to a screenful's worth; past that the list scrolls.
    constexpr int kShownRows = 10;
    // With a header of 24, a frame of 1 and rows of 30, three rows give 116. Twelve rows count as
    // ten and give 326, which is then only the minimum: the table may be stretched beyond it.
    int height = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
    for (int row = 0; row < std::min(table->rowCount(), kShownRows); ++row)
        height += table->rowHeight(row);
    table->setMinimumHeight(height);
    table->setMaximumHeight(table->rowCount() > kShownRows ? QWIDGETSIZE_MAX : height);
    resize(std::max(width(), 640), sizeHint().height());
}

void MissedAlarmsWindow::addMissed(const std::vector<MissedAlarm>& missed) {
    for (const MissedAlarm& record : missed) {
        // A record is known by its line alone. As each new one is stored before the next is
        // tested, repeats within one batch are dropped as well as those from earlier calls.
        const bool known = std::any_of(listed_.begin(), listed_.end(),
                                       [&](const MissedAlarm& m) { return m.line == record.line; });
        if (known) continue;
        const int row = table->rowCount();
        table->insertRow(row);
        // Appended just as the row is inserted at the end, which keeps both indexes equal.
        listed_.push_back(record);
        const QString day = DayText(record.day);
        const QString hour = RecordText(HourField(record.line)).trimmed();
        QString text = RecordText(ActionText(record.line));
        // An event of a calendar followed says which, as the day editor does.
        if (!record.calendar.empty())
            text += QStringLiteral("  (%1)").arg(QString::fromStdString(record.calendar));
        SetText(table, row, kDayCol, day);
        SetText(table, row, kHourCol, hour);
        SetText(table, row, kTextCol, text);
        auto* button = new QPushButton(QStringLiteral("Acquitter"), table);
        // Said whole by a screen reader: which record the button acknowledges.
        button->setAccessibleName(
            QStringLiteral("Acquitter : %1 %2 %3").arg(day, hour, text).simplified());
        // Without auto-default, Return on a focused row button still goes to "Fermer"; Space
        // presses the button.
        button->setAutoDefault(false);
        // The row is looked up at the click, because removals shift the rows and a number captured
        // here would go stale. Once the row is removed the button is in no cell, so the loop finds
        // no second match.
        connect(button, &QPushButton::clicked, this, [this, button] {
            for (int at = 0; at < table->rowCount(); ++at) {
                if (table->cellWidget(at, kButtonCol) == button) acknowledgeRow(at);
            }
        });
        table->setCellWidget(row, kButtonCol, button);
    }
    table->resizeColumnToContents(kDayCol);
    table->resizeColumnToContents(kHourCol);
    table->resizeColumnToContents(kButtonCol);
    // Selects the first row only when there is no current one, so new arrivals do not move the
    // user's place.
    if (table->currentRow() < 0 && table->rowCount() > 0) table->selectRow(0);
    fitRows();
}

void MissedAlarmsWindow::acknowledgeRow(int row) {
    // A copy, as removeRow() erases the element before the signal is sent.
    const MissedAlarm record = listed_[static_cast<std::size_t>(row)];
    removeRow(row);
    emit acknowledgeRequested({record});
}

void MissedAlarmsWindow::removeRow(int row) {
    // `row` must be a valid index; list and table lose the same one.
    listed_.erase(listed_.begin() + row);
    table->removeRow(row);
    fitRows();
    if (listed_.empty()) {
        close();
    } else {
        // The focus stays in the list rather than falling to the window.
        const int next = std::min(row, table->rowCount() - 1);
        table->selectRow(next);
        if (QWidget* button = table->cellWidget(next, kButtonCol)) button->setFocus();
    }
}
