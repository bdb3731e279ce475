#include "interchange/IcsImport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

#include "core/AsciiCase.h"
#include "core/CivilDays.h"
#include "core/Encoding.h"
#include "interchange/EventDates.h"
#include "interchange/EventExpansion.h"
#include "interchange/IcsSource.h"
#include "interchange/OccurrenceLine.h"
#include "interchange/ParsedEvents.h"
#include "interchange/RecordPlacement.h"
#include "interchange/SeriesImport.h"
#include "interchange/SpentText.h"
#include "interchange/ZoneNames.h"

namespace {

// What all of a file's repeated events may cost together, so that no file
// makes the import run for long or grow without bound: instants examined
// (a few seconds' work) and occurrences added.
constexpr long kMaxFileSteps = 1'000'000;
constexpr std::size_t kMaxRepeatedRecords = 200'000;

// The lines planned so far, by their place in the plan, ordered under the
// agenda's own collation: equal ones are what its list takes as one line.
struct PlannedLess {
    using is_transparent = void;
    const AgendaList* list;
    const std::vector<PlannedRecord>* added;
    std::string_view at(std::size_t index) const { return (*added)[index].line; }
    static std::string_view at(std::string_view line) { return line; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        return list->compare(at(a), at(b)) < 0;
    }
};

std::string DateText(int year, int month, int day) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
    return text;
}

std::string Described(const std::string& text, const icaltimetype& local) {
    if (icaltime_is_null_time(local)) return text;
    return text + " (" + DateText(local.year, local.month, local.day) + ")";
}

class ImportPlanner {
  public:
    // `spent`, when given, is told how far the file's text has been read.
    ImportPlanner(const CalendarText& calendars, const AgendaList& agenda,
                  const ImportSettings& settings, ImportPlan& plan, SpentText* spent)
        : calendars_(calendars),
          spent_(spent),
          agenda_(agenda),
          zone_(*settings.zone),
          plan_(plan),
          existing_(settings.series),
          makeSeries_(settings.makeSeries),
          planned_(PlannedLess{&agenda, &plan.added}) {
        const DateParts today = SplitDate(settings.today);
        thisYear_ = today.year;
        window_.first = DaysFromCivil(today.year - 1, today.month, today.day);
        window_.last = DaysFromCivil(today.year + 2, today.month, today.day);
        const CivilDate first = CivilFromDays(window_.first);
        const CivilDate last = CivilFromDays(window_.last);
        plan_.firstYear = static_cast<int>(first.year);
        plan_.firstMonth = first.month;
        plan_.firstDay = first.day;
        plan_.lastYear = static_cast<int>(last.year);
        plan_.lastMonth = last.month;
        plan_.lastDay = last.day;
    }

    void run() {
        collectOverrides();
        // Mostly one record an event: no list grown twice over.
        std::size_t events = 0;
        for (const CalendarPart& part : calendars_.calendars) events += part.events.size();
        plan_.added.reserve(events);
        for (const CalendarPart& part : calendars_.calendars) {
            calendar_ = part.frame.get();
            const bool cancelMessage = icalcomponent_get_method(calendar_) == ICAL_METHOD_CANCEL;
            ParsedEvents parsed(part.events, &ReadFacts);
            for (std::size_t i = 0; i < part.events.size(); ++i) {
                const ParsedEvent& taken = parsed.take(i);
                // Once taken, an event's text and all before it are read.
                if (spent_ != nullptr && i % 4096 == 0) spent_->spentUpTo(part.events[i].data());
                Attached event(calendar_, taken.event);
                if (event.get() == nullptr) continue;
                zones_.resolve(calendar_, event.get(), taken.facts.zoneNames);
                planEvent(event.get(), taken.facts, cancelMessage);
            }
        }
        planLateOverrides();
        plan_.localTimeZones = zones_.unknown();
    }

