/*
 * Shows and edits one day as a table of rows, with a panel above it to acknowledge, repeat, or set
 * the alarm lead of the current row. Callers number rows from the header as row 0, and EditorRow
 * and TableRow convert between that and the table's own numbering. Moving to another cell runs
 * StringGrid1SelectCell, which refreshes the panel and stores the lead typed for the row being
 * left. Text, original bytes, cleared marks and series words live on the cell items, while leads
 * live in maps keyed by row. The caller fills the rows, then reads them back through cellBytes,
 * rowCleared, rowLead and changedLeadRows, after commitTypedLead has taken a number still in the
 * field.
 */
#include "ui/TFormJour.h"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "bridge/RecordText.h"
#include "core/AgendaRecord.h"
#include "core/AlarmState.h"
#include "desktop/DesktopMessage.h"
#include "grid/LayoutFont.h"
#include "ui/DayEditorDelegate.h"
#include "ui/DayEditorGlyph.h"
#include "ui/DayEditorGrid.h"
#include "ui/DayEditorItem.h"
#include "ui/ErrorReport.h"
#include "ui/WindowScale.h"

namespace {

// The bytes a cell was filled from, kept to give them back unchanged.
constexpr int kOriginalBytesRole = Qt::UserRole + 1;
// Set on an action cell emptied with the Delete key.
constexpr int kClearedRole = Qt::UserRole + 2;
// On a repeating row's hour cell: what its series says in words.
constexpr int kRepeatRole = Qt::UserRole + 3;

// The header's text keeps one pixel from each edge, not the style's usual
// margins, so "Heure" fits whole in its 32-pixel column.
class NarrowHeaderStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_HeaderMargin) return 1;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

// The dialog keeps `alarmText` as a plain pointer and does not delete it; null is allowed and
// tested before use. FormCreate moves the current cell, so it must come after buildControls has
// made the grid and panel.
TFormJour::TFormJour(QWidget* parent, DesktopMessage* alarmText)
    : QDialog(parent), alarmText_(alarmText) {
    buildControls();
    FormCreate(this);
}

// Qt deletes the child widgets in the base class destructor, after the maps of this class are
// gone, so a late editingFinished would run leadFinished on dead members.
TFormJour::~TFormJour() {
    // The field loses the focus as the dialog goes, when the leads are gone.
    EditPrevenir->disconnect(this);
}

void TFormJour::buildControls() {
    setFont(LayoutFont());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The grid comes first in the focus chain so it has the focus at opening.
    buildGrid();
    // Creation order sets the focus chain, while the addWidget order below sets the layout: the
    // panel is made second but sits on top.
    buildPanel();
    layout->addWidget(Panel1);
    layout->addWidget(StringGrid1);
    move(412, 176);
    resize(407, 353);
}

