// Calepin: start-up, the event loop and the end of the program.
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/DisplayCheck.h"
#include "app/QuitSignals.h"
#include "app/StartMode.h"
#include "core/Agenda.h"
#include "core/AgendaError.h"
#include "core/AgendaStore.h"
#include "core/Clock.h"
#include "core/FileSystem.h"
#include "desktop/ApplicationService.h"
#include "desktop/DesktopNotifications.h"
#include "desktop/DesktopSide.h"
#include "desktop/TIconForm.h"
#include "grid/LayoutFont.h"
#include "interchange/RuleSeriesCalendar.h"
#include "remote/CalendarFetch.h"
#include "remote/FollowedCopies.h"
#include "remote/FollowedList.h"
#include "ui/AgendaPreload.h"
#include "ui/CalendarImport.h"
#include "ui/CalepinApplication.h"
#include "ui/FollowCommand.h"
#include "ui/TForm1.h"

namespace {

// Whether alarms came due since this machine's last tick that were never
// listed: argument mode then stays for their window. Nothing missed, the
// tick is noted, so the next start looks from now.
bool MissedSinceLastTick(const StartDecision& start, FollowedSource& followed) {
    try {
        // The small side file first: the records are read only when there is a gap.
        AlarmStateStore state(start.agendaFile);
        state.load();
        const std::string machine = ThisMachine();
        const auto last = state.state().lastTicks.find(machine);
        const TDateTime now = CurrentClock().now();
        if (last == state.state().lastTicks.end() || !(now - last->second > kClockJump))
            return false;
        Agenda agenda(start.agendaFile);
        agenda.open();
        agenda.load();
        agenda.setSeriesCalendar(std::make_shared<RuleSeriesCalendar>());
        agenda.setFollowedSource(&followed);
        if (!agenda.missedAlarms(last->second, now).empty()) return true;
        agenda.alarmState().noteTick(machine, now, /*force=*/true);
        return false;
    } catch (const AgendaError&) {
        return true;  // the window's start reports it
    }
}

// Argument mode with nothing pending today only reads the file and quits:
// known before the toolkit starts, which would cost most of the time.
bool NothingToDoInArgumentMode(const StartDecision& start) {
    if (start.mode != StartMode::ArgumentMode) return false;
    AgendaStore store(start.agendaFile);
    if (store.mayHavePendingToday()) return false;
    // A repeated record may fall today without a line in the data file.
    if (MaySeriesFallOn(start.agendaFile, Today())) return false;
    // So may an event of a calendar followed with alarms: its last good
    // copy tells, with nothing asked of its server.
    FollowedCopies followed(FollowedFolder(start.agendaFile));
    const std::vector<FollowedLine> today = followed.followedOn(Today());
    if (std::any_of(today.begin(), today.end(), [](const FollowedLine& event) {
            return event.alarms && !event.acknowledged;
        })) {
        return false;
    }
    if (MissedSinceLastTick(start, followed)) return false;
    store.removeStaleTemporaries();
    return true;
}

// The data file is read on a worker thread while the toolkit starts; an
// import touches only the file.
std::unique_ptr<AgendaPreload> StartReading(const StartDecision& start) {
    if (start.mode == StartMode::ImportFile) return nullptr;
    return std::make_unique<AgendaPreload>(start.agendaFile, start.mode == StartMode::ArgumentMode
                                                                 ? AgendaPreload::Order::ListAtOnce
                                                                 : AgendaPreload::Order::DaysFirst);
}

// Under Wayland no ordinary window stays above the others: use X11 when it
// is there, falling back to Wayland when the X display cannot be reached.
void PreferX11() {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") != nullptr) {
        setenv("QT_QPA_PLATFORM", std::getenv("WAYLAND_DISPLAY") != nullptr ? "xcb;wayland" : "xcb",
               1);
    }
}

// Qt's own texts (standard buttons, input boxes) in the user's language.
void LoadQtTranslations(QTranslator& translator) {
    if (translator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&translator);
    }
}

void SetUpApplication(const StartDecision& start) {
    MapLayoutFont();
    QApplication::setQuitOnLastWindowClosed(false);
    // The title of every box and the icon's first tip. Not the display name,
    // which the window system would append to the main window's caption.
    QCoreApplication::setApplicationName(QString::fromStdString(start.title));
    // Wayland desktops and task bars group the windows under the launcher.
    QGuiApplication::setDesktopFileName(QStringLiteral("calepin"));
}

