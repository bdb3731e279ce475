#include "ui/TForm1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QIcon>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QStringList>
#include <QStyle>
#include <QSysInfo>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

#include "bridge/RecordText.h"
#include "core/AgendaError.h"
#include "core/AgendaFile.h"
#include "core/Calendar.h"
#include "core/Clock.h"
#include "core/SeriesYearCache.h"
#include "desktop/DesktopSide.h"
#include "desktop/SleepWatch.h"
#include "desktop/TIconForm.h"
#include "desktop/WindowActivation.h"
#include "grid/LayoutFont.h"
#include "grid/TCalendrier.h"
#include "grid/YearView.h"
#include "remote/CalDavSync.h"
#include "remote/CalendarFollower.h"
#include "remote/SecretStore.h"
#include "ui/CalDavMenu.h"
#include "ui/CalendarImport.h"
#include "ui/DayCommand.h"
#include "ui/ErrorReport.h"
#include "ui/FollowCommand.h"
#include "ui/FollowDialogs.h"
#include "ui/IntegerText.h"
#include "ui/WindowScale.h"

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

std::string ThisMachine() {
    const QString name = QSysInfo::machineHostName();
    return (name.isEmpty() ? QStringLiteral("machine") : name).toStdString();
}

TForm1::TForm1(std::filesystem::path agendaFile, bool argumentMode,
               std::unique_ptr<AgendaPreload> preload, QWidget* parent)
    : QWidget(parent),
      TrayIcon(std::make_unique<TIconForm>(nullptr)),
      agenda_(std::move(agendaFile)),
      desktop_(std::make_unique<DesktopSide>(*this, *TrayIcon)),
      secrets_(std::make_unique<KeychainStore>()),
      follower_(std::make_unique<CalendarFollower>(FollowedFolder(agenda_.path()), *secrets_)),
      argumentMode_(argumentMode),
      preload_(std::move(preload)) {
    agenda_.setSeriesCalendar(seriesCalendar_);
    buildControls();
    connect(desktop_.get(), &DesktopSide::acknowledgeRequested, this,
            [this](const std::string& line) { acknowledgeAlarm(line); });
    connect(desktop_.get(), &DesktopSide::snoozeRequested, this,
            [this](const std::vector<std::string>& lines, int minutes) {
                snoozeAlarms(lines, minutes);
            });
    connect(desktop_.get(), &DesktopSide::soundToggled, this, [this](bool on) {
        loadAgenda();
        RunReportingErrors([this, on] { agenda_.setAlarmSound(on); });
    });
    // A failure here is reported and the rest of the creation skipped; the
    // window exists all the same.
    RunReportingErrors([this] { FormCreate(this); });
    TrayIcon->setMainWindow(this, [this] { return FormCloseQuery(this); });
}

TForm1::~TForm1() {
    RunReportingErrors([this] { FormDestroy(this); });
    // The grids, deleted after the agenda and the read, read nothing of
    // them meanwhile.
    if (months != nullptr) {
        months->setRecordSource({});
        months->setFollowedSource(nullptr);
        months->setDayPreview(nullptr);
        months->setOccurrenceSource(nullptr);
        months->setLeads({});
    }
}

