#include "ui/CalendarImport.h"

#include <QFile>

#include "core/Agenda.h"
#include "core/Clock.h"
#include "interchange/IcsImport.h"
#include "interchange/LocalZone.h"
#include "ui/ErrorReport.h"
#include "ui/ImportDialog.h"

bool ImportCalendarFile(const std::filesystem::path& agendaFile,
                        const std::filesystem::path& calendarFile) {
    bool done = false;
    RunReportingErrors([&] {
        Agenda agenda(agendaFile);
        agenda.open();
        agenda.load();
        const ImportPlan plan = PlanImportOfFile(calendarFile, *agenda.AgendaLines(),
                                                 {&LocalZone::OfMachine(), Today()});
        ImportDialog dialog(plan, QFile::decodeName(calendarFile.filename().c_str()));
        if (dialog.exec() == QDialog::Accepted) agenda.addRecords(PlannedLines(plan));
        done = true;
    });
    return done;
}
