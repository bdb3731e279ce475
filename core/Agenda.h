#pragma once
// The agenda of one main window: its data file, the record list read from it,
// and what the latest pending scan found. The window owns one; the grids, the
// tick, the close query and the day editor reach the list through it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/AgendaLines.h"
#include "core/AgendaStore.h"
#include "core/Alarm.h"

// A load done away from the agenda that keeps it, on another thread: the list
// and what the read found are its own until they are handed over whole.
struct LoadedAgenda {
    AgendaList lines;
    AgendaStore::LoadedState state;
};

// The store's reading half of a load of `file`, into an empty list in the
// user's collation. Throws as the load does.
LoadedAgenda ReadAgendaFile(const std::filesystem::path& file);
// The days that load of `file` would find records on. Throws as the load does.
DayIndex ReadAgendaDays(const std::filesystem::path& file);

class Agenda {
  public:
    explicit Agenda(std::filesystem::path file);

    AgendaStore& store() { return store_; }

    // The record list: null before open and after close, so nothing reads a
    // list that is gone.
    AgendaList* AgendaLines() { return lines_.get(); }
    const AgendaList* AgendaLines() const { return lines_.get(); }
    // Creates the empty list; false (and nothing changes) when there is one.
    bool open();
    void close() { lines_.reset(); }

    // The store's load into the list; false when there is no list or no file.
    bool load();
    // Takes over what ReadAgendaFile read of this agenda's file: the list
    // becomes its records (keeping its place) and the store knows the file as
    // load would have left it. Returns what load would.
    bool adopt(LoadedAgenda loaded);
    // How many lines of the file the list leaves out because they cannot be
    // read; every save writes them back.
    std::size_t unreadableLines() const { return store_.unreadableLines(); }
    const std::filesystem::path& path() const { return store_.path(); }

    // A day edit's save failed and nothing got through since.
    bool hasUnsavedEdits() const { return store_.hasUnsavedEdits(); }
    // Tries that save again; true when the edits are on disk now (or none
    // was waiting). Failures are kept for the next try, never thrown.
    bool retryFailedSave();

    // The store's followFile; true when the list changed.
    bool followFile();

    // The result of the latest scan; false until the first one.
    bool AlarmPending() const { return alarmPending_; }
    // Scans today's records (a missing list counts as empty), keeps the
    // result and returns it.
    bool ScanPendingToday(const std::function<void(const std::string&)>& setTip);
    // One tick of the alarm timer: the scan, then the due alarm's message.
    void alarmTick(AlarmWindowSide& side);

  private:
    AgendaStore store_;
    std::unique_ptr<AgendaList> lines_;
    bool alarmPending_ = false;
};
