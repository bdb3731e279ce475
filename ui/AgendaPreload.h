#pragma once
// The data file read on a worker thread while the toolkit and the main window
// start. First the days that have records, which is all the first picture
// needs and keeps next to nothing in memory; the list itself once that
// picture is painted (or once somebody needs it), as building it beside the
// toolkit's start would slow the window on a machine with few cores. The
// worker owns what it reads until the window takes it, on the window's own
// thread.

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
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
    // thread from its event loop. The receiver must outlive this object; one
    // receiver at most.
    void whenDaysRead(QObject* receiver, std::function<void()> done);

    // The list's read may begin.
    void proceed();
    // Once the list's read is over, `done` runs on `receiver`'s thread from
    // its event loop (queued at once when it is over already). The receiver
    // must outlive this object; one receiver at most.
    void whenOver(QObject* receiver, std::function<void()> done);
    // Lets the list's read begin, waits for it and hands its result over,
    // once; rethrows its error.
    LoadedAgenda take();

  private:
    // What runs on a receiver's thread once a read is over.
    struct Notice {
        QObject* receiver = nullptr;
        std::function<void()> done;
    };
    // Queued at once when `over`, else kept in `kept` for the read's end.
    static void PostOrKeep(bool over, Notice notice, Notice& kept);
    static void Post(const Notice& notice);

    void read();
    // The days, then a wait for proceed(); false when told to stop instead.
    bool readDaysThenWait();

    const std::filesystem::path file_;
    const Order order_;
    const Reader reader_;
    const DaysReader daysReader_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Under mutex_. days_ is written once, before daysRead_ is set.
    std::optional<DayIndex> days_;
    bool daysRead_ = false;
    Notice daysNotice_;
    bool proceed_ = false;
    bool stop_ = false;
    bool isOver_ = false;
    std::optional<LoadedAgenda> result_;
    std::exception_ptr error_;
    Notice overNotice_;
    // Last: started once the members above exist.
    std::thread worker_;
};
