#pragma once
// The sync with a CalDAV server while the program runs: vdirsyncer as a child
// process (never waited for on the window's thread), then the step between
// the sync folder and the records, at start, soon after each save and every
// 15 minutes. A cycle: a discovery when vdirsyncer asks for one, a sync, the
// step, and when the step wrote items, a sync and a step again. The step's
// reading, planning and writing run on a worker thread; only its record
// changes are applied on the window's thread.

#include <QFutureWatcher>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "remote/CalDavAccount.h"
#include "remote/FolderSync.h"
#include "remote/ServerEvents.h"

class Agenda;
class LocalZone;

class CalDavSync : public QObject {
    Q_OBJECT

  public:
    static constexpr int kIntervalMinutes = 15;

    CalDavSync(Agenda& agenda, CalDavPlace place, const LocalZone& zone, QObject* parent = nullptr);
    ~CalDavSync() override;

    // For tests: the program run in vdirsyncer's place, the password
    // command written in its configuration, the clock.
    void setProgram(const QString& program) { program_ = program; }
    void setPasswordCommand(const QStringList& command) { passwordCommand_ = command; }
    void setClock(std::function<std::int64_t()> nowUtc) { nowUtc_ = std::move(nowUtc); }
    // Records may not change while this says no (a day open in the editor):
    // the step then waits for the next cycle, with no cycle asked for.
    void setMayChangeRecords(std::function<bool()> may) { mayChange_ = std::move(may); }

    // The step's worker is waited for (told to stop first) when the sync
    // stops or goes: the index then holds only what was carried out.

    // Starts following the saved account, with a cycle now; false when
    // there is none.
    bool start();
    void stop();
    bool active() const { return account_.has_value(); }
    // A cycle soon (after a save); one running is followed by another.
    void requestSync();
    bool running() const { return stage_ != Stage::Idle; }
    // The step between the folder and the records is under way.
    bool stepping() const { return stage_ == Stage::Step; }

    // The state in one French line: last success or what went wrong.
    const QString& state() const { return state_; }

    // The server's events no record or series holds, after the last step.
    ServerEvents& serverEvents() { return serverEvents_; }

  signals:
    // After each cycle; `ok` false with the reason in state().
    void cycleFinished(bool ok);
    // The step changed records or the server's events shown: views repaint.
    void recordsChanged();

  private:
    enum class Stage { Idle, Discover, Sync, Resync, Step };
    struct StepJob;
    void beginCycle();
    void run(Stage stage);
    void processFinished(int exitCode, QProcess::ExitStatus status);
    // The step after a sync: the snapshot here, the plan on the worker, its
    // records applied here, its items written on the worker.
    void step(bool synced, Stage after, const QString& failure);
    void launch(std::shared_ptr<StepJob> job);
    void workerFinished();
    // Tells the worker to stop between two items and waits for it.
    void waitForWorker();
    void endCycle(bool ok, const QString& failure);

    Agenda& agenda_;
    CalDavPlace place_;
    const LocalZone& zone_;
    std::optional<CalDavAccount> account_;
    std::unique_ptr<FolderSync> folder_;
    QString program_;
    QStringList passwordCommand_;
    std::function<std::int64_t()> nowUtc_;
    std::function<bool()> mayChange_;
    QProcess* process_ = nullptr;
    QTimer interval_, soon_, watchdog_;
    Stage stage_ = Stage::Idle;
    bool discovered_ = false;
    bool again_ = false;
    QFutureWatcher<void> worker_;
    std::shared_ptr<StepJob> job_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    QString output_;
    QString state_;
    QString notice_;
    ServerEvents serverEvents_;  // said after the state while the account stays
};
