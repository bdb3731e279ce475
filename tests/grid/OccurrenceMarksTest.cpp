// Occurrences of repeated records in the month grid: marked, hinted and
// named as records are.
#include <QAccessible>
#include <QTest>
#include <set>

#include "GridFixture.h"
#include "grid/MonthGridAccessible.h"

namespace {

// Mondays of July 2003 at 9H, the 14th stood in for by nothing.
class Mondays : public OccurrenceSource {
  public:
    // Both answers are read from the same set, so they cannot disagree about a day.
    bool hasOccurrences(TDateTime day) const override { return days.contains(day); }
    std::vector<Occurrence> occurrencesOn(TDateTime day) const override {
        if (!days.contains(day)) return {};
        // The series is the same on both days. Only the composed line carries the day asked for.
        const Series series{"03/07/07", " 9H", "FREQ=WEEKLY", false, {}, "R\xE9union"};
        return {{series, ComposeAgendaLine(day, " 9H", " ", "R\xE9union"), "\u21bb chaque lundi"}};
    }
    // Just two Mondays, although the rule has no end: the 21st and 28th have no occurrence because
    // the source gives none.
    std::set<TDateTime> days{BuildDate(2003, 7, 7), BuildDate(2003, 7, 14)};
};

class OccurrenceMarks : public GridFixture {
  protected:
    // The source is handed over as a callback to the fixture's member, which must outlive the
    // grid.
    std::unique_ptr<TCalendrier> grid() {
        auto made = makeGrid();
        made->setOccurrenceSource([this] { return &mondays; });
        return made;
    }
    Mondays mondays;
};

// The 7th has no record, so its lime can only come from the occurrence. On the 14th the records
// are added out of order and the hint must read 8H, 9H, 15H: an occurrence takes its place by hour
// among the records, with its series described after the text.
TEST_F(OccurrenceMarks, CircledLimeAndHintedAmongTheDaysRecords) {
    lines.add("03/07/14 15H  dentiste");
    lines.add("03/07/14  8H  caf\xE9");
    auto shown = grid();
    const QImage image = shot(*shown);
    for (const int day : {7, 14})
        EXPECT_GT(countPixels(image, cellOfDay(*shown, day), IsLime), 0) << day;
    EXPECT_EQ(countPixels(image, cellOfDay(*shown, 8), IsLime), 0);

    QTest::mouseMove(shown.get(), dayCenter(*shown, 14));
    EXPECT_EQ(shown->hint(),
              QString::fromUtf8(" 8H  café\r\n 9H  Réunion  ↻ chaque lundi\r\n15H  dentiste"));
    QTest::mouseMove(shown.get(), dayCenter(*shown, 7));
    EXPECT_EQ(shown->hint(), QString::fromUtf8(" 9H  Réunion  ↻ chaque lundi"));
    QTest::mouseMove(shown.get(), dayCenter(*shown, 8));
    EXPECT_EQ(shown->hint(), "");
}

// No record is added, so the one appointment announced is the occurrence itself, counted as a
// record would be.
TEST_F(OccurrenceMarks, ScreenReaderHearsTheOccurrenceAndItsSeries) {
    InstallMonthGridAccessibility();
    auto shown = grid();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(shown.get());
    ASSERT_NE(table, nullptr);
    // July 2003 starts on a Tuesday: the 7th is row 2, column 0.
    EXPECT_EQ(table->tableInterface()->cellAt(2, 0)->text(QAccessible::Name).toStdString(),
              "lundi 7 juillet 2003, 1 rendez-vous : 9H Réunion ↻ chaque lundi");
}

}  // namespace