void TFormJour::buildPanel() {
    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setFixedHeight(35);

    // Never shown: the label only holds the tick's pixmap, which StringGrid1DrawCell paints into
    // flag cells and setScale enlarges.
    ImageCheck = new QLabel(Panel1);
    ImageCheck->setPixmap(QPixmap::fromImage(CheckGlyphImage()));
    ImageCheck->setGeometry(384, 9, 12, 12);
    ImageCheck->hide();

    ButtonAcquiter = new QPushButton(QStringLiteral("Acquiter alarme"), Panel1);
    ButtonAcquiter->setGeometry(4, 4, 115, 25);
    // In a dialog, push buttons are auto-default unless told otherwise, and Return typed in the
    // lead field would then click one.
    ButtonAcquiter->setAutoDefault(false);
    ButtonAcquiter->setEnabled(false);
    connect(ButtonAcquiter, &QPushButton::clicked, this,
            [this]() { RunReportingErrors([this] { ButtonAcquiterClick(ButtonAcquiter); }); });

    Label1 = new QLabel(QStringLiteral("Avertir "), Panel1);
    Label1->move(144, 10);
    Label1->adjustSize();

    EditPrevenir = new QLineEdit(QStringLiteral("5"), Panel1);
    EditPrevenir->setGeometry(184, 6, 47, 21);
    EditPrevenir->setAccessibleName(QStringLiteral("Avertir, minutes avant l'heure"));
    // textEdited fires for typing only, not for the setText calls that show another row's lead, so
    // those must reset the tooltip and description themselves.
    connect(EditPrevenir, &QLineEdit::textEdited, this, &TFormJour::leadEdited);
    connect(EditPrevenir, &QLineEdit::editingFinished, this, &TFormJour::leadFinished);

    Label2 = new QLabel(QStringLiteral("mm avant"), Panel1);
    Label2->move(240, 10);
    Label2->adjustSize();

    ButtonRepeter = new QPushButton(QStringLiteral("&Répéter..."), Panel1);
    ButtonRepeter->setGeometry(296, 4, 80, 25);
    ButtonRepeter->setAutoDefault(false);
    ButtonRepeter->setEnabled(false);
    ButtonRepeter->hide();
    connect(ButtonRepeter, &QPushButton::clicked, this, [this]() {
        // The row is read before the handler runs, and the button is refreshed afterwards since
        // the handler may have changed the row's text or series.
        const int row = EditorRow(StringGrid1->currentRow());
        if (repeat_ && row > 0) RunReportingErrors([this, row] { repeat_(row); });
        updateRepeatButton();
    });
}

void TFormJour::buildGrid() {
    StringGrid1 = new DayEditorGrid(kHourRows, 3, this);
    // Asking whether a cell can be selected also acts: it commits the typed lead and switches the
    // panel to the new row.
    StringGrid1->setSelectCellHandler([this](int col, int row) {
        bool canSelect = false;
        StringGrid1SelectCell(StringGrid1, col, row, canSelect);
        return canSelect;
    });
    StringGrid1->setItemDelegate(new DayEditorDelegate(
        [this](int col, int row, const QRect& rect, QPainter& canvas, const QBrush& background) {
            StringGrid1DrawCell(StringGrid1, col, row, rect, canvas, background);
        },
        StringGrid1));
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Typing a character starts editing at once, but only in cells whose item carries the editable
    // flag, which createRowItems gives to the action column alone.
    StringGrid1->setEditTriggers(
        QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
        QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
    // Tab then leaves the grid for the panel instead of stepping from cell to cell.
    StringGrid1->setTabKeyNavigation(false);
    StringGrid1->setWordWrap(false);
    StringGrid1->setCornerButtonEnabled(false);
    StringGrid1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* rows = StringGrid1->verticalHeader();
    rows->hide();
    // Without this, the style's own minimum could make rows taller than the 16 pixels set next.
    rows->setMinimumSectionSize(0);
    rows->setDefaultSectionSize(16);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* columns = StringGrid1->horizontalHeader();
    columns->setMinimumSectionSize(0);
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    auto* headerStyle = new NarrowHeaderStyle;
    // setStyle does not take ownership, so the header is made the parent and deletes the style
    // with itself.
    headerStyle->setParent(columns);
    columns->setStyle(headerStyle);
    StringGrid1->setColumnWidth(0, 16);
    StringGrid1->setColumnWidth(1, 32);
    StringGrid1->setColumnWidth(2, 333);

    // cellItem maps row 0 to these header items; without them setCell on row 0 would find null and
    // do nothing.
    for (int col = 0; col < StringGrid1->columnCount(); ++col) {
        StringGrid1->setHorizontalHeaderItem(col, new QTableWidgetItem);
    }
    for (int row = 0; row < StringGrid1->rowCount(); ++row) createRowItems(row);
    connect(StringGrid1, &DayEditorGrid::viewportResized, this, [this]() { FormResize(this); });
    // The slots use ButtonRepeter, which buildPanel makes only after buildGrid returns, so no cell
    // may be changed or made current between here and then.
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this]() { updateRepeatButton(); });
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this]() { updateRepeatButton(); });
    StringGrid1->installEventFilter(this);
    StringGrid1->setFocus();
}

