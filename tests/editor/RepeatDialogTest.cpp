// « Répéter » : the choices as rules, the rules read back, and the dialog
// driven with the keyboard alone.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <variant>

#include "core/AgendaLines.h"
#include "interchange/SeriesDescription.h"
#include "interchange/SeriesRule.h"
#include "tests/editor/EditorDriver.h"
#include "tests/support/ModalWatch.h"
#include "ui/RepeatChoice.h"
#include "ui/RepeatDialog.h"

namespace {

// Passed to the rules and the dialog as the current year, so the results do not depend on when the
// tests run.
constexpr int kThisYear = 2026;

// Puts the description and the notice about missing days in one string, joined by " / ", so a
// single comparison covers both. A refused rule gives "refused: " and its message, which then
// shows in the test's failure text.
std::string Described(const Series& series) {
    const auto made = SeriesRule::Make(series, kThisYear);
    if (const auto* message = std::get_if<std::string>(&made)) return "refused: " + *message;
    std::string text = DescribeSeries(std::get<SeriesRule>(made));
    if (const auto notice = MissingDayNotice(std::get<SeriesRule>(made))) text += " / " + *notice;
    return text;
}

// Fields a test does not set keep the defaults for the first day. For a Monday that includes its
// weekday being ticked.
RepeatChoice Choice(TDateTime first, RepeatKind kind) {
    RepeatChoice choice = DefaultRepeatChoice(first);
    choice.kind = kind;
    return choice;
}

TEST(RepeatChoice, EachChoiceMakesTheRuleItSaysAndReadsBack) {
    const TDateTime monday = BuildDate(2026, 12, 21);
    const TDateTime jan31 = BuildDate(2027, 1, 31);
    // January 2026 has Mondays on the 5th, 12th and 19th, so this date yields 3MO.
    const TDateTime thirdMonday = BuildDate(2026, 1, 19);
    RepeatChoice workingDays = Choice(monday, RepeatKind::WorkingDays);
    // The rule text does not mention holidays. The flag travels in the series beside it, and the
    // description shows it as "sauf jours fériés".
    workingDays.skipHolidays = true;
    RepeatChoice mondayThursday = Choice(monday, RepeatKind::Weekly);
    // Index 0 is Monday, so 3 is Thursday. Monday is already ticked by default, which makes
    // BYDAY=MO,TH.
    mondayThursday.weekdays[3] = true;
    mondayThursday.end = RepeatEnd::OnDate;
    mondayThursday.until = jan31;
    RepeatChoice twoWeeks = Choice(monday, RepeatKind::EveryTwoWeeks);
    twoWeeks.end = RepeatEnd::AfterCount;
    twoWeeks.count = 10;
    RepeatChoice dayNumber = Choice(jan31, RepeatKind::Monthly);
    RepeatChoice nth = Choice(thirdMonday, RepeatKind::Monthly);
    nth.monthly = MonthlyBy::NthWeekday;
    RepeatChoice last = Choice(jan31, RepeatKind::Monthly);
    // From the same 31 January, the last-day choice gives BYMONTHDAY=-1, which exists in every
    // month, while the day-number choice gives 31 and skips the shorter months.
    last.monthly = MonthlyBy::LastDay;
    const struct {
        RepeatChoice choice;
        TDateTime first;
        const char* rule;
        const char* description;
    } cases[] = {
        {Choice(monday, RepeatKind::Daily), monday, "FREQ=DAILY", "↻ tous les jours"},
        {workingDays, monday, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
         "↻ du lundi au vendredi sauf jours fériés"},
        {mondayThursday, monday, "FREQ=WEEKLY;UNTIL=20270131;BYDAY=MO,TH",
         "↻ chaque lundi et jeudi jusqu'au 31/01/2027"},
        {twoWeeks, monday, "FREQ=WEEKLY;COUNT=10;INTERVAL=2;BYDAY=MO",
         "↻ toutes les deux semaines, le lundi, 10 fois"},
        {dayNumber, jan31, "FREQ=MONTHLY;BYMONTHDAY=31",
         "↻ le 31 de chaque mois / certains mois n'ont pas de 31 : ils sont sautés"},
        {nth, thirdMonday, "FREQ=MONTHLY;BYDAY=3MO", "↻ le 3e lundi de chaque mois"},
        {last, jan31, "FREQ=MONTHLY;BYMONTHDAY=-1", "↻ le dernier jour de chaque mois"},
        {Choice(BuildDate(2028, 2, 29), RepeatKind::Yearly), BuildDate(2028, 2, 29), "FREQ=YEARLY",
         "↻ chaque année le 29 février / certaines années n'ont pas de 29 février : elles sont "
         "sautées"},
    };
    for (const auto& c : cases) {
        const Series series = ComposeRepeatSeries(c.choice, c.first, "10H", "R\xE9union");
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(series.rule, c.rule);
        EXPECT_EQ(series.firstDay, DayKey(c.first));
        EXPECT_EQ(series.hourField, "10H");
        EXPECT_EQ(series.text, "R\xE9union");
        EXPECT_EQ(Described(series), c.description);
        // The way back: reading the composed series must restore the same choice in each field,
        // including the end and the holiday flag.
        EXPECT_EQ(ReadRepeatChoice(series, c.first), c.choice);
    }
}

TEST(RepeatChoice, WeeklyWithoutWeekdayMakesNoRuleAndHandRulesMayNotReadBack) {
    RepeatChoice none = Choice(BuildDate(2026, 12, 21), RepeatKind::Weekly);
    // An empty rule is how the composer reports that no weekday is ticked.
    none.weekdays = {};
    EXPECT_EQ(ComposeRepeatRule(none, BuildDate(2026, 12, 21)), "");

    const TDateTime monday = BuildDate(2026, 12, 21);
    Series series;
    series.firstDay = "26/12/21";
    // A weekly rule without its weekday falls on the first day's.
    series.rule = "FREQ=WEEKLY";
    const auto weekly = ReadRepeatChoice(series, monday);
    ASSERT_TRUE(weekly.has_value());
    EXPECT_EQ(weekly->kind, RepeatKind::Weekly);
    EXPECT_EQ(weekly->weekdays,
              (std::array<bool, 7>{true, false, false, false, false, false, false}));
    // The first day is Monday 21 December, the third Monday of its month. BYMONTHDAY=5, 1FR and
    // BYMONTH=3 do not agree with it, and an interval of three days matches none of the choices,
    // so each must read back as nothing rather than as a near match.
    for (const char* rule : {"FREQ=DAILY;INTERVAL=3", "FREQ=MONTHLY;BYMONTHDAY=5",
                             "FREQ=MONTHLY;BYDAY=1FR", "FREQ=YEARLY;BYMONTH=3", "garbage"}) {
        series.rule = rule;
        EXPECT_FALSE(ReadRepeatChoice(series, monday).has_value()) << rule;
    }
    series.rule = "FREQ=DAILY";
    // The daily rule is not read back once holidays are skipped, because a choice without that
    // condition would misstate the series.
    series.skipHolidays = true;
    EXPECT_FALSE(ReadRepeatChoice(series, monday).has_value());
}

class RepeatDialogTest : public ::testing::Test {
  protected:
    // Monday 21 December 2026, 10H.
    void Open(TDateTime first = BuildDate(2026, 12, 21)) {
        dialog = std::make_unique<RepeatDialog>(first, "10H", "R\xE9union", kThisYear);
        // show() returns at once, unlike exec(), so the test keeps control, sends its keys and
        // reads result() afterwards.
        dialog->show();
        dialog->activateWindow();
        // Keyboard focus needs an active window; before that, Focused() could return null.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    // Keys go to whichever widget has the focus, so a wrong tab order or starting control makes
    // the keyboard test fail.
    QWidget* Focused() const { return QApplication::focusWidget(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Focused(), key, modifiers);
    }

    std::unique_ptr<RepeatDialog> dialog;
};

TEST_F(RepeatDialogTest, OpensOnEveryWeekOnItsDayAndNamesEveryControl) {
    Open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Répéter"));
    EXPECT_EQ(Focused(), dialog->kind);
    EXPECT_EQ(dialog->kind->currentText(), QStringLiteral("Toutes les semaines"));
    EXPECT_TRUE(dialog->weekdays[0]->isChecked());
    EXPECT_TRUE(dialog->endsNever->isChecked());
    // 21 December 2026 follows Mondays on the 7th and 14th, hence the third.
    EXPECT_EQ(dialog->nthWeekday->text(), QStringLiteral("le 3e lundi"));
    EXPECT_EQ(dialog->preview->text(), QStringLiteral("↻ chaque lundi"));
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        // A spin box's own line edit is read as the spin box.
        if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisible() ||
            qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) != nullptr)
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << widget->metaObject()->className();
    }
}

