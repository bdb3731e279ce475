#pragma once
// The alarm text for assistive technology: the overlay reads as an alert
// named by its text, announced when the text first shows and when it changes,
// never by taking the keyboard focus.

class QString;
class QWidget;

// Makes every DesktopOverlay read as an alert; installing again changes nothing.
void InstallAlarmAccessibility();

// Names the overlay by its text; a listening client hears the change.
void AnnounceAlarmText(QWidget& overlay, const QString& text);
