/*
 * Shows an import plan and lets the user accept or refuse it; the answer is only the dialog's
 * result code, and the caller does the adding. The constructor does all the work, from top to
 * bottom: a sentence with the totals, notes on how the text was read, then up to three tables cut
 * to the same number of rows, then the buttons. Sections with nothing to say are left out. The
 * purpose, import or follow, changes the wording and whether an empty plan may be accepted. The
 * plan is read during construction and not kept.
 */
#include "ui/ImportDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "bridge/RecordText.h"
#include "core/AgendaRecord.h"

namespace {

// Record text and file names are shown as they are, never as rich text.
QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Day first and padded with zeros: 2025, 3, 7 gives "07/03/2025".
QString DateText(int year, int month, int day) {
    return QString::asprintf("%02d/%02d/%04d", day, month, year);
}

// A table to look at only: it takes neither edits, selection nor focus, so Tab goes straight to
// the buttons. With wrapping and the horizontal bar off, a long text is cut at the column's edge.
QTableWidget* Table(const QStringList& headers, int rows, QWidget* parent) {
    auto* table = new QTableWidget(rows, static_cast<int>(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setWordWrap(false);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// Every row shown, none scrolled: the rest is counted below the table.
void FitRows(QTableWidget* table) {
    // Call this once the cells are filled, since the widths come from their contents.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Header, frame at top and bottom, then each row: a header of 24, a frame of 1 and three rows
    // of 30 give 24 + 2 + 90 = 116.
    int height = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
    for (int row = 0; row < table->rowCount(); ++row) height += table->rowHeight(row);
    table->setFixedHeight(height);
}

// The table takes ownership of the item.
void SetText(QTableWidget* table, int row, int col, const QString& text) {
    table->setItem(row, col, new QTableWidgetItem(text));  // items never read markup
}

QString RestText(std::size_t total) {
    // This test also keeps the unsigned subtraction below from wrapping. With 10 rows shown, a
    // total of 10 gives no text, 11 gives "... et 1 autre." and 25 gives "... et 15 autres."
    if (total <= static_cast<std::size_t>(ImportDialog::kShownRows)) return {};
    const std::size_t rest = total - ImportDialog::kShownRows;
    return rest == 1 ? QStringLiteral("... et 1 autre.")
                     : QStringLiteral("... et %1 autres.").arg(rest);
}

}  // namespace

// `fileName` is whatever should stand for the source in the first sentence; RunFollowCommand
// passes the calendar's name.
ImportDialog::ImportDialog(const ImportPlan& plan, const QString& fileName, Purpose purpose,
                           QWidget* parent)
    : QDialog(parent) {
    const bool follow = purpose == Purpose::Follow;
    setWindowTitle(follow ? QStringLiteral("Suivre un agenda")
                          : QStringLiteral("Importer un calendrier"));
    setMinimumWidth(560);
    auto* layout = new QVBoxLayout(this);
    const std::size_t added = plan.added.size();
    const std::size_t series = plan.series.size();
    // Only the kinds that are present are named: 2 records and 1 series read "2 rendez-vous et 1
    // répétition". With neither, the joined text is empty and selects the other sentence below.
    QStringList what;
    if (added > 0) {
        what << (added == 1 ? QStringLiteral("1 rendez-vous")
                            : QStringLiteral("%1 rendez-vous").arg(added));
    }
    if (series > 0) {
        what << (series == 1 ? QStringLiteral("1 répétition")
                             : QStringLiteral("%1 répétitions").arg(series));
    }
    const QString count = what.join(QStringLiteral(" et "));
    if (follow) {
        layout->addWidget(PlainLabel(
            count.isEmpty()
                ? QStringLiteral("« %1 » : aucun rendez-vous pour l'instant.").arg(fileName)
                : QStringLiteral("« %1 » : %2, montrés à côté de l'agenda sans y être écrits.")
                      .arg(fileName, count),
            this));
    } else {
        // Name and count are filled in by one arg() call, so a "%2" within a file name stays as it
        // is.
        layout->addWidget(PlainLabel(
            count.isEmpty()
                ? QStringLiteral("« %1 » : rien à ajouter à l'agenda.").arg(fileName)
                : QStringLiteral("« %1 » : %2 à ajouter à l'agenda.").arg(fileName, count),
            this));
    }
    if (plan.readAsWindows1252) {
        layout->addWidget(PlainLabel(
            QStringLiteral("Le fichier n'est pas en UTF-8 : son texte a été lu en Windows-1252."),
            this));
    }
    // Times in these zones were taken as local time, so the user is told which names were not
    // recognised. The names are joined first, then the sentence is chosen by their number.
    if (!plan.localTimeZones.empty()) {
        QStringList names;
        for (const std::string& name : plan.localTimeZones) {
            names << QStringLiteral("« %1 »").arg(QString::fromStdString(name));
        }
        layout->addWidget(PlainLabel(
            (names.size() == 1
                 ? QStringLiteral("Fuseau horaire inconnu, lu en heure locale : %1.")
                 : QStringLiteral("Fuseaux horaires inconnus, lus en heure locale : %1."))
                .arg(names.join(QStringLiteral(", "))),
            this));
    }
    if (added > 0) {
        // The minimum is taken in std::size_t, before the cast, so the int never has to hold more
        // than kShownRows.
        const int rows = static_cast<int>(std::min<std::size_t>(added, kShownRows));
        auto* table =
            Table({QStringLiteral("Date"), QStringLiteral("Heure"), QStringLiteral("Action")}, rows,
                  this);
        table->setObjectName(QStringLiteral("added"));
        for (int row = 0; row < rows; ++row) {
            const PlannedRecord& record = plan.added[static_cast<std::size_t>(row)];
            SetText(table, row, 0, DateText(record.year, record.month, record.day));
            // The hour is not padded: 9 gives "9H".
            SetText(table, row, 1, QStringLiteral("%1H").arg(record.hour));
            SetText(table, row, 2, RecordText(ActionText(record.line)));
        }
        FitRows(table);
        layout->addWidget(table);
        // The count is taken from the whole list, not from the rows shown.
        if (const QString rest = RestText(added); !rest.isEmpty()) {
            layout->addWidget(PlainLabel(rest, this));
        }
    }
    // Series are listed apart from the records: each takes one row with its first date and its
    // repetition in words, however many times it occurs.
    if (series > 0) {
        const int rows = static_cast<int>(std::min<std::size_t>(series, kShownRows));
        auto* table = Table({QStringLiteral("Début"), QStringLiteral("Heure"),
                             QStringLiteral("Répétition"), QStringLiteral("Action")},
                            rows, this);
        table->setObjectName(QStringLiteral("series"));
        for (int row = 0; row < rows; ++row) {
            const PlannedSeries& one = plan.series[static_cast<std::size_t>(row)];
            SetText(table, row, 0, DateText(one.year, one.month, one.day));
            SetText(table, row, 1, QStringLiteral("%1H").arg(one.hour));
            SetText(table, row, 2, QString::fromStdString(one.description));
            SetText(table, row, 3, RecordText(one.series.text));
        }
        // Fitted after the loop, as the heights and widths depend on the filled cells.
        FitRows(table);
        layout->addWidget(table);
        if (const QString rest = RestText(series); !rest.isEmpty()) {
            layout->addWidget(PlainLabel(rest, this));
        }
    }
    // Repeated events that were expanded into single records cover a limited span, given here by
    // its first and last day. The wording has three cases: following, importing beside true series
    // (hence "Les autres"), and importing without them.
    if (plan.hasRecurrence) {
        layout->addWidget(PlainLabel(
            (follow ? QStringLiteral(
                          "Les rendez-vous qui se répètent sont montrés du %1 au %2 seulement.")
             : series > 0
                 // The series above have no such window.
                 ? QStringLiteral("Les autres rendez-vous qui se répètent sont ajoutés du %1 au "
                                  "%2 seulement.")
                 : QStringLiteral(
                       "Les rendez-vous qui se répètent sont ajoutés du %1 au %2 seulement."))
                .arg(DateText(plan.firstYear, plan.firstMonth, plan.firstDay),
                     DateText(plan.lastYear, plan.lastMonth, plan.lastDay)),
            this));
    }
    // Left-out events are listed even when nothing is added, so that an empty result comes with
    // its reasons.
    if (!plan.skipped.empty()) {
        layout->addWidget(PlainLabel(QStringLiteral("Laissés de côté :"), this));
        const int rows = static_cast<int>(std::min<std::size_t>(plan.skipped.size(), kShownRows));
        auto* table = Table({QStringLiteral("Rendez-vous"), QStringLiteral("Raison")}, rows, this);
        table->setObjectName(QStringLiteral("skipped"));
        for (int row = 0; row < rows; ++row) {
            const SkippedEvent& skipped = plan.skipped[static_cast<std::size_t>(row)];
            SetText(table, row, 0, QString::fromStdString(skipped.what));
            SetText(table, row, 1, QString::fromStdString(skipped.reason));
        }
        FitRows(table);
        layout->addWidget(table);
        if (const QString rest = RestText(plan.skipped.size()); !rest.isEmpty()) {
            layout->addWidget(PlainLabel(rest, this));
        }
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* importButton =
        buttons->addButton(follow ? QStringLiteral("Suivre") : QStringLiteral("Importer"),
                           QDialogButtonBox::AcceptRole);
    QPushButton* cancelButton =
        buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    importButton->setObjectName(QStringLiteral("import"));
    cancelButton->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Nothing to add: Return then closes without pretending to import. A
    // calendar followed may fill later.
    const bool accepts = added > 0 || series > 0 || follow;
    // When importing, a plan with only skipped events leaves this button disabled, and "Annuler"
    // gets both the default and the focus. When following, the button stays enabled even for an
    // empty plan.
    importButton->setEnabled(accepts);
    (accepts ? importButton : cancelButton)->setDefault(true);
    (accepts ? importButton : cancelButton)->setFocus();
}
