#pragma once
// Answers the next modal box from a timer, since a blocking exec() would hang a test.

#include <QString>
#include <functional>

class QWidget;

// Calls `answer` with the first modal widget that appears (polling every 20 ms
// for up to `timeoutMs`); the callback presses a button or closes it.
void AnswerNextModal(std::function<void(QWidget*)> answer, int timeoutMs = 5000);

// Presses the button whose text is `buttonText` in the next modal box and
// remembers the box's text (label text) in *seenText when given.
void PressInNextModal(const QString& buttonText, QString* seenText = nullptr,
                      int timeoutMs = 5000);
