// The alarm overlay: where it goes, what it paints, how it clears.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <algorithm>

#include "desktop/DesktopMessage.h"
#include "desktop/DesktopOverlay.h"
#include "tests/support/OverlayFinder.h"

namespace {
// Exercises the alarm overlay from two sides: through DesktopMessage, looking at the window it
// puts up, and through LayOutOverlayText and DesktopOverlay::ClearOf on a fixed 1280 by 800
// screen. The window tests show a text, fetch the overlay with Overlay(), then compare its
// geometry and count the red pixels of a grab. The table tests work on rectangles and lines alone.
// TearDown clears the message, so no fixture test leaves its overlay to the next.
class OverlayTest : public ::testing::Test {
  protected:
    void TearDown() override { message.ClearDesktopMessage(); }
    DesktopMessage message;
};

TEST_F(OverlayTest, ShowsRedTextOnWhiteAtThePoint) {
    message.ShowDesktopMessage(100, 200, "Alarme calendrier: Dentiste");
    DesktopOverlay* overlay = Overlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->isVisible());
    const QString text = "Alarme calendrier: Dentiste";
    // Measured here with the overlay's own font, so the expectation follows whatever font the
    // machine resolves: the width is the text's advance without margins, the height one 48 pixel
    // line.
    const QRect box(100, 200, QFontMetrics(DesktopOverlay::textFont()).horizontalAdvance(text), 48);
    EXPECT_EQ(overlay->geometry(), box);
    EXPECT_EQ(box.height(), 48);
    EXPECT_GT(box.width(), 400);

    const Qt::WindowFlags flags = overlay->windowFlags();
    for (Qt::WindowType flag : {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                Qt::WindowTransparentForInput, Qt::X11BypassWindowManagerHint}) {
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    }
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(overlay->focusPolicy(), Qt::NoFocus);

    const QImage image = overlay->grab().toImage();
    // Smoothed letter edges blend red into white, which leaves red at 255 and green equal to blue:
    // (255, 128, 128) is accepted, while (200, 0, 0) or (255, 90, 160) counts as other.
    int red = 0, white = 0, other = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(255, 0, 0))
                ++red;
            else if (c == QColor(Qt::white))
                ++white;
            else if (c.green() != c.blue() || c.red() != 255)
                ++other;  // only red-white blends
        }
    }
    EXPECT_GT(red, 500);
    EXPECT_GT(white, red);
    EXPECT_EQ(other, 0);
}

TEST(OverlayFont, ArialWithA48PixelCell) {
    const QFont font = DesktopOverlay::textFont();
    const QFontMetrics metrics(font);
    // Lines are stacked every 48 pixels, so a taller font would run into the next line; the lower
    // bound catches one that leaves the cell partly unused.
    EXPECT_LE(metrics.ascent() + metrics.descent(), 48);
    EXPECT_GE(metrics.ascent() + metrics.descent(), 45);
    EXPECT_FALSE(font.bold());
    EXPECT_FALSE(font.italic());
}

TEST_F(OverlayTest, EmptyTextOrClearTakesItAway) {
    message.ShowDesktopMessage(10, 10, "Alarme");
    ASSERT_NE(Overlay(), nullptr);
    message.ShowDesktopMessage(0, 0, QString());
    EXPECT_EQ(Overlay(), nullptr);
    message.ClearDesktopMessage();  // nothing painted: still fine
    message.ShowDesktopMessage(10, 10, "Alarme");
    message.ClearDesktopMessage();
    EXPECT_EQ(Overlay(), nullptr);
}

TEST_F(OverlayTest, RepaintingMovesTheSameWindow) {
    message.ShowDesktopMessage(10, 10, "Un");
    // Kept across the second call; the comparison with Overlay() comes before the pointer is used
    // again.
    DesktopOverlay* first = Overlay();
    message.ShowDesktopMessage(30, 40, "Deux");
    EXPECT_EQ(Overlay(), first);
    EXPECT_EQ(first->geometry().topLeft(), QPoint(30, 40));
    EXPECT_EQ(first->text(), "Deux");
}

