// The import dialog: a screenful of what is added, what is skipped and why,
// the window of repeated events; Return imports, Escape adds nothing.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "ui/ImportDialog.h"

namespace {

// Fills a plan by hand, so the dialog is tested without reading any calendar. A recurrence window
// is set even when nothing repeats, so the sentence about it can be expected from any plan made
// here.
ImportPlan PlanOf(std::size_t added, std::size_t skipped) {
    ImportPlan plan;
    for (std::size_t i = 0; i < added; ++i) {
        // The line is in Windows-1252, as in the data file, while the skipped texts below are
        // UTF-8: the dialog has to decode each its own way. The tags check that text is shown as
        // written.
        plan.added.push_back({2026, 12, 18, 14, "26/12/18 14H  <b>Dentiste</b> \xe9t\xe9"});
    }
    for (std::size_t i = 0; i < skipped; ++i) plan.skipped.push_back({"Réunion", "annulé"});
    plan.hasRecurrence = true;
    plan.firstYear = 2025, plan.firstMonth = 12, plan.firstDay = 16;
    plan.lastYear = 2028, plan.lastMonth = 12, plan.lastDay = 16;
    return plan;
}

QPushButton* Button(const QDialog& dialog, const QString& name) {
    auto* button = dialog.findChild<QPushButton*>(name);
    // EXPECT, as ASSERT cannot be used in a function that returns a value. Callers use the pointer
    // at once, so the name must be that of an existing button.
    EXPECT_NE(button, nullptr) << name.toStdString();
    return button;
}

// Also checks the format of each label it passes: under Qt's default, AutoText, a file name such
// as "invitation <i>.ics" could be taken for markup.
QStringList LabelTexts(const QDialog& dialog) {
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        texts << label->text();
    }
    return texts;
}

TEST(ImportDialog, ShowsAScreenfulAndCountsTheRest) {
    const ImportDialog dialog(PlanOf(40, 2), QStringLiteral("invitation <i>.ics"));
    const auto* added = dialog.findChild<QTableWidget*>(QStringLiteral("added"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->rowCount(), ImportDialog::kShownRows);
    EXPECT_EQ(added->item(0, 0)->text(), QStringLiteral("18/12/2026"));
    EXPECT_EQ(added->item(0, 1)->text(), QStringLiteral("14H"));
    // The head of the line, "26/12/18 14H  ", is not repeated here: the day and hour have their
    // own columns.
    EXPECT_EQ(added->item(0, 2)->text(), QStringLiteral("<b>Dentiste</b> été"));
    const auto* skipped = dialog.findChild<QTableWidget*>(QStringLiteral("skipped"));
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(skipped->item(1, 1)->text(), QStringLiteral("annulé"));
    const QStringList labels = LabelTexts(dialog);
    EXPECT_TRUE(
        labels.contains(QStringLiteral("« invitation <i>.ics » : 40 rendez-vous à ajouter "
                                       "à l'agenda.")))
        << labels.join('\n').toStdString();
    // 40 records less the 30 announced here leave 10 rows, so this text has to change with
    // kShownRows.
    EXPECT_TRUE(labels.contains(QStringLiteral("... et 30 autres.")));
    EXPECT_TRUE(labels.contains(QStringLiteral(
        "Les rendez-vous qui se répètent sont ajoutés du 16/12/2025 au 16/12/2028 seulement.")));
}

TEST(ImportDialog, ListsTheSeriesInWords) {
    ImportPlan plan = PlanOf(1, 0);
    Series series{"26/03/02", "18H", "FREQ=WEEKLY;BYDAY=MO", false, {}, "<b>Chorale</b> \xe9t\xe9"};
    // The day and hour are given again as numbers beside the series' own "26/03/02" and "18H". The
    // description is UTF-8, the series' text Windows-1252.
    plan.series.push_back({series, "↻ chaque lundi", 2026, 3, 2, 18});
    const ImportDialog dialog(plan, QStringLiteral("a.ics"));
    const auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("series"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("02/03/2026"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("18H"));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("↻ chaque lundi"));
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("<b>Chorale</b> été"));
    EXPECT_TRUE(LabelTexts(dialog).contains(
        QStringLiteral("« a.ics » : 1 rendez-vous et 1 répétition à ajouter à l'agenda.")));
    // "Les autres", unlike the sentence for a plan without series: a series is added as a rule, so
    // the window bounds only the repeated events that were expanded.
    EXPECT_TRUE(LabelTexts(dialog).contains(QStringLiteral(
        "Les autres rendez-vous qui se répètent sont ajoutés du 16/12/2025 au 16/12/2028 "
        "seulement.")));
    // A series alone is something to import.
    plan.added.clear();
    const ImportDialog alone(plan, QStringLiteral("a.ics"));
    EXPECT_TRUE(Button(alone, QStringLiteral("import"))->isEnabled());
    // With no record left, the sentence drops that count rather than saying 0.
    EXPECT_TRUE(LabelTexts(alone).contains(
        QStringLiteral("« a.ics » : 1 répétition à ajouter à l'agenda.")));
}

TEST(ImportDialog, SaysWhenTheFileWasNotUtf8) {
    ImportPlan plan = PlanOf(1, 0);
    const QString note =
        QStringLiteral("Le fichier n'est pas en UTF-8 : son texte a été lu en Windows-1252.");
    EXPECT_FALSE(LabelTexts(ImportDialog(plan, QStringLiteral("a.ics"))).contains(note));
    plan.readAsWindows1252 = true;
    EXPECT_TRUE(LabelTexts(ImportDialog(plan, QStringLiteral("a.ics"))).contains(note));
}

TEST(ImportDialog, NamesTheZonesReadAsLocalTime) {
    ImportPlan plan = PlanOf(1, 0);
    plan.localTimeZones = {"Mars/Olympus"};
    EXPECT_TRUE(LabelTexts(ImportDialog(plan, QStringLiteral("a.ics")))
                    .contains(QStringLiteral(
                        "Fuseau horaire inconnu, lu en heure locale : « Mars/Olympus ».")));
    // A second name turns the whole sentence plural and is joined to the first by a comma.
    plan.localTimeZones.push_back("Lune");
    EXPECT_TRUE(LabelTexts(ImportDialog(plan, QStringLiteral("a.ics")))
                    .contains(QStringLiteral("Fuseaux horaires inconnus, lus en heure locale : "
                                             "« Mars/Olympus », « Lune ».")));
}

TEST(ImportDialog, ReturnImportsAndEscapeAddsNothing) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // A new dialog for each key, so that the result of one cannot pass for that of the other.
        ImportDialog dialog(PlanOf(1, 0), QStringLiteral("a.ics"));
        EXPECT_EQ(Button(dialog, QStringLiteral("import"))->text(), QStringLiteral("Importer"));
        EXPECT_EQ(Button(dialog, QStringLiteral("cancel"))->text(), QStringLiteral("Annuler"));
        dialog.show();
        // The key goes to the dialog, not to a button: Return works through the default button,
        // which Qt clicks only when it is visible, hence show() first.
        QTest::keyClick(&dialog, key);
        EXPECT_EQ(dialog.result(), key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST(ImportDialog, NothingToAddCannotBeImported) {
    ImportDialog dialog(PlanOf(0, 3), QStringLiteral("a.ics"));
    EXPECT_FALSE(Button(dialog, QStringLiteral("import"))->isEnabled());
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    // Rejected is also the result of a dialog still open, so this proves that Return did not
    // accept, not that the dialog closed.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