void TForm1::buildControls() {
    setWindowTitle(kCaptionBeforeCreate);
    // The launcher's theme icon, so task bars do not show a generic one.
    setWindowIcon(QIcon::fromTheme(QStringLiteral("calepin"), TIconForm::calepinIcon()));
    setFont(LayoutFont());
    move(-1, 112);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MenuInscrireaction = PopupMenu1->addAction(QStringLiteral("Inscrire/supprimer une action"));
    PopupMenu1->addSeparator();
    MEnuChangerAnnee = PopupMenu1->addAction(QStringLiteral("Changer l'année"));
    buildYearActions();
    MenuExporter = PopupMenu1->addAction(QStringLiteral("Exporter (iCalendar)..."));
    ConnectHandler(MenuInscrireaction, &QAction::triggered, this, &TForm1::MenuInscrireactionClick);
    ConnectHandler(MEnuChangerAnnee, &QAction::triggered, this, &TForm1::MEnuChangerAnneeClick);
    ConnectHandler(MenuExporter, &QAction::triggered, this, &TForm1::MenuExporterClick);
    menuFollow = PopupMenu1->addAction(QStringLiteral("Suivre un agenda..."));
    connect(menuFollow, &QAction::triggered, this, [this] { followCalendar(); });
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TForm1::showFollowedInMenu);
    connect(follower_.get(), &CalendarFollower::eventsChanged, this, &TForm1::repaintMonths);
    // The look for missed alarms waits for the calendars' copies.
    connect(follower_.get(), &CalendarFollower::eventsChanged, this,
            [this] { RunReportingErrors([this] { lookForMissedAlarms(); }); });
    connect(follower_.get(), &CalendarFollower::stoppedFollowing, this,
            [this](const QString& name) {
                // Said without stopping anything: it comes from a read in the background.
                auto* box =
                    new QMessageBox(QMessageBox::Information, QCoreApplication::applicationName(),
                                    QStringLiteral("L'agenda « %1 » n'est plus publié à son "
                                                   "adresse : il n'est plus suivi.")
                                        .arg(name),
                                    QMessageBox::Ok, this);
                box->setTextFormat(Qt::PlainText);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->show();
            });
    calDav = new CalDavMenu(PopupMenu1, agenda_, this);
    connect(calDav, &CalDavMenu::recordsChanged, this, [this] { repaintMonths(); });
    followed_.add(follower_.get());
    followed_.add(&calDav->sync().serverEvents());

    buildZoomKeys();

    TimerAlarme = new QTimer(this);
    TimerAlarme->setInterval(10000);
    ConnectHandler(TimerAlarme, &QTimer::timeout, this, &TForm1::TimerAlarmeTimer);
    TimerAlarme->start();
    // Back from a suspend: the tick at once, which finds the gap.
    connect(new SleepWatch(this), &SleepWatch::resumed, this,
            [this] { RunReportingErrors([this] { TimerAlarmeTimer(this); }); });
}

