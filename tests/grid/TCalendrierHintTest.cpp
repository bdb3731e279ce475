// The hint of the day under the pointer.
#include <QTest>
#include <QTextDocument>

#include "GridFixture.h"

namespace {

using HintTest = GridFixture;

// What a hover pop-up would show for the control's tooltip.
QString ShownText(const QWidget& widget) {
    // The tooltip is rich text, so it is parsed as a document and read back as plain text. Escaped
    // characters return as themselves and line breaks as a single \n.
    QTextDocument document;
    document.setHtml(widget.toolTip());
    return document.toPlainText();
}

QString HintAt(TCalendrier& grid, QPoint pos) {
    // The hint is read right after the move, so the grid must have updated it while handling that
    // event.
    QTest::mouseMove(&grid, pos);
    return grid.hint();
}

// The 16H record is added first but shown second, because the list keeps its lines sorted. The
// hint drops the date from each line and joins the lines with \r\n; the same day of August stays
// out.
TEST_F(HintTest, DayHintListsItsRecordsInListOrder) {
    lines.add("03/07/12 16H V go\xFBter");
    lines.add("03/07/12 15H  dentiste");
    lines.add("03/08/12 15H  another month");
    auto grid = makeGrid();
    EXPECT_EQ(HintAt(*grid, dayCenter(*grid, 12)), "15H  dentiste\r\n16H V goûter");
    EXPECT_EQ(ShownText(*grid), "15H  dentiste\n16H V goûter");
    // Moving on to a day without records clears it.
    EXPECT_EQ(HintAt(*grid, dayCenter(*grid, 13)), "");
    EXPECT_EQ(grid->toolTip(), "");
}

TEST_F(HintTest, HintIsWindows1252TextShownLiterally) {
    // The record contains markup characters. The hint keeps them raw, while the tooltip must
    // escape them, or <b> would turn into bold type and vanish from the shown text.
    lines.add("03/07/12 15H  <b>x</b> & caf\xE9");
    auto grid = makeGrid();
    EXPECT_EQ(HintAt(*grid, dayCenter(*grid, 12)), QString::fromUtf8("15H  <b>x</b> & café"));
    EXPECT_EQ(ShownText(*grid), QString::fromUtf8("15H  <b>x</b> & café"));
}

TEST_F(HintTest, CellsWithoutDayRecordsGiveNoHint) {
    lines.add("03/07/07 15H  monday record");
    // Here the day appears only as 030721 inside the line, not as a date at its start. Such a line
    // gives no hint, although the painted grid does circle that day.
    lines.add("   030721 line holding a compact key");
    auto grid = makeGrid();
    // Without a hint on the 7th to begin with, the cases below would pass without having cleared
    // anything.
    ASSERT_FALSE(HintAt(*grid, dayCenter(*grid, 7)).isEmpty());
    struct Case {
        const char* what;
        QPoint pos;
    };
    const Case cases[] = {
        {"header cell", grid->cellRect(0, 0).center()},
        {"week cell of that week", grid->cellRect(7, 2).center()},
        {"empty cell", grid->cellRect(0, 1).center()},
        {"compact key only", dayCenter(*grid, 21)},
        {"on the border", QPoint(0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Going back to the 7th fills the hint again, so each case has to clear it by itself.
        HintAt(*grid, dayCenter(*grid, 7));
        EXPECT_EQ(HintAt(*grid, c.pos), "");
        EXPECT_EQ(grid->toolTip(), "");
    }
}

TEST_F(HintTest, NoListOrEmptyListGivesNoHint) {
    auto grid = makeGrid();
    EXPECT_EQ(HintAt(*grid, dayCenter(*grid, 12)), "");
    // A source that returns null means there is no list at all; the check above had a list without
    // records.
    grid->setRecordSource([] { return nullptr; });
    lines.add("03/07/12 15H  dentiste");
    EXPECT_EQ(HintAt(*grid, dayCenter(*grid, 11)), "");
}

TEST_F(HintTest, EnlargedGridGivesItsHintLargerText) {
    lines.add("03/07/12 15H  dentiste");
    auto grid = makeGrid();
    HintAt(*grid, dayCenter(*grid, 12));
    EXPECT_FALSE(grid->toolTip().contains("font-size"));
    grid->setScale(2.0);
    // The pointer leaves the 12th and comes back so that the tooltip is built again at the new
    // scale. Before the scale was set, it carried no font size.
    HintAt(*grid, dayCenter(*grid, 13));
    HintAt(*grid, dayCenter(*grid, 12));
    EXPECT_TRUE(grid->toolTip().contains("font-size:24px")) << grid->toolTip().toStdString();
    EXPECT_EQ(ShownText(*grid), "15H  dentiste");
}

}  // namespace

TEST_F(HintTest, ALeadOtherThanFiveIsSaidAfterItsRecord) {
    lines.add("03/07/12 15H  dentiste");
    lines.add("03/07/12 16H  go\xFBter");
    lines.add("03/07/12 18H  train");
    auto grid = makeGrid();
    // The callback receives the whole record line, and AlarmLeadKey reduces it to date and hour,
    // such as "03/07/12 15H". Leads of 15 and 0 minutes are both written out, so zero does not
    // count as unset; only the record with 5 gets no remark.
    grid->setLeads([](std::string_view line) {
        const std::string key = AlarmLeadKey(line);
        return key == "03/07/12 15H" ? 15 : key == "03/07/12 18H" ? 0 : 5;
    });
    EXPECT_EQ(HintAt(*grid, dayCenter(*grid, 12)),
              QString::fromUtf8("15H  dentiste (prévenir 15 min avant)\r\n16H  goûter\r\n"
                                "18H  train (prévenir 0 min avant)"));
}