TEST_F(RepeatDialogTest, KeyboardAloneMakesWorkingDaysForTenTimes) {
    Open();
    Key(Qt::Key_Up);  // « Du lundi au vendredi »
    EXPECT_EQ(dialog->kind->currentText(), QStringLiteral("Du lundi au vendredi"));
    // Monday to Friday is fixed by the kind, so the separate weekday boxes are disabled.
    EXPECT_FALSE(dialog->weekdays[0]->isEnabled());
    Key(Qt::Key_F, Qt::AltModifier);  // « sauf jours fériés »
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->skipHolidays->isChecked(); }));
    Key(Qt::Key_P, Qt::AltModifier);  // « après »
    // A mnemonic clicks its button a moment later, as a press would.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->endsAfter->isChecked(); }));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focused(), dialog->count);
    // Selects the number already in the box so that the typed 12 replaces it instead of being
    // added to it.
    QTest::keyClick(Focused(), Qt::Key_A, Qt::ControlModifier);
    TypeText(Focused(), QStringLiteral("12"));
    Key(Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->series().rule, "FREQ=WEEKLY;COUNT=12;BYDAY=MO,TU,WE,TH,FR");
    EXPECT_TRUE(dialog->series().skipHolidays);
    EXPECT_EQ(dialog->series().firstDay, "26/12/21");
    EXPECT_FALSE(dialog->notice().has_value());
}

