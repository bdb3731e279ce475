#pragma once
// The window that carries the alarm text: frameless, above every window,
// never focused, letting clicks through, exactly as large as the white text box.
// It never lies over one of the program's own boxes or dialogs: while one is
// shown, the text moves just above or below it.

#include <QFont>
#include <QList>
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

    // Where `box` goes so that it covers none of `windows`: where it is when
    // it covers none, else the nearest place straight above or below one of
    // them that covers none and stays on `screen`; empty when there is none.
    static QRect ClearOf(const QRect& box, const QList<QRect>& windows, const QRect& screen);

    const QString& text() const { return text_; }
    QPoint textOrigin() const { return origin_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The frames of the program's boxes and dialogs on the screen.
    QList<QRect> dialogFrames() const;
    void placeAgain();

    QString text_;
    QPoint origin_;   // the text box's top-left corner in screen pixels
    QPoint drawnAt_;  // where the text is drawn once clear of the dialogs
    bool placing_ = false;
};
