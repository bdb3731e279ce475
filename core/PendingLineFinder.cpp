#include "core/PendingLineFinder.h"

#include <algorithm>

#include "core/AgendaRecord.h"

bool PendingLineFinder::take(std::string_view piece) {
    buffer_.append(piece);
    std::string_view text = buffer_;
    bool atEnd = piece.empty();
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        text = text.substr(0, nul);  // a NUL ends the text
        atEnd = true;
    }
    for (auto hit = std::search(text.begin(), text.end(), search_); hit != text.end();
         hit = std::search(hit + 1, text.end(), search_)) {
        const auto at = static_cast<std::size_t>(hit - text.begin());
        const bool lineStart =
            at == 0 ? startOfFile_ : text[at - 1] == '\r' || text[at - 1] == '\n';
        if (!lineStart) continue;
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
    // Keeps the byte before a possible line start and the ones that decide it.
    if (buffer_.size() > kDecidingBytes + 1) {
        buffer_.erase(0, buffer_.size() - (kDecidingBytes + 1));
        startOfFile_ = false;
    }
    return true;
}
