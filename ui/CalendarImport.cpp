#include "ui/CalendarImport.h"

#include <QFile>
#include <utility>

#include "core/Clock.h"
#include "interchange/LocalZone.h"
#include "ui/ErrorReport.h"
#include "ui/ImportDialog.h"

PreparedImport::PreparedImport(const std::filesystem::path& agendaFile,
                               const std::filesystem::path& calendarFile)
    : agenda_(agendaFile), file_(calendarFile) {
    planned_ = std::async(std::launch::async, [this] {
        agenda_.open();
        agenda_.load();
        return PlanImportOfFile(file_, *agenda_.AgendaLines(), {&LocalZone::OfMachine(), Today()});
    });
}

PreparedImport::~PreparedImport() {
    if (planned_.valid()) planned_.wait();
}

bool PreparedImport::run() {
    bool done = false;
    RunReportingErrors([&] {
        ImportPlan plan = planned_.get();
        bool accepted = false;
        {
            ImportDialog dialog(plan, QFile::decodeName(file_.filename().c_str()));
            accepted = dialog.exec() == QDialog::Accepted;
        }
        if (accepted) {
            // The lines move out of the plan: a big import is not held twice.
            std::vector<std::string> records;
            records.reserve(plan.added.size());
            for (PlannedRecord& record : plan.added) records.push_back(std::move(record.line));
            plan = {};
            agenda_.addRecords(records);
        }
        done = true;
    });
    return done;
}

bool ImportCalendarFile(const std::filesystem::path& agendaFile,
                        const std::filesystem::path& calendarFile) {
    return PreparedImport(agendaFile, calendarFile).run();
}
