#pragma once
// One two-way step between the data file's records and the sync folder,
// worked out without touching either: what to write and remove in the folder,
// which record lines go and come in the data file, and the index after it.
//
// A side changed when its sync form no longer has the hash the index keeps.
// Changed on one side: the other follows. Changed on both: the newer change
// wins and the other becomes a record « (conflit) ... » beside it. Deleted on
// one side and changed on the other: the change stays. A folder found empty
// while the index knows items is taken for a failure, not for a deletion.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "remote/FolderItem.h"
#include "remote/SeriesSync.h"
#include "remote/SyncIndex.h"
#include "remote/VdirEvent.h"

class LocalZone;

struct ReconcileInput {
    const std::vector<std::string>* records = nullptr;  // the data file's lines
    const std::vector<SyncEntry>* index = nullptr;
    const std::vector<FolderItem>* folder = nullptr;
    const LocalZone* zone = nullptr;
    int thisYear = 2000;
    std::int64_t nowUtc = 0;
    // When the data file last changed, seconds since 1970: the time of its
    // records' changes in a conflict.
    std::int64_t localChanged = 0;
    // A sync got through since the last step.
    bool synced = false;
};

struct ReconcilePlan {
    std::vector<std::pair<std::string, std::string>> writes;  // file, item text
    std::vector<std::string> removes;                         // files
    std::vector<std::string> recordsRemoved;                  // exact lines
    std::vector<std::string> recordsAdded;
    std::vector<SyncEntry> index;
    std::size_t conflicts = 0;
    // The folder was empty while the index knew items: nothing was done.
    bool refusedEmptyFolder = false;
    // Worked out after the records' plan (FolderSync): the series' side, and
    // the events of the server that are neither a record nor a series, as
    // record lines of their days, shown only.
    SeriesStepPlan series;
    std::vector<std::string> shown;

    bool changesFolder() const {
        return !writes.empty() || !removes.empty() || series.changesFolder();
    }
    bool changesRecords() const {
        return !recordsRemoved.empty() || !recordsAdded.empty() || series.changesAgenda();
    }
};

ReconcilePlan Reconcile(const ReconcileInput& input);

// The record kept beside the winner of a conflict.
std::string ConflictForm(std::string_view form);
