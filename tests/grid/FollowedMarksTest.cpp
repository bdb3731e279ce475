// The events of a calendar followed at an address in the month grid: their
// days circled fuchsia (inside a record's lime), hinted after the records with
// the calendar's name, and named to the screen reader.
#include <QAccessible>
#include <QTest>

#include "GridFixture.h"
#include "grid/MonthGridAccessible.h"

namespace {

class ClubCalendar : public FollowedSource {
  public:
    std::vector<FollowedLine> followedOn(TDateTime day) const override {
        if (day != BuildDate(2003, 7, 14)) return {};
        return {{ComposeAgendaLine(day, " 9H", " ", "Piscine <b>"), "Club", false, false},
                {ComposeAgendaLine(day, "18H", " ", "Match"), "Foot & co", true, false}};
    }
    // Must agree with followedOn, which answers for the same single day.
    bool hasFollowed(TDateTime day) const override { return day == BuildDate(2003, 7, 14); }
    bool acknowledgeFollowed(const std::string&) override { return false; }
};

// Requiring strong blue and little green keeps this apart from IsLime and IsRed, so no pixel is
// counted as two colours. The margins allow for smoothed edges.
bool IsFuchsia(QColor c) { return c.red() > 200 && c.blue() > 200 && c.green() < 60; }

class FollowedMarks : public GridFixture {
  protected:
    // The grid gets a pointer to the fixture's own calendar, which outlives a grid held in a
    // test's local variable.
    std::unique_ptr<TCalendrier> grid() {
        auto made = makeGrid();
        made->setFollowedSource([this] { return &club; });
        return made;
    }
    ClubCalendar club;
};

// The 14th has both a record and followed events and must show both circles. The 15th has only a
// record and no fuchsia. In the hint the 15H record comes before the 9H event: records go first
// and the two lists are not merged by hour.
TEST_F(FollowedMarks, CircledFuchsiaBesideTheLimeAndHintedAfterTheRecords) {
    lines.add("03/07/14 15H  dentiste");
    lines.add("03/07/15 15H  dentiste");
    auto shown = grid();
    const QImage image = shot(*shown);
    EXPECT_GT(countPixels(image, cellOfDay(*shown, 14), IsFuchsia), 0);
    EXPECT_GT(countPixels(image, cellOfDay(*shown, 14), IsLime), 0);
    EXPECT_EQ(countPixels(image, cellOfDay(*shown, 15), IsFuchsia), 0);
    EXPECT_GT(countPixels(image, cellOfDay(*shown, 15), IsLime), 0);

    QTest::mouseMove(shown.get(), dayCenter(*shown, 14));
    EXPECT_EQ(shown->hint(), QString::fromUtf8("15H  dentiste\r\n 9H  Piscine <b>  (Club)\r\n"
                                               "18H  Match  (Foot & co)"));
    // A day with nothing of its own still lists what is followed.
    lines.clear();
    // Going by way of the 13th makes the move back a new arrival on the 14th, now without its
    // record.
    QTest::mouseMove(shown.get(), dayCenter(*shown, 13));
    QTest::mouseMove(shown.get(), dayCenter(*shown, 14));
    EXPECT_EQ(shown->hint(),
              QString::fromUtf8(" 9H  Piscine <b>  (Club)\r\n18H  Match  (Foot & co)"));
}

// July 2003 starts on a Tuesday, so row 1 holds the 1st to the 6th and Monday the 14th is in row
// 3, column 0. Records and followed events are counted separately.
TEST_F(FollowedMarks, ScreenReaderHearsTheFuchsiaCircleAndTheCalendars) {
    InstallMonthGridAccessibility();
    lines.add("03/07/14 15H  dentiste");
    auto shown = grid();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(shown.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->tableInterface()->cellAt(3, 0)->text(QAccessible::Name).toStdString(),
              "lundi 14 juillet 2003, férié, 1 rendez-vous : 15H dentiste, cercle fuchsia, 2 "
              "rendez-vous suivis : 9H Piscine <b> (agenda Club) ; 18H Match (agenda Foot & co)");
}

}  // namespace
