#include "ui/AgendaPreload.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

AgendaPreload::AgendaPreload(std::filesystem::path file, Reader reader)
    : file_(std::move(file)), reader_(std::move(reader)), worker_([this] { read(); }) {}

AgendaPreload::~AgendaPreload() { worker_.join(); }

void AgendaPreload::read() {
    // Built here and handed over whole under the lock: nothing is shared
    // while the read goes on.
    std::optional<LoadedAgenda> result;
    std::exception_ptr error;
    try {
        result.emplace(reader_ ? reader_(file_) : ReadAgendaFile(file_));
    } catch (...) {
        error = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    result_ = std::move(result);
    error_ = std::move(error);
    isOver_ = true;
    over_.notify_all();
    if (receiver_ != nullptr) QMetaObject::invokeMethod(receiver_, done_, Qt::QueuedConnection);
}

bool AgendaPreload::readWithoutError() const {
    const std::lock_guard lock(mutex_);
    return result_.has_value();
}

void AgendaPreload::whenOver(QObject* receiver, std::function<void()> done) {
    const std::lock_guard lock(mutex_);
    if (isOver_) {
        QMetaObject::invokeMethod(receiver, std::move(done), Qt::QueuedConnection);
    } else {
        receiver_ = receiver;
        done_ = std::move(done);
    }
}

LoadedAgenda AgendaPreload::take() {
    std::unique_lock lock(mutex_);
    over_.wait(lock, [this] { return isOver_; });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    LoadedAgenda loaded = std::move(*result_);
    result_.reset();
    return loaded;
}
