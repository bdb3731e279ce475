#include "ErrorReport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <exception>

QString ErrorReportText(const QString& message) {
    QString text = message;
    if (!text.isEmpty() && text.back().unicode() > QChar('.').unicode()) text += '.';
    return text;
}

void ShowErrorReport(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                    ErrorReportText(message), QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

void ReportCurrentError() {
    try {
        throw;
    } catch (const std::exception& error) {
        // Our messages and the system's reasons are UTF-8.
        ShowErrorReport(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorReport(QStringLiteral("Erreur inconnue"));
    }
}
