/*
 * Drives a sync cycle by signals: a vdirsyncer child process runs first, then its folder and the
 * agenda's records are brought together, and the end of one part starts the next. processFinished
 * leads on to step, which takes a snapshot and hands a StepJob to the worker; workerFinished
 * applies the plan, then launches the same job again to write the items. stage_ tells where the
 * cycle stands and keeps two from overlapping. After stop(), a late signal finds no account or no
 * job and goes no further.
 */
#include "remote/CalDavSync.h"

#include <QDateTime>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

#include "core/Agenda.h"
#include "core/AgendaError.h"
#include "remote/SyncMessages.h"

namespace {

// A run that says nothing for longer is stuck: it is ended, and its items
// (each written whole) are taken as they are.
constexpr int kRunTimeoutMs = 5 * 60 * 1000;
// The exit code given to a run that was ended, or crashed.
constexpr int kStopped = -2;

}  // namespace

// Shared by both threads: the worker fills plan, result or error, and the window's thread reads
// them once the watcher reports the end. synced, after and failure keep how the vdirsyncer run
// went, for the end of the cycle.
struct CalDavSync::StepJob {
    FolderSyncSnapshot snapshot;
    std::optional<ReconcilePlan> plan;
    bool carrying = false;
    FolderSyncResult result;
    std::optional<QString> error;
    bool synced = false;
    Stage after = Stage::Sync;
    QString failure;
};

CalDavSync::CalDavSync(Agenda& agenda, CalDavPlace place, const LocalZone& zone, QObject* parent)
    : QObject(parent),
      agenda_(agenda),
      place_(std::move(place)),
      zone_(zone),
      cancel_(std::make_shared<std::atomic<bool>>(false)) {
    connect(&worker_, &QFutureWatcher<void>::finished, this, &CalDavSync::workerFinished);
    program_ = QStandardPaths::findExecutable(QStringLiteral("vdirsyncer"));
    passwordCommand_ = SecretStoreCommand(place_.secretKey);
    nowUtc_ = [] { return QDateTime::currentSecsSinceEpoch(); };
    mayChange_ = [] { return true; };
    interval_.setInterval(kIntervalMinutes * 60 * 1000);
    connect(&interval_, &QTimer::timeout, this, &CalDavSync::requestSync);
    // Each request starts this timer afresh, so a burst of saves gives one cycle, a second after
    // the last.
    soon_.setSingleShot(true);
    soon_.setInterval(1000);
    connect(&soon_, &QTimer::timeout, this, &CalDavSync::beginCycle);
    watchdog_.setSingleShot(true);
    watchdog_.setInterval(kRunTimeoutMs);
    connect(&watchdog_, &QTimer::timeout, this, [this] {
        if (process_ != nullptr) process_->kill();
    });
}

CalDavSync::~CalDavSync() {
    // The worker holds a plain pointer to folder_, so it has to be done before the members go.
    waitForWorker();
    if (process_ != nullptr) {
        // Cut off first: the kill would otherwise call processFinished on an object being
        // destroyed.
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(2000);
    }
}

bool CalDavSync::start() {
    account_ = ReadAccount(place_);
    if (!account_) return false;
    try {
        // The configuration is written again at each start, with the current password command. A
        // failure does not stop the start; its text stays in state_ until a cycle ends.
        SaveAccount(*account_, place_, passwordCommand_);
    } catch (const AgendaError& error) {
        state_ = QString::fromStdString(error.what());
    }
    // A step under way works on the folder object replaced here.
    waitForWorker();
    // The worker may be done with its finished signal still queued. With the job gone,
    // workerFinished returns at once and cannot apply a plan made for the old folder.
    if (job_) {
        job_.reset();
        stage_ = Stage::Idle;
    }
    folder_ = std::make_unique<FolderSync>(place_.items(), place_.index(), zone_);
    discovered_ = false;
    notice_.clear();
    interval_.start();
    if (!running()) beginCycle();
    return true;
}

