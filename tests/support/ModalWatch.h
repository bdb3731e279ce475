#pragma once
// Answers the next modal box from a timer, since a blocking exec() would hang a test.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Calls `answer` with the first modal widget that appears (polling every 20 ms
// for up to `timeoutMs`); the callback presses a button or closes it.
void AnswerNextModal(std::function<void(QWidget*)> answer, int timeoutMs = 5000);

// Presses the button whose text is `buttonText` in the next modal box and
// remembers the box's text (label text) in *seenText when given.
void PressInNextModal(const QString& buttonText, QString* seenText = nullptr, int timeoutMs = 5000);

// What a message box showed; buttons left to right as shown.
struct MessageBoxSeen {
    bool shown = false;
    QString caption, text, defaultButton, escapeButton;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
};

// Records the next modal box in *seen when it is a message box, then presses
// its button `buttonText` ('&' ignored). Any other modal box is closed.
void AnswerMessageBox(const QString& buttonText, MessageBoxSeen* seen, int timeoutMs = 5000);