void TForm1::FormCreate(QObject*) {
    normalMode_ = !argumentMode_;
    if (normalMode_) showAtStart_ = true;
    const int year = SplitDate(Today()).year;
    const QString caption = windowTitle();
    const qsizetype open = caption.indexOf(QLatin1Char('('));
    setWindowTitle(caption.left(open + 1) + QString::number(year) + QLatin1Char(')'));
    layOutMonths(year);
    // Argument mode decides from the copies on disk, before any read over
    // the network: it may quit at once.
    if (normalMode_) {
        follower_->start();
    } else {
        follower_->startFromCopies();
    }

    if (!agenda_.open()) return;
    loadPending_ = true;
    // Argument mode decides from the records whether to stay at all.
    if (!normalMode_ || preload_ == nullptr) {
        loadAgenda();
        if (!normalMode_ && !quitPosted_) follower_->refreshAll();
    } else {
        // The series' marks belong to the first picture: their days are
        // worked out beside the toolkit's start, as the list's days are read,
        // or taken from the days this machine worked out last time.
        const std::filesystem::path cache = SeriesYearCacheFile(
            QFile::encodeName(
                QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                .toStdString(),
            agenda_.path());
        seriesAhead_ = std::async(std::launch::async, [this, walker = seriesCalendar_,
                                                       file = agenda_.path(), year, cache] {
            auto calendar = std::make_shared<const SeriesYearCache>(walker, cache, year, year,
                                                                    SeriesRulesVersion());
            SeriesAhead ahead = Agenda::ReadSeriesAhead(file, calendar, year);
            calendar->save(ahead.series());
            QMetaObject::invokeMethod(
                this, [this] { adoptSeriesAhead(); }, Qt::QueuedConnection);
            return ahead;
        });
        // Until the list is there the grids circle the days read ahead of it.
        showDayPreview();
        preload_->whenDaysRead(this, [this] { showDayPreview(); });
        // A failed read is reported from the event loop too, once the window
        // is there.
        preload_->whenOver(this, [this] { RunReportingErrors([this] { loadAgenda(); }); });
    }
}

void TForm1::adoptSeriesAhead() {
    if (!seriesAhead_.valid()) return;
    agenda_.adoptSeries(seriesAhead_.get());
    if (!agenda_.series().empty()) repaintMonths();
}

void TForm1::showDayPreview() {
    if (!loadPending_ || months == nullptr || months->DayPreview() != nullptr) return;
    months->setDayPreview(preload_->days());
    if (months->DayPreview() == nullptr) return;
    repaintMonths();
}

void TForm1::loadAgenda() {
    if (!loadPending_ || agenda_.AgendaLines() == nullptr) return;
    loadPending_ = false;
    // The list takes the place of the days read ahead of it, also when its
    // read fails.
    const bool previewed = months != nullptr && months->DayPreview() != nullptr;
    if (previewed) months->setDayPreview(nullptr);
    // Waits for the series read ahead, so that the load keeps them.
    adoptSeriesAhead();
    const bool present = preload_ != nullptr ? agenda_.adopt(preload_->take()) : agenda_.load();
    const bool anySeries = !agenda_.series().empty();
    if (present || previewed || anySeries) repaintMonths();
    if (normalMode_) showSeriesNotices();
    // Argument mode only looks at today's alarms: no sync.
    if (normalMode_) calDav->start();
    if (!present && !anySeries) return;
    if (present && normalMode_ && agenda_.unreadableLines() > 0) {
        ShowOkBox(QMessageBox::Warning,
                  QString::fromStdString(
                      UnreadableLinesNotice(agenda_.path(), agenda_.unreadableLines())),
                  this);
    }
    // The pending flag is still false here: it has its first scan below in
    // argument mode, at the first tick in normal mode.
    lookForMissedAlarms();
    if (!normalMode_) {
        const AlarmCheck check = agenda_.checkAlarms();
        desktop_->showTip(check);
        // Missed alarms keep argument mode running: their window is open.
        if (!check.pending && missedWindow_ == nullptr) {
            quitPosted_ = true;
            PostQuit(this);
        }
    }
}

void TForm1::showSeriesNotices() {
    if (const auto& error = agenda_.seriesReadError()) {
        ShowOkBox(QMessageBox::Warning, QString::fromStdString(*error), this);
    } else if (agenda_.unreadableSeriesLines() > 0) {
        ShowOkBox(QMessageBox::Warning,
                  QString::fromStdString(UnreadableSeriesNotice(agenda_.seriesPath(),
                                                                agenda_.unreadableSeriesLines())),
                  this);
    }
    // A series whose rule gives no day is kept in the file, and said once.
    QStringList ignored;
    for (const auto& [series, problem] : agenda_.seriesProblems())
        ignored << RecordText(ComposeSeriesLine(series)) + QStringLiteral("\n  ") +
                       QString::fromStdString(problem);
    if (!ignored.isEmpty()) {
        ShowOkBox(QMessageBox::Warning,
                  QStringLiteral("Ces répétitions ne sont pas affichées :\n") +
                      ignored.join(QLatin1Char('\n')),
                  this);
    }
}

void TForm1::layOutMonths(int year) {
    months = new YearView(year, this);
    // Null until the list is created, and again once it is released.
    months->setRecordSource([this] { return agenda_.AgendaLines(); });
    months->setOccurrenceSource(&agenda_);
    months->setLeads([this](std::string_view line) {
        return LeadMinutesOf(agenda_.alarmState().state(), line);
    });
    months->setPopupMenu(PopupMenu1);
    months->setFollowedSource(&followed_);
    agenda_.setFollowedSource(&followed_);
    for (TCalendrier* grid : months->grids()) {
        ConnectHandler(grid, &DrawGrid::doubleClicked, this, &TForm1::MenuInscrireactionClick);
        ConnectHandler(grid, &TCalendrier::dayOpenRequested, this,
                       &TForm1::MenuInscrireactionClick);
        connect(grid, &DrawGrid::focusEntered, this, &TForm1::GridEnter);
        connect(grid, &DrawGrid::focusExited, this, &TForm1::GridEnter);
    }
    // The keys work wherever the grids are; the form itself holds no action.
    months->addActions({menuPreviousYear, menuNextYear, menuThisYear});
    setUpScaling();
}

void TForm1::setUpScaling() {
    // The months' default size is the layout's: never smaller.
    setMinimumSize(YearView::kDefaultSize);
    zoom(0);
}

void TForm1::buildZoomKeys() {
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence::ZoomIn, 1},
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), 1},
        {QKeySequence::ZoomOut, -1},
        {QKeySequence(Qt::CTRL | Qt::Key_0), 0},
    };
    for (const auto& [sequence, direction] : keys) {
        auto* shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, this, [this, direction] { zoom(direction); });
    }
}

