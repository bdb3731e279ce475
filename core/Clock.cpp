#include "core/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

class SystemClock : public Clock {
  public:
    TDateTime now() const override {
        using namespace std::chrono;
        const auto point = system_clock::now();
        const std::time_t seconds = system_clock::to_time_t(point);
        const auto millis = duration_cast<milliseconds>(point.time_since_epoch()).count() % 1000;
        std::tm local{};
        localtime_r(&seconds, &local);
        return LocalDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec,
                             static_cast<int>(millis < 0 ? millis + 1000 : millis));
    }
};

const SystemClock kSystemClock;
const Clock* gClock = nullptr;

}  // namespace

const Clock& CurrentClock() { return gClock ? *gClock : kSystemClock; }

void SetCurrentClock(const Clock* clock) { gClock = clock; }

TDateTime Today() { return std::trunc(CurrentClock().now()); }

TDateTime TimeOfDayNow() {
    const TDateTime now = CurrentClock().now();
    return now - std::trunc(now);
}

TDateTime LocalDateTime(int year, int month, int day, int hour, int minute, int second,
                        int millisecond) {
    const long long millis = ((hour * 60LL + minute) * 60LL + second) * 1000LL + millisecond;
    return BuildDate(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                     static_cast<std::uint16_t>(day)) +
           static_cast<double>(millis) / 86400000.0;
}
