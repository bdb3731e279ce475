#pragma once
// The day editor's cells as assistive technology reads them: an hour's action
// cell reads its whole row ("9H, acquitté, Dentiste"), the flag cell says
// whether the hour is acknowledged instead of showing a letter.

#include <QTableWidgetItem>

class DayEditorItem : public QTableWidgetItem {
  public:
    DayEditorItem() = default;
    QVariant data(int role) const override;
    QTableWidgetItem* clone() const override { return new DayEditorItem(*this); }
};

// The name of a row of the editor's table (0 is 7H); built on request only.
QString DayEditorRowName(const QTableWidget& table, int row);