void TFormJour::createRowItems(int gridRow) {
    for (int col = 0; col < StringGrid1->columnCount(); ++col) {
        auto* item = new DayEditorItem;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (col == kActionCol) flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        StringGrid1->setItem(gridRow, col, item);
    }
}

// The header is counted: with the 18 hour rows alone this gives 19, so valid rows satisfy `row <
// rowCount()`.
int TFormJour::rowCount() const { return EditorRow(StringGrid1->rowCount()); }

int TFormJour::addRow() {
    const int gridRow = StringGrid1->rowCount();
    StringGrid1->insertRow(gridRow);
    createRowItems(gridRow);
    const int row = EditorRow(gridRow);
    // A single blank means not acknowledged. Left empty, the flag cell would be drawn with the
    // tick, since StringGrid1DrawCell compares with exactly one blank.
    setCell(kFlagCol, row, QStringLiteral(" "));
    // Grow by the new row while the window stays on the screen; past that the grid scrolls.
    const int step = StringGrid1->rowHeight(gridRow);
    const QScreen* shown = screen();
    // The greatest height allowed, leaving 40 pixels below. With a screen bottom of 1039 and the
    // window at y 176, room is 823, so growing from 353 to 369 is accepted. Without a screen it is
    // 0 and the window keeps its size.
    const int room = shown != nullptr ? shown->availableGeometry().bottom() - y() - 40 : 0;
    if (height() + step <= room) resize(width(), height() + step);
    return row;
}

void TFormJour::clearRow(int row) {
    QTableWidgetItem* item = cellItem(kActionCol, row);
    // A followed calendar's row is shown, not held: nothing to clear.
    if (row <= 0 || item == nullptr || !(item->flags() & Qt::ItemIsEditable)) return;
    item->setText(QString());
    // The mark outlives later typing; rowCleared therefore also requires that the cell holds no
    // action text, and new text cancels the clearing without touching the mark.
    item->setData(kClearedRole, true);
    // The selection has not moved, so the acknowledge button is brought up to date by asking about
    // the same cell again; the answer itself is not needed.
    if (EditorRow(StringGrid1->currentRow()) == row) {
        bool canSelect = false;
        StringGrid1SelectCell(StringGrid1, kActionCol, row, canSelect);
    }
}

bool TFormJour::rowCleared(int row) const {
    const QTableWidgetItem* item = row > 0 ? cellItem(kActionCol, row) : nullptr;
    return item != nullptr && item->data(kClearedRole).toBool() &&
           !HoldsActionText(RecordBytes(item->text()));
}

