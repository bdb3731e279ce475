// The day editor window on its own: layout, the check glyph, the column
// width, which cells can become current, the button, typed text and bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTest>
#include <memory>

#include "desktop/DesktopMessage.h"
#include "tests/editor/EditorDriver.h"
#include "tests/support/OverlayFinder.h"
#include "ui/DayEditorGlyph.h"
#include "ui/DayEditorGrid.h"
#include "ui/TFormJour.h"

namespace {

// Gives each test a fresh editor, filled but not yet shown, so that a test can set cells before
// the window opens. Rows are counted as the editor counts them: row 0 holds the titles and row 1
// is the first hour. The grid widget has no title row, so its own indexes are one lower.
class EditorWindow : public ::testing::Test {
  protected:
    // Starts at row 1 to leave the titles alone. The hour is the row plus 6, padded to two
    // characters: row 1 gives " 7H" and row 18 gives "24H". The flag starts as one space, which
    // means not acknowledged.
    void SetUp() override {
        editor = std::make_unique<TFormJour>(nullptr, &message);
        for (int row = 1; row < editor->rowCount(); ++row) {
            editor->setCell(1, row, QString::asprintf("%2dH", row + 6));
            editor->setCell(0, row, QStringLiteral(" "));
        }
    }
    // The wait matters because focus and key events need an active window. A failed ASSERT leaves
    // only this helper, not the test that called it.
    void Show() {
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    }
    // Converts the widget's row to the editor's numbering, so widget row 0 is reported as 1.
    int CurrentRow() const { return editor->StringGrid1->currentRow() + 1; }
    int CurrentCol() const { return editor->StringGrid1->currentColumn(); }

    // Declared before the editor, which holds a pointer to it: members are destroyed in reverse
    // order, so the editor goes first.
    DesktopMessage message;
    std::unique_ptr<TFormJour> editor;
};

TEST_F(EditorWindow, OpensWithItsControlsAndFocusOnAction) {
    Show();
    EXPECT_EQ(editor->size(), QSize(407, 353));
    EXPECT_EQ(editor->Panel1->height(), 35);
    EXPECT_EQ(editor->ButtonAcquiter->text(), QStringLiteral("Acquiter alarme"));
    EXPECT_EQ(editor->ButtonAcquiter->geometry(), QRect(4, 4, 115, 25));
    // No action text has been set, so there is nothing to acknowledge on the first row.
    EXPECT_FALSE(editor->ButtonAcquiter->isEnabled());
    EXPECT_EQ(editor->Label1->text(), QStringLiteral("Avertir "));
    EXPECT_EQ(editor->EditPrevenir->text(), QStringLiteral("5"));
    EXPECT_EQ(editor->Label2->text(), QStringLiteral("mm avant"));
    EXPECT_FALSE(editor->ImageCheck->isVisible());
    EXPECT_EQ(editor->ImageCheck->pixmap().size(), QSize(12, 12));

    DayEditorGrid* grid = editor->StringGrid1;
    // The editor counts the title row and the widget does not.
    EXPECT_EQ(grid->rowCount() + 1, editor->rowCount());
    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->columnWidth(0), 16);
    EXPECT_EQ(grid->columnWidth(1), 32);
    for (int row = 0; row < grid->rowCount(); ++row) EXPECT_EQ(grid->rowHeight(row), 16);
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_EQ(CurrentCol(), 2);
}

TEST_F(EditorWindow, HourTitleWholeInItsColumn) {
    editor->setCell(1, 0, QStringLiteral("Heure"));
    Show();
    QHeaderView* header = editor->StringGrid1->horizontalHeader();
    ASSERT_EQ(header->sectionSize(1), 32);
    // The room the header's style leaves for the text; wider text is clipped
    // ("Heur" in a wider face or with the style's usual margins).
    QStyleOptionHeader option;
    // Takes the header's own font metrics, palette and state. The rectangle is set afterwards
    // because initFrom fills in that of the whole header.
    option.initFrom(header);
    option.rect = QRect(header->sectionViewportPosition(1), 0, 32, header->height());
    option.section = 1;
    option.text = QStringLiteral("Heure");
    const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
    // Checked as well as the width, since the measurement below means something only for the face
    // the layout was made for.
    EXPECT_EQ(QFontInfo(header->font()).family(), QStringLiteral("Liberation Sans"));
    EXPECT_LE(QFontMetrics(header->font()).horizontalAdvance(option.text), label.width());
}

