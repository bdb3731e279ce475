#pragma once
// The alarm text painted above every window. One routine: an empty text clears.

#include <QPointer>
#include <QString>

class DesktopOverlay;

// Owns the window that carries the text, made at the first text and taken
// away when it clears; the text goes with its owner.
class DesktopMessage {
  public:
    DesktopMessage() = default;
    ~DesktopMessage();
    DesktopMessage(const DesktopMessage&) = delete;
    DesktopMessage& operator=(const DesktopMessage&) = delete;

    // Paints `text` in red on white, Arial with a 48-pixel character cell, its
    // top-left corner at (x, y) in screen pixels; an empty text clears instead.
    void ShowDesktopMessage(int x, int y, const QString& text);
    // Erases whatever ShowDesktopMessage painted.
    void ClearDesktopMessage();

  private:
    QPointer<DesktopOverlay> overlay_;
};
