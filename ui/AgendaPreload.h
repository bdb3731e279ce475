#pragma once
// The data file read on a worker thread while the toolkit and the main window
// start. The worker owns what it reads until the window takes it, on the
// window's own thread.

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "core/Agenda.h"

class QObject;

class AgendaPreload {
  public:
    // How the worker reads: ReadAgendaFile unless given (tests hold it back).
    using Reader = std::function<LoadedAgenda(const std::filesystem::path&)>;

    // Starts reading the file at once.
    explicit AgendaPreload(std::filesystem::path file, Reader reader = {});
    // Waits for the read when nobody took it.
    ~AgendaPreload();
    AgendaPreload(const AgendaPreload&) = delete;
    AgendaPreload& operator=(const AgendaPreload&) = delete;

    // Whether the read is over, succeeded and is not taken yet: what may be
    // taken in the middle of a paint, where no error can be shown.
    bool readWithoutError() const;
    // Once the read is over, `done` runs on `receiver`'s thread from its event
    // loop (queued at once when it is over already). The receiver must
    // outlive this object; one receiver at most.
    void whenOver(QObject* receiver, std::function<void()> done);
    // Waits for the read and hands its result over, once; rethrows its error.
    LoadedAgenda take();

  private:
    void read();

    const std::filesystem::path file_;
    const Reader reader_;
    mutable std::mutex mutex_;
    std::condition_variable over_;
    // Under mutex_.
    bool isOver_ = false;
    std::optional<LoadedAgenda> result_;
    std::exception_ptr error_;
    QObject* receiver_ = nullptr;
    std::function<void()> done_;
    // Last: started once the members above exist.
    std::thread worker_;
};
