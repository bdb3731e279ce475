#include "CalendarImport.h"

#include <QFile>

#include "AgendaLines.h"
#include "AgendaStore.h"
#include "Clock.h"
#include "ErrorReport.h"
#include "IcsImport.h"
#include "ImportDialog.h"
#include "LocalZone.h"

bool ImportCalendarFile(AgendaStore& store, const std::filesystem::path& calendarFile) {
    bool done = false;
    RunReportingErrors([&] {
        AgendaList lines;
        store.load(lines);
        const ImportPlan plan =
            PlanImportOfFile(calendarFile, lines, {&LocalZone::OfMachine(), Today()});
        ImportDialog dialog(plan, QFile::decodeName(calendarFile.filename().c_str()));
        if (dialog.exec() == QDialog::Accepted) store.addRecords(lines, PlannedLines(plan));
        done = true;
    });
    return done;
}