void TForm1::zoom(int direction) {
    if (months == nullptr) return;
    if (isMaximized() || isFullScreen()) showNormal();
    double scale = NextZoom(months->scale(), direction, SystemFontScale());
    // No larger than the screen holds, title bar included.
    if (const QScreen* shown = screen()) {
        const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        const QSize frame = frameGeometry().size() - size();
        const QSize room = shown->availableGeometry().size() -
                           QSize(frame.width(), std::max(frame.height(), title));
        scale = std::max(1.0, std::min(scale, YearView::ScaleFor(room)));
    }
    const QSize wanted(static_cast<int>(YearView::kDefaultSize.width() * scale + 0.5),
                       static_cast<int>(YearView::kDefaultSize.height() * scale + 0.5));
    resize(wanted);
    months->fitTo(size());
    PlaceWhollyOnScreen(*this);
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The first place was taken with a title bar as the style draws one; the
    // window manager's own may be taller. Once only: a window the user moves
    // is left where it is put.
    if (placedInFrame_ || !isVisible() || frameGeometry().size() == size()) return;
    placedInFrame_ = true;
    PlaceWhollyOnScreen(*this);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The months fill the window, whatever made it grow.
    if (months != nullptr) months->fitTo(size());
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
    if (grid == nullptr || agenda_.AgendaLines() == nullptr) return;
    RunDayCommand(*grid, agenda_, desktop_->message(), this);
    // A series made or changed marks days in every month.
    repaintMonths();
    showSaveState();
    calDav->afterSave();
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
        showYear(static_cast<std::uint16_t>(static_cast<std::uint32_t>(*number) & 0xFFFFu));
    }
    setWindowTitle(kProgramTitle + QLatin1Char(' ') + typed);
    showSaveState();
}

void TForm1::buildYearActions() {
    menuPreviousYear = PopupMenu1->addAction(QStringLiteral("Année précédente"));
    menuPreviousYear->setShortcut(QKeySequence(Qt::Key_PageUp));
    menuNextYear = PopupMenu1->addAction(QStringLiteral("Année suivante"));
    menuNextYear->setShortcut(QKeySequence(Qt::Key_PageDown));
    menuThisYear = PopupMenu1->addAction(QStringLiteral("Cette année"));
    menuThisYear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    for (const auto& [action, step] : {std::pair{menuPreviousYear, -1}, std::pair{menuNextYear, 1},
                                       std::pair{menuThisYear, 0}}) {
        connect(action, &QAction::triggered, this,
                [this, step] { RunReportingErrors([this, step] { stepYear(step); }); });
    }
}

void TForm1::stepYear(int step) {
    loadAgenda();
    const int shown = months->grid(1)->Year();
    // Wrapped to 16 bits as a typed number is.
    const auto year =
        static_cast<std::uint16_t>(step == 0 ? SplitDate(Today()).year : shown + step);
    showYear(year);
    setWindowTitle(kProgramTitle + QLatin1Char(' ') + QString::number(year));
    showSaveState();
}

void TForm1::showYear(std::uint16_t year) {
    for (TCalendrier* grid : months->grids()) {
        const auto month = static_cast<std::uint16_t>(grid->Month());
        const auto day = static_cast<std::uint16_t>(grid->Day());
        grid->setCalendardate(BuildDate(year, month, day));
        grid->setSelection(NoSelection);
    }
}

