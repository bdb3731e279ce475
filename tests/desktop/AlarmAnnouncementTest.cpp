// The alarm overlay as an alert named by its text; it never takes the focus.
// (How often it is announced needs a platform bridge: the bus test in
// tests/atspi counts it.)
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>

#include "desktop/DesktopMessage.h"
#include "desktop/DesktopOverlay.h"
#include "tests/support/OverlayFinder.h"

namespace {

TEST(AlarmAnnouncement, ReadsAsAnAlertNamedByItsTextWithoutFocus) {
    QWidget* focused = QApplication::focusWidget();
    DesktopMessage message;

    message.ShowDesktopMessage(10, 10, "Alarme calendrier: 9H Dentiste");
    message.ShowDesktopMessage(10, 10, "Alarme calendrier: 9H Dentiste");
    message.ShowDesktopMessage(20, 10, "Alarme calendrier: 9H Dentiste");
    message.ShowDesktopMessage(20, 10, "Alarme calendrier: 15H <b>R\u00e9union</b>");
    DesktopOverlay* overlay = Overlay();
    ASSERT_NE(overlay, nullptr);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(overlay);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::AlertMessage);
    EXPECT_EQ(iface->text(QAccessible::Name),
              QStringLiteral("Alarme calendrier: 15H <b>R\u00e9union</b>"));
    EXPECT_EQ(QApplication::focusWidget(), focused);

    message.ClearDesktopMessage();
}

}  // namespace
