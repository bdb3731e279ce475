// Calepin: start-up, the event loop and the end of the program.
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdlib>
#include <string>
#include <string_view>

#include "AgendaFile.h"
#include "AgendaStore.h"
#include "CalepinApplication.h"
#include "DisplayCheck.h"
#include "FileSystem.h"
#include "LayoutFont.h"
#include "TForm1.h"
#include "TIconForm.h"

namespace {

// Options that the toolkit (or one of its window-system plugins) may take out
// of the arguments, some with the argument after them. Generous on purpose:
// one listed here that the toolkit leaves alone only costs the quick exit.
bool MayBeToolkitOption(std::string_view argument) {
    constexpr std::string_view kOptions =
        " background bg btn button cmap dialogs display dograb fg fn font foreground geometry"
        " graphicssystem icon im inputstyle name ncols nograb noxim platform platformpluginpath"
        " platformtheme plugin qdebug qdevel qmljsdebugger qwindowgeometry qwindowicon"
        " qwindowtitle reverse session style stylesheet sync testability title visual"
        " widgetcount xim ";
    if (argument.size() < 2 || argument[0] != '-') return false;
    argument.remove_prefix(argument[1] == '-' ? 2 : 1);
    argument = argument.substr(0, argument.find('='));
    if (argument.substr(0, 4) == "psn_") return true;
    const std::string word = " " + std::string(argument) + " ";
    return kOptions.find(word) != std::string_view::npos;
}

// True when the command line surely asks for argument mode: a first argument
// that is not empty, and nothing the toolkit might take out of the line.
bool SurelyArgumentMode(int argc, char** argv) {
    bool firstArgument = false;
    for (int i = 1; i < argc; ++i) {
        if (MayBeToolkitOption(argv[i])) return false;
        if (argv[i][0] != '\0') firstArgument = true;
    }
    return firstArgument;
}

// Argument mode with nothing pending today only reads the file and quits:
// decided before the toolkit starts, which would cost most of the time.
bool NothingToDoInArgumentMode(int argc, char** argv) {
    if (!SurelyArgumentMode(argc, argv)) return false;
    const std::optional<std::filesystem::path> executable = RunningExecutable();
    if (!executable) return false;
    AgendaStore store(AgendaFile(*executable));
    if (store.mayHavePendingToday()) return false;
    store.removeStaleTemporaries();
    return true;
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

}  // namespace

int main(int argc, char** argv) {
    if (NothingToDoInArgumentMode(argc, argv)) return 0;
    PreferX11();
    if (!DisplayReachable(argc, argv)) return 1;
    CalepinApplication app(argc, argv);
    MapLayoutFont();
    QApplication::setQuitOnLastWindowClosed(false);
    QTranslator qtTexts;
    LoadQtTranslations(qtTexts);
    // The title of every box and the icon's first tip. Not the display name,
    // which the window system would append to the main window's caption.
    const std::filesystem::path executable =
        QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    QCoreApplication::setApplicationName(QString::fromStdString(ApplicationTitle(executable)));

    TrayIcon = new TIconForm(nullptr);
    ShowAtStart = false;
    TrayIcon->HideToTray();

    auto* window = new TForm1;
    if (ShowAtStart) {
        window->show();
    } else if (!window->quitPosted() && !TrayIcon->trayAvailable()) {
        // No notification area yet: wait for one. Only if none comes is there
        // nothing to click on to bring the window back: leave it minimized then.
        TrayIcon->waitForTray(kTrayWait, [window] { window->showMinimized(); });
    }
    QApplication::exec();

    window->hide();
    delete window;  // runs FormDestroy
    delete TrayIcon;
    TrayIcon = nullptr;
    return 0;
}
