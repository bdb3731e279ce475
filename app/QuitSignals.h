#pragma once
// SIGTERM and SIGHUP (a log-off that kills, `kill`) end the program as
// « Quitter » does, without asking: the overlay erased, the notifications
// closed, the bus name and the lock let go. The handler only writes a byte
// that the event loop reads, as Qt's documentation advises.

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

// Installs the handlers at once, so that a signal that comes before the
// event loop runs waits for it; `quit` runs on the loop's thread.
class QuitSignals : public QObject {
  public:
    QuitSignals();
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Called once a signal came; set once the toolkit is there.
    void onSignal(std::function<void()> quit);

  private:
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> quit_;
};
