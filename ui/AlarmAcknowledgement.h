#pragma once
// Acknowledging a due record from outside the day editor (its notification):
// the same change and the same save as the editor's button and close.

#include <string>

#include "core/AgendaLines.h"
#include "core/AgendaStore.h"
#include "core/Calendar.h"

// Sets the "V" of `line`, a record of `day`, and saves the day through the
// store, under the lock, merging what another copy wrote. False, with nothing
// changed, when the list no longer holds the line as it was. Throws when the
// save fails; `lines` then holds the change and the file stays as it was.
bool AcknowledgeRecord(AgendaList& lines, AgendaStore& store, const std::string& line,
                       TDateTime day);
