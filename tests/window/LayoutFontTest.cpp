// The windows' face: "MS Sans Serif" is mapped to an installed face with the
// widths the layout was drawn for, so a name is cut only where it is really
// wider than its cell.
#include <QFontInfo>
#include <QFontMetrics>

#include "grid/TCalendrier.h"
#include "tests/support/MainWindowFixture.h"

namespace {

TEST_F(MainWindowFixture, WindowsGetTheFaceOfCloseWidths) {
    TForm1& form = open();
    const QFontInfo face(form.font());
    EXPECT_EQ(face.family(), "Liberation Sans");
    EXPECT_EQ(face.pixelSize(), 11);
}

TEST_F(MainWindowFixture, WeekdayNamesWholeWhereTheirCellsHoldThem) {
    open();
    TCalendrier* grid = monthGrid(3);
    const QFontMetrics metrics(grid->font());
    QStringList drawn;
    for (int col = 0; col < 8; ++col) {
        QString name = QString::fromStdString(grid->CellLabel(col, 0));
        const int cell = grid->cellRect(col, 0).width();
        while (!name.isEmpty() && metrics.horizontalAdvance(name) > cell) name.chop(1);
        drawn << name;
    }
    // Each cut to the longest start that fits, as the grid draws it: with a
    // wider face (DejaVu Sans) this read "lun. ma me jeu. ven sa dim".
    EXPECT_EQ(drawn.join(' ').toStdString(), "lun. mar. mer. jeu. ven. sam. dim. sem.");
}

}  // namespace
