/*
 * Exports the agenda to an iCalendar file: a path is suggested, put to the user through `ask`, and
 * passed to ExportAgenda, whose confirmation is then shown. An empty path means the user gave up.
 */
#include "ui/ExportCommand.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>

#include "core/Clock.h"
#include "interchange/IcsExport.h"
#include "interchange/LocalZone.h"
#include "ui/ErrorReport.h"

QString AskExportPath(QWidget* parent, const QString& suggested) {
    QFileDialog dialog(parent, QStringLiteral("Exporter (iCalendar)"), suggested,
                       QStringLiteral("iCalendar (*.ics)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "agenda" becomes "agenda.ics".
    dialog.setDefaultSuffix(QStringLiteral("ics"));
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

QString SuggestedExportPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder may be unknown or not exist on disk; the home folder then takes its
    // place.
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("calepin.ics"));
}

void RunExportCommand(const AgendaList& lines, const std::vector<Series>& series, QWidget* parent,
                      const ExportPathQuestion& ask) {
    const QString path = ask(parent, SuggestedExportPath());
    if (path.isEmpty()) return;
    // An exception from the export is not caught here, so it skips the confirmation and reaches
    // the caller.
    const std::string confirmation =
        ExportAgenda(lines, std::filesystem::path(QFile::encodeName(path).toStdString()),
                     {&LocalZone::OfMachine(), CurrentClock().now()}, series);
    ShowOkBox(QMessageBox::Information, QString::fromStdString(confirmation), parent);
}
