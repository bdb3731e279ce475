#pragma once
// The twelve months of one year, four to a row, each grid under a label with
// its month's name. Owns its grids and labels; the client area is their
// bounding box.

#include <QWidget>
#include <array>

#include "AgendaLines.h"

class QLabel;
class QMenu;
class TCalendrier;

class YearView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMonthWidth = 180;
    static constexpr int kLabelHeight = 18;

    // Month names come from the default locale; the labels' font from the parent's.
    explicit YearView(int year, QWidget* parent = nullptr);

    // Month 1..12.
    TCalendrier* grid(int month) const { return grids_.at(static_cast<std::size_t>(month - 1)); }
    QLabel* label(int month) const { return labels_.at(static_cast<std::size_t>(month - 1)); }
    // In month order.
    const std::array<TCalendrier*, 12>& grids() const { return grids_; }

    // The list every grid reads; null unlinks them.
    void setAgendaLines(const AgendaList* lines);
    void setPopupMenu(QMenu* menu);

  private:
    std::array<TCalendrier*, 12> grids_{};
    std::array<QLabel*, 12> labels_{};
};