void TForm1::MenuExporterClick(QObject*) {
    loadAgenda();
    if (const AgendaList* lines = agenda_.AgendaLines())
        RunExportCommand(*lines, agenda_.series(), this, askExportPath);
}

void TForm1::followCalendar(const QString& address, const std::function<void(QWidget&)>& placeAsk) {
    RunReportingErrors([this, &address, &placeAsk] {
        const QString id = RunFollowCommand(follower_->list(), follower_->secrets(),
                                            follower_->network(), address, this, placeAsk);
        if (!id.isEmpty()) follower_->readListAgain();
    });
}

void TForm1::showFollowedInMenu() {
    for (QAction* line : followedLines_) {
        PopupMenu1->removeAction(line);
        delete line->menu();
    }
    followedLines_.clear();
    for (const FollowedCalendar& calendar : follower_->calendars()) {
        QString title = CalendarFollower::StateLine(calendar);
        auto* menu = new QMenu(title.replace(QLatin1Char('&'), QStringLiteral("&&")), PopupMenu1);
        const QString id = calendar.id;
        QAction* alarms = menu->addAction(QStringLiteral("Alarmes de cet agenda"));
        alarms->setCheckable(true);
        alarms->setChecked(calendar.alarms);
        connect(alarms, &QAction::toggled, this, [this, id](bool on) {
            RunReportingErrors([this, &id, on] { follower_->setAlarms(id, on); });
        });
        connect(menu->addAction(QStringLiteral("Relire maintenant")), &QAction::triggered, this,
                [this, id] { follower_->refresh(id); });
        if (calendar.needsLogin && MaySendLogin(calendar.address)) {
            connect(menu->addAction(QStringLiteral("Identifiant et mot de passe...")),
                    &QAction::triggered, this, [this, id] { askFollowedLogin(id); });
        }
        connect(menu->addAction(QStringLiteral("Ne plus suivre")), &QAction::triggered, this,
                [this, id] { RunReportingErrors([this, &id] { follower_->unfollow(id); }); });
        followedLines_.push_back(PopupMenu1->addMenu(menu));
    }
}

void TForm1::askFollowedLogin(const QString& id) {
    const FollowedCalendar* calendar = follower_->calendar(id);
    if (calendar == nullptr) return;
    FollowLoginDialog login(calendar->name, calendar->problem.contains(QStringLiteral("refusé")),
                            this);
    if (login.exec() != QDialog::Accepted) return;
    follower_->setLogin(id, {login.login(), login.password()});
}

namespace {

// A warning with a button that closes and « Annuler »; true when the first
// was chosen.
bool AskBeforeClosing(const QString& text, const QString& closeText,
                      QMessageBox::ButtonRole closeRole, bool closeByDefault) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Avertissement"), text,
                    QMessageBox::NoButton, nullptr);
    box.setTextFormat(Qt::PlainText);
    QPushButton* close = box.addButton(closeText, closeRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    box.setDefaultButton(closeByDefault ? close : cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == close;
}

}  // namespace

bool TForm1::FormCloseQuery(QObject*) {
    if (!mayQuitUnsaved()) return false;
    if (!agenda_.AlarmPending()) return true;
    const std::string& tip = TrayIcon->TipText;
    return AskBeforeClosing(QStringLiteral("Une alarme est programmée\n") + RecordText(tip) +
                                QStringLiteral("\nFERMER ?"),
                            QStringLiteral("&Oui"), QMessageBox::YesRole, /*closeByDefault=*/true);
}

void TForm1::quitWithoutAsking() {
    // A modal window runs its own loop over the list: the end waits for it.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        QTimer::singleShot(0, this, [this] { quitWithoutAsking(); });
        return;
    }
    agenda_.retryFailedSave();
    RunReportingErrors([this] { FormClose(this); });
}