// Compares the two flagged cells pixel by pixel with the glyph table. "V" and "x" must give the
// same picture, so the tick depends on the flag not being blank, not on which letter it is.
TEST_F(EditorWindow, DrawsTheTickOverAnyFlagButABlank) {
    editor->setCell(0, 3, QStringLiteral("V"));
    editor->setCell(0, 4, QStringLiteral("x"));
    Show();
    DayEditorGrid* grid = editor->StringGrid1;
    const QImage shot = grid->viewport()->grab().toImage();

    for (int row : {3, 4}) {
        // Editor rows 3 and 4 are widget rows 2 and 3.
        const QRect cell = grid->visualItemRect(grid->item(row - 1, 0));
        ASSERT_GE(cell.width(), 12);
        ASSERT_GE(cell.height(), 12);
        // Read from the far corner, which lies outside the 12 by 12 glyph in a cell larger than
        // that, so it gives the plain background of this very cell.
        const QColor background = shot.pixelColor(cell.bottomRight());
        for (int y = 0; y < cell.height(); ++y) {
            for (int x = 0; x < cell.width(); ++x) {
                // The glyph sits in the cell's top left corner. Outside it the expected colour is
                // set to white, which the next step turns into the background.
                const bool inGlyph = x < 12 && y < 12;
                const QColor drawn = inGlyph ? CheckGlyphTableColor(x, y) : Qt::white;
                // White is transparent: the cell's background shows, and the
                // letter drawn there first must be covered.
                const QColor expected = drawn == QColor(Qt::white) ? background : drawn;
                ASSERT_EQ(shot.pixelColor(cell.left() + x, cell.top() + y), expected)
                    << "row " << row << " pixel " << x << "," << y;
            }
        }
    }
    // A blank flag shows no tick.
    const QRect plain = grid->visualItemRect(grid->item(4, 0));
    // Widget row 4 is editor row 5, whose flag is still the space from SetUp. The pixel tested
    // lies inside the area a tick would cover.
    EXPECT_NE(shot.pixelColor(plain.topLeft() + QPoint(10, 0)), QColor(0, 255, 0));
}

// The third column takes what the two fixed ones leave: a viewport 300 wide gives 300 - 16 - 32 =
// 252. The width comes from the viewport, not the window, so it shrinks when a vertical scroll bar
// takes its share and no horizontal bar is needed.
TEST_F(EditorWindow, ActionColumnFillsTheGridAtEverySize) {
    Show();
    DayEditorGrid* grid = editor->StringGrid1;
    // Tall enough for all rows, then so short that a vertical scroll bar shows.
    for (QSize size : {QSize(407, 353), QSize(640, 480), QSize(300, 353), QSize(407, 150)}) {
        editor->resize(size);
        // Lets the pending layout and resize events run before anything is measured.
        QApplication::processEvents();
        EXPECT_EQ(grid->columnWidth(2), grid->viewport()->width() - 16 - 32) << size.width();
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible()) << size.width();
        EXPECT_EQ(grid->columnWidth(0), 16);
        EXPECT_EQ(grid->columnWidth(1), 32);
    }
    // The window still has the last size of the loop, so this proves that the short case did show
    // a scroll bar.
    EXPECT_TRUE(grid->verticalScrollBar()->isVisible());
}

// Two rows are at play. The current row moves only when an action cell is chosen, while the
// button's state follows the last row asked for, even when the move there was refused. A text made
// only of blanks and control characters counts as empty.
TEST_F(EditorWindow, OnlyActionCellsBecomeCurrentAndTheButtonFollowsTheRowAskedFor) {
    editor->setCell(2, 1, QStringLiteral("à 7H"));
    editor->setCell(2, 3, QStringLiteral(" \t "));
    editor->setCell(2, 4, QStringLiteral("Dentiste"));
    Show();
    // The 7H text was not there when the current cell was first set.
    EXPECT_FALSE(editor->ButtonAcquiter->isEnabled());

    ClickCell(*editor, 2, 4);
    EXPECT_TRUE(editor->ButtonAcquiter->isEnabled());
    EXPECT_EQ(CurrentRow(), 4);

    ClickCell(*editor, 2, 3);  // blanks and control characters only
    EXPECT_FALSE(editor->ButtonAcquiter->isEnabled());
    EXPECT_EQ(CurrentRow(), 3);

    // Flag and hour cells answer for their row but never become current.
    ClickCell(*editor, 0, 4);
    EXPECT_TRUE(editor->ButtonAcquiter->isEnabled());
    EXPECT_EQ(CurrentRow(), 3);
    EXPECT_EQ(CurrentCol(), 2);
    ClickCell(*editor, 1, 5);
    EXPECT_FALSE(editor->ButtonAcquiter->isEnabled());
    EXPECT_EQ(CurrentRow(), 3);
    // A double click on an hour cell must not open an editor on it either.
    QTest::mouseDClick(
        editor->StringGrid1->viewport(), Qt::LeftButton, {},
        editor->StringGrid1->visualItemRect(editor->StringGrid1->item(0, 1)).center());
    EXPECT_EQ(OpenCellEditor(*editor), nullptr);

    // Keyboard: left is refused but still asked; down moves.
    QTest::keyClick(editor->StringGrid1, Qt::Key_Down);
    // Down starts from row 3, still current after the refused clicks, and not from row 5, the last
    // one clicked.
    EXPECT_EQ(CurrentRow(), 4);
    EXPECT_TRUE(editor->ButtonAcquiter->isEnabled());
    QTest::keyClick(editor->StringGrid1, Qt::Key_Up);
    EXPECT_FALSE(editor->ButtonAcquiter->isEnabled());
    // Turns the button on through row 4 while row 3 stays current, so that the next key has a
    // visible effect.
    ClickCell(*editor, 0, 4);
    EXPECT_TRUE(editor->ButtonAcquiter->isEnabled());
    QTest::keyClick(editor->StringGrid1, Qt::Key_Left);
    // Left asks for the hour cell of row 3, whose text is blank: the button goes off although the
    // current cell does not move.
    EXPECT_FALSE(editor->ButtonAcquiter->isEnabled());
    QTest::keyClick(editor->StringGrid1, Qt::Key_Home);
    EXPECT_EQ(CurrentRow(), 3);
    EXPECT_EQ(CurrentCol(), 2);
    // None of the clicks and keys above changed the flag of the current row.
    EXPECT_EQ(editor->cell(0, 3), QStringLiteral(" "));
}

