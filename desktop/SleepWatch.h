#pragma once
// The end of a suspend, as logind announces it over the system bus
// (PrepareForSleep(false)). Without a system bus or logind nothing comes; the
// tick's own look at the wall clock still finds the gap.

#include <QDBusConnection>
#include <QObject>

class SleepWatch : public QObject {
    Q_OBJECT

  public:
    explicit SleepWatch(QObject* parent = nullptr);
    // Listens on `bus` instead (tests: a private one).
    SleepWatch(QDBusConnection bus, QObject* parent);

  signals:
    void resumed();

  private slots:
    void prepareForSleep(bool sleeping);
};
