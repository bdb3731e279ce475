#pragma once
// The main window: twelve month grids of one year, their context menu, the
// alarm timer, and the handlers that run at creation, close and destruction.

#include <QPointer>
#include <QWidget>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Agenda.h"
#include "core/FollowedSources.h"
#include "desktop/ApplicationService.h"
#include "interchange/RuleSeriesCalendar.h"
#include "ui/AgendaPreload.h"
#include "ui/ExportCommand.h"
#include "ui/MissedAlarmsWindow.h"

class CalendarFollower;
class CalDavMenu;
class DesktopSide;
class QAction;
class SecretStore;
class QMenu;
class QTimer;
class TCalendrier;
class TIconForm;
class YearView;

// This machine's name, under which its last tick is kept.
std::string ThisMachine();

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // The data file and the mode come from the start decision (app/StartMode).
    // Without `preload` the window reads the file at its creation. With it,
    // the file is being read on a worker thread: argument mode waits for it
    // at creation, since it decides from the records whether to stay; a
    // window in normal mode takes the list once it is read, in its first
    // paint when it is by then, and shows the marks.
    TForm1(std::filesystem::path agendaFile, bool argumentMode,
           std::unique_ptr<AgendaPreload> preload = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // The notification-area icon: made first, so the first tip has somewhere
    // to go, and destroyed after the window's own handlers ran. Whoever needs
    // it gets it from the window.
    std::unique_ptr<TIconForm> TrayIcon;
    QMenu* PopupMenu1 = nullptr;
    QAction* MenuInscrireaction = nullptr;
    QAction* MEnuChangerAnnee = nullptr;
    QAction* MenuExporter = nullptr;
    // « Suivre un agenda... », then a line for each calendar followed.
    QAction* menuFollow = nullptr;
    // « Synchroniser avec un serveur CalDAV... » and its state line.
    CalDavMenu* calDav = nullptr;
    // Beside the year box: one year back or on, or today's year, by menu or key.
    QAction* menuPreviousYear = nullptr;
    QAction* menuNextYear = nullptr;
    QAction* menuThisYear = nullptr;
    QTimer* TimerAlarme = nullptr;
    // The twelve month grids and their labels; made at creation.
    YearView* months = nullptr;

    void FormCreate(QObject* Sender);
    void MenuInscrireactionClick(QObject* Sender);
    void MEnuChangerAnneeClick(QObject* Sender);
    void MenuExporterClick(QObject* Sender);
    // Asks for a calendar to follow, `address` filled in (a webcal:// link);
    // `placeAsk` places its first question.
    void followCalendar(const QString& address = {},
                        const std::function<void(QWidget&)>& placeAsk = {});
    // The calendars followed, kept up to date while the window lives.
    CalendarFollower& follower() { return *follower_; }
    // The year the grids show, moved by `step` years (0: today's year), as
    // the year box would show it typed.
    void stepYear(int step);
    void FormDestroy(QObject* Sender);
    void GridEnter(QObject* Sender);
    void FormClose(QObject* Sender);
    void TimerAlarmeTimer(QObject* Sender);
    // Whether the window may close; asks when an alarm is pending.
    bool FormCloseQuery(QObject* Sender);

    // The data file, the record list and the pending flag of this window.
    Agenda& agenda() { return agenda_; }
    const Agenda& agenda() const { return agenda_; }
    // Whether the window is to be shown when the event loop starts: off until
    // the creation finds normal mode.
    bool ShowAtStart() const { return showAtStart_; }
    // Where the export asks for its file: a save dialog; tests answer instead.
    ExportPathQuestion askExportPath = AskExportPath;
    // True when creation posted a quit (argument mode with nothing pending).
    bool quitPosted() const { return quitPosted_; }

    // Where the tick's result goes: the tip, the alarm text, the notification.
    DesktopSide& desktop() { return *desktop_; }
    // Larger (+1) or smaller (-1) by one step, or back to the normal size
    // (0): the system font's, at least the layout's. Ctrl+plus, Ctrl+minus
    // and Ctrl+0 call it; the size is not kept past this run.
    void zoom(int direction);

    // The end without a question (SIGTERM, SIGHUP): the day editor or a box
    // still open is closed first, as the user would close it, and a failed
    // save is tried once more.
    void quitWithoutAsking();
    // Acknowledges a due record as the day editor's button does; while a box
    // or the editor is open, at the first tick after it closed.
    void acknowledgeAlarm(const std::string& line);
    // Puts the records off for `minutes` (the tray's and the notification's
    // « Rappeler dans »): their alarm text goes until then.
    void snoozeAlarms(const std::vector<std::string>& lines, int minutes);

    // A calendar file a later start handed over: its import dialog shown by
    // this copy, as every box, once no box or editor is open.
    void importCalendarFile(const std::filesystem::path& file, const LauncherTokens& tokens);

    // A calendar's address a later start handed over (a webcal:// link):
    // « Suivre un agenda... » asked with it filled in, once no box or editor
    // is open.
    void followHandedOver(const QString& address, const LauncherTokens& tokens);

    // « Alarmes manquées » while it is open; null otherwise.
    MissedAlarmsWindow* missedAlarmsWindow() const { return missedWindow_; }
    // Looks for alarms missed since the last tick (a wall clock that jumped,
    // a resume from sleep); the tick calls it, and the resume.
    void lookForMissedAlarms();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    // Creates the controls with their fixed texts, sizes and places.
    void buildControls();
    void layOutMonths(int year);
    void buildYearActions();
    void buildZoomKeys();
    // The window may grow from the months' default size; it opens at the
    // system font's scale, wholly on the screen.
    void setUpScaling();
    // What the year box does with a number: every grid to that year, its
    // selection cleared. Throws, part-way, where a grid's day is not in it.
    void showYear(std::uint16_t year);
    // Reads the data file into the list, or takes what the worker read,
    // once; every command that reads or writes the list calls it first, so
    // none runs on a list not yet read. Repaints the grids.
    void loadAgenda();
    // The series read ahead of the list, once they are (or at the load).
    void adoptSeriesAhead();
    // Once at the load: a side file that could not be read, or lines of it kept.
    void showSeriesNotices();
    // The days read ahead of the list, in the grids until the list is there.
    void showDayPreview();
    void acknowledgeNow(const std::string& line);
    // The title says so while edits are not on disk.
    void showSaveState();
    // Asks whether to quit with edits that are not on disk; true to quit.
    bool mayQuitUnsaved();
    // The twelve grids show the list anew.
    void repaintMonths();
    // The menu's lines of the calendars followed, made anew as it opens.
    void showFollowedInMenu();
    void askFollowedLogin(const QString& id);

    // Before the agenda: it and the read ahead share it.
    std::shared_ptr<const SeriesCalendar> seriesCalendar_ = std::make_shared<RuleSeriesCalendar>();
    // The followed calendars and the CalDAV server's own events, as one;
    // before the agenda, which reads it.
    FollowedSources followed_;
    Agenda agenda_;
    std::unique_ptr<DesktopSide> desktop_;
    std::unique_ptr<SecretStore> secrets_;
    std::unique_ptr<CalendarFollower> follower_;
    std::vector<QAction*> followedLines_;
    bool showAtStart_ = false;
    bool argumentMode_ = false;
    // Joined before the window goes: its notice is queued to this window.
    std::unique_ptr<AgendaPreload> preload_;
    bool loadPending_ = false;
    // The list's read was let go after the first paint.
    bool listReadLetGo_ = false;
    bool normalMode_ = false;
    bool quitPosted_ = false;
    // Placed again once the window manager's frame was known.
    bool placedInFrame_ = false;
    std::optional<std::string> acknowledgementWaiting_;
    // Last: joined first at the end, while what it posts to can still take it.
    std::future<SeriesAhead> seriesAhead_;
    std::deque<std::pair<std::filesystem::path, LauncherTokens>> importsWaiting_;
    std::deque<std::pair<QString, LauncherTokens>> followsWaiting_;
    // The wall clock at the last look for missed alarms; at start, the
    // state file's last tick of this machine.
    std::optional<TDateTime> lastTick_;
    QPointer<MissedAlarmsWindow> missedWindow_;
    std::vector<MissedAlarm> missedAcknowledgementsWaiting_;
    void showMissedAlarms(const std::vector<MissedAlarm>& missed);
    void acknowledgeMissed(const std::vector<MissedAlarm>& records);
    void runWaitingImports();
};
