#pragma once
// Bringing the main window forward at another program's request (a later
// start, a notification): on the current desktop, and with the launcher's
// token so that the window manager lets it take the focus instead of only
// flagging it.

#include <QString>
#include <functional>
#include <optional>

#include "desktop/ApplicationService.h"

class QWidget;

// The launch time an X11 startup id carries ("..._TIME<ms>"), if any.
std::optional<unsigned> StartupIdTime(const QString& startupId);

// `restore` puts the window back on the screen (out of the notification
// area, unminimized); then it is raised and activated with the tokens.
void BringWindowForward(QWidget& window, const LauncherTokens& tokens,
                        const std::function<void()>& restore);
