#pragma once
// A small owner-drawn grid: equal cells, 1-pixel lines, a current cell and a
// selection anchor, a per-cell paint call after the background fill, a sunken
// border and no scroll bars. TCalendrier is built on it.

#include <QFlags>
#include <QFrame>
#include <QRect>
#include <QString>

class QMenu;
class GridCanvas;

// A rectangle of cells: columns left..right, rows top..bottom.
struct GridRect {
    int left, top, right, bottom;
};
inline bool operator==(const GridRect& a, const GridRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// (-1, -1, -1, -1): as a selection it puts the current cell outside the grid,
// so nothing is highlighted.
inline constexpr GridRect NoSelection{-1, -1, -1, -1};

enum GridOption : unsigned {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,        // the mouse and shift+arrows stretch the selection
    goDrawFocusSelected = 1u << 5,  // the focused cell is highlighted like a selected one
};
Q_DECLARE_FLAGS(GridOptions, GridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(GridOptions)

class DrawGrid : public QFrame {
    Q_OBJECT
  public:
    explicit DrawGrid(QWidget* parent = nullptr);
    ~DrawGrid() override;

    // Capitalised names (ColCount, RowCount, FixedCols, DefaultRowHeight,
    // GridLineWidth, ShowHint, PopupMenu) are the grid's given property names
    // and keep their spelling; their partners (fixedRows, defaultColWidth) and
    // the rest are ours, camelCase. So FixedCols/fixedRows and
    // defaultColWidth/DefaultRowHeight are pairs despite the case.
    int ColCount() const { return colCount_; }
    void setColCount(int count);
    int RowCount() const { return rowCount_; }
    void setRowCount(int count);
    // Fixed cells are painted in the button colour and never become current.
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int count);
    int fixedRows() const { return fixedRows_; }
    void setFixedRows(int count);
    int defaultColWidth() const { return colWidth_; }
    void setDefaultColWidth(int width);
    int DefaultRowHeight() const { return rowHeight_; }
    void setDefaultRowHeight(int height);
    int GridLineWidth() const { return lineWidth_; }

    GridOptions options() const { return options_; }
    void setOptions(GridOptions options);

    // The current cell. Writing moves the anchor with it and sends no click.
    int col() const { return current_.x(); }
    void setCol(int col);
    int row() const { return current_.y(); }
    void setRow(int row);

    // The rectangle between the anchor and the current cell. Assigning puts the
    // anchor at (left, top) and the current cell at (right, bottom).
    GridRect selection() const;
    void setSelection(GridRect rect);

    // Moves the current cell (and the anchor when asked); no click notification.
    void moveCurrent(int col, int row, bool moveAnchor);

    // Widget coordinates of a cell, and the cell under a point ((-1, -1) outside).
    QRect cellRect(int col, int row) const;
    QPoint mouseCoord(int x, int y) const;

    // The hover text, plain; shown one line per "\n" (or CR LF), never as rich text.
    QString hint() const { return hint_; }
    void setHint(const QString& plainText);
    bool ShowHint() const { return showHint_; }
    void setShowHint(bool show);

    // How many times its layout's size the grid is drawn; its hint's text
    // grows with it. 1 by default.
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }

    // Shown on a right click (not owned).
    QMenu* PopupMenu() const { return popupMenu_; }
    void setPopupMenu(QMenu* menu) { popupMenu_ = menu; }

  signals:
    // The current cell moved or was set again, by the user or the program, or
    // the grid took the focus; what assistive technology follows.
    void currentChanged(int col, int row);
    // After the user moved the current cell by a left click or the keyboard.
    void clicked(QObject* sender);
    void doubleClicked(QObject* sender);
    // Real focus changes only: a popup menu or another window taking the
    // keyboard for a while is no exit.
    void focusEntered(QObject* sender);
    void focusExited(QObject* sender);
    // Every pointer move over the control, in widget coordinates.
    void mouseMoved(QObject* sender, Qt::KeyboardModifiers modifiers, int x, int y);

  protected:
    // Called after the cell was filled with its background and the canvas was
    // set up (font, text colour, solid fill).
    virtual void drawCell(int col, int row, const QRect& rect, GridCanvas& canvas) = 0;
    // The click notification; emits clicked().
    virtual void click();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

  private:
    bool isSelected(int col, int row) const;
    void paintGridLines(QPainter& painter);
    void userMoveTo(int col, int row, bool moveAnchor);

    int colCount_ = 5;
    int rowCount_ = 5;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    int colWidth_ = 64;
    int rowHeight_ = 24;
    int lineWidth_ = 1;
    GridOptions options_ =
        goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    QPoint current_{1, 1};
    QPoint anchor_{1, 1};
    QString hint_;
    // The tooltip made of hint_, and the text size it was made for.
    QString hintHtml_;
    int hintPixels_ = 0;
    bool showHint_ = false;
    QMenu* popupMenu_ = nullptr;
    double scale_ = 1.0;
};