// The window is shown, or the program waits in the notification area.
void ShowFirstWindow(TForm1& window, bool reachable) {
    if (window.ShowAtStart()) {
        window.show();
    } else if (!window.quitPosted() && !window.TrayIcon->trayAvailable()) {
        // No notification area yet: wait for one. If none comes, the program
        // goes on without a window where a later start reaches it over the
        // session bus (the alarm text still shows); with no way back at all,
        // the window is left minimized. A notification area that comes later
        // still takes it, and a later start may have brought it forward meanwhile.
        window.TrayIcon->waitForTray(kTrayWait, [&window, reachable] {
            if (!reachable && !window.isVisible()) window.showMinimized();
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
    StartCommandLine start(argc, argv);
    if (start.decided() && NothingToDoInArgumentMode(start.decision())) return 0;
    QuitSignals quitSignals;
    // The application sets the same at its creation; set before the worker
    // starts, its messages are in the user's language and no thread changes
    // the locale while it reads.
    std::setlocale(LC_ALL, "");
    // Argument mode decides from the list before it shows anything: its read
    // begins at once. The window's begins once the toolkit is connected:
    // beside the connection even the days' short read slowed the window.
    std::unique_ptr<AgendaPreload> preload;
    if (start.decided() && start.decision().mode == StartMode::ArgumentMode)
        preload = StartReading(start.decision());
    // An import is planned while the toolkit starts: its dialog needs both.
    std::optional<PreparedImport> import;
    if (start.decided() && start.decision().mode == StartMode::ImportFile) {
        import.emplace(start.decision().agendaFile, start.decision().importFile);
    }
    PreferX11();
    if (!DisplayReachable(start.windowSystem())) return 1;
    // The toolkit takes the startup id out of the environment.
    const LauncherTokens launcher = ReadLauncherTokens();

    CalepinApplication app(argc, argv);
    quitSignals.onSignal([] { QCoreApplication::exit(0); });
    const StartDecision& decision = start.decideAfterToolkit(QCoreApplication::arguments());
    if (preload == nullptr) preload = StartReading(decision);
    SetUpApplication(decision);
    QTranslator qtTexts;
    LoadQtTranslations(qtTexts);
    if (decision.mode == StartMode::ImportFile) {
        // A copy running this agenda shows the dialog itself, kept clear of
        // its alarm text as its other boxes are.
        if (ApplicationService(decision.agendaFile).handOverImport(decision.importFile, launcher)) {
            return 0;
        }
        // Into the file only: a running copy shows the records at its tick.
        if (import) return import->run() ? 0 : 1;
        return ImportCalendarFile(decision.agendaFile, decision.importFile) ? 0 : 1;
    }
    if (decision.mode == StartMode::FollowAddress) {
        const QString address = QString::fromStdString(decision.followAddress);
        // A copy running this agenda asks itself, with its window's menu
        // line to show it; an address that is none is shown here, to be mended.
        if (FollowAddress(address) &&
            ApplicationService(decision.agendaFile).handOverFollow(address, launcher)) {
            return 0;
        }
        // Into the followed list only: a running copy takes it up at its tick.
        return FollowFromLink(decision.agendaFile, address) ? 0 : 1;
    }

    // A later start of the same agenda ends here, once the running copy has
    // its window forward (argument mode: at once).
    ApplicationService service(decision.agendaFile);
    if (service.start(decision.mode == StartMode::Window, launcher) ==
        ApplicationService::Start::HandedOver) {
        return 0;
    }
    DesktopNotifications notifications;

    auto window = std::make_unique<TForm1>(
        decision.agendaFile, decision.mode == StartMode::ArgumentMode, std::move(preload));
    // The icon is there from the start, in both modes.
    window->TrayIcon->HideToTray();
    window->desktop().notifyThrough(notifications);
    QObject::connect(&service, &ApplicationService::activated, &window->desktop(),
                     &DesktopSide::bringForward);
    QObject::connect(&service, &ApplicationService::importRequested, window.get(),
                     [&window](const QString& file, const LauncherTokens& tokens) {
                         window->importCalendarFile(QFile::encodeName(file).toStdString(), tokens);
                     });
    QObject::connect(&service, &ApplicationService::followRequested, window.get(),
                     &TForm1::followHandedOver);
    quitSignals.onSignal([&window] { window->quitWithoutAsking(); });
    ShowFirstWindow(*window, service.ownsName());

    QApplication::exec();

    window->hide();
    window.reset();  // runs FormDestroy, then removes the icon
    return 0;
}
