/*
 * Turns a stored series into a walk that can be asked for its days, or into a text saying why it
 * cannot be walked. Both the walk and the check at start go through SeriesRule::Make with the
 * current year, and it decides whether a rule is usable. A walk owns its SeriesRule and a
 * description worked out once, at construction.
 */
#include "interchange/RuleSeriesCalendar.h"

#include <dlfcn.h>

#include <optional>
#include <string>
#include <utility>

#include "core/AgendaError.h"
#include "core/Clock.h"
#include "core/FileSystem.h"
#include "core/SeriesStore.h"
#include "interchange/SeriesDescription.h"
#include "interchange/SeriesRule.h"

namespace {

class RuleWalk : public SeriesWalk {
  public:
    // The words are made from the member `rule_`, since the argument has been moved from by then;
    // `rule_` must stay declared before `words_`.
    explicit RuleWalk(SeriesRule rule) : rule_(std::move(rule)), words_(DescribeSeries(rule_)) {}
    std::vector<TDateTime> daysIn(TDateTime first, TDateTime last) const override {
        // A window that needed too many steps gives the days found: the
        // rest are only missing, never wrong.
        return rule_.daysIn(first, last).days;
    }
    const std::string& description() const override { return words_; }

  private:
    SeriesRule rule_;
    std::string words_;
};

std::string StampText(const std::optional<std::filesystem::path>& file) {
    if (!file) return "?";
    const FileStamp stamp = StampOf(*file);
    return file->string() + ' ' + std::to_string(stamp.size) + ' ' +
           std::to_string(stamp.modifiedNs);
}

}  // namespace

std::string SeriesRulesVersion() {
    std::optional<std::filesystem::path> library;
    Dl_info info{};
    // dladdr gives the file this function was loaded from, so a library replaced under the same
    // version number still changes the text by its size or time.
    if (dladdr(reinterpret_cast<void*>(&icalrecur_iterator_new), &info) != 0 &&
        info.dli_fname != nullptr)
        library = std::filesystem::path(info.dli_fname);
    return std::string("libical ") + ICAL_VERSION + ' ' + StampText(library) + "; build " +
           StampText(RunningExecutable());
}

bool MaySeriesFallOn(const std::filesystem::path& agendaFile, TDateTime day) {
    SeriesStore store(agendaFile);
    try {
        store.load();
    } catch (const AgendaError&) {
        return true;
    }
    const int thisYear = SplitDate(Today()).year;
    for (const Series& series : store.series()) {
        // A series whose rule cannot be made is passed over; it does not count as a maybe.
        const std::variant<SeriesRule, std::string> rule = SeriesRule::Make(series, thisYear);
        if (const auto* made = std::get_if<SeriesRule>(&rule); made && made->fallsOn(day))
            return true;
    }
    return false;
}

std::variant<std::unique_ptr<const SeriesWalk>, std::string> RuleSeriesCalendar::walk(
    const Series& series) const {
    std::variant<SeriesRule, std::string> made = SeriesRule::Make(series, SplitDate(Today()).year);
    if (auto* problem = std::get_if<std::string>(&made)) return std::move(*problem);
    return std::make_unique<const RuleWalk>(std::move(std::get<SeriesRule>(made)));
}
