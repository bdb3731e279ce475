#pragma once
// Opening an .ics file with the program: what it would add is shown, and on
// "Importer" added to the agenda, under its lock, so that a running copy
// shows the records at its next tick. No main window.

#include <filesystem>
#include <functional>
#include <future>

#include "core/Agenda.h"
#include "interchange/IcsImport.h"

class QWidget;

// The agenda loaded and the import planned on a thread of their own, begun
// before the toolkit starts: the user then waits for the longer of the two
// only.
class PreparedImport {
  public:
    PreparedImport(const std::filesystem::path& agendaFile,
                   const std::filesystem::path& calendarFile);
    ~PreparedImport();
    PreparedImport(const PreparedImport&) = delete;
    PreparedImport& operator=(const PreparedImport&) = delete;

    // Waits for the plan, asks, and adds. Failures go to the error report.
    // False when one did.
    bool run();

  private:
    Agenda agenda_;  // the thread's until the plan is taken
    std::filesystem::path file_;
    std::future<ImportPlan> planned_;
};

// The same into an agenda a window keeps, for a file a later start handed
// over: planned against the list as it is on disk now. `placeDialog` is
// called once the dialog is shown. False when a failure was reported.
bool ImportIntoAgenda(Agenda& agenda, const std::filesystem::path& calendarFile,
                      const std::function<void(QWidget&)>& placeDialog = {});

// Plans the import against the agenda in `agendaFile` as it loads, asks, and
// adds, in one call.
bool ImportCalendarFile(const std::filesystem::path& agendaFile,
                        const std::filesystem::path& calendarFile);
