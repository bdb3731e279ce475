#pragma once
// The application object: an error that leaves any handler is shown in the
// error box, and the event loop goes on. It installs the accessibility of
// our own controls once.

#include <QApplication>

class CalepinApplication : public QApplication {
    Q_OBJECT

  public:
    CalepinApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
