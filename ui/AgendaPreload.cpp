#include "ui/AgendaPreload.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

AgendaPreload::AgendaPreload(std::filesystem::path file, Reader reader, DaysReader daysReader)
    : file_(std::move(file)),
      reader_(std::move(reader)),
      daysReader_(std::move(daysReader)),
      worker_([this] { read(); }) {}

AgendaPreload::~AgendaPreload() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void AgendaPreload::read() {
    // Built here and handed over whole under the lock: nothing is shared
    // while a read goes on.
    std::optional<DayIndex> days;
    try {
        days.emplace(daysReader_ ? daysReader_(file_) : ReadAgendaDays(file_));
    } catch (...) {
        // Only a preview: the list's read reports what went wrong.
    }
    std::unique_lock lock(mutex_);
    days_ = std::move(days);
    daysRead_ = true;
    if (daysReceiver_ != nullptr)
        QMetaObject::invokeMethod(daysReceiver_, daysDone_, Qt::QueuedConnection);
    changed_.wait(lock, [this] { return proceed_ || stop_; });
    if (stop_ && !proceed_) return;
    lock.unlock();

    std::optional<LoadedAgenda> result;
    std::exception_ptr error;
    try {
        result.emplace(reader_ ? reader_(file_) : ReadAgendaFile(file_));
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    result_ = std::move(result);
    error_ = std::move(error);
    isOver_ = true;
    changed_.notify_all();
    if (receiver_ != nullptr) QMetaObject::invokeMethod(receiver_, done_, Qt::QueuedConnection);
}

const DayIndex* AgendaPreload::days() const {
    const std::lock_guard lock(mutex_);
    return daysRead_ && days_ ? &*days_ : nullptr;
}

void AgendaPreload::whenDaysRead(QObject* receiver, std::function<void()> done) {
    const std::lock_guard lock(mutex_);
    if (daysRead_) {
        QMetaObject::invokeMethod(receiver, std::move(done), Qt::QueuedConnection);
    } else {
        daysReceiver_ = receiver;
        daysDone_ = std::move(done);
    }
}

void AgendaPreload::proceed() {
    {
        const std::lock_guard lock(mutex_);
        proceed_ = true;
    }
    changed_.notify_all();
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
    proceed();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return isOver_; });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    LoadedAgenda loaded = std::move(*result_);
    result_.reset();
    return loaded;
}
