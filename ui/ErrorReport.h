#pragma once
// The one error box for every failure that leaves a handler, and the one
// way a handler is connected so that no failure leaves a slot.

#include <QMessageBox>
#include <QObject>
#include <QString>

// A modal box with one "OK" button: caption the application title (the
// application name), the text as plain text.
void ShowOkBox(QMessageBox::Icon icon, const QString& text, QWidget* parent);

// Modal error box: the error icon, the message with a full stop appended when
// its last character's code is above that of ".".
void ShowErrorReport(const QString& message);

// The message as the box shows it.
QString ErrorReportText(const QString& message);

// Shows the exception being handled (call only inside a catch block).
void ReportCurrentError();

// Runs a handler; an error leaving it ends the handler and goes to the error
// box, so what the handler did before the error stays done.
template <typename Handler>
void RunReportingErrors(Handler&& handler) {
    try {
        handler();
    } catch (...) {
        ReportCurrentError();
    }
}

// Connects `signal` to the handler `member` of `receiver`, called with
// `sender` as its Sender, through RunReportingErrors.
template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection ConnectHandler(Sender* sender, Signal signal, Receiver* receiver,
                                       void (Receiver::*member)(QObject*)) {
    return QObject::connect(sender, signal, receiver, [sender, receiver, member] {
        RunReportingErrors([&] { (receiver->*member)(sender); });
    });
}
