#include "ModalWatch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

void AnswerNextModal(std::function<void(QWidget*)> answer, int timeoutMs) {
    auto* timer = new QTimer(qApp);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, answer, timeoutMs]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr && clock.elapsed() < timeoutMs) return;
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
            const QString wanted = QString(buttonText).remove('&');
            for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
                if (button->text().remove('&') == wanted) {
                    button->click();
                    return;
                }
            }
            modal->close();
        },
        timeoutMs);
}