bool TForm1::mayQuitUnsaved() {
    // The file may have become writable since the last tick.
    const bool saved = agenda_.retryFailedSave();
    showSaveState();
    if (saved) return true;
    return AskBeforeClosing(QStringLiteral("Des modifications n'ont pas pu être enregistrées. "
                                           "Quitter quand même ?"),
                            QStringLiteral("Quitter"), QMessageBox::DestructiveRole,
                            /*closeByDefault=*/false);
}

void TForm1::showSaveState() {
    static const QString mark = QStringLiteral(" \u2014 Modifications non enregistrées");
    QString title = windowTitle();
    if (title.endsWith(mark)) title.chop(mark.size());
    if (agenda_.hasUnsavedEdits()) title += mark;
    if (title != windowTitle()) setWindowTitle(title);
}

void TForm1::FormClose(QObject*) {
    // No tick, repaint or hint reaches the list once it is gone: they all
    // ask the agenda for it.
    agenda_.close();
    PostQuit(this);
}

void TForm1::FormDestroy(QObject*) { desktop_->ClearDesktopMessage(); }

void TForm1::TimerAlarmeTimer(QObject*) {
    loadAgenda();
    months->followToday();
    // Another copy or a sync engine may have written the file since: the marks,
    // the tip and the alarm are to show its records too.
    if (agenda_.followFile()) repaintMonths();
    // Another start may have followed a calendar (a webcal:// link).
    follower_->followListChanges();
    // A save that failed is tried again until it gets through.
    agenda_.retryFailedSave();
    showSaveState();
    if (acknowledgementWaiting_ && QApplication::activeModalWidget() == nullptr) {
        const std::string line = *std::exchange(acknowledgementWaiting_, std::nullopt);
        acknowledgeNow(line);
    }
    if (!missedAcknowledgementsWaiting_.empty() && QApplication::activeModalWidget() == nullptr) {
        acknowledgeMissed(std::exchange(missedAcknowledgementsWaiting_, {}));
    }
    lookForMissedAlarms();
    agenda_.alarmTick(*desktop_);
    runWaitingImports();
}

void TForm1::lookForMissedAlarms() {
    // The gap is looked into once the followed calendars' events are in.
    if (loadPending_ || agenda_.AgendaLines() == nullptr || !follower_->copiesRead()) return;
    const TDateTime now = CurrentClock().now();
    const std::string machine = ThisMachine();
    std::optional<TDateTime> last = lastTick_;
    if (!last) {
        const auto& ticks = agenda_.alarmState().state().lastTicks;
        if (const auto kept = ticks.find(machine); kept != ticks.end()) last = kept->second;
    }
    lastTick_ = now;
    agenda_.alarmState().noteTick(machine, now);
    // A clock set back misses nothing.
    if (!last || now - *last <= kClockJump) return;
    showMissedAlarms(agenda_.missedAlarms(*last, now));
}

void TForm1::showMissedAlarms(const std::vector<MissedAlarm>& missed) {
    if (missed.empty()) return;
    try {
        agenda_.noteListedMissed(missed);
    } catch (const AgendaError&) {
        // Kept by this copy and written with the next change of the state.
    }
    if (missedWindow_ == nullptr) {
        missedWindow_ = new MissedAlarmsWindow(this);
        missedWindow_->setAttribute(Qt::WA_DeleteOnClose);
        connect(missedWindow_, &MissedAlarmsWindow::acknowledgeRequested, this,
                [this](const std::vector<MissedAlarm>& records) { acknowledgeMissed(records); });
        // Argument mode stayed for this window alone.
        connect(missedWindow_, &QDialog::finished, this, [this] {
            if (!normalMode_ && !agenda_.checkAlarms().pending) PostQuit(this);
        });
    }
    missedWindow_->addMissed(missed);
    missedWindow_->show();
    missedWindow_->raise();
}

