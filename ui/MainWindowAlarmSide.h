#pragma once
// What the alarm tick needs of the window system, seen from the main window.

#include <QWidget>

#include "core/Alarm.h"

class TIconForm;

class MainWindowAlarmSide : public AlarmWindowSide {
  public:
    MainWindowAlarmSide(const QWidget& window, TIconForm& tray) : window_(window), tray_(tray) {}

    void setTip(const std::string& tip) override;
    // The message's width in the window's own font.
    int textWidth(const std::string& message) override;
    int screenWidth() override;
    int screenHeight() override;
    void showDesktopMessage(int x, int y, const std::string& message) override;

  private:
    const QWidget& window_;
    TIconForm& tray_;
};
