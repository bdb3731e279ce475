#include "AgendaSync.h"

#include "AgendaFile.h"
#include "AtomicFile.h"

void NoteAgendaFileRead(const std::filesystem::path& file, bool /*readable*/) {
    RemoveStaleTemporaries(file);
}

void SaveDayEdit(AgendaList& lines, const std::filesystem::path& file, TDateTime /*day*/,
                 const std::vector<std::string>& /*taken*/) {
    ReplaceFileContents(file, JoinAgendaText(lines));
}
