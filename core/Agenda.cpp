#include "core/Agenda.h"

#include <algorithm>
#include <utility>

#include "core/AgendaError.h"
#include "core/AgendaRecord.h"

Agenda::Agenda(std::filesystem::path file) : store_(std::move(file)) {}

bool Agenda::open() {
    if (lines_ != nullptr) return false;
    lines_ = std::make_unique<AgendaList>();
    return true;
}

bool Agenda::load() { return lines_ != nullptr && store_.load(*lines_); }

bool Agenda::adopt(LoadedAgenda loaded) {
    if (lines_ == nullptr) return false;
    *lines_ = std::move(loaded.lines);
    return store_.adoptLoad(std::move(loaded.state));
}

LoadedAgenda ReadAgendaFile(const std::filesystem::path& file) {
    LoadedAgenda loaded;
    loaded.state = AgendaStore(file).readLoad(loaded.lines);
    return loaded;
}

DayIndex ReadAgendaDays(const std::filesystem::path& file) { return AgendaStore(file).readDays(); }

bool Agenda::retryFailedSave() {
    if (lines_ == nullptr || !store_.hasUnsavedEdits()) return true;
    try {
        store_.retryFailedSave(*lines_);
    } catch (const AgendaError&) {
        return false;
    }
    return !store_.hasUnsavedEdits();
}

bool Agenda::followFile() { return lines_ != nullptr && store_.followFile(*lines_); }

DayEdit Agenda::beginDayEdit(TDateTime day, std::vector<std::string> taken) {
    store_.beginDayEdit(day, taken);
    return {day, std::move(taken)};
}

DayEdit Agenda::takeDay(TDateTime day) {
    if (lines_ == nullptr) return {day, {}};
    return beginDayEdit(day, TakeDayRecords(*lines_, day));
}

void Agenda::putDayBack(const DayEdit& taken, const std::vector<std::string>& records) {
    if (lines_ == nullptr) return;
    for (const std::string& record : records) AddAgendaLine(*lines_, record);
    store_.saveDayEdit(*lines_, taken.day, taken.records);
}

bool Agenda::acknowledge(const std::string& line, TDateTime day) {
    if (lines_ == nullptr) return false;
    const std::string key = DayKey(day);
    const std::vector<std::string> present = lines_->linesOfDay(key);
    if (std::find(present.begin(), present.end(), line) == present.end()) return false;
    const DayEdit taken = beginDayEdit(day, lines_->takeLinesOfDay(key));
    std::vector<std::string> records;
    for (const std::string& record : taken.records) {
        records.push_back(record == line ? WithDoneFlag(record, 'V') : record);
    }
    putDayBack(taken, records);
    return true;
}

std::size_t Agenda::addRecords(const std::vector<std::string>& records) {
    return lines_ != nullptr ? store_.addRecords(*lines_, records) : 0;
}

AlarmCheck Agenda::checkAlarms() {
    AlarmCheck check = CheckAlarms(lines_.get());
    alarmPending_ = check.pending;
    return check;
}

void Agenda::alarmTick(AlarmWindowSide& side) { side.showAlarm(checkAlarms()); }
