#pragma once
// Keeps one agenda's records in step with one sync folder (a vdir: a folder
// of .ics files, one item each) and this machine's index of them. A step
// reads what changed, works out the plan (Reconcile) and carries it out:
// items first, each written whole; then the records, under the data file's
// lock as a day edit writes them; the index last. A step cut short anywhere
// leaves the next one to find both sides equal and say nothing.
//
// A step also comes in phases, so that only the cheap ones run on the
// window's thread: snapshot and applyRecords there, plan and carryOut on a
// worker, one phase at a time, in that order. The records are applied before
// the items are written: a plan the agenda outran is thrown away whole.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/FileSystem.h"
#include "core/SeriesFile.h"
#include "remote/Reconcile.h"

class Agenda;
class LocalZone;

struct FolderSyncResult {
    std::size_t sent = 0;      // items written or removed in the folder
    std::size_t received = 0;  // records added, changed or removed
    std::size_t conflicts = 0;
    bool refusedEmptyFolder = false;
    bool changedFolder() const { return sent > 0; }
};

// The agenda as a step's worker sees it, copied on the window's thread.
struct FolderSyncSnapshot {
    std::vector<std::string> records;
    std::vector<Series> series;
    std::uint64_t revision = 0;
    FileStamp agendaStamp, seriesStamp;
    std::optional<std::filesystem::file_time_type> folderTime;
    std::int64_t localChanged = 0;
    // When the series' side file last changed, seconds since 1970.
    std::int64_t seriesChanged = 0;
    int thisYear = 2000;
    TDateTime today = 0;
    std::int64_t nowUtc = 0;
    bool synced = true;
};

class FolderSync {
  public:
    FolderSync(std::filesystem::path folder, std::filesystem::path indexFile,
               const LocalZone& zone);

    // One step; `synced` says a sync got through since the last one. Throws AgendaError when a
    // write fails; what was written before stays and the next step takes it from there.
    FolderSyncResult step(Agenda& agenda, int thisYear, std::int64_t nowUtc, bool synced = true);

    // The window's thread: the agenda followed and copied; none when there
    // is nothing to do (no list, or nothing changed since a quiet step).
    // Throws AgendaError when the folder is gone.
    std::optional<FolderSyncSnapshot> snapshot(Agenda& agenda, int thisYear, std::int64_t nowUtc,
                                               bool synced);
    // A worker: the folder read and the plan worked out. None when `cancel`
    // was set meanwhile.
    std::optional<ReconcilePlan> plan(const FolderSyncSnapshot& snapshot,
                                      const std::atomic<bool>* cancel = nullptr);
    // The window's thread: the plan's record changes, unless the agenda
    // changed since the snapshot; false then, with nothing done, and the plan
    // is to be thrown away. Throws AgendaError as a day edit's save does.
    bool applyRecords(Agenda& agenda, const FolderSyncSnapshot& snapshot,
                      const ReconcilePlan& plan);
    // A worker, after applyRecords: the items written and removed, the
    // series' items, the index. When `cancel` is set it stops between two
    // items and leaves the index as it was. Throws AgendaError.
    FolderSyncResult carryOut(const FolderSyncSnapshot& snapshot, const ReconcilePlan& plan,
                              const std::atomic<bool>* cancel = nullptr);

    const std::filesystem::path& folder() const { return folder_; }

  private:
    struct Seen {
        FileStamp stamp;
        std::optional<ItemReading> reading;
        bool asIndexed = false;
        std::optional<SeriesReading> series = std::nullopt;
    };
    struct Shown {
        FileStamp stamp;
        TDateTime today = 0;
        std::vector<std::string> lines;
    };
    // None when cancelled.
    std::optional<std::vector<FolderItem>> readFolder(const std::atomic<bool>* cancel,
                                                      TDateTime today);
    Seen readOne(std::string_view bytes, TDateTime today) const;
    void loadIndex();
    // The events of items neither records nor series hold, as record lines.
    std::vector<std::string> shownLines(const ReconcilePlan& plan,
                                        const std::unordered_set<std::string_view>& recordFiles,
                                        TDateTime today);
    // False when cancelled before the end.
    bool writeItems(const ReconcilePlan& plan, const std::atomic<bool>* cancel);
    // The items this step wrote and removed, in the listing kept.
    void noteWrites(const ReconcilePlan& plan, TDateTime today);
    // The indexes after the step, each record item's stamp as last seen.
    void writeIndex(const ReconcilePlan& plan);

    std::filesystem::path folder_, indexFile_, seriesIndexFile_;
    const LocalZone& zone_;
    std::vector<SyncEntry> index_;
    std::optional<FileStamp> indexStamp_;
    std::vector<SeriesEntry> seriesIndex_;
    std::optional<FileStamp> seriesIndexStamp_;
    std::map<std::string, Shown> shown_;
    std::map<std::string, Seen> seen_;
    // The folder as last listed, and its time then: the same time again
    // means nothing was added, replaced or removed there (vdirsyncer, as
    // this step, replaces an item by a rename).
    std::vector<FolderItem> items_;
    std::optional<std::filesystem::file_time_type> itemsTime_;
    // What the data file and the folder were when a step last found nothing
    // to do: the same again skips the step's reading.
    std::optional<FileStamp> quietAgenda_, quietSeries_;
    std::optional<std::filesystem::file_time_type> quietFolder_;
};
