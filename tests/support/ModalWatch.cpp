/*
 * Lets a test answer a dialog that blocks its caller: the watch is armed first, the blocking
 * command runs next, and the watch's timer fires inside the dialog's own event loop.
 * AnswerNextModal does the polling; the other two functions hand it a callback that reads the
 * dialog, then presses a button or closes it. Results are written from that callback, after the
 * arming call has returned, so the variables behind the pointers must live until then.
 */
#include "tests/support/ModalWatch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

void AnswerNextModal(std::function<void(QWidget*)> answer, int timeoutMs) {
    auto* timer = new QTimer(qApp);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, answer, timeoutMs]() {
        QWidget* modal = QApplication::activeModalWidget();
        // Past the timeout the watch ends quietly without calling the answer, so the test must
        // check for itself that a box came.
        if (modal == nullptr && clock.elapsed() < timeoutMs) return;
        // Stopped before answering, because the answer may open a further box and this watch must
        // not fire again for it.
        timer->stop();
        timer->deleteLater();
        if (modal != nullptr) answer(modal);
    });
    timer->start(20);
}

void PressInNextModal(const QString& buttonText, QString* seenText, int timeoutMs) {
    AnswerNextModal(
        [buttonText, seenText](QWidget* modal) {
            if (seenText != nullptr) {
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    *seenText = box->text();
                } else if (auto* label = modal->findChild<QLabel*>()) {
                    *seenText = label->text();
                }
            }
            // Mnemonic marks are dropped on both sides, so "&OK" matches "OK".
            const QString wanted = QString(buttonText).remove('&');
            for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
                if (button->text().remove('&') == wanted) {
                    button->click();
                    return;
                }
            }
            // Without a matching button the box is still closed, so that the blocked caller
            // returns.
            modal->close();
        },
        timeoutMs);
}

void AnswerMessageBox(const QString& buttonText, MessageBoxSeen* seen, int timeoutMs) {
    AnswerNextModal(
        [buttonText, seen](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr) {
                modal->close();  // never leave a modal open: the test would hang
                return;
            }
            // Everything is recorded before the click, which may end the box.
            seen->shown = true;
            seen->caption = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
            seen->format = box->textFormat();
            seen->defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            seen->escapeButton = box->escapeButton() ? box->escapeButton()->text() : QString();
            QList<QAbstractButton*> shown = box->buttons();
            // The order of buttons() need not be the order on screen, so the horizontal position
            // decides.
            std::sort(shown.begin(), shown.end(), [](QAbstractButton* a, QAbstractButton* b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            seen->buttons.clear();
            for (QAbstractButton* b : shown) seen->buttons << b->text();
            const QString wanted = QString(buttonText).remove('&');
            for (QAbstractButton* b : shown) {
                if (b->text().remove('&') == wanted) {
                    b->click();
                    return;
                }
            }
            box->close();
        },
        timeoutMs);
}
