#pragma once
// The day editor's string grid: a table whose current cell only moves where
// the owner allows. Every attempt to reach a cell, by mouse or keyboard, is
// put to the owner first, with rows counted from the header (row 0).

#include <QPersistentModelIndex>
#include <QTableWidget>
#include <functional>

class DayEditorGrid : public QTableWidget {
    Q_OBJECT

  public:
    // Returns whether (col, row) may become the current cell.
    using SelectCellHandler = std::function<bool(int col, int row)>;

    DayEditorGrid(int rows, int columns, QWidget* parent = nullptr);
    void setSelectCellHandler(SelectCellHandler handler) { selectCell_ = std::move(handler); }

    // Asks the owner, then makes the cell current when allowed.
    bool focusCell(int col, int row);

  signals:
    // The visible area changed size (window resize, scroll bar shown or hidden).
    void viewportResized();

  protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyboardSearch(const QString&) override {}
    bool viewportEvent(QEvent* event) override;

  private:
    bool allows(const QModelIndex& index) const;

    SelectCellHandler selectCell_;
    QPersistentModelIndex dragCell_;
};