TEST_F(RepeatDialogTest, RefusedRuleIsSaidAndTheDialogStays) {
    Open();
    // An end before the first day: no day at all.
    dialog->endsOnDate->setChecked(true);
    // One day before the first day, so the series has no occurrence. The preview already shows the
    // refusal before OK is pressed.
    dialog->untilDate->setDate(QDate(2026, 12, 20));
    EXPECT_EQ(dialog->preview->text(),
              QStringLiteral("Cette répétition ne tombe sur aucun jour (règle « "
                             "FREQ=WEEKLY;UNTIL=20261220;BYDAY=MO »)."));
    MessageBoxSeen seen;
    AnswerMessageBox(QStringLiteral("OK"), &seen);
    dialog->okButton->click();
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_TRUE(seen.text.startsWith(QStringLiteral("Cette répétition ne tombe sur aucun jour")));
    EXPECT_TRUE(dialog->isVisible());
    // More than a series may hold.
    dialog->endsAfter->setChecked(true);
    // The spin box accepts 200,000, so it is the rule that refuses it, with its limit of 100,000.
    // The same seen variable is used again; the different text expected shows that a new box came
    // up.
    dialog->count->setValue(200'000);
    AnswerMessageBox(QStringLiteral("OK"), &seen);
    dialog->okButton->click();
    EXPECT_TRUE(
        seen.text.startsWith(QStringLiteral("Une répétition revient au plus 100 000 fois")));
    EXPECT_TRUE(dialog->isVisible());
    // No weekday ticked.
    dialog->endsNever->setChecked(true);
    dialog->weekdays[0]->setChecked(false);
    AnswerMessageBox(QStringLiteral("OK"), &seen);
    dialog->okButton->click();
    EXPECT_EQ(seen.text, QStringLiteral("Cocher au moins un jour de la semaine."));
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(RepeatDialogTest, MissingDaySaidWhenTheSeriesIsMade) {
    Open(BuildDate(2027, 1, 31));
    // Uses the enum value as the list index, so the entries of the combo box must stay in the
    // order of RepeatKind.
    dialog->kind->setCurrentIndex(static_cast<int>(RepeatKind::Monthly));
    EXPECT_EQ(dialog->preview->text(),
              QStringLiteral("↻ le 31 de chaque mois\n"
                             "Certains mois n'ont pas de 31 : ils sont sautés."));
    MessageBoxSeen seen;
    AnswerMessageBox(QStringLiteral("OK"), &seen);
    // The notice comes in a box of its own but does not refuse anything: the dialog is accepted
    // once OK is answered.
    dialog->okButton->click();
    EXPECT_EQ(seen.text, QStringLiteral("La répétition est créée.\n"
                                        "Certains mois n'ont pas de 31 : ils sont sautés."));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->series().rule, "FREQ=MONTHLY;BYMONTHDAY=31");
}

TEST_F(RepeatDialogTest, NthWeekdayNamedAsTheSeriesWordsSayIt) {
    // 7 December 2026 is the first Monday of its month. French writes "1er" there and not "1e",
    // and the label and the preview must agree on it.
    Open(BuildDate(2026, 12, 7));
    EXPECT_EQ(dialog->nthWeekday->text(), QStringLiteral("le 1er lundi"));
    dialog->kind->setCurrentIndex(static_cast<int>(RepeatKind::Monthly));
    dialog->nthWeekday->setChecked(true);
    EXPECT_EQ(dialog->preview->text(), QStringLiteral("↻ le 1er lundi de chaque mois"));
}

TEST_F(RepeatDialogTest, EscapeCancels) {
    Open();
    Key(Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Rejected is also the result of a dialog that was never closed, so this check is what proves
    // that Escape closed it.
    EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
