/*
 * Parses events into a ring of kBatches batches that workers fill and take empties in order. Two
 * counters pace them: ready_ tells the caller which batch a ring place holds, and taken_ tells the
 * workers which places may be overwritten. With few events or a single core there are no workers,
 * and take parses each event itself into last_.
 */
#include "interchange/ParsedEvents.h"

#include <algorithm>
#include <string>

#include "interchange/IcsSource.h"

namespace {

// Fewer events are parsed here at once: threads would cost more than they save.
constexpr std::size_t kWorthThreads = 256;

unsigned WorkerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    // One core is left to the caller: 4 cores give 3 workers, 8 give 5. An unknown count is 0 and
    // gives none.
    return cores <= 1 ? 0 : std::min(cores - 1, 5u);
}

}  // namespace

ParsedEvents::ParsedEvents(const std::vector<std::string_view>& texts, FactsReader reader)
    : texts_(texts), reader_(reader) {
    const unsigned workers = texts.size() < kWorthThreads ? 0 : WorkerCount();
    if (workers == 0) return;
    slots_ = std::make_unique<ParsedEvent[]>(kBatches * kBatch);
    ready_ = std::make_unique<std::atomic<std::uint32_t>[]>(kBatches);
    for (std::uint32_t i = 0; i < kBatches; ++i) ready_[i].store(0, std::memory_order_relaxed);
    for (unsigned w = 0; w < workers; ++w) {
        workers_.emplace_back(&ParsedEvents::work, this, w, workers);
    }
}

ParsedEvents::~ParsedEvents() {
    if (last_.event != nullptr) icalcomponent_free(last_.event);
    if (workers_.empty()) return;
    stop_.store(true);
    // High enough to let a worker waiting on any batch through; stop_ is set first so that it then
    // returns instead of parsing. The slots are freed only after the joins, when no worker can
    // still write to them.
    taken_.store(static_cast<std::uint32_t>(texts_.size() / kBatch + 1));
    taken_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    for (std::uint32_t i = 0; i < kBatches * kBatch; ++i) {
        if (slots_[i].event != nullptr) icalcomponent_free(slots_[i].event);
    }
}

void ParsedEvents::parse(std::size_t index, std::string& buffer, ParsedEvent& into) const {
    if (into.event != nullptr) icalcomponent_free(into.event);  // done with
    into.event = nullptr;
    try {
        into.event = ParseEvent(texts_[index], buffer).release();
        // The facts are not cleared between events, so they mean something only when event is not
        // null.
        if (into.event != nullptr) reader_(into.event, into.facts);
    } catch (...) {  // out of memory: the event is not read
        if (into.event != nullptr) icalcomponent_free(into.event);
        into.event = nullptr;
    }
}

void ParsedEvents::work(std::uint32_t first, std::uint32_t step) {
    std::string buffer;
    const auto count = static_cast<std::uint32_t>(texts_.size());
    // With 3 workers, worker 1 parses batches 1, 4, 7 and so on, so each batch has one writer and
    // needs no lock.
    for (std::uint32_t batch = first; batch * kBatch < count; batch += step) {
        for (std::uint32_t taken = taken_.load(std::memory_order_acquire);
             batch >= taken + kBatches; taken = taken_.load(std::memory_order_acquire)) {
            taken_.wait(taken);
        }
        if (stop_.load()) return;
        ParsedEvent* slots = &slots_[batch % kBatches * kBatch];
        const std::uint32_t end = std::min(count, (batch + 1) * kBatch);
        for (std::uint32_t index = batch * kBatch; index < end; ++index) {
            parse(index, buffer, slots[index % kBatch]);
        }
        // The release store comes after the whole batch is parsed, so a caller that reads batch +
        // 1 sees its finished slots.
        ready_[batch % kBatches].store(batch + 1, std::memory_order_release);
        ready_[batch % kBatches].notify_one();
    }
}

const ParsedEvent& ParsedEvents::take(std::size_t index) {
    if (workers_.empty()) {
        parse(index, buffer_, last_);
        return last_;
    }
    const auto batch = static_cast<std::uint32_t>(index / kBatch);
    // Taking event 256 gives up batch 0. Skipping the first index of a batch would leave taken_
    // behind and could stall both sides.
    if (index % kBatch == 0 && batch > 0) {  // the batch before is done with
        taken_.store(batch, std::memory_order_release);
        taken_.notify_all();
    }
    std::atomic<std::uint32_t>& ready = ready_[batch % kBatches];
    for (std::uint32_t now = ready.load(std::memory_order_acquire); now != batch + 1;
         now = ready.load(std::memory_order_acquire)) {
        ready.wait(now);
    }
    return slots_[batch % kBatches * kBatch + index % kBatch];
}
