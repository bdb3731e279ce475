#include "ui/AgendaPreload.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

AgendaPreload::AgendaPreload(std::filesystem::path file, Order order, Reader reader,
                             DaysReader daysReader)
    : file_(std::move(file)),
      order_(order),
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
    if (order_ == Order::DaysFirst && !readDaysThenWait()) return;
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
    changed_.notify_all();
    Post(overNotice_);
}

bool AgendaPreload::readDaysThenWait() {
    std::optional<DayIndex> days;
    try {
        days.emplace(daysReader_ ? daysReader_(file_) : ReadAgendaDays(file_));
    } catch (...) {
        // Only a preview: the list's read reports what went wrong.
    }
    std::unique_lock lock(mutex_);
    days_ = std::move(days);
    daysRead_ = true;
    Post(daysNotice_);
    changed_.wait(lock, [this] { return proceed_ || stop_; });
    return !stop_;  // nobody is left to take the list
}

const DayIndex* AgendaPreload::days() const {
    const std::lock_guard lock(mutex_);
    return daysRead_ && days_ ? &*days_ : nullptr;
}

void AgendaPreload::whenDaysRead(QObject* receiver, std::function<void()> done) {
    const std::lock_guard lock(mutex_);
    PostOrKeep(daysRead_, {receiver, std::move(done)}, daysNotice_);
}

void AgendaPreload::proceed() {
    {
        const std::lock_guard lock(mutex_);
        proceed_ = true;
    }
    changed_.notify_all();
}

void AgendaPreload::whenOver(QObject* receiver, std::function<void()> done) {
    const std::lock_guard lock(mutex_);
    PostOrKeep(isOver_, {receiver, std::move(done)}, overNotice_);
}

void AgendaPreload::PostOrKeep(bool over, Notice notice, Notice& kept) {
    if (over) {
        Post(notice);
    } else {
        kept = std::move(notice);
    }
}

void AgendaPreload::Post(const Notice& notice) {
    if (notice.receiver != nullptr)
        QMetaObject::invokeMethod(notice.receiver, notice.done, Qt::QueuedConnection);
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