void TForm1::acknowledgeMissed(const std::vector<MissedAlarm>& records) {
    // The day editor holds its day out of the list until it closes.
    if (QApplication::activeModalWidget() != nullptr) {
        missedAcknowledgementsWaiting_.insert(missedAcknowledgementsWaiting_.end(), records.begin(),
                                              records.end());
        return;
    }
    loadAgenda();
    if (agenda_.AgendaLines() == nullptr) return;
    RunReportingErrors([this, &records] {
        agenda_.followFile();
        const std::optional<std::string> shown = agenda_.checkAlarms().due;
        for (const MissedAlarm& record : records) {
            if (agenda_.acknowledge(record.line, record.day) && record.line == shown)
                desktop_->ClearDesktopMessage();
        }
        repaintMonths();
    });
    showSaveState();
    RunReportingErrors([this] { agenda_.alarmTick(*desktop_); });
}

void TForm1::importCalendarFile(const std::filesystem::path& file, const LauncherTokens& tokens) {
    importsWaiting_.emplace_back(file, tokens);
    // Out of the bus call that brought it: the later start is not kept waiting.
    QTimer::singleShot(0, this, [this] { runWaitingImports(); });
}

void TForm1::followHandedOver(const QString& address, const LauncherTokens& tokens) {
    followsWaiting_.emplace_back(address, tokens);
    QTimer::singleShot(0, this, [this] { runWaitingImports(); });
}

void TForm1::runWaitingImports() {
    // The day editor holds its day out of the list; a box runs its own loop.
    while (!importsWaiting_.empty() && QApplication::activeModalWidget() == nullptr) {
        const auto [file, tokens] = std::move(importsWaiting_.front());
        importsWaiting_.pop_front();
        loadAgenda();
        ImportIntoAgenda(agenda_, file,
                         [&tokens](QWidget& dialog) { BringWindowForward(dialog, tokens, [] {}); });
        repaintMonths();
        showSaveState();
        calDav->afterSave();
    }
    while (!followsWaiting_.empty() && QApplication::activeModalWidget() == nullptr) {
        const auto [address, tokens] = std::move(followsWaiting_.front());
        followsWaiting_.pop_front();
        followCalendar(address,
                       [&tokens](QWidget& ask) { BringWindowForward(ask, tokens, [] {}); });
    }
}

void TForm1::acknowledgeAlarm(const std::string& line) {
    // The day editor holds its day out of the list until it closes; a box
    // runs its own loop: both end before the record is touched.
    if (QApplication::activeModalWidget() != nullptr) {
        acknowledgementWaiting_ = line;
        return;
    }
    acknowledgeNow(line);
    RunReportingErrors([this] { TimerAlarmeTimer(this); });
}

void TForm1::snoozeAlarms(const std::vector<std::string>& lines, int minutes) {
    loadAgenda();
    // Held by this copy even when the state file cannot be written.
    RunReportingErrors([&] { agenda_.snooze(lines, minutes); });
    desktop_->ClearDesktopMessage();
    RunReportingErrors([this] { TimerAlarmeTimer(this); });
}

void TForm1::acknowledgeNow(const std::string& line) {
    loadAgenda();
    if (agenda_.AgendaLines() == nullptr) return;
    RunReportingErrors([this, &line] {
        agenda_.followFile();
        // Due today, or yesterday when midnight came since.
        for (const TDateTime day : {Today(), Today() - 1}) {
            if (line.compare(0, 8, DayKey(day)) != 0) continue;
            if (agenda_.acknowledge(line, day)) desktop_->ClearDesktopMessage();
            break;
        }
        repaintMonths();
    });
    showSaveState();
}

void TForm1::repaintMonths() {
    if (months == nullptr) return;
    for (TCalendrier* grid : months->grids()) grid->update();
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
    if (loadPending_ && preload_ != nullptr && !listReadLetGo_) {
        // The list is built once this first picture is out: built beside the
        // toolkit's start, it slowed the window on two cores.
        listReadLetGo_ = true;
        QMetaObject::invokeMethod(
            this, [this] { preload_->proceed(); }, Qt::QueuedConnection);
    }
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Hide once the minimize is done, not in the middle of it.
        QMetaObject::invokeMethod(
            this, [this] { TrayIcon->HideToTray(); }, Qt::QueuedConnection);
    }
}