// One press turns " " into "V" and the next turns it back. A press also removes the alarm shown on
// the desktop, which is why a message is put up before each part.
TEST_F(EditorWindow, ButtonTogglesTheCurrentRowAndErasesTheAlarmText) {
    editor->setCell(2, 4, QStringLiteral("Dentiste"));
    Show();
    message.ShowDesktopMessage(10, 10, QStringLiteral("Alarme calendrier: Dentiste"));
    ASSERT_EQ(ShownOverlayCount(), 1);

    ClickCell(*editor, 2, 4);
    QTest::mouseClick(editor->ButtonAcquiter, Qt::LeftButton);
    EXPECT_EQ(editor->cell(0, 4), QStringLiteral("V"));
    EXPECT_EQ(ShownOverlayCount(), 0);
    QTest::mouseClick(editor->ButtonAcquiter, Qt::LeftButton);
    EXPECT_EQ(editor->cell(0, 4), QStringLiteral(" "));

    // Enabled by the text of another row, the button still works on the current one.
    ClickCell(*editor, 2, 6);
    // Row 4 has a text, so its hour cell enables the button, but row 6 stays current. The press
    // therefore flags row 6, empty as it is, and leaves row 4 alone.
    ClickCell(*editor, 1, 4);
    ASSERT_TRUE(editor->ButtonAcquiter->isEnabled());
    message.ShowDesktopMessage(10, 10, QStringLiteral("Alarme calendrier: Dentiste"));
    QTest::mouseClick(editor->ButtonAcquiter, Qt::LeftButton);
    EXPECT_EQ(editor->cell(0, 6), QStringLiteral("V"));
    EXPECT_EQ(editor->cell(0, 4), QStringLiteral(" "));
    EXPECT_EQ(ShownOverlayCount(), 0);
}

TEST_F(EditorWindow, TypedTextReachesTheCellWithEveryKeystroke) {
    Show();
    // Leaves the cell's editor open, so the next line can fetch it.
    ReplaceAction(*editor, 2, QStringLiteral("abc"));
    QLineEdit* line = OpenCellEditor(*editor);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(editor->cell(2, 2), QStringLiteral("abc"));
    // Typing in the middle keeps the cursor where it is.
    QTest::keyClick(line, Qt::Key_Home);
    // Two characters are needed here: if the first keystroke sent the cursor to the end, the
    // result would be "Xabcé".
    TypeText(line, QStringLiteral("Xé"));
    EXPECT_EQ(editor->cell(2, 2), QStringLiteral("Xéabc"));
    EXPECT_EQ(line->text(), QStringLiteral("Xéabc"));
    // Typing onto a cell that is not being edited starts editing there.
    QTest::keyClick(line, Qt::Key_Return);
    QTest::keyClick(editor->StringGrid1, Qt::Key_Down);
    QTest::keyClick(editor->StringGrid1, 'R');
    ASSERT_NE(OpenCellEditor(*editor), nullptr);
    // Fetched again, because the earlier pointer belongs to the editor that Return closed. The R
    // that opened this one must be kept in front of "dv".
    TypeText(OpenCellEditor(*editor), QStringLiteral("dv"));
    EXPECT_EQ(editor->cell(2, 3), QStringLiteral("Rdv"));
}

