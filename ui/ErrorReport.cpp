/*
 * Shows notices and failures in modal boxes. ReportCurrentError rethrows the exception being
 * handled to reach its message, which gets its full stop in ErrorReportText and is shown by
 * ShowOkBox.
 */
#include "ui/ErrorReport.h"

#include <QApplication>
#include <QPushButton>
#include <exception>

QString ErrorReportText(const QString& message) {
    QString text = message;
    // "Disque plein" gains a full stop; text ending in "." or "!" does not.
    if (!text.isEmpty() && text.back().unicode() > QChar('.').unicode()) text += '.';
    return text;
}

void ShowOkBox(QMessageBox::Icon icon, const QString& text, QWidget* parent) {
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

void ShowErrorReport(const QString& message) {
    ShowOkBox(QMessageBox::Critical, ErrorReportText(message), QApplication::activeWindow());
}

void ReportCurrentError() {
    try {
        // Outside a catch block this bare throw would terminate the program.
        throw;
    } catch (const std::exception& error) {
        // Our messages and the system's reasons are UTF-8.
        ShowErrorReport(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorReport(QStringLiteral("Erreur inconnue"));
    }
}
