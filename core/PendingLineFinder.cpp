#include "core/PendingLineFinder.h"

#include <algorithm>

#include "core/AgendaRecord.h"

namespace {
constexpr std::string_view kMark = "\xEF\xBB\xBF";
}  // namespace

bool PendingLineFinder::take(std::string_view piece) {
    buffer_.append(piece);
    const std::string_view text = buffer_;
    const bool atEnd = piece.empty();
    // A line start, also behind a byte-order mark (the load drops it there).
    const auto lineStart = [&](std::size_t at) {
        if (at >= kMark.size() && text.substr(at - kMark.size(), kMark.size()) == kMark)
            at -= kMark.size();
        return at == 0 ? startOfFile_ : text[at - 1] == '\r' || text[at - 1] == '\n';
    };
    for (auto hit = std::search(text.begin(), text.end(), search_); hit != text.end();
         hit = std::search(hit + 1, text.end(), search_)) {
        const auto at = static_cast<std::size_t>(hit - text.begin());
        if (!lineStart(at)) continue;
        std::string_view head = text.substr(at, kDecidingBytes);
        head = head.substr(0, head.find_first_of("\r\n"));
        if (head.size() < kDecidingBytes && at + head.size() == text.size() && !atEnd)
            break;  // the rest of the line comes with the next piece
        if (PendingOnDay(head, key_)) {
            found_ = true;
            return false;
        }
    }
    if (atEnd) return false;
    // Keeps the bytes before a possible line start and the ones that decide it.
    if (buffer_.size() > kDecidingBytes + kMark.size() + 1) {
        buffer_.erase(0, buffer_.size() - (kDecidingBytes + kMark.size() + 1));
        startOfFile_ = false;
    }
    return true;
}