bool TFormJour::eventFilter(QObject* watched, QEvent* event) {
    // Keys reach the grid itself only while no cell editor is open: the open
    // editor takes Delete for its own text.
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        StringGrid1->currentColumn() == kActionCol) {
        clearRow(EditorRow(StringGrid1->currentRow()));
        // Delete is consumed even when clearRow refused a read-only row, so the grid never sees it
        // in this column.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Lengths are multiplied from their present values while the font starts again from LayoutFont, so
// this is meant to be called once, on the layout as built; a second call would compound the sizes.
void TFormJour::setScale(double scale) {
    // No larger than the screen holds, title bar included.
    if (const QScreen* shown = screen()) {
        const QSize room = shown->availableGeometry().size() -
                           QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
        // For a 407 by 353 window with 1280 by 690 of room, a requested 2.5 is cut to 690 / 353,
        // about 1.95, the smallest of the three.
        scale = std::min({scale, static_cast<double>(room.width()) / width(),
                          static_cast<double>(room.height()) / height()});
    }
    if (scale <= 1.0) {
        PlaceWhollyOnScreen(*this);
        return;
    }
    // Rounds to the nearest pixel: at 1.5 the panel's 35 becomes 52.5, then 53.
    const auto by = [scale](int length) { return static_cast<int>(length * scale + 0.5); };
    const auto scaled = [&by](const QRect& rect) {
        return QRect(by(rect.x()), by(rect.y()), by(rect.width()), by(rect.height()));
    };
    // Set before the labels are measured, because adjustSize below sizes them from the font they
    // inherit.
    setFont(ScaledFont(LayoutFont(), scale));
    Panel1->setFixedHeight(by(Panel1->height()));
    for (QWidget* control :
         {static_cast<QWidget*>(ButtonAcquiter), static_cast<QWidget*>(EditPrevenir),
          static_cast<QWidget*>(ButtonRepeter)}) {
        control->setGeometry(scaled(control->geometry()));
    }
    for (QLabel* label : {Label1, Label2}) {
        label->move(by(label->x()), by(label->y()));
        label->adjustSize();
    }
    ImageCheck->setGeometry(scaled(ImageCheck->geometry()));
    // The label's geometry is scaled first since the pixmap takes its size from it: at 1.5 the
    // tick goes from 12 to 18 pixels.
    ImageCheck->setPixmap(ImageCheck->pixmap().scaled(ImageCheck->size(), Qt::IgnoreAspectRatio,
                                                      Qt::SmoothTransformation));
    QHeaderView* rows = StringGrid1->verticalHeader();
    const int rowHeight = by(rows->defaultSectionSize());
    rows->setDefaultSectionSize(rowHeight);
    // The new default serves rows added later; rows already present are set one by one.
    for (int row = 0; row < StringGrid1->rowCount(); ++row)
        StringGrid1->setRowHeight(row, rowHeight);
    // The action column is left out because FormResize gives it whatever width remains.
    for (const int col : {kFlagCol, kHourCol}) {
        StringGrid1->setColumnWidth(col, by(StringGrid1->columnWidth(col)));
    }
    resize(by(width()), by(height()));
    move(by(x()), by(y()));
    PlaceWhollyOnScreen(*this);
    FormResize(this);
}

// Row 1 is also the starting value of leadRow_, so the lead field and the current cell speak of
// the same row from the start.
void TFormJour::FormCreate(QObject*) {
    // The cells are still empty here, so the button stays disabled until the
    // user picks another cell.
    StringGrid1->focusCell(kActionCol, 1);
}

// Gives the action column what the other two leave: a viewport of 390 with columns of 16 and 32
// yields 342. It also runs when only the viewport changes, as when a scroll bar appears and the
// dialog keeps its size.
void TFormJour::FormResize(QObject*) {
    const int width = StringGrid1->viewport()->width() - StringGrid1->columnWidth(1) -
                      StringGrid1->columnWidth(0);
    StringGrid1->setColumnWidth(kActionCol, std::max(width, 0));
}

void TFormJour::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize(this);
}

