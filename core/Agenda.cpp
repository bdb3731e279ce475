#include "core/Agenda.h"

#include "core/AgendaError.h"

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

bool Agenda::ScanPendingToday(const std::function<void(const std::string&)>& setTip) {
    alarmPending_ = ::ScanPendingToday(lines_.get(), setTip);
    return alarmPending_;
}

void Agenda::alarmTick(AlarmWindowSide& side) {
    if (!ScanPendingToday([&side](const std::string& tip) { side.setTip(tip); })) return;
    ShowDueAlarm(lines_.get(), side);
}
