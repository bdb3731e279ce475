#include "interchange/IcsImport.h"

#include <cstdio>
#include <map>
#include <set>

#include "core/CivilDays.h"
#include "interchange/EventExpansion.h"
#include "interchange/IcsSource.h"
#include "interchange/OccurrenceLine.h"

namespace {

// Equal under the agenda's own collation: what its list takes as one line.
struct CollatedLess {
    const AgendaList* list;
    bool operator()(const std::string& a, const std::string& b) const {
        return list->compare(a, b) < 0;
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
    ImportPlanner(icalcomponent* calendar, const AgendaList& agenda, const ImportSettings& settings,
                  ImportPlan& plan)
        : calendar_(calendar),
          agenda_(agenda),
          zone_(*settings.zone),
          plan_(plan),
          planned_(CollatedLess{&agenda}) {
        const DateParts today = SplitDate(settings.today);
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
        const bool cancelMessage = icalcomponent_get_method(calendar_) == ICAL_METHOD_CANCEL;
        // Listed first: libical's walk over the calendar is one shared cursor.
        std::vector<icalcomponent*> events;
        for (icalcomponent* event =
                 icalcomponent_get_first_component(calendar_, ICAL_VEVENT_COMPONENT);
             event != nullptr;
             event = icalcomponent_get_next_component(calendar_, ICAL_VEVENT_COMPONENT)) {
            events.push_back(event);
        }
        collectOverrides(events);
        for (icalcomponent* event : events) {
            const std::string text = EventText(Safe(icalcomponent_get_summary(event)),
                                               Safe(icalcomponent_get_location(event)));
            const icaltimetype start = icalcomponent_get_dtstart(event);
            const icaltimetype local = zone_.toLocal(start);
            if (cancelMessage || icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) {
                skip(Described(text, local), "annulé");
            } else if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start)) {
                skip(text, "sans date de début lisible");
            } else if (IsOverride(event)) {
                // A moved occurrence follows the window of its series.
                const std::int64_t day = LocalDays(zone_, start);
                if (day < window_.first || day > window_.last) {
                    skip(Described(text, local), "hors de la période");
                } else {
                    planOccurrence(event, start, text);
                }
            } else if (const std::string bad = UnreadableRule(event); !bad.empty()) {
                skip(Described(text, local), "règle de répétition illisible : " + bad);
            } else if (IsRecurring(event)) {
                planSeries(event, text);
            } else {
                planOccurrence(event, start, text);
            }
        }
    }

  private:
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
    static bool IsOverride(icalcomponent* event) {
        return icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    }
    // The instances each series has replaced by an event of its own.
    void collectOverrides(const std::vector<icalcomponent*>& events) {
        for (icalcomponent* event : events) {
            icalproperty* id = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
            const char* uid = icalcomponent_get_uid(event);
            if (id == nullptr || uid == nullptr) continue;
            const icaltimetype start = icalcomponent_get_dtstart(event);
            overrides_[uid].push_back(
                ZonedTime(calendar_, id, icalproperty_get_recurrenceid(id), start));
        }
    }

    void planSeries(icalcomponent* event, const std::string& text) {
        plan_.hasRecurrence = true;
        const char* uid = icalcomponent_get_uid(event);
        static const std::vector<icaltimetype> kNone;
        const auto found = uid == nullptr ? overrides_.end() : overrides_.find(uid);
        const EventOccurrences occurrences = ExpandRecurrence(
            calendar_, event, window_, zone_, found == overrides_.end() ? kNone : found->second);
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
        for (const icaltimetype& occurrence : occurrences.starts) {
            planOccurrence(event, occurrence, text);
        }
    }

    void planOccurrence(icalcomponent* event, icaltimetype start, const std::string& text) {
        if (!start.is_date) {
            const icaltimetype local = zone_.toLocal(start);
            add(TimedSlot(local.year, local.month, local.day, local.hour, local.minute), text,
                Described(text, local));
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
        const std::int64_t first = DaysFromCivil(start.year, start.month, start.day);
        for (std::int64_t d = first; d < first + days; ++d) {
            const CivilDate date = CivilFromDays(d);
            icaltimetype shown = start;
            shown.year = static_cast<int>(date.year);
            shown.month = date.month;
            shown.day = date.day;
            add(AllDaySlot(shown.year, shown.month, shown.day), text, Described(text, shown));
        }
    }

    void add(const RecordSlot& slot, const std::string& text, const std::string& what) {
        std::optional<std::string> line = RecordLine(slot, text);
        if (!line) {
            skip(what, "date hors des années 1 à 9999");
        } else if (agenda_.contains(*line) || agenda_.contains(WithDoneFlag(*line, 'V'))) {
            skip(what, "déjà dans l'agenda");
        } else if (!planned_.insert(*line).second) {
            skip(what, "en double dans le fichier");
        } else {
            plan_.added.push_back({slot.year, slot.month, slot.day, slot.hour, std::move(*line)});
        }
    }

    void skip(std::string what, std::string reason) {
        plan_.skipped.push_back({std::move(what), std::move(reason)});
    }

    icalcomponent* calendar_;
    const AgendaList& agenda_;
    const LocalZone& zone_;
    ImportPlan& plan_;
    DateWindow window_;
    std::map<std::string, std::vector<icaltimetype>> overrides_;
    std::set<std::string, CollatedLess> planned_;
};

}  // namespace

ImportPlan PlanImport(std::string_view bytes, const std::string& name, const AgendaList& agenda,
                      const ImportSettings& settings) {
    ImportPlan plan;
    std::string converted;
    const std::string_view text = Utf8Text(bytes, name, converted, plan.readAsWindows1252);
    std::vector<std::string> strays;
    const IcalComponentPtr calendar = ParseCalendar(text, name, strays);
    ImportPlanner(calendar.get(), agenda, settings, plan).run();
    for (const std::string& stray : strays) {
        plan.skipped.push_back({EventText(stray, {}), "hors de tout calendrier (VCALENDAR)"});
    }
    return plan;
}

ImportPlan PlanImportOfFile(const std::filesystem::path& file, const AgendaList& agenda,
                            const ImportSettings& settings) {
    return PlanImport(ReadIcsFile(file), file.filename().string(), agenda, settings);
}

std::vector<std::string> PlannedLines(const ImportPlan& plan) {
    std::vector<std::string> lines;
    lines.reserve(plan.added.size());
    for (const PlannedRecord& record : plan.added) lines.push_back(record.line);
    return lines;
}

std::size_t AddImportedRecords(AgendaList& lines, const ImportPlan& plan) {
    return AddNewRecords(lines, PlannedLines(plan));
}
