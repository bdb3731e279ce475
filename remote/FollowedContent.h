#pragma once
// What a followed calendar holds, read from the bytes of one good answer:
// its events placed on days and hours as an import would place them, never
// written into the data file, and how often it asks to be read again.

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "core/Calendar.h"
#include "interchange/IcsImport.h"

struct FollowedContent {
    ImportPlan plan;  // plan.added: the events, as record lines
    // RFC 7986 REFRESH-INTERVAL (or X-PUBLISHED-TTL), in seconds; 0 when none.
    long long refreshSeconds = 0;
    std::string calendarName;  // X-WR-CALNAME or NAME, UTF-8; may be empty
};

// Reads the bytes against no record (nothing is left out as already there)
// over the import's window around `today`. Throws AgendaError with a French
// message for an empty body, or one that is no calendar holding events: a
// copy is only ever replaced by a good one.
FollowedContent ReadFollowedContent(const QByteArray& body, const std::string& name,
                                    TDateTime today);

// The same read on a worker thread, where nothing may be thrown out: the
// content, or the French message of why there is none.
struct FollowedRead {
    std::optional<FollowedContent> content;
    QString error;
};
FollowedRead TryReadFollowedContent(const QByteArray& body, const std::string& name,
                                    TDateTime today);
