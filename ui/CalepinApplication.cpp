/*
 * Wraps the delivery of each event in a try block; an event whose handler throws is reported and
 * counts as not handled.
 */
#include "ui/CalepinApplication.h"

#include "grid/MonthGridAccessible.h"
#include "ui/ErrorReport.h"

CalepinApplication::CalepinApplication(int& argc, char** argv) : QApplication(argc, argv) {
    InstallMonthGridAccessibility();
}

bool CalepinApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentError();
    }
    return false;
}
