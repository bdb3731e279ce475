#include "ui/AgendaPreload.h"

#include <QObject>
#include <exception>
#include <utility>

namespace {

// `done` on `receiver`'s thread once `future` is finished; the watcher lives
// on the caller's thread.
template <typename T>
std::unique_ptr<QFutureWatcher<T>> Watch(const QFuture<T>& future, QObject* receiver,
                                         std::function<void()> done) {
    auto watcher = std::make_unique<QFutureWatcher<T>>();
    QObject::connect(watcher.get(), &QFutureWatcherBase::finished, receiver, std::move(done));
    watcher->setFuture(future);
    return watcher;
}

}  // namespace

AgendaPreload::AgendaPreload(std::filesystem::path file, Order order, Reader reader,
                             DaysReader daysReader)
    : file_(std::move(file)),
      order_(order),
      reader_(std::move(reader)),
      daysReader_(std::move(daysReader)) {
    // Running from the start: a wait for either result lasts until it is there.
    daysPromise_.start();
    listPromise_.start();
    worker_ = std::thread([this] { read(); });
}

AgendaPreload::~AgendaPreload() {
    decide(false);
    worker_.join();
}

void AgendaPreload::read() {
    if (order_ == Order::DaysFirst) {
        try {
            daysPromise_.addResult(daysReader_ ? daysReader_(file_) : ReadAgendaDays(file_));
        } catch (...) {
            // Only a preview: the list's read reports what went wrong.
        }
        daysPromise_.finish();
        if (!listMayBegin_.get_future().get()) return;  // nobody is left to take the list
    }
    try {
        listPromise_.addResult(reader_ ? reader_(file_) : ReadAgendaFile(file_));
    } catch (...) {
        listPromise_.setException(std::current_exception());
    }
    listPromise_.finish();
}

void AgendaPreload::decide(bool readList) {
    std::call_once(decided_, [this, readList] { listMayBegin_.set_value(readList); });
}

const DayIndex* AgendaPreload::days() const {
    return days_.isFinished() && days_.resultCount() > 0 ? &*days_.constBegin() : nullptr;
}

void AgendaPreload::whenDaysRead(QObject* receiver, std::function<void()> done) {
    daysWatcher_ = Watch(days_, receiver, std::move(done));
}

void AgendaPreload::proceed() { decide(true); }

void AgendaPreload::whenOver(QObject* receiver, std::function<void()> done) {
    listWatcher_ = Watch(list_, receiver, std::move(done));
}

LoadedAgenda AgendaPreload::take() {
    proceed();
    return list_.takeResult();
}