  private:
    // An event parsed on its own, put in its calendar while it is planned so
    // that its TZIDs find the calendar's zones, then taken out again.
    class Attached {
      public:
        Attached(icalcomponent* calendar, icalcomponent* event)
            : calendar_(calendar), event_(event) {
            if (event_ != nullptr) icalcomponent_add_component(calendar_, event_);
        }
        ~Attached() {
            if (event_ != nullptr) icalcomponent_remove_component(calendar_, event_);
        }
        Attached(const Attached&) = delete;
        Attached& operator=(const Attached&) = delete;
        icalcomponent* get() const { return event_; }

      private:
        icalcomponent* calendar_;
        icalcomponent* event_;
    };

    // What needs the event alone, read beside its parse.
    static void ReadFacts(icalcomponent* event, EventFacts& facts) {
        facts.text = EventText(Safe(icalcomponent_get_summary(event)),
                               Safe(icalcomponent_get_location(event)));
        facts.recordText = Utf8ToCp1252(facts.text);
        ZoneNames::NamesOf(event, facts.zoneNames);
        facts.tooLong = TooLongProperty(event);
        facts.nonexistent = NonexistentDate(event);
    }

    void planEvent(icalcomponent* event, const EventFacts& facts, bool cancelMessage) {
        const std::string& text = facts.text;
        const icaltimetype start = icalcomponent_get_dtstart(event);
        // Only what is left out shows its local date.
        const auto local = [&] { return zone_.toLocal(start); };
        if (cancelMessage || icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) {
            skip(Described(text, local()), "annulé");
        } else if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start)) {
            skip(text, "sans date de début lisible");
        } else if (!facts.tooLong.empty()) {
            skip(Described(text, local()), facts.tooLong + " trop long (plus de " +
                                               std::to_string(kMaxPropertyBytes) + " octets)");
        } else if (!facts.nonexistent.empty()) {
            skip(text, facts.nonexistent);
        } else if (IsOverride(event)) {
            // A moved occurrence follows the window of its series, or none
            // when its series is one: known once every event is planned.
            const std::int64_t day = LocalDays(zone_, start);
            if (day < window_.first || day > window_.last) {
                late_.push_back(
                    {calendar_, IcalComponentPtr(icalcomponent_new_clone(event)), facts});
            } else {
                planOccurrence(event, start, facts);
            }
        } else if (const std::string bad = UnreadableRule(event); !bad.empty()) {
            skip(Described(text, local()), "règle de répétition illisible : " + bad);
        } else if (IsRecurring(event)) {
            if (!makeSeries_ || !planAsSeries(event, text, local())) planSeries(event, facts);
        } else {
            planOccurrence(event, start, facts);
        }
    }

    static const char* Safe(const char* text) { return text == nullptr ? "" : text; }
    // The text of an RRULE libical could not read (it keeps an error in its
    // place), or nothing: such an event is not taken for a single one.
    static std::string UnreadableRule(icalcomponent* event) {
        constexpr std::string_view kMark = "RRULE property. Removing entire property: ";
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY);
             p != nullptr; p = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
            const std::string_view error = Safe(icalproperty_get_xlicerror(p));
            const std::size_t at = error.find(kMark);
            if (at != std::string_view::npos) {
                const std::string_view rule = error.substr(at + kMark.size());
                return std::string(rule.empty() ? "?" : rule);
            }
        }
        return {};
    }
    // The name of the property ParseEvent found too long to read, or nothing.
    static std::string TooLongProperty(icalcomponent* event) {
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY);
             p != nullptr; p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
            if (Safe(icalproperty_get_x_name(p)) == kTooLongProperty) {
                return Safe(icalproperty_get_x(p));
            }
        }
        return {};
    }
    static bool IsOverride(icalcomponent* event) {
        return icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    }
    // The instances each series has replaced by an event of its own, from
    // every calendar of the file: only events naming a RECURRENCE-ID are parsed.
    void collectOverrides() {
        for (const CalendarPart& part : calendars_.calendars) {
            for (const std::string_view text : part.events) {
                if (!MentionsRecurrenceId(text)) continue;
                const IcalComponentPtr parsed = ParseEvent(text, buffer_);
                Attached event(part.frame.get(), parsed.get());
                if (event.get() == nullptr) continue;
                zones_.resolve(part.frame.get(), event.get());
                icalproperty* id =
                    icalcomponent_get_first_property(event.get(), ICAL_RECURRENCEID_PROPERTY);
                const char* uid = icalcomponent_get_uid(event.get());
                if (id == nullptr || uid == nullptr) continue;
                const icaltimetype start = icalcomponent_get_dtstart(event.get());
                const icaltimetype instance =
                    ZonedTime(part.frame.get(), id, icalproperty_get_recurrenceid(id), start);
                overrides_[uid].push_back(instance);
                // "This and the following" moves the rest of the series too:
                // not a series' single day, so the expansion deals with it.
                if (icalproperty_get_first_parameter(id, ICAL_RANGE_PARAMETER) != nullptr) {
                    wholeRest_.insert(uid);
                }
                // Moved to another day or hour, or cancelled: the series'
                // occurrence goes.
                const std::optional<RecordSlot> from = SlotOf(instance);
                const std::optional<RecordSlot> to = SlotOf(start);
                const bool cancelled =
                    icalcomponent_get_status(event.get()) == ICAL_STATUS_CANCELLED;
                if (from &&
                    (cancelled || !to || to->year != from->year || to->month != from->month ||
                     to->day != from->day || to->hour != from->hour)) {
                    movedOut_[uid].push_back(BuildDate(static_cast<std::uint16_t>(from->year),
                                                       static_cast<std::uint16_t>(from->month),
                                                       static_cast<std::uint16_t>(from->day)));
                }
            }
        }
    }

    // Where a time lands as a record: its day and hour.
    std::optional<RecordSlot> SlotOf(const icaltimetype& time) const {
        if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return std::nullopt;
        if (time.is_date) return AllDaySlot(time.year, time.month, time.day);
        const icaltimetype local = zone_.toLocal(time);
        const RecordSlot slot =
            TimedSlot(local.year, local.month, local.day, local.hour, local.minute);
        if (slot.year < 1 || slot.year > 9999) return std::nullopt;
        return slot;
    }

    // A repeated event as one series, when it is one; false leaves it to
    // the expansion into records.
    bool planAsSeries(icalcomponent* event, const std::string& text, const icaltimetype& local) {
        static const std::vector<TDateTime> kNoDays;
        const char* uid = icalcomponent_get_uid(event);
        if (uid != nullptr && wholeRest_.count(uid) != 0) return false;
        const auto moved = uid == nullptr ? movedOut_.end() : movedOut_.find(uid);
        std::optional<ImportedSeries> found =
            SeriesOfEvent(calendar_, event, text, zone_, window_, thisYear_,
                          moved == movedOut_.end() ? kNoDays : moved->second, budget_);
        if (!found) return false;
        if (uid != nullptr) seriesUids_.insert(uid);
        const Series& series = found->series;
        const auto same = [&series](const Series& other) { return SameSeries(series, other); };
        if (existing_ != nullptr && std::any_of(existing_->begin(), existing_->end(), same)) {
            skip(Described(text, local), "répétition déjà dans l'agenda");
            return true;
        }
        // Within the file, only the very same series is a double.
        if (std::any_of(plan_.series.begin(), plan_.series.end(),
                        [&](const PlannedSeries& planned) { return planned.series == series; })) {
            skip(Described(text, local), "répétition en double dans le fichier");
            return true;
        }
        const std::optional<RecordPlace> place =
            PlaceOfRecord(series.firstDay + ' ' + series.hourField, thisYear_);
        PlannedSeries planned{std::move(found->series), std::move(found->description)};
        if (place) {
            planned.year = place->year;
            planned.month = place->month;
            planned.day = place->day;
            planned.hour = place->hour;
        }
        plan_.series.push_back(std::move(planned));
        return true;
    }

    // Overrides outside the window: records when their series came as one.
    void planLateOverrides() {
        for (const LateOverride& late : late_) {
            Attached event(late.calendar, late.event.get());
            const icaltimetype start = icalcomponent_get_dtstart(event.get());
            const char* uid = icalcomponent_get_uid(event.get());
            if (uid != nullptr && seriesUids_.count(uid) != 0) {
                planOccurrence(event.get(), start, late.facts);
            } else {
                skip(Described(late.facts.text, zone_.toLocal(start)), "hors de la période");
            }
        }
        late_.clear();
    }

    // Whether "RECURRENCE-ID", in any case, is in the text; looked for at
    // each "-", which iCalendar's own syntax hardly uses.
    static bool MentionsRecurrenceId(std::string_view text) {
        constexpr std::string_view kBefore = "RECURRENCE", kAfter = "-ID";
        for (std::size_t at = text.find('-'); at != std::string_view::npos;
             at = text.find('-', at + 1)) {
            if (at < kBefore.size() || text.size() - at < kAfter.size()) continue;
            const std::string_view word = text.substr(at - kBefore.size(), 13);
            if (EqualIgnoringAsciiCase(word, "RECURRENCE-ID")) return true;
        }
        return false;
    }

    void planSeries(icalcomponent* event, const EventFacts& facts) {
        const std::string& text = facts.text;
        plan_.hasRecurrence = true;
        const char* uid = icalcomponent_get_uid(event);
        static const std::vector<icaltimetype> kNone;
        const auto found = uid == nullptr ? overrides_.end() : overrides_.find(uid);
        if (budget_ <= 0) {
            skip(text, "fichier trop long à développer : plus de " + std::to_string(kMaxFileSteps) +
                           " instants examinés");
            return;
        }
        const EventOccurrences occurrences =
            ExpandRecurrence(calendar_, event, window_, zone_,
                             found == overrides_.end() ? kNone : found->second, budget_);
        if (occurrences.tooMany) {
            skip(text,
                 "se répète plus de " + std::to_string(kMaxOccurrences) + " fois dans la période");
            return;
        }
        if (occurrences.tooLong) {
            skip(text, "règle de répétition trop longue à suivre (plus de " +
                           std::to_string(kMaxSteps) + " instants examinés)");
            return;
        }
        if (occurrences.starts.empty() && found == overrides_.end()) {
            skip(text, "aucune occurrence dans la période");
            return;
        }
        // Repeated events must not fill memory: the file's size bounds the rest.
        if (repeated_ + occurrences.starts.size() > kMaxRepeatedRecords) {
            skip(text, "trop de rendez-vous répétés dans le fichier (plus de " +
                           std::to_string(kMaxRepeatedRecords) + ")");
            return;
        }
        repeated_ += occurrences.starts.size();
        for (const icaltimetype& occurrence : occurrences.starts) {
            planOccurrence(event, occurrence, facts);
        }
    }

    void planOccurrence(icalcomponent* event, icaltimetype start, const EventFacts& facts) {
        const std::string& text = facts.text;
        if (!start.is_date) {
            const icaltimetype local = zone_.toLocal(start);
            add(TimedSlot(local.year, local.month, local.day, local.hour, local.minute), facts,
                local);
            return;
        }
        // An all-day event covers its days up to DTEND, which it excludes.
        std::int64_t days = 1;
        const icaltimetype masterStart = icalcomponent_get_dtstart(event);
        const icaltimetype masterEnd = icalcomponent_get_dtend(event);
        if (!icaltime_is_null_time(masterEnd)) {
            days = DaysFromCivil(masterEnd.year, masterEnd.month, masterEnd.day) -
                   DaysFromCivil(masterStart.year, masterStart.month, masterStart.day);
            if (days < 1) days = 1;
        }
        if (days > static_cast<std::int64_t>(kMaxOccurrences)) {
            skip(Described(text, start),
                 "dure plus de " + std::to_string(kMaxOccurrences) + " jours");
            return;
        }
        if (days > 1) {  // as many records as days, bounded as repeated events are
            if (repeated_ + static_cast<std::size_t>(days) > kMaxRepeatedRecords) {
                skip(Described(text, start),
                     "trop de rendez-vous répétés dans le fichier (plus de " +
                         std::to_string(kMaxRepeatedRecords) + ")");
                return;
            }
            repeated_ += static_cast<std::size_t>(days);
        }
        const std::int64_t first = DaysFromCivil(start.year, start.month, start.day);
        for (std::int64_t d = first; d < first + days; ++d) {
            const CivilDate date = CivilFromDays(d);
            icaltimetype shown = start;
            shown.year = static_cast<int>(date.year);
            shown.month = date.month;
            shown.day = date.day;
            add(AllDaySlot(shown.year, shown.month, shown.day), facts, shown);
        }
    }

    // `shown`: the local time the dialog gives an occurrence left out.
    void add(const RecordSlot& slot, const EventFacts& facts, const icaltimetype& shown) {
        const std::string& text = facts.text;
        std::optional<std::string> line = Cp1252RecordLine(slot, facts.recordText);
        if (!line) {
            skip(Described(text, shown), "date hors des années 1 à 9999");
        } else if (!agenda_.empty() &&
                   (agenda_.contains(*line) || agenda_.contains(WithDoneFlag(*line, 'V')))) {
            skip(Described(text, shown), "déjà dans l'agenda");
        } else if (PlannedAlready(*line)) {
            skip(Described(text, shown), "en double dans le fichier");
        } else {
            plan_.added.push_back({slot.year, slot.month, slot.day, slot.hour, std::move(*line)});
            if (order_ == Order::Any) planned_.insert(place_, plan_.added.size() - 1);
        }
    }

    // Whether `line` is planned already. While the lines come in the agenda's
    // order (a file as exported) each is compared with the one before only,
    // and nothing more is kept. Then, while the lines of each day and hour
    // come together (an export whose acknowledged records came after the
    // others), each is compared with those of its day and hour, and only the
    // days and hours met are kept. From the first that fits neither on, they
    // are all kept in order, and `place_` is where `line` would go.
    bool PlannedAlready(std::string_view line) {
        const PlannedLess less = planned_.key_comp();
        if (order_ == Order::Sorted) {
            const std::size_t last = plan_.added.size() - 1;
            if (plan_.added.empty() || less(last, line)) return false;
            if (!less(line, last)) return true;
            order_ = Order::Grouped;
            if (!startGroups()) keepAllInOrder();
        }
        if (order_ == Order::Grouped) {
            if (const std::optional<bool> found = inGroup(line)) return *found;
            keepAllInOrder();
        }
        place_ = planned_.lower_bound(line);
        return place_ != planned_.end() && !less(line, *place_);
    }

    static std::string_view Slot(std::string_view line) {
        return line.substr(0, kDoneFlagPosition);
    }
    // A slot of the plain layout as a number: its date and hour are blanks,
    // slashes and digits, four bits each (the "H" and the flag are the same
    // in all).
    static std::uint64_t SlotKey(std::string_view line) {
        std::uint64_t key = 0;
        for (std::size_t i = 0; i + 2 < kDoneFlagPosition; ++i) {
            const char c = line[i];
            key = key << 4 | (c == ' ' ? 0u : c == '/' ? 1u : static_cast<unsigned>(c - '0') + 2u);
        }
        return key;
    }

    // Grouping needs lines whose equal ones share their slot's bytes; the
    // lines planned so far are in order, so each slot's lines are together.
    bool startGroups() {
        for (std::size_t i = 0; i < plan_.added.size(); ++i) {
            const std::string_view line = plan_.added[i].line;
            if (!agenda_.hasPlainLayout(line)) return false;
            if (i == 0 || Slot(line) != Slot(plan_.added[group_].line)) {
                if (i > 0) slotsMet_.insert(SlotKey(plan_.added[group_].line));
                group_ = i;
            }
        }
        return true;
    }

    // Whether `line` is in its slot's group; nothing when the lines no longer
    // come grouped (or a group grows long).
    std::optional<bool> inGroup(std::string_view line) {
        constexpr std::size_t kLongGroup = 64;
        if (!agenda_.hasPlainLayout(line)) return std::nullopt;
        const std::size_t end = plan_.added.size();
        if (group_ < end && Slot(plan_.added[group_].line) == Slot(line)) {
            if (end - group_ >= kLongGroup) return std::nullopt;
            for (std::size_t i = group_; i < end; ++i)
                if (agenda_.compare(plan_.added[i].line, line) == 0) return true;
            return false;
        }
        if (slotsMet_.count(SlotKey(line)) != 0) return std::nullopt;
        if (group_ < end) slotsMet_.insert(SlotKey(plan_.added[group_].line));
        group_ = end;  // where `line` goes
        return false;
    }

    void keepAllInOrder() {
        order_ = Order::Any;
        slotsMet_.clear();
        for (std::size_t i = 0; i < plan_.added.size(); ++i) planned_.insert(planned_.end(), i);
    }

    void skip(std::string what, std::string reason) {
        plan_.skipped.push_back({std::move(what), std::move(reason)});
    }

    const CalendarText& calendars_;
    SpentText* spent_;
    icalcomponent* calendar_ = nullptr;  // the calendar of the event planned
    std::string buffer_;
    const AgendaList& agenda_;
    const LocalZone& zone_;
    ImportPlan& plan_;
    DateWindow window_;
    std::map<std::string, std::vector<icaltimetype>> overrides_;
    std::map<std::string, std::vector<TDateTime>> movedOut_;  // by UID
    std::set<std::string> seriesUids_;                        // events planned as series
    std::set<std::string> wholeRest_;  // UIDs with an override of the rest of their series
    struct LateOverride {
        icalcomponent* calendar;
        IcalComponentPtr event;  // a copy: the parsed one is freed once planned
        EventFacts facts;
    };
    std::vector<LateOverride> late_;
    const std::vector<Series>* existing_;
    bool makeSeries_;
    int thisYear_ = 0;
    long budget_ = kMaxFileSteps;  // instants the file's rules may still examine
    std::size_t repeated_ = 0;     // occurrences of repeated events planned
    // How the lines planned so far came: each after the one before, each
    // slot's together, or neither.
    enum class Order { Sorted, Grouped, Any };
    Order order_ = Order::Sorted;
    std::size_t group_ = 0;                       // where the last slot's lines start
    std::unordered_set<std::uint64_t> slotsMet_;  // the slots before it (SlotKey)
    std::set<std::size_t, PlannedLess> planned_;
    std::set<std::size_t, PlannedLess>::const_iterator place_;
    ZoneNames zones_;
};

}  // namespace

