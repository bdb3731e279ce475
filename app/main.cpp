// Calepin: start-up, the event loop and the end of the program.
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdlib>

#include "AgendaFile.h"
#include "AtomicFile.h"
#include "CalepinApplication.h"
#include "ErrorReport.h"
#include "TForm1.h"
#include "TIconForm.h"

int main(int argc, char** argv) {
    // Under Wayland no ordinary window stays above the others: use X11 when it
    // is there, falling back to Wayland when the X display cannot be reached.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") != nullptr) {
        setenv("QT_QPA_PLATFORM", std::getenv("WAYLAND_DISPLAY") != nullptr ? "xcb;wayland" : "xcb",
               1);
    }
    CalepinApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTexts);
    }
    // The title of every box and the icon's first tip. Not the display name,
    // which the window system would append to the main window's caption.
    const std::filesystem::path executable =
        QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    QCoreApplication::setApplicationName(QString::fromStdString(ApplicationTitle(executable)));
    RunReportingErrors([&executable] { RemoveStaleTemporaries(AgendaFile(executable)); });

    TrayIcon = new TIconForm(nullptr);
    ShowAtStart = false;
    TrayIcon->HideToTray();

    auto* window = new TForm1;
    if (ShowAtStart) {
        window->show();
    } else if (!window->QuitPosted() && !TrayIcon->TrayAvailable()) {
        // No notification area yet: wait for one. Only if none comes is there
        // nothing to click on to bring the window back: leave it minimized then.
        TrayIcon->WaitForTray(kTrayWait, [window] { window->showMinimized(); });
    }
    QApplication::exec();

    window->hide();
    delete window;  // runs FormDestroy
    delete TrayIcon;
    TrayIcon = nullptr;
    return 0;
}
