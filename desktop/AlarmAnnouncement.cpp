#include "desktop/AlarmAnnouncement.h"

#include <QAccessibleWidget>
#include <QString>
#include <QWidget>

namespace {

QAccessibleInterface* AlarmFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("DesktopOverlay") && object != nullptr &&
        object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    }
    return nullptr;
}

}  // namespace

void InstallAlarmAccessibility() { QAccessible::installFactory(AlarmFactory); }

void AnnounceAlarmText(QWidget& overlay, const QString& text) {
    // The name change is what the desktop bus carries; the alert event is for
    // bridges that announce alerts themselves (Qt's AT-SPI bridge drops it).
    overlay.setAccessibleName(text);
    if (!QAccessible::isActive()) return;
    QAccessibleEvent alert(&overlay, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
