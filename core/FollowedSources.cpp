/*
 * Asks the sources in the order they were added: a day's lines are joined, then merged by hour,
 * while the yes-or-no calls end at the first true.
 */
#include "core/FollowedSources.h"

#include <algorithm>

#include "core/AgendaRecord.h"

std::vector<FollowedLine> FollowedSources::followedOn(TDateTime day) const {
    std::vector<FollowedLine> lines;
    for (const FollowedSource* source : sources_) {
        std::vector<FollowedLine> more = source->followedOn(day);
        lines.insert(lines.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
    }
    // One source's lines already come by hour. The stable sort keeps the adding order at equal
    // hours: 9, 14 then 9 gives the first's 9, the second's 9, 14.
    if (sources_.size() > 1) {
        std::stable_sort(lines.begin(), lines.end(),
                         [](const FollowedLine& a, const FollowedLine& b) {
                             return HourField(a.line) < HourField(b.line);
                         });
    }
    return lines;
}

bool FollowedSources::hasFollowed(TDateTime day) const {
    return std::any_of(sources_.begin(), sources_.end(),
                       [day](const FollowedSource* source) { return source->hasFollowed(day); });
}

bool FollowedSources::acknowledgeFollowed(const std::string& line) {
    // Sources after the one that accepts the line are not asked, so at most one reports it
    // acknowledged.
    return std::any_of(sources_.begin(), sources_.end(), [&line](FollowedSource* source) {
        return source->acknowledgeFollowed(line);
    });
}
