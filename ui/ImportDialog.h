#pragma once
// Asks before an .ics file goes into the agenda: what it adds (date, hour,
// text), what it leaves out and why, and over which dates repeated events were
// expanded. "Importer" (Return) accepts, "Annuler" (Escape) adds nothing.

#include <QDialog>

#include "interchange/IcsImport.h"

class ImportDialog : public QDialog {
    Q_OBJECT

  public:
    // At most this many rows of each list; a line counts the rest.
    static constexpr int kShownRows = 10;

    ImportDialog(const ImportPlan& plan, const QString& fileName, QWidget* parent = nullptr);
};
