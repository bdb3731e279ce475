#pragma once
// The window that carries the alarm text: frameless, above every window,
// never focused, letting clicks through, exactly as large as the white text box.

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

class DesktopOverlay : public QWidget {
    Q_OBJECT

  public:
    DesktopOverlay();

    // Puts the text's top-left corner at (x, y); the part off the screen is cut.
    void showText(int x, int y, const QString& text);

    // Arial sized so that ascent + descent is 48 pixels.
    static QFont textFont();
    // Where the whole text box lies on the screen, before the cut.
    static QRect textBox(int x, int y, const QString& text);

    const QString& text() const { return text_; }
    QPoint textOrigin() const { return origin_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    QPoint origin_;  // the text box's top-left corner in screen pixels
};
