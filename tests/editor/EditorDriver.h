#pragma once
// Drives the day editor as a user would: clicks on cells, keys, typed text.

#include <QString>
#include <ostream>

class QLineEdit;
class QWidget;
class TFormJour;

// Left click on a cell; rows count from the header (row 0).
void ClickCell(TFormJour& editor, int col, int row);
// The open cell editor, or null.
QLineEdit* OpenCellEditor(TFormJour& editor);
// Key presses carrying each character's text (works for any character).
void TypeText(QWidget* target, const QString& text);
// Clicks the action cell of `row`, opens it with F2, empties it and types
// `text`, leaving the cell editor open.
void ReplaceAction(TFormJour& editor, int row, const QString& text);

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
