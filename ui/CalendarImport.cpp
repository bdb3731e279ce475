/*
 * Turns a calendar file into a plan, shows it in a dialog and adds what was accepted to an agenda.
 * PreparedImport loads its own agenda and plans on another thread, and run() collects the result;
 * ImportIntoAgenda() does the planning in place against an agenda already in use. Both end in
 * AskAndAdd(), which adds the records first, then the series.
 */
#include "ui/CalendarImport.h"

#include <QFile>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "core/Clock.h"
#include "interchange/LocalZone.h"
#include "interchange/SeriesImport.h"
#include "ui/ErrorReport.h"
#include "ui/ImportDialog.h"

PreparedImport::PreparedImport(const std::filesystem::path& agendaFile,
                               const std::filesystem::path& calendarFile)
    : agenda_(agendaFile), file_(calendarFile) {
    // The thread uses the agenda and the path, both declared before the future and so built by
    // now. An exception in it is kept in the future and rethrown by get() in run().
    planned_ = std::async(std::launch::async, [this] {
        agenda_.open();
        agenda_.load();
        return PlanImportOfFile(file_, *agenda_.AgendaLines(),
                                {&LocalZone::OfMachine(), Today(), true, &agenda_.series()});
    });
}

PreparedImport::~PreparedImport() {
    // The thread works on this object's members, so they must outlive it. Once run() has taken the
    // plan the future is no longer valid and there is nothing to wait for.
    if (planned_.valid()) planned_.wait();
}

namespace {

// Asks, and on "Importer" adds what the plan adds to `agenda`.
void AskAndAdd(ImportPlan plan, const std::filesystem::path& file, Agenda& agenda,
               const std::function<void(QWidget&)>& placeDialog) {
    bool accepted = false;
    {
        ImportDialog dialog(plan, QFile::decodeName(file.filename().c_str()));
        if (placeDialog) {
            // A zero timer fires only once exec() runs the event loop. With the dialog as its
            // context, it is dropped if the dialog goes first.
            QTimer::singleShot(0, &dialog, [&dialog, &placeDialog] { placeDialog(dialog); });
        }
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted) return;
    // The lines move out of the plan: a big import is not held twice.
    std::vector<std::string> records;
    records.reserve(plan.added.size());
    for (PlannedRecord& record : plan.added) records.push_back(std::move(record.line));
    std::vector<PlannedSeries> series = std::move(plan.series);
    plan = {};
    agenda.addRecords(std::move(records));
    // Those the agenda has by now (another copy may have saved them), not the
    // file's own, which may share a first day, hour and text.
    const std::vector<Series>& held = agenda.series();
    std::vector<Series> added;
    for (const PlannedSeries& one : series) {
        const auto same = [&one](const Series& other) { return SameSeries(one.series, other); };
        if (std::none_of(held.begin(), held.end(), same)) added.push_back(one.series);
    }
    // One save for them all.
    if (!added.empty()) agenda.addSeries(added);
}

}  // namespace

bool PreparedImport::run() {
    bool done = false;
    RunReportingErrors([&] {
        AskAndAdd(planned_.get(), file_, agenda_, {});
        // Reached only when nothing threw; a cancelled dialog therefore counts as success.
        done = true;
    });
    return done;
}

bool ImportIntoAgenda(Agenda& agenda, const std::filesystem::path& calendarFile,
                      const std::function<void(QWidget&)>& placeDialog) {
    bool done = false;
    RunReportingErrors([&] {
        if (agenda.AgendaLines() == nullptr) return;
        agenda.followFile();
        AskAndAdd(PlanImportOfFile(calendarFile, *agenda.AgendaLines(),
                                   {&LocalZone::OfMachine(), Today(), true, &agenda.series()}),
                  calendarFile, agenda, placeDialog);
        done = true;
    });
    return done;
}

bool ImportCalendarFile(const std::filesystem::path& agendaFile,
                        const std::filesystem::path& calendarFile) {
    return PreparedImport(agendaFile, calendarFile).run();
}