// A long text is shown as laid out, each line a band of red letters.
TEST_F(OverlayTest, ALongTextIsShownWrapped) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QString text = "Alarme calendrier: " + QString("Rappeler le cabinet ").repeated(12);
    // Asked for 500 pixels left of the screen and 20 above its bottom. Three lines need 144
    // pixels, so the box has to move both right and up.
    message.ShowDesktopMessage(-500, screen.height() - 20, text);
    DesktopOverlay* overlay = Overlay();
    ASSERT_NE(overlay, nullptr);
    const OverlayLayout layout =
        LayOutOverlayText(QPoint(-500, screen.height() - 20), text, screen);
    EXPECT_EQ(overlay->geometry(), layout.box);
    EXPECT_TRUE(screen.contains(layout.box));
    ASSERT_EQ(layout.lines.size(), 3);
    const QImage image = overlay->grab().toImage();
    for (int band = 0; band < 3; ++band) {
        int red = 0;
        for (int y = band * 48; y < (band + 1) * 48; ++y) {
            for (int x = 0; x < image.width(); ++x)
                red += image.pixelColor(x, y) == QColor(255, 0, 0);
        }
        EXPECT_GT(red, 500) << "line " << band;
    }
}
}  // namespace

// On a fixed screen: a text that lies on it stays where asked; any other
// keeps "Alarme calendrier:" and its beginning on the screen, within three
// lines, the end cut with "…" when more is left.
TEST(OverlayLayoutTable, KeepsTheBeginningOnTheScreen) {
    const QRect screen(0, 0, 1280, 800);
    const QFontMetrics metrics(DesktopOverlay::textFont());
    const QString head = "Alarme calendrier: ";
    const QString sixty = head + "Rendez-vous chez le dentiste, 12 rue Pasteur";
    const QString long250 =
        head + QString("Appeler Martine pour le repas du dimanche. ").repeated(6);
    // No space follows the head, so the only place left to wrap is inside the word.
    const QString oneWord = head + QString(120, 'W');
    ASSERT_EQ(sixty.size(), 63);
    ASSERT_GT(100 + metrics.horizontalAdvance(sixty), screen.width());
    ASSERT_GE(long250.size(), 250);
    struct Case {
        const char* what;
        QString text;
        QPoint at;
        int lines;
        bool elided;
    };
    // In the last case three lines are 144 high, so on a screen 800 high the top can be no lower
    // than 656, though 790 was asked.
    const Case cases[] = {
        {"short", head + "Dentiste", {300, 400}, 1, false},
        {"short, past the right edge", head + "Dentiste", {1000, 400}, 1, false},
        {"short, above the screen", head + "Dentiste", {300, -30}, 1, false},
        {"60 characters, past the right edge", sixty, {100, 400}, 1, false},
        {"250 characters", long250, {-2000, 400}, 3, true},
        {"one long word", oneWord, {-1500, 400}, 3, true},
        {"250 characters at the bottom", long250, {-2000, 790}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OverlayLayout layout = LayOutOverlayText(c.at, c.text, screen);
        EXPECT_TRUE(screen.contains(layout.box)) << layout.box.x() << "," << layout.box.y();
        ASSERT_EQ(layout.lines.size(), c.lines) << layout.lines.join('|').toStdString();
        EXPECT_EQ(layout.box.height(), 48 * c.lines);
        EXPECT_TRUE(layout.lines.first().startsWith("Alarme calendrier:"));
        int widest = 0;
        for (const QString& line : layout.lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        EXPECT_EQ(layout.box.width(), widest);
        EXPECT_EQ(layout.lines.last().endsWith(QChar(0x2026)), c.elided);
        // The lines are the text's beginning, in order, whole when not cut.
        QString shown = layout.lines.join(QString());
        if (c.elided) shown.chop(1);
        QString all = c.text;
        // A wrap may swallow the space it breaks at, and the lines are joined with nothing between
        // them, so spaces are dropped from both sides: "le repas" split in two joins as "lerepas".
        all.remove(' ');
        shown.remove(' ');
        // A cut text must be a strict beginning; the size check fails an ellipsis added when
        // nothing was lost.
        EXPECT_TRUE(c.elided ? all.startsWith(shown) && shown.size() < all.size() : shown == all);
    }
    // Where it lies on the screen whole, the text stays as asked.
    const QString shortText = head + "Dentiste";
    const QRect asked(QPoint(300, 400), QSize(metrics.horizontalAdvance(shortText), 48));
    EXPECT_EQ(LayOutOverlayText({300, 400}, shortText, screen).box, asked);
    // The shift puts the left edge at 300 + 1280 - width - 300 = 1280 - width, flush with the
    // screen's right edge: a text 500 wide would start at 780.
    EXPECT_EQ(LayOutOverlayText({1000, 400}, shortText, screen).box,
              asked.translated(1280 - asked.width() - 300, 0));
}

// The text steps clear of a dialog's frame: above or below, whichever is
// nearer and still on the screen; nowhere when no place is clear.
TEST(OverlayPlacement, ClearOfDialogs) {
    const QRect screen(0, 0, 1280, 800);
    const QRect box(100, 400, 900, 48);
    const QRect dialog(300, 350, 400, 150);  // y 350..499
    struct Case {
        const char* what;
        QList<QRect> windows;
        QRect expected;
    };
    // The box covers y 400 to 447. Above dialog its top would be 350 - 48 = 302, a move of 98;
    // below, 500, a move of 100, so above wins. A second window at y 250 to 309 overlaps the box
    // at 302, so 500 is taken instead. A window from 0 to 799 leaves only -48 and 800, both off
    // the screen, hence the null rectangle.
    const Case cases[] = {
        {"no dialog", {}, box},
        {"dialog elsewhere", {QRect(0, 0, 50, 50)}, box},
        {"nearer above", {dialog}, QRect(100, 302, 900, 48)},
        {"nearer below", {QRect(300, 380, 400, 50)}, QRect(100, 430, 900, 48)},
        {"above is off the screen", {QRect(300, 20, 400, 420)}, QRect(100, 440, 900, 48)},
        {"above covers the other dialog",
         {dialog, QRect(0, 250, 150, 60)},
         QRect(100, 500, 900, 48)},
        {"the whole height", {QRect(300, 0, 400, 800)}, QRect()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopOverlay::ClearOf(box, c.windows, screen), c.expected) << c.what;
    }
}

// Counts pure red only, without the blended edges. Equal counts from two grabs of one text show
// that no part of it was clipped.
int RedPixels(const QImage& image) {
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) red += image.pixelColor(x, y) == QColor(255, 0, 0);
    }
    return red;
}