void CalDavSync::stop() {
    if (account_ && serverEvents_.set({}, account_->calendar.toStdString())) emit recordsChanged();
    account_.reset();
    interval_.stop();
    soon_.stop();
    // Only asks: process_ and stage_ stay set until processFinished comes, finds no account and
    // goes back to Idle.
    if (process_ != nullptr) process_->kill();
    waitForWorker();
    if (job_) {
        job_.reset();
        stage_ = Stage::Idle;
    }
}

void CalDavSync::waitForWorker() {
    if (!worker_.isRunning()) return;
    cancel_->store(true);
    worker_.waitForFinished();
}

void CalDavSync::requestSync() {
    if (!account_) return;
    if (running()) {
        again_ = true;
    } else {
        soon_.start();
    }
}

void CalDavSync::beginCycle() {
    if (!account_ || running()) return;
    again_ = false;
    if (program_.isEmpty()) {
        endCycle(false, QStringLiteral("vdirsyncer n'est pas installé (paquet Debian vdirsyncer)"));
        return;
    }
    run(discovered_ ? Stage::Sync : Stage::Discover);
}

void CalDavSync::run(Stage stage) {
    stage_ = stage;
    output_.clear();
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    connect(process_, &QProcess::readyRead, this, [this] {
        output_ += QString::fromUtf8(process_->readAll());
        watchdog_.start();
    });
    connect(process_, &QProcess::finished, this, &CalDavSync::processFinished);
    // A program that cannot start sends no finished signal, so the end is reported by hand; -1
    // keeps this case apart from kStopped.
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) processFinished(-1, QProcess::CrashExit);
    });
    const QString config = QString::fromStdString(place_.config().string());
    process_->start(program_, {"-c", config, stage == Stage::Discover ? "discover" : "sync"});
    // Discovery asks whether to make the calendar missing on a side (ours
    // or the server's): the account names it, so it is made. The channel is
    // then closed, so any other question ends the run instead of waiting.
    if (stage == Stage::Discover) process_->write("y\ny\n");
    process_->closeWriteChannel();
    watchdog_.start();
}

void CalDavSync::processFinished(int exitCode, QProcess::ExitStatus status) {
    if (process_ == nullptr) return;
    watchdog_.stop();
    process_->deleteLater();
    process_ = nullptr;
    const Stage stage = stage_;
    if (!account_) {
        stage_ = Stage::Idle;
        return;
    }
    const bool ok = status == QProcess::NormalExit && exitCode == 0;
    // A killed or crashed run becomes -2 whatever its code; a failed start keeps its -1.
    if (status == QProcess::CrashExit && exitCode != -1) exitCode = kStopped;
    if (stage == Stage::Discover) {
        if (!ok) {
            endCycle(false, SyncFailure(exitCode, output_, kIntervalMinutes));
            return;
        }
        discovered_ = true;
        if (MadeServerCalendar(output_)) {
            notice_ =
                QStringLiteral("calendrier « %1 » créé sur le serveur").arg(account_->calendar);
        }
        run(Stage::Sync);
        return;
    }
    // discovered_ may already be true here: vdirsyncer's own output decides, and the discovery is
    // followed by a sync in the same cycle.
    if (!ok && NeedsDiscovery(output_)) {
        run(Stage::Discover);
        return;
    }
    // The step follows a failed sync too, with synced false: records and folder are still brought
    // together, and the failure is what the cycle reports.
    step(ok, stage, ok ? QString() : SyncFailure(exitCode, output_, kIntervalMinutes));
}

