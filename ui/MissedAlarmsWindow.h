#pragma once
// « Alarmes manquées »: the records (and events of calendars followed with
// alarms) whose alarm came due while no tick ran (the machine asleep or off,
// the clock changed), one row each with the day, the hour, the text (with
// the calendar's name) and an « Acquitter » of its own; « Tout acquitter » and
// « Fermer » below. Not modal: the alarm goes on meanwhile. One window for
// every gap: a later one adds its rows.

#include <QDialog>
#include <vector>

#include "core/Alarm.h"

class QPushButton;
class QTableWidget;

class MissedAlarmsWindow : public QDialog {
    Q_OBJECT

  public:
    explicit MissedAlarmsWindow(QWidget* parent = nullptr);

    // Adds the records it does not list yet, in the order given.
    void addMissed(const std::vector<MissedAlarm>& missed);
    // The records listed, top to bottom.
    const std::vector<MissedAlarm>& listed() const { return listed_; }

    QTableWidget* table = nullptr;
    QPushButton* acknowledgeAllButton = nullptr;
    QPushButton* closeButton = nullptr;

  signals:
    // « Acquitter » or « Tout acquitter »: their rows are gone already.
    void acknowledgeRequested(const std::vector<MissedAlarm>& records);

  private:
    void acknowledgeRow(int row);
    void removeRow(int row);
    void fitRows();

    std::vector<MissedAlarm> listed_;
};