namespace {

// `owned`: the bytes are the import's own and read by no one after it.
ImportPlan PlanText(std::string_view bytes, const std::string& name, const AgendaList& agenda,
                    const ImportSettings& settings, bool owned) {
    ImportPlan plan;
    std::string converted;
    const std::string_view text = Utf8Text(bytes, name, converted, plan.readAsWindows1252);
    std::optional<SpentText> spent;
    if (owned || text.data() != bytes.data()) spent.emplace(text);
    if (owned && text.data() != bytes.data()) SpentText(bytes).spentAll();
    const CalendarText calendars = SplitCalendar(text, name);
    ImportPlanner(calendars, agenda, settings, plan, spent ? &*spent : nullptr).run();
    for (const std::string& stray : calendars.strays) {
        plan.skipped.push_back({EventText(stray, {}), "hors de tout calendrier (VCALENDAR)"});
    }
    return plan;
}

}  // namespace

ImportPlan PlanImport(std::string_view bytes, const std::string& name, const AgendaList& agenda,
                      const ImportSettings& settings) {
    return PlanText(bytes, name, agenda, settings, false);
}

ImportPlan PlanImportOfFile(const std::filesystem::path& file, const AgendaList& agenda,
                            const ImportSettings& settings) {
    const std::string bytes = ReadIcsFile(file);
    return PlanText(bytes, file.filename().string(), agenda, settings, true);
}

std::vector<std::string> PlannedLines(const ImportPlan& plan) {
    std::vector<std::string> lines;
    lines.reserve(plan.added.size());
    for (const PlannedRecord& record : plan.added) lines.push_back(record.line);
    return lines;
}
