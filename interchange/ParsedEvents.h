#pragma once
// Events' texts parsed ahead on worker threads while the caller plans the ones
// before: libical's parsing is most of an import's time. Each worker has its
// own components and buffers (libical keeps its errors and scratch memory per
// thread); the caller takes the events in order. They are parsed a batch at a
// time, so that threads seldom wait on each other, and at most kBatches
// batches are parsed and not yet taken, so that memory stays bounded.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "interchange/IcalPointers.h"

// What is read of an event beside its parse, on the same thread: what needs
// the event alone, not its calendar.
struct EventFacts {
    std::string text;                    // its record text
    std::string recordText;              // the same in Windows-1252, as the records hold it
    std::string tooLong;                 // the property too long to read, if any
    std::string nonexistent;             // why a date of it does not exist, if one does not
    std::vector<std::string> zoneNames;  // its times' TZIDs (ZoneNames::NamesOf)
};
using FactsReader = void (*)(icalcomponent* event, EventFacts& facts);

struct ParsedEvent {
    icalcomponent* event = nullptr;
    EventFacts facts;
};

class ParsedEvents {
  public:
    ParsedEvents(const std::vector<std::string_view>& texts, FactsReader reader);
    ~ParsedEvents();
    ParsedEvents(const ParsedEvents&) = delete;
    ParsedEvents& operator=(const ParsedEvents&) = delete;

    // Event `index` as ParseEvent gives it (null when none), indices taken
    // 0, 1, 2... in turn. It stays ours, valid until the next take: freed by
    // the thread that made it, when its room is parsed into again.
    const ParsedEvent& take(std::size_t index);

  private:
    static constexpr std::uint32_t kBatch = 256;
    static constexpr std::uint32_t kBatches = 8;
    void work(std::uint32_t first, std::uint32_t step);
    void parse(std::size_t index, std::string& buffer, ParsedEvent& into) const;

    const std::vector<std::string_view>& texts_;
    std::string buffer_;  // for the events parsed here, without workers
    FactsReader reader_;
    ParsedEvent last_;                                     // the one taken last, without workers
    std::unique_ptr<ParsedEvent[]> slots_;                 // kBatches batches
    std::unique_ptr<std::atomic<std::uint32_t>[]> ready_;  // batch number + 1 in each
    std::atomic<std::uint32_t> taken_{0};                  // batches done with
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};