TEST_F(EditorWindow, CellsGiveBackTheirBytesUntilChanged) {
    // \x81 and \x8D have no character in Windows-1252, so a trip through QString and back could
    // lose them. An unchanged cell must return exactly the bytes it was given.
    const std::string odd = "caf\xE9 \x81\x8D\x80";
    editor->setCellBytes(2, 5, odd);
    editor->setCellBytes(2, 6, "old");
    Show();
    EXPECT_EQ(editor->cell(2, 5).left(5), QStringLiteral("café "));
    EXPECT_EQ(editor->cell(2, 5).right(1), QStringLiteral("€"));
    EXPECT_EQ(editor->cellBytes(2, 5), odd);

    ReplaceAction(*editor, 6, QStringLiteral("€ é ő ☺"));
    // Once edited, the text is encoded anew: € and é have Windows-1252 bytes, while ő and ☺ have
    // none and each become a question mark.
    EXPECT_EQ(editor->cellBytes(2, 6), "\x80 \xE9 ? ?");
    EXPECT_EQ(editor->cellBytes(1, 18), "24H");

    // Pasted line breaks would split the record in the file.
    QLineEdit* line = OpenCellEditor(*editor);
    ASSERT_NE(line, nullptr);
    line->insert(QStringLiteral("\r\nsuite\n"));
    // insert() changes the text from code and does not emit textEdited, so the signal a user's
    // paste would send is emitted by hand.
    emit line->textEdited(line->text());
    // Each control character becomes one space: \r\n gives two before "suite" and the last \n
    // gives one after it.
    EXPECT_EQ(editor->cellBytes(2, 6), std::string("\x80 \xE9 ? ?  suite "));
    // The explicit length of 3 keeps the NUL in the string. It too comes back as a space.
    editor->setCell(2, 7, QString::fromUtf8("a\0b", 3));
    EXPECT_EQ(editor->cellBytes(2, 7), std::string("a b"));
}

}  // namespace

// Each row has its own lead, 5 until set. The field shows that of the selected row and writes to
// it only when the entry is a whole number from 0 to 1440. A refused entry leaves the lead as it
// was and explains itself in the tooltip.
TEST_F(EditorWindow, LeadFieldIsTheSelectedRowsLeadAndTakesOnlyMinutes) {
    Show();
    editor->setRowLead(3, 15);
    EXPECT_EQ(editor->EditPrevenir->text(), "5");  // row 1 is selected
    editor->StringGrid1->focusCell(2, 3);
    EXPECT_EQ(editor->EditPrevenir->text(), "15");
    // Deletes the old text as a separate step, so that typing "" really leaves the field empty.
    // Return then submits the entry.
    const auto type = [this](const QString& text) {
        editor->EditPrevenir->setFocus();
        editor->EditPrevenir->selectAll();
        QTest::keyClick(editor->EditPrevenir, Qt::Key_Delete);
        QTest::keyClicks(editor->EditPrevenir, text);
        QTest::keyClick(editor->EditPrevenir, Qt::Key_Return);
    };
    // 0 and 1440 are the accepted ends, the latter being a full day in minutes. Blanks around a
    // number are ignored, and 99999999999 is too large for a 32-bit int.
    const struct {
        const char* typed;
        int lead;  // -1: refused, the lead stays 15
    } cases[] = {
        {"0", 0},     {"1440", 1440}, {" 30 ", 30},        {"", -1}, {"abc", -1}, {"-1", -1},
        {"1441", -1}, {"5.5", -1},    {"99999999999", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Starts each case from 15, which no case types, so a refused entry can be told from an
        // accepted one.
        editor->setRowLead(3, 15);
        type(QString::fromLatin1(c.typed));
        EXPECT_EQ(editor->rowLead(3), c.lead < 0 ? 15 : c.lead);
        EXPECT_EQ(editor->EditPrevenir->toolTip().isEmpty(), c.lead >= 0);
        if (c.lead < 0) {
            EXPECT_EQ(editor->EditPrevenir->toolTip(),
                      QString::fromUtf8("Indiquer un nombre de minutes, de 0 à 1440."));
        }
    }
    // Another row shows its own lead, the message gone.
    editor->StringGrid1->focusCell(2, 1);
    // The last case was a refused one, so the tooltip was set just before this move to row 1.
    EXPECT_EQ(editor->EditPrevenir->text(), "5");
    EXPECT_TRUE(editor->EditPrevenir->toolTip().isEmpty());
    EXPECT_EQ(editor->rowLead(1), 5);
    // Row 3 is listed once however often its lead was set. Row 1 was only shown and is not listed.
    EXPECT_EQ(editor->changedLeadRows(), std::vector<int>{3});
}
