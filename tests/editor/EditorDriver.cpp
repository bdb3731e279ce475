/*
 * Turns test steps into Qt mouse and key events on the day editor's grid. Replacing an action
 * chains the other helpers: click the cell, press F2, look up the line edit that opened in the
 * grid's viewport, then type into it.
 */
#include "tests/editor/EditorDriver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "ui/DayEditorGrid.h"
#include "ui/TFormJour.h"

void ClickCell(TFormJour& editor, int col, int row) {
    // Callers count the header as row 0 but the table widget's items do not, so row 19 here is
    // item row 18.
    QTableWidgetItem* item = editor.StringGrid1->item(row - 1, col);
    editor.StringGrid1->scrollToItem(item);
    QTest::mouseClick(editor.StringGrid1->viewport(), Qt::LeftButton, {},
                      editor.StringGrid1->visualItemRect(item).center());
}

QLineEdit* OpenCellEditor(TFormJour& editor) {
    for (QLineEdit* line : editor.StringGrid1->viewport()->findChildren<QLineEdit*>()) {
        if (line->isVisible()) return line;
    }
    return nullptr;
}

void TypeText(QWidget* target, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

void ReplaceAction(TFormJour& editor, int row, const QString& text) {
    ClickCell(editor, 2, row);
    QTest::keyClick(editor.StringGrid1, Qt::Key_F2);
    QLineEdit* line = OpenCellEditor(editor);
    // When F2 opened no editor, the cell keeps its text.
    if (line == nullptr) return;
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_Delete);
    TypeText(line, text);
}