namespace {

const QString kLeadMessage =
    QStringLiteral("Indiquer un nombre de minutes, de 0 à %1.").arg(kMaxAlarmLeadMinutes);

// A whole number of minutes in range, blanks around allowed.
std::optional<int> ReadLeadMinutes(const QString& text) {
    const QString trimmed = text.trimmed();
    // The digit test turns away signs and decimals that toInt might otherwise take, so the result
    // cannot be negative: " 15 " gives 15, while "-5", "+5" and "" give nothing.
    if (trimmed.isEmpty() ||
        !std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    bool ok = false;
    const int minutes = trimmed.toInt(&ok);
    // `ok` is false for a run of digits too long for an int.
    if (!ok || minutes > kMaxAlarmLeadMinutes) return std::nullopt;
    return minutes;
}

}  // namespace

// Leaves changedLeads_ alone, so leads filled in by the program are not reported as the user's
// changes.
void TFormJour::setRowLead(int row, int minutes) {
    leads_[row] = minutes;
    if (row == leadRow_) EditPrevenir->setText(QString::number(minutes));
}

int TFormJour::rowLead(int row) const {
    const auto found = leads_.find(row);
    return found != leads_.end() ? found->second : kDefaultAlarmLeadMinutes;
}

// Rows come in ascending order, once each. A row stays listed even if the user later types its
// first lead again.
std::vector<int> TFormJour::changedLeadRows() const {
    return {changedLeads_.begin(), changedLeads_.end()};
}

void TFormJour::leadEdited(const QString& text) {
    // Taken once typed whole (Return, leaving the field, another row, the
    // editor closing): "1441" is never 144 on the way.
    const QString message = ReadLeadMinutes(text) ? QString() : kLeadMessage;
    EditPrevenir->setToolTip(message);
    EditPrevenir->setAccessibleDescription(message);
}

// Writes to leadRow_, the row the field was filled for, not to the grid's current row. An
// unchanged number is skipped so that merely passing through the field marks nothing: with row 3
// at 5, typing 15 stores 15 and lists row 3, while "abc" does neither.
void TFormJour::commitTypedLead() {
    const std::optional<int> minutes = ReadLeadMinutes(EditPrevenir->text());
    if (!minutes || *minutes == rowLead(leadRow_)) return;
    leads_[leadRow_] = *minutes;
    changedLeads_.insert(leadRow_);
}

void TFormJour::leadFinished() {
    commitTypedLead();
    if (ReadLeadMinutes(EditPrevenir->text())) return;
    // Said where the number is typed; the row keeps its lead.
    QToolTip::showText(EditPrevenir->mapToGlobal(QPoint(0, EditPrevenir->height())), kLeadMessage,
                       EditPrevenir);
}

void TFormJour::StringGrid1SelectCell(QObject*, int ACol, int ARow, bool& CanSelect) {
    // An added row holds a line even without text (a pending alarm to stop), until cleared.
    const QTableWidgetItem* action = cellItem(kActionCol, ARow);
    const bool readOnly = action != nullptr && !(action->flags() & Qt::ItemIsEditable);
    // Computed for the row asked about even if the selection is then refused. Rows whose action
    // cell is not editable can't be acknowledged.
    ButtonAcquiter->setEnabled(!readOnly && (HoldsActionText(cellBytes(kActionCol, ARow)) ||
                                             (isAddedRow(ARow) && !rowCleared(ARow))));
    CanSelect = ACol == kActionCol && ARow > 0;
    if (CanSelect && ARow != leadRow_) {
        // Must run before leadRow_ moves on, or the number typed for the old row would be stored
        // under the new one.
        commitTypedLead();
        leadRow_ = ARow;
        EditPrevenir->setText(QString::number(rowLead(ARow)));
        EditPrevenir->setToolTip(QString());
        EditPrevenir->setAccessibleDescription(QString());
    }
}

void TFormJour::StringGrid1DrawCell(QObject*, int ACol, int ARow, const QRect& Rect,
                                    QPainter& Canvas, const QBrush& Background) {
    // A repeating row not acknowledged shows the series' mark where the tick would be.
    if (ACol == kFlagCol && ARow > 0 && cell(kFlagCol, ARow) == QStringLiteral(" ") &&
        rowRepeats(ARow)) {
        Canvas.drawText(Rect, Qt::AlignCenter, QStringLiteral("↻"));
        return;
    }
    // Here any flag text other than one blank counts as acknowledged and gets the tick.
    if (ACol != kFlagCol || ARow <= 0 || cell(kFlagCol, ARow) == QStringLiteral(" ")) return;
    // Cover the flag letter, then lay the tick over it.
    Canvas.fillRect(Rect, Background);
    Canvas.drawPixmap(Rect.topLeft(), ImageCheck->pixmap());
}

// Works as a toggle between "V" and a blank. Only setting the flag erases the alarm text; taking
// it back does not restore it. Whether the row holds anything to acknowledge is decided by the
// button's enabled state, not here.
void TFormJour::ButtonAcquiterClick(QObject*) {
    const int row = EditorRow(StringGrid1->currentRow());
    if (row <= 0) return;
    if (cell(kFlagCol, row) != QStringLiteral(" ")) {
        setCell(kFlagCol, row, QStringLiteral(" "));
        return;
    }
    setCell(kFlagCol, row, QStringLiteral("V"));
    if (alarmText_ != nullptr) alarmText_->ClearDesktopMessage();
}

QTableWidgetItem* TFormJour::cellItem(int col, int row) const {
    return row == 0 ? StringGrid1->horizontalHeaderItem(col)
                    : StringGrid1->item(TableRow(row), col);
}

QString TFormJour::cell(int col, int row) const {
    const QTableWidgetItem* item = cellItem(col, row);
    return item != nullptr ? item->text() : QString();
}

void TFormJour::setCell(int col, int row, const QString& text) {
    QTableWidgetItem* item = cellItem(col, row);
    if (item == nullptr) return;
    // Text set by the program is new content, so the old bytes and the cleared mark are dropped
    // with it. A cell outside the grid is ignored.
    item->setData(kOriginalBytesRole, QVariant());
    item->setData(kClearedRole, QVariant());
    item->setText(text);
}

void TFormJour::setCellBytes(int col, int row, std::string_view bytes) {
    // setCell comes first because it wipes the stored bytes. The QByteArray below is a copy, so
    // the caller's buffer need not outlive the call.
    setCell(col, row, RecordText(bytes));
    if (QTableWidgetItem* item = cellItem(col, row)) {
        item->setData(kOriginalBytesRole,
                      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
}

std::string TFormJour::cellBytes(int col, int row) const {
    const QString text = cell(col, row);
    if (const QTableWidgetItem* item = cellItem(col, row)) {
        const QVariant original = item->data(kOriginalBytesRole);
        if (original.isValid()) {
            const QByteArray bytes = original.toByteArray();
            const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            // Typing does not remove the stored bytes, so an edit is detected by decoding them
            // again and comparing; text typed back to what it was yields the original bytes.
            if (RecordText(view) == text) return std::string(view);
        }
    }
    // A record is one line of the file: a pasted line break or NUL would cut
    // it in two (or end the file's text), so each becomes a blank.
    std::string bytes = RecordBytes(text);
    // Each character is replaced singly, so a pasted "A\r\nB" becomes A and B with two blanks
    // between them.
    std::replace_if(
        bytes.begin(), bytes.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; },
        ' ');
    return bytes;
}

// An empty function hides the button again, and updateRepeatButton also keeps it disabled.
void TFormJour::setRepeatHandler(std::function<void(int row)> handler) {
    repeat_ = std::move(handler);
    ButtonRepeter->setVisible(static_cast<bool>(repeat_));
    updateRepeatButton();
}

void TFormJour::updateRepeatButton() {
    const int row = EditorRow(StringGrid1->currentRow());
    // Added rows, from 19 on, never enable the button, even with text. An hour row emptied of its
    // text still does while it is marked as repeating.
    ButtonRepeter->setEnabled(repeat_ && row > 0 && row <= kHourRows &&
                              (HoldsActionText(cellBytes(kActionCol, row)) || rowRepeats(row)));
}

void TFormJour::setRowRepeat(int row, const QString& description) {
    if (row <= 0 || row >= rowCount()) return;
    // An invalid QVariant removes the value from the role, which is how an empty description takes
    // the mark away.
    const QVariant words = description.isEmpty() ? QVariant() : QVariant(description);
    for (int col = 0; col < StringGrid1->columnCount(); ++col) {
        // No null test is needed: the range check above keeps to existing rows, and createRowItems
        // gave each of their cells an item.
        QTableWidgetItem* item = cellItem(col, row);
        item->setData(Qt::ToolTipRole, words);
        item->setData(Qt::AccessibleDescriptionRole, words);
    }
    cellItem(kHourCol, row)->setData(kRepeatRole, words);
    updateRepeatButton();
}

// The words themselves are the mark: there is no separate flag, so a row repeats exactly when its
// description is not empty.
bool TFormJour::rowRepeats(int row) const { return !rowRepeatDescription(row).isEmpty(); }

QString TFormJour::rowRepeatDescription(int row) const {
    const QTableWidgetItem* item = row > 0 ? cellItem(kHourCol, row) : nullptr;
    return item != nullptr ? item->data(kRepeatRole).toString() : QString();
}
