#pragma once
// Keeps one agenda's records in step with one sync folder (a vdir: a folder
// of .ics files, one item each) and this machine's index of them. A step
// reads what changed, works out the plan (Reconcile) and carries it out:
// items first, each written whole; then the records, under the data file's
// lock as a day edit writes them; the index last. A step cut short anywhere
// leaves the next one to find both sides equal and say nothing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/FileSystem.h"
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

class FolderSync {
  public:
    FolderSync(std::filesystem::path folder, std::filesystem::path indexFile,
               const LocalZone& zone);

    // One step; `synced` says a sync got through since the last one. Throws AgendaError when a
    // write fails; what was written before stays and the next step takes it from there.
    FolderSyncResult step(Agenda& agenda, int thisYear, std::int64_t nowUtc, bool synced = true);

    const std::filesystem::path& folder() const { return folder_; }

  private:
    struct Seen {
        FileStamp stamp;
        std::optional<ItemReading> reading;
        bool asIndexed = false;
    };
    std::vector<FolderItem> readFolder();
    void loadIndex();
    void apply(Agenda& agenda, const ReconcilePlan& plan, int thisYear);
    // The items this step wrote and removed, in the listing kept.
    void noteWrites(const ReconcilePlan& plan);
    // The index after the step, each item's stamp as last seen.
    void writeIndex(const ReconcilePlan& plan);
    // The series' items written where they changed, removed where their
    // series is gone; how many.
    std::size_t sendSeries(const Agenda& agenda, int thisYear);

    std::filesystem::path folder_, indexFile_;
    const LocalZone& zone_;
    std::vector<SyncEntry> index_;
    std::optional<FileStamp> indexStamp_;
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
