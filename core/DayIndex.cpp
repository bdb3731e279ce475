#include "core/DayIndex.h"

#include <cstring>

namespace {

constexpr std::size_t kCompactOffset = 3;  // positions 4-9

// The first `length` bytes of `bytes` as a number; a constant length lets
// the copy be one load.
template <std::size_t length>
std::uint64_t Pack(std::string_view bytes) {
    static_assert(length <= sizeof(std::uint64_t));
    std::uint64_t value = 0;
    std::memcpy(&value, bytes.data(), length);
    return value;
}

bool HasDayKey(std::string_view line) { return line.size() >= DayIndex::kDayKeyLength; }
bool HasCompactKey(std::string_view line) {
    return line.size() >= kCompactOffset + DayIndex::kCompactLength;
}
std::uint64_t DayKeyOf(std::string_view line) { return Pack<DayIndex::kDayKeyLength>(line); }
std::uint64_t CompactKeyOf(std::string_view line) {
    return Pack<DayIndex::kCompactLength>(line.substr(kCompactOffset));
}

void Decrement(std::unordered_map<std::uint64_t, std::uint32_t>& counts, std::uint64_t key) {
    const auto found = counts.find(key);
    if (found != counts.end() && --found->second == 0) counts.erase(found);
}

}  // namespace

void DayIndex::add(std::string_view line) {
    if (HasDayKey(line)) ++days_[DayKeyOf(line)];
    if (HasCompactKey(line)) ++compacts_[CompactKeyOf(line)];
}

void DayIndex::remove(std::string_view line) {
    if (HasDayKey(line)) Decrement(days_, DayKeyOf(line));
    if (HasCompactKey(line)) Decrement(compacts_, CompactKeyOf(line));
}

void DayIndex::clear() {
    days_.clear();
    compacts_.clear();
}

std::uint32_t DayIndex::linesOfDay(std::string_view dayKey) const {
    if (dayKey.size() != kDayKeyLength) return 0;
    const auto found = days_.find(Pack<kDayKeyLength>(dayKey));
    return found == days_.end() ? 0 : found->second;
}

bool DayIndex::hasDay(std::string_view dayKey, std::string_view compactKey) const {
    return (dayKey.size() == kDayKeyLength && days_.count(Pack<kDayKeyLength>(dayKey)) > 0) ||
           (compactKey.size() == kCompactLength &&
            compacts_.count(Pack<kCompactLength>(compactKey)) > 0);
}

void DayIndex::RunCounter::add(std::uint64_t key) {
    if (run_ > 0 && key != key_) flush();
    key_ = key;
    ++run_;
}

void DayIndex::RunCounter::flush() {
    if (run_ > 0) counts_[key_] += run_;
    run_ = 0;
}

DayIndex::Builder::Builder(DayIndex& index)
    : days_((index.clear(), index.days_)), compacts_(index.compacts_) {}

void DayIndex::Builder::add(std::string_view line) {
    if (HasDayKey(line)) days_.add(DayKeyOf(line));
    if (HasCompactKey(line)) compacts_.add(CompactKeyOf(line));
}
