#pragma once
// Paints and edits the day editor's cells: the owner draws over each cell
// after its background and text, and typed text reaches the cell with every
// keystroke, so closing the editor mid-typing keeps what was typed.

#include <QStyledItemDelegate>
#include <functional>

class DayEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    // col, row (header is row 0), the cell's rectangle, the painter and the
    // brush the cell's background was filled with.
    using DrawCellHandler = std::function<void(int col, int row, const QRect& rect,
                                               QPainter& canvas, const QBrush& background)>;

    explicit DayEditorDelegate(DrawCellHandler drawCell, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

  private:
    DrawCellHandler drawCell_;
};
