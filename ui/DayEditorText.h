#pragma once
// What counts as a record's text in the day editor's cells, as the record's
// bytes count it (AgendaRecord.h): anything once blanks and control
// characters are trimmed from both ends.

#include <QString>

#include "core/AgendaRecord.h"

bool HoldsActionText(const QString& text);
