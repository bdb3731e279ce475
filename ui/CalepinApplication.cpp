#include "CalepinApplication.h"

#include "ErrorReport.h"

CalepinApplication::CalepinApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool CalepinApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentError();
    }
    return false;
}