// A box shown while the text is up pushes it aside, the whole text with it;
// gone, the text comes back.
TEST_F(OverlayTest, StepsAsideForAShownDialog) {
    const QString text = QStringLiteral("Alarme calendrier: Dentiste");
    message.ShowDesktopMessage(100, 300, text);
    DesktopOverlay* overlay = Overlay();
    ASSERT_NE(overlay, nullptr);
    const QRect home = overlay->geometry();
    const int red = RedPixels(overlay->grab().toImage());

    QDialog dialog;
    // Without a frame the dialog covers y 260 to 379, over the text at 300 to 347; the nearest
    // clear top is 380, 80 down against 88 up. The checks use frameGeometry() because a window
    // manager may add a border.
    dialog.setGeometry(home.left() + 50, home.top() - 40, 300, 120);
    dialog.show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !overlay->geometry().intersects(dialog.frameGeometry()); }));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry().left(), home.left());
    EXPECT_EQ(RedPixels(overlay->grab().toImage()), red);

    // Again without a frame, the dialog now reaches from y 310 to 429, over the text's new place
    // at 380, so the text has to step aside a second time.
    dialog.move(home.left() + 50, home.top() + 10);  // moved by the window manager
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !overlay->geometry().intersects(dialog.frameGeometry()); }));

    dialog.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->geometry() == home; }));
}
