#pragma once
// Counts of lines per DayKey (positions 1-8) and per positions 4-9, kept in
// step with the list so that a repaint's day queries do not walk the list.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

class DayIndex {
  public:
    static constexpr std::size_t kDayKeyLength = 8;
    static constexpr std::size_t kCompactLength = 6;

    void add(std::string_view line);
    void remove(std::string_view line);
    void clear();

    // Lines whose first characters are `dayKey`; only keys of kDayKeyLength are counted.
    std::uint32_t linesOfDay(std::string_view dayKey) const;
    // Whether a line has `dayKey` at positions 1-8 or `compactKey` at 4-9;
    // only keys of the indexed lengths.
    bool hasDay(std::string_view dayKey, std::string_view compactKey) const;

  private:
    using Counts = std::unordered_map<std::uint64_t, std::uint32_t>;

    // Adds runs of equal keys at once.
    class RunCounter {
      public:
        explicit RunCounter(Counts& counts) : counts_(counts) {}
        ~RunCounter() { flush(); }
        RunCounter(const RunCounter&) = delete;
        RunCounter& operator=(const RunCounter&) = delete;
        void add(std::uint64_t key);

      private:
        void flush();
        Counts& counts_;
        std::uint64_t key_ = 0;
        std::uint32_t run_ = 0;
    };

  public:
    // Counts the lines handed to it into a cleared index. A day's lines
    // mostly follow one another: runs are counted, not lines.
    class Builder {
      public:
        explicit Builder(DayIndex& index);
        void add(std::string_view line);

      private:
        RunCounter days_, compacts_;
    };

  private:
    Counts days_;
    Counts compacts_;
};
