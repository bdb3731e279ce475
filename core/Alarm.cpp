#include "Alarm.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Clock.h"

bool AlarmPending = false;

namespace {

constexpr double kMillisecond = 1.0 / 86400000.0;

bool Acknowledged(std::string_view line) { return line.size() >= 13 && line[12] == 'V'; }

// Today's lines not acknowledged, in list order; nothing when the list is
// missing or not in the agenda layout.
std::vector<std::string> PendingLinesOfToday(const AgendaList* lines) {
    std::vector<std::string> pending;
    if (!lines || !CheckAgendaLayout(*lines)) return pending;
    for (std::string& line : lines->linesOfDay(DayKey(Today()))) {
        if (!Acknowledged(line)) pending.push_back(std::move(line));
    }
    return pending;
}

// Skips blanks; reads one or more digits (at most a few, enough for any valid field).
bool ReadNumber(std::string_view text, std::size_t& at, int& value) {
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (at - start >= 6) return false;
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    return at > start;
}

bool ReadSeparator(std::string_view text, std::size_t& at) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size() || text[at] != ':') return false;
    ++at;
    return true;
}

bool IsDue(std::string_view line) {
    const std::string_view hour = LinePart(line, 10, 11);
    const TDateTime now = TimeOfDayNow();
    // 24H has no time of day of its own: due for the last five minutes of the day.
    if (hour == "24") return CompareTimeOfDay(now, 1.0 - AlarmLead()) >= 0;
    const std::optional<TDateTime> recordTime = ReadTimeOfDay(std::string(hour) + ":00:00");
    if (!recordTime) return false;  // no valid hour: never alarms
    return CompareTimeOfDay(now + AlarmLead(), *recordTime) >= 0;
}

}  // namespace

bool ScanPendingToday(const AgendaList* lines,
                      const std::function<void(const std::string&)>& setTip) {
    const std::vector<std::string> pending = PendingLinesOfToday(lines);
    for (const std::string& line : pending) {
        if (setTip) setTip(std::string(LinePart(line, 10, 1033)));
    }
    return !pending.empty();
}

bool FileMayHavePendingToday(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return true;  // the load will say why
    const std::unique_ptr<const int, void (*)(const int*)> closer(
        &fd, [](const int* f) { ::close(*f); });
    const std::string key = DayKey(Today());
    const std::boyer_moore_horspool_searcher search(key.begin(), key.end());
    // Read in small chunks: no copy of a big file is ever held. Each round
    // keeps the byte before a possible line start and the 13 that decide it.
    constexpr std::size_t kCarry = 14;
    std::vector<char> chunk(std::size_t{1} << 16);
    std::string buffer;
    bool startOfFile = true;
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return true;
        }
        buffer.append(chunk.data(), static_cast<std::size_t>(got));
        std::string_view text = buffer;
        bool atEnd = got == 0;
        if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
            text = text.substr(0, nul);  // a NUL ends the text
            atEnd = true;
        }
        for (auto hit = std::search(text.begin(), text.end(), search); hit != text.end();
             hit = std::search(hit + 1, text.end(), search)) {
            const auto at = static_cast<std::size_t>(hit - text.begin());
            const bool lineStart =
                at == 0 ? startOfFile : text[at - 1] == '\r' || text[at - 1] == '\n';
            if (!lineStart) continue;
            std::string_view head = text.substr(at, 13);
            head = head.substr(0, head.find_first_of("\r\n"));
            if (head.size() < 13 && at + head.size() == text.size() && !atEnd) break;  // next round
            if (!Acknowledged(head)) return true;
        }
        if (atEnd) return false;
        if (buffer.size() > kCarry) {
            buffer.erase(0, buffer.size() - kCarry);
            startOfFile = false;
        }
    }
}

std::optional<std::string> FindDueAlarm(const AgendaList* lines) {
    for (std::string& line : PendingLinesOfToday(lines)) {
        if (IsDue(line)) return std::move(line);
    }
    return std::nullopt;
}

std::optional<TDateTime> ReadTimeOfDay(std::string_view text) {
    std::size_t at = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    if (!ReadNumber(text, at, hours) || !ReadSeparator(text, at) ||
        !ReadNumber(text, at, minutes) || !ReadSeparator(text, at) ||
        !ReadNumber(text, at, seconds)) {
        return std::nullopt;
    }
    while (at < text.size() && text[at] == ' ') ++at;
    if (at != text.size() || hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
    return (hours * 3600000.0 + minutes * 60000.0 + seconds * 1000.0) / 86400000.0;
}

int CompareTimeOfDay(TDateTime a, TDateTime b) {
    const double fa = a - std::trunc(a);
    const double fb = b - std::trunc(b);
    if (std::fabs(fa - fb) < kMillisecond) return 0;
    return fa < fb ? -1 : 1;
}

std::string AlarmMessage(std::string_view line) {
    return "Alarme calendrier:" + std::string(LinePart(line, 14, 1037));
}

TDateTime AlarmLead() { return *ReadTimeOfDay("00:05:00"); }

ScreenPoint AlarmMessagePosition(int screenWidth, int screenHeight, int measuredWidth) {
    return {(screenWidth - 4 * measuredWidth) / 2, screenHeight / 2};
}

bool RunAlarmTick(const AgendaList* lines, AlarmWindowSide& side) {
    AlarmPending = ScanPendingToday(lines, [&side](const std::string& tip) { side.setTip(tip); });
    if (!AlarmPending) return false;
    if (const std::optional<std::string> due = FindDueAlarm(lines)) {
        const std::string message = AlarmMessage(*due);
        const ScreenPoint at =
            AlarmMessagePosition(side.screenWidth(), side.screenHeight(), side.textWidth(message));
        side.showDesktopMessage(at.x, at.y, message);
    }
    return AlarmPending;
}
