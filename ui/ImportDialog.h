#pragma once
// Asks before an .ics file goes into the agenda: what it adds (date, hour,
// text; the series with their repetition in words), what it leaves out and
// why, and over which dates repeated events were expanded. "Importer"
// (Return) accepts, "Annuler" (Escape) adds nothing.

#include <QDialog>

#include "interchange/IcsImport.h"

class ImportDialog : public QDialog {
    Q_OBJECT

  public:
    // At most this many rows of each list; a line counts the rest.
    static constexpr int kShownRows = 10;

    // The same look at a calendar about to be followed: what it holds, and
    // « Suivre » in place of « Importer ».
    enum class Purpose { Import, Follow };

    ImportDialog(const ImportPlan& plan, const QString& fileName, QWidget* parent = nullptr)
        : ImportDialog(plan, fileName, Purpose::Import, parent) {}
    ImportDialog(const ImportPlan& plan, const QString& fileName, Purpose purpose,
                 QWidget* parent = nullptr);
};
