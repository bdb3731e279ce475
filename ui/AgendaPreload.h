#pragma once
// The data file read on a worker thread while the toolkit and the main window
// start. First the days that have records, which is all the first picture
// needs and keeps next to nothing in memory; the list itself once that
// picture is painted (or once somebody needs it), as building it beside the
// toolkit's start would slow the window on a machine with few cores. Each
// read's result is handed over through a future, and its end reaches the
// window on the window's own thread.

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "core/Agenda.h"
#include "core/DayIndex.h"

class QObject;

class AgendaPreload {
  public:
    // How the worker reads the list and the days: ReadAgendaFile and
    // ReadAgendaDays unless given (tests hold them back).
    using Reader = std::function<LoadedAgenda(const std::filesystem::path&)>;
    using DaysReader = std::function<DayIndex(const std::filesystem::path&)>;

    // Days first for a window that shows them; the list at once where
    // nothing is shown before it (argument mode).
    enum class Order { DaysFirst, ListAtOnce };

    // Starts reading at once.
    AgendaPreload(std::filesystem::path file, Order order, Reader reader = {},
                  DaysReader daysReader = {});
    // Stops a list not begun, waits for one begun.
    ~AgendaPreload();
    AgendaPreload(const AgendaPreload&) = delete;
    AgendaPreload& operator=(const AgendaPreload&) = delete;

    // The days with records, once read; null before, with ListAtOnce, and
    // when they could not be read (the list's read then says why). Lives as long as this object.
    const DayIndex* days() const;
    // Once the days are read (or could not be), `done` runs on `receiver`'s
    // thread from its event loop. Called on that thread, as is the
    // destructor; one receiver at most.
    void whenDaysRead(QObject* receiver, std::function<void()> done);

    // The list's read may begin.
    void proceed();
    // Once the list's read is over, `done` runs on `receiver`'s thread from
    // its event loop (queued at once when it is over already). Called on that
    // thread, as is the destructor; one receiver at most.
    void whenOver(QObject* receiver, std::function<void()> done);
    // Lets the list's read begin, waits for it and hands its result over,
    // once; rethrows its error.
    LoadedAgenda take();

  private:
    void read();
    // Whether the list's read may begin: proceed() says yes, the destructor no.
    void decide(bool readList);

    const std::filesystem::path file_;
    const Order order_;
    const Reader reader_;
    const DaysReader daysReader_;
    // Set by the worker: the days (no result when they could not be read),
    // then the list or its error.
    QPromise<DayIndex> daysPromise_;
    QPromise<LoadedAgenda> listPromise_;
    const QFuture<DayIndex> days_ = daysPromise_.future();
    QFuture<LoadedAgenda> list_ = listPromise_.future();
    std::promise<bool> listMayBegin_;
    std::once_flag decided_;
    // Gone before the promises, which a stopped read leaves unfinished.
    std::unique_ptr<QFutureWatcher<DayIndex>> daysWatcher_;
    std::unique_ptr<QFutureWatcher<LoadedAgenda>> listWatcher_;
    std::thread worker_;
};