void CalDavSync::step(bool synced, Stage after, const QString& failure) {
    // Taken at the next cycle (the editor's save asks for one): what this
    // sync brought waits in the folder.
    if (!mayChange_()) {
        endCycle(synced, failure);
        return;
    }
    auto job = std::make_shared<StepJob>();
    job->synced = synced;
    job->after = after;
    job->failure = failure;
    try {
        const std::int64_t now = nowUtc_();
        // The year is the local one: at 23:30 UTC on 31 December, a machine one hour ahead already
        // asks for the next year.
        std::optional<FolderSyncSnapshot> snapshot = folder_->snapshot(
            agenda_, QDateTime::fromSecsSinceEpoch(now).date().year(), now, synced);
        if (!snapshot) {
            endCycle(synced, failure);
            return;
        }
        job->snapshot = std::move(*snapshot);
    } catch (const AgendaError& error) {
        endCycle(false, QString::fromStdString(error.what()));
        return;
    }
    launch(std::move(job));
}

// The worker gets plain pointers to the folder and the flag, so neither may be replaced before
// waitForWorker returns. The flag is lowered first, or a stop asked of an earlier run would reach
// this one as well.
void CalDavSync::launch(std::shared_ptr<StepJob> job) {
    job_ = job;
    stage_ = Stage::Step;
    cancel_->store(false);
    FolderSync* folder = folder_.get();
    const std::atomic<bool>* cancel = cancel_.get();
    worker_.setFuture(QtConcurrent::run([folder, job, cancel] {
        try {
            if (job->carrying) {
                job->result = folder->carryOut(job->snapshot, *job->plan, cancel);
            } else {
                job->plan = folder->plan(job->snapshot, cancel);
            }
        } catch (const AgendaError& error) {
            job->error = QString::fromStdString(error.what());
        } catch (const std::exception& error) {
            job->error = QStringLiteral("Erreur de synchronisation : %1").arg(error.what());
        }
    }));
}

void CalDavSync::workerFinished() {
    // Taken out of job_, which start() and stop() empty to disown a step: a late signal then finds
    // nothing.
    const std::shared_ptr<StepJob> job = std::move(job_);
    if (!job) return;
    if (!account_) {
        stage_ = Stage::Idle;
        return;
    }
    if (job->error) {
        endCycle(false, *job->error);
        return;
    }
    if (!job->carrying) {
        if (!job->plan) {
            endCycle(job->synced, job->failure);
            return;
        }
        bool applied = false;
        try {
            // Asked again, as a day may have been opened in the editor while the worker was
            // planning.
            applied = mayChange_() && folder_->applyRecords(agenda_, job->snapshot, *job->plan);
        } catch (const AgendaError& error) {
            endCycle(false, QString::fromStdString(error.what()));
            return;
        }
        if (!applied) {
            // The agenda moved on since the snapshot: the plan is dropped
            // whole and the next cycle works out a new one.
            again_ = true;
            endCycle(job->synced, job->failure);
            return;
        }
        // Called before the test below: placed second in the || it would be skipped whenever
        // records changed.
        const bool shown = serverEvents_.set(job->plan->shown, account_->calendar.toStdString());
        if (job->plan->changesRecords() || shown) emit recordsChanged();
        job->carrying = true;
        launch(job);
        return;
    }
    if (job->result.refusedEmptyFolder) {
        endCycle(false,
                 QStringLiteral("le dossier de synchronisation est vide : rien n'a été supprimé"));
        return;
    }
    // A step after Resync ends the cycle even when it wrote items again, so sync and step cannot
    // chase each other: without a new discovery, Sync, Step, Resync, Step is the longest run.
    if (job->synced && job->result.changedFolder() && job->after == Stage::Sync) {
        run(Stage::Resync);
        return;
    }
    endCycle(job->synced, job->failure);
}

void CalDavSync::endCycle(bool ok, const QString& failure) {
    stage_ = Stage::Idle;
    if (ok) {
        state_ = QStringLiteral("synchronisé à %1")
                     .arg(QDateTime::fromSecsSinceEpoch(nowUtc_()).toString("HH:mm"));
        if (!notice_.isEmpty()) state_ += QStringLiteral(" (") + notice_ + QLatin1Char(')');
    } else {
        state_ = failure;
    }
    emit cycleFinished(ok);
    if (again_ && account_) soon_.start();
}
