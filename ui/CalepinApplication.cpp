#include "CalepinApplication.h"

#include "ErrorReport.h"
#include "MonthGridAccessible.h"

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
