// The alarm overlay: where it goes, what it paints, how it clears.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QScreen>

#include "desktop/DesktopMessage.h"
#include "desktop/DesktopOverlay.h"
#include "tests/support/OverlayFinder.h"

namespace {
class OverlayTest : public ::testing::Test {
  protected:
    void TearDown() override { ClearDesktopMessage(); }
};

TEST_F(OverlayTest, ShowsRedTextOnWhiteAtThePoint) {
    ShowDesktopMessage(100, 200, "Alarme calendrier: Dentiste");
    DesktopOverlay* overlay = Overlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->isVisible());
    const QRect box = DesktopOverlay::textBox(100, 200, "Alarme calendrier: Dentiste");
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
    EXPECT_LE(metrics.ascent() + metrics.descent(), 48);
    EXPECT_GE(metrics.ascent() + metrics.descent(), 45);
    EXPECT_FALSE(font.bold());
    EXPECT_FALSE(font.italic());
}

TEST_F(OverlayTest, EmptyTextOrClearTakesItAway) {
    ShowDesktopMessage(10, 10, "Alarme");
    ASSERT_NE(Overlay(), nullptr);
    ShowDesktopMessage(0, 0, QString());
    EXPECT_EQ(Overlay(), nullptr);
    ClearDesktopMessage();  // nothing painted: still fine
    ShowDesktopMessage(10, 10, "Alarme");
    ClearDesktopMessage();
    EXPECT_EQ(Overlay(), nullptr);
}

TEST_F(OverlayTest, RepaintingMovesTheSameWindow) {
    ShowDesktopMessage(10, 10, "Un");
    DesktopOverlay* first = Overlay();
    ShowDesktopMessage(30, 40, "Deux");
    EXPECT_EQ(Overlay(), first);
    EXPECT_EQ(first->geometry().topLeft(), QPoint(30, 40));
    EXPECT_EQ(first->text(), "Deux");
}

TEST_F(OverlayTest, TheScreenCutsTheText) {
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    const QString text(200, 'W');
    ShowDesktopMessage(-500, screen.height() - 20, text);
    DesktopOverlay* overlay = Overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->geometry(),
              screen.intersected(DesktopOverlay::textBox(-500, screen.height() - 20, text)));
    EXPECT_EQ(overlay->textOrigin(), QPoint(-500, screen.height() - 20));

    // Wholly off the screen: nothing shown.
    ShowDesktopMessage(-100000, 10, "Alarme");
    EXPECT_FALSE(Overlay()->isVisible());
}
}  // namespace
