#pragma once
// Saving the day editor's work when another copy of the program may have
// written the same file: read-modify-write under a lock file beside it.

#include <filesystem>
#include <string>
#include <vector>

#include "AgendaLines.h"

// Called when this copy (re)loads its list: `readable` when the list now
// holds what the file held; false (file missing, unreadable or not loaded)
// makes the next save read the file first. Also removes the temporaries a
// killed save left beside it.
void NoteAgendaFileRead(const std::filesystem::path& file, bool readable);

// Saves after the day editor wrote `day` back into `lines`. `taken` are the
// lines the editor took out of the list when it opened. When the file changed
// since this copy last read or wrote it, the file is read again, the day's
// lines are replaced by ours (lines another copy added to the day are kept),
// and `lines` becomes the merged list. Throws on failure; `lines` then keeps
// the edited lines and the file stays as it was.
void SaveDayEdit(AgendaList& lines, const std::filesystem::path& file, TDateTime day,
                 const std::vector<std::string>& taken);
