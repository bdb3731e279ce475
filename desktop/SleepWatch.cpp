/*
 * Turns logind's PrepareForSleep into resumed(), dropping the true sent before the suspend.
 */
#include "desktop/SleepWatch.h"

SleepWatch::SleepWatch(QObject* parent) : SleepWatch(QDBusConnection::systemBus(), parent) {}

SleepWatch::SleepWatch(QDBusConnection bus, QObject* parent) : QObject(parent) {
    if (!bus.isConnected()) return;
    // SLOT is matched by its text at run time, so renaming the slot would break this silently.
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                this, SLOT(prepareForSleep(bool)));
}

void SleepWatch::prepareForSleep(bool sleeping) {
    if (!sleeping) emit resumed();
}
