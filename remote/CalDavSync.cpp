#include "remote/CalDavSync.h"

#include <QDateTime>
#include <QStandardPaths>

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

CalDavSync::CalDavSync(Agenda& agenda, CalDavPlace place, const LocalZone& zone, QObject* parent)
    : QObject(parent), agenda_(agenda), place_(std::move(place)), zone_(zone) {
    program_ = QStandardPaths::findExecutable(QStringLiteral("vdirsyncer"));
    passwordCommand_ = SecretStoreCommand(place_.secretKey);
    nowUtc_ = [] { return QDateTime::currentSecsSinceEpoch(); };
    mayChange_ = [] { return true; };
    interval_.setInterval(kIntervalMinutes * 60 * 1000);
    connect(&interval_, &QTimer::timeout, this, &CalDavSync::requestSync);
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
    if (process_ != nullptr) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(2000);
    }
}

bool CalDavSync::start() {
    account_ = ReadAccount(place_);
    if (!account_) return false;
    try {
        SaveAccount(*account_, place_, passwordCommand_);
    } catch (const AgendaError& error) {
        state_ = QString::fromStdString(error.what());
    }
    folder_ = std::make_unique<FolderSync>(place_.items(), place_.index(), zone_);
    discovered_ = false;
    interval_.start();
    if (!running()) beginCycle();
    return true;
}

void CalDavSync::stop() {
    account_.reset();
    interval_.stop();
    soon_.stop();
    if (process_ != nullptr) process_->kill();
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
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) processFinished(-1, QProcess::CrashExit);
    });
    const QString config = QString::fromStdString(place_.config().string());
    process_->start(program_, {"-c", config, stage == Stage::Discover ? "discover" : "sync"});
    // A question vdirsyncer asks (create the calendar?) gets no answer.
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
    if (status == QProcess::CrashExit && exitCode != -1) exitCode = kStopped;
    if (stage == Stage::Discover) {
        if (!ok) {
            endCycle(false, SyncFailure(exitCode, output_, kIntervalMinutes));
            return;
        }
        discovered_ = true;
        run(Stage::Sync);
        return;
    }
    if (!ok && NeedsDiscovery(output_)) {
        run(Stage::Discover);
        return;
    }
    const QString failure = ok ? QString() : SyncFailure(exitCode, output_, kIntervalMinutes);
    bool wrote = false;
    try {
        wrote = step(ok);
    } catch (const AgendaError& error) {
        endCycle(false, QString::fromStdString(error.what()));
        return;
    }
    if (ok && wrote && stage == Stage::Sync) {
        run(Stage::Resync);
        return;
    }
    endCycle(ok, failure);
}

bool CalDavSync::step(bool synced) {
    // Taken at the next cycle (the editor's save asks for one): what this
    // sync brought waits in the folder.
    if (!mayChange_()) return false;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(nowUtc_());
    const FolderSyncResult result = folder_->step(agenda_, now.date().year(), nowUtc_(), synced);
    if (result.received > 0) emit recordsChanged();
    if (result.refusedEmptyFolder) {
        throw AgendaError("le dossier de synchronisation est vide : rien n'a été supprimé");
    }
    return result.changedFolder();
}

void CalDavSync::endCycle(bool ok, const QString& failure) {
    stage_ = Stage::Idle;
    if (ok) {
        state_ = QStringLiteral("synchronisé à %1")
                     .arg(QDateTime::fromSecsSinceEpoch(nowUtc_()).toString("HH:mm"));
    } else {
        state_ = failure;
    }
    emit cycleFinished(ok);
    if (again_ && account_) soon_.start();
}
