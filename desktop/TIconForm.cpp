#include "TIconForm.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>

#include "Encoding.h"

TIconForm* TrayIcon = nullptr;

// The image lives in a static library: register it before the first use.
static void LoadIconResource() { Q_INIT_RESOURCE(calepin); }

namespace {
constexpr std::size_t kTipLength = 63;
constexpr std::chrono::milliseconds kTrayPoll{250};

// Tooltips guess rich text; a word joiner after "<" and "&" keeps a record
// that looks like markup from being read as markup, and shows nothing.
// Not the month grid's way (HTML-escaped lines): the tip goes to the
// notification area's host, and a host that shows it as plain text would
// show "&lt;" where the grid's hint shows "<". The joiner reads the same
// whether the host guesses markup or not.
QString PlainTip(QString tip) {
    tip.replace(QLatin1Char('<'), QStringLiteral("<\u2060"));
    tip.replace(QLatin1Char('&'), QStringLiteral("&\u2060"));
    return tip;
}
}  // namespace

TIconForm::TIconForm(QWidget* owner) : QObject(owner) {
    delete TrayIcon;  // there is one icon; its destructor clears the global
    icon_ = new QSystemTrayIcon(calepinIcon(), this);
    showTip(owner != nullptr ? owner->windowTitle() : QCoreApplication::applicationName());

    PopupMenu = new QMenu;
    PopupMenu->setObjectName(QStringLiteral("TrayMenu"));
    PopupMenu->addAction(QStringLiteral("Fermer menu"));
    connect(PopupMenu->addAction(QStringLiteral("Restaurer")), &QAction::triggered, this,
            [this] { RestoreClick(this); });
    connect(PopupMenu->addAction(QStringLiteral("Quitter")), &QAction::triggered, this,
            [this] { CloseClick(this); });

    // Queued: on X11 the icon's click arrives inside the event handler of the
    // icon's own embedded window, and "Restaurer" removes the icon, which
    // destroys that window. Run from that handler, the menu's nested loop would
    // destroy the window while its handler is still on the stack.
    connect(icon_, &QSystemTrayIcon::activated, this, &TIconForm::iconActivated,
            Qt::QueuedConnection);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TIconForm::commitData,
            Qt::DirectConnection);
}

TIconForm::~TIconForm() {
    // An icon destroyed with its owner must not stay reachable through the global.
    if (TrayIcon == this) TrayIcon = nullptr;
    icon_->hide();
    delete PopupMenu;
}

QIcon TIconForm::calepinIcon() {
    LoadIconResource();
    return QIcon(QStringLiteral(":/calepin/calepin.png"));
}

QString TIconForm::cutTip(const std::string& text) {
    return QString::fromStdString(Cp1252ToUtf8(std::string_view(text).substr(0, kTipLength)));
}

void TIconForm::showTip(const QString& tip) { icon_->setToolTip(PlainTip(tip.left(kTipLength))); }

bool TIconForm::trayAvailable() const {
    return forcedAvailable_.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void TIconForm::waitForTray(std::chrono::milliseconds limit, std::function<void()> noTray) {
    delete trayWatch_;
    trayWatch_ = nullptr;
    if (trayAvailable()) return;
    // Polled: a notification area may come through the X selection or over
    // D-Bus, and Qt tells about neither.
    trayWatch_ = new QTimer(this);
    trayWatch_->setInterval(kTrayPoll);
    connect(trayWatch_, &QTimer::timeout, this,
            [this, deadline = QDeadlineTimer(limit), noTray = std::move(noTray)] {
                const bool arrived = trayAvailable();
                if (!arrived && !deadline.hasExpired()) return;
                trayWatch_->deleteLater();
                trayWatch_ = nullptr;
                if (!arrived && noTray) noTray();
            });
    trayWatch_->start();
}

bool TIconForm::waitingForTray() const { return trayWatch_ != nullptr; }

void TIconForm::setMainWindow(QWidget* window, std::function<bool()> closeQuery) {
    mainWindow_ = window;
    closeQuery_ = std::move(closeQuery);
}

void TIconForm::HideToTray(QObject*) {
    icon_->show();
    // Without a notification area the window could never be brought back.
    if (mainWindow_ != nullptr && trayAvailable()) mainWindow_->hide();
}

void TIconForm::RestoreFromTray() {
    if (mainWindow_ != nullptr) {
        mainWindow_->show();
        if (mainWindow_->isMinimized()) {
            mainWindow_->setWindowState(mainWindow_->windowState() & ~Qt::WindowMinimized);
        }
    }
    icon_->hide();
    if (mainWindow_ != nullptr) {
        mainWindow_->raise();
        mainWindow_->activateWindow();
    }
}

void TIconForm::ShowTrayMenu() { PopupMenu->exec(QCursor::pos()); }

void TIconForm::SetTip(const std::string& text) {
    TipText = text;
    icon_->setToolTip(PlainTip(cutTip(text)));
}

void TIconForm::RestoreClick(QObject*) { RestoreFromTray(); }

// exit(), not quit(): quit() would close the windows first, and so ask the
// main window's close query, which "Quitter" never does.
void TIconForm::CloseClick(QObject*) { QCoreApplication::exit(0); }

void TIconForm::iconActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) {
        RestoreFromTray();
    } else if (reason == QSystemTrayIcon::Context) {
        ShowTrayMenu();
    }
}

void TIconForm::commitData(QSessionManager& manager) {
    // The query belongs to the main window: once the window is gone, never call it.
    if (!closeQuery_ || mainWindow_ == nullptr) return;
    if (manager.allowsInteraction()) {
        const bool mayEnd = closeQuery_();
        manager.release();
        if (!mayEnd) manager.cancel();
    }
}
