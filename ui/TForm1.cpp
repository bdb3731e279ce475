#include "ui/TForm1.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "bridge/RecordText.h"
#include "core/AgendaFile.h"
#include "core/AgendaLines.h"
#include "core/Alarm.h"
#include "core/Calendar.h"
#include "core/Clock.h"
#include "desktop/DesktopMessage.h"
#include "desktop/TIconForm.h"
#include "grid/LayoutFont.h"
#include "grid/TCalendrier.h"
#include "grid/YearView.h"
#include "ui/DayCommand.h"
#include "ui/ErrorReport.h"
#include "ui/IntegerText.h"
#include "ui/MainWindowAlarmSide.h"

bool ShowAtStart = true;

namespace {
const QString kProgramTitle = QStringLiteral("Calepin");
// The title until FormCreate puts the current year in it.
const QString kCaptionBeforeCreate = QStringLiteral("Calepin V1.04 (2005)");

// A quit request taken by the running loop. exit(), unlike quit(), never
// sends the windows a close of their own, which would ask the close query.
// Posted to the window, so a request goes away with a window that never ran.
void PostQuit(QObject* window) {
    QMetaObject::invokeMethod(
        window, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
}  // namespace

TForm1::TForm1(std::filesystem::path agendaFile, bool argumentMode,
               std::unique_ptr<AgendaPreload> preload, QWidget* parent)
    : QWidget(parent),
      store_(std::move(agendaFile)),
      argumentMode_(argumentMode),
      preload_(std::move(preload)) {
    buildControls();
    // A failure here is reported and the rest of the creation skipped; the
    // window exists all the same.
    RunReportingErrors([this] { FormCreate(this); });
    if (TrayIcon != nullptr) {
        TrayIcon->setMainWindow(this, [this] { return FormCloseQuery(this); });
    }
}

TForm1::~TForm1() {
    RunReportingErrors([this] { FormDestroy(this); });
    // The list outlives no window that reads it.
    linkGrids(nullptr);
    AgendaLines.reset();
}

void TForm1::buildControls() {
    setWindowTitle(kCaptionBeforeCreate);
    setFont(LayoutFont());
    move(-1, 112);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MenuInscrireaction = PopupMenu1->addAction(QStringLiteral("Inscrire/supprimer une action"));
    N1 = PopupMenu1->addSeparator();
    MEnuChangerAnnee = PopupMenu1->addAction(QStringLiteral("Changer l'année"));
    MenuExporter = PopupMenu1->addAction(QStringLiteral("Exporter (iCalendar)..."));
    ConnectHandler(MenuInscrireaction, &QAction::triggered, this, &TForm1::MenuInscrireactionClick);
    ConnectHandler(MEnuChangerAnnee, &QAction::triggered, this, &TForm1::MEnuChangerAnneeClick);
    ConnectHandler(MenuExporter, &QAction::triggered, this, &TForm1::MenuExporterClick);

    TimerAlarme = new QTimer(this);
    TimerAlarme->setInterval(10000);
    ConnectHandler(TimerAlarme, &QTimer::timeout, this, &TForm1::TimerAlarmeTimer);
    TimerAlarme->start();
}

void TForm1::FormCreate(QObject*) {
    normalMode_ = !argumentMode_;
    if (normalMode_) ShowAtStart = true;
    const int year = SplitDate(Today()).year;
    NoSelection = GridRect{-1, -1, -1, -1};
    const QString caption = windowTitle();
    const qsizetype open = caption.indexOf(QLatin1Char('('));
    setWindowTitle(caption.left(open + 1) + QString::number(year) + QLatin1Char(')'));
    layOutMonths(year);

    if (AgendaLines != nullptr) return;
    AgendaLines = std::make_unique<AgendaList>();
    linkGrids(AgendaLines.get());
    loadPending_ = true;
    // Argument mode decides from the records whether to stay at all.
    if (!normalMode_ || preload_ == nullptr) {
        loadAgenda();
    } else if (preload_->readWithoutError()) {
        loadAgenda();
    } else {
        // A failed read is reported from the event loop too, once the window
        // is there.
        preload_->whenOver(this, [this] { RunReportingErrors([this] { loadAgenda(); }); });
    }
}

void TForm1::loadAgenda(bool repaintGrids) {
    if (!loadPending_ || AgendaLines == nullptr) return;
    loadPending_ = false;
    const bool present = preload_ != nullptr ? store_.adopt(preload_->take(), *AgendaLines)
                                             : store_.load(*AgendaLines);
    if (!present) return;
    if (months != nullptr && repaintGrids) {
        for (TCalendrier* grid : months->grids()) grid->update();
    }
    AlarmPending = false;
    if (!normalMode_) {
        AlarmPending = ScanPendingToday(AgendaLines.get(), [](const std::string& tip) {
            if (TrayIcon != nullptr) TrayIcon->SetTip(tip);
        });
        if (!AlarmPending) {
            quitPosted_ = true;
            PostQuit(this);
        }
    }
}

void TForm1::layOutMonths(int year) {
    months = new YearView(year, this);
    months->setAgendaLines(AgendaLines.get());
    months->setPopupMenu(PopupMenu1);
    for (TCalendrier* grid : months->grids()) {
        ConnectHandler(grid, &DrawGrid::doubleClicked, this, &TForm1::MenuInscrireactionClick);
        connect(grid, &DrawGrid::focusEntered, this, &TForm1::GridEnter);
        connect(grid, &DrawGrid::focusExited, this, &TForm1::GridEnter);
    }
    // The client area is the months' bounding box, and stays so.
    setFixedSize(months->size());
}

void TForm1::linkGrids(const AgendaList* lines) {
    if (months != nullptr) months->setAgendaLines(lines);
}

void TForm1::GridEnter(QObject* Sender) {
    if (auto* grid = qobject_cast<TCalendrier*>(Sender)) grid->setSelection(NoSelection);
}

namespace {

// A box narrower than its caption gets it cut in the title bar
// ("Chang…année"). The window manager draws it, usually in bold, beside an
// icon and up to three buttons, or centred between them.
void FitTitle(QInputDialog& box) {
    QFont bold = box.font();
    bold.setBold(true);
    const int caption = QFontMetrics(bold).horizontalAdvance(box.windowTitle());
    const int button = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    // The layout keeps the minimum at what the field and buttons need; a size
    // set before showing is kept.
    const QSize hint = box.sizeHint();
    box.resize(std::max(hint.width(), caption + 6 * button), hint.height());
}

}  // namespace

void TForm1::MenuInscrireactionClick(QObject*) {
    loadAgenda();
    auto* grid = qobject_cast<TCalendrier*>(focusWidget());
    if (grid == nullptr || AgendaLines == nullptr) return;
    RunDayCommand(*grid, *AgendaLines, store_, this);
}

void TForm1::MEnuChangerAnneeClick(QObject*) {
    loadAgenda();
    QInputDialog box(nullptr);
    box.setWindowTitle(QStringLiteral("Changer l'année"));
    box.setInputMode(QInputDialog::TextInput);
    box.setLabelText(QString());
    box.setTextValue(QString());
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Annuler"));
    if (auto* edit = box.findChild<QLineEdit*>()) edit->setMaxLength(255);
    FitTitle(box);
    if (box.exec() != QDialog::Accepted) return;
    const QString typed = box.textValue();

    if (const std::optional<std::int32_t> number = ReadInteger(typed)) {
        // Years are 16-bit: the number's lowest 16 bits, unsigned.
        const auto year = static_cast<std::uint16_t>(static_cast<std::uint32_t>(*number) & 0xFFFFu);
        for (TCalendrier* grid : months->grids()) {
            const auto month = static_cast<std::uint16_t>(grid->Month());
            const auto day = static_cast<std::uint16_t>(grid->Day());
            grid->setCalendardate(BuildDate(year, month, day));
            grid->setSelection(NoSelection);
        }
    }
    setWindowTitle(kProgramTitle + QLatin1Char(' ') + typed);
}

void TForm1::MenuExporterClick(QObject*) {
    loadAgenda();
    if (AgendaLines != nullptr) RunExportCommand(*AgendaLines, this, askExportPath);
}

bool TForm1::FormCloseQuery(QObject*) {
    if (!AlarmPending) return true;
    const std::string tip = TrayIcon != nullptr ? TrayIcon->TipText : std::string();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Avertissement"),
                    QStringLiteral("Une alarme est programmée\n") + RecordText(tip) +
                        QStringLiteral("\nFERMER ?"),
                    QMessageBox::NoButton, nullptr);
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(QStringLiteral("&Oui"), QMessageBox::YesRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == yes;
}

void TForm1::FormClose(QObject*) {
    // No tick, repaint or hint may reach the list once it is gone.
    linkGrids(nullptr);
    AgendaLines.reset();
    PostQuit(this);
}

void TForm1::FormDestroy(QObject*) { ClearDesktopMessage(); }

void TForm1::TimerAlarmeTimer(QObject*) {
    loadAgenda();
    // Another copy or a sync engine may have written the file since: the marks,
    // the tip and the alarm are to show its records too.
    if (AgendaLines != nullptr && store_.followFile(*AgendaLines)) {
        for (TCalendrier* grid : months->grids()) grid->update();
    }
    MainWindowAlarmSide side(*this);
    RunAlarmTick(AgendaLines.get(), side);
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool mayClose = false;
    RunReportingErrors([this, &mayClose] { mayClose = FormCloseQuery(this); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    RunReportingErrors([this] { FormClose(this); });
    event->accept();
}

void TForm1::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The grids are painted after this window, in the same frame: a list
    // read since the last turn of the event loop shows in it. A failure is
    // left to the worker's notice: no box may open in the middle of a paint.
    if (!loadPending_ || preload_ == nullptr || !preload_->readWithoutError()) return;
    loadAgenda(/*repaintGrids=*/false);
    if (months == nullptr) return;
    // A grid this frame does not wholly paint is repainted.
    for (TCalendrier* grid : months->grids()) {
        const QRegion area(QRect(grid->mapTo(this, QPoint(0, 0)), grid->size()));
        if (!(area - event->region()).isEmpty()) grid->update();
    }
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TrayIcon != nullptr) {
        // Hide once the minimize is done, not in the middle of it.
        QMetaObject::invokeMethod(
            this,
            [] {
                if (TrayIcon != nullptr) TrayIcon->HideToTray();
            },
            Qt::QueuedConnection);
    }
}
