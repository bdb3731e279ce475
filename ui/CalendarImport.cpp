#include "ui/CalendarImport.h"

#include <QFile>

#include "core/AgendaLines.h"
#include "core/AgendaStore.h"
#include "core/Clock.h"
#include "interchange/IcsImport.h"
#include "interchange/LocalZone.h"
#include "ui/ErrorReport.h"
#include "ui/ImportDialog.h"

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
