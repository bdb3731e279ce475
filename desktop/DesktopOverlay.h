#pragma once
// The window that carries the alarm text: frameless, above every window,
// never focused, letting clicks through, exactly as large as the white text box.
// It never lies over one of the program's own boxes or dialogs: while one is
// shown, the text moves just above or below it.

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

// Where the alarm text lies when asked for at `at` on `screen`. A text that
// lies on the screen whole stays there, on one line. Any other is wrapped
// within the screen's width on at most three lines, the end of the third cut
// with "…", and the box moved onto the screen: an alarm that starts off the
// screen cannot be read. No screen (empty): one line where asked.
struct OverlayLayout {
    QRect box;          // the white box, in screen pixels
    QStringList lines;  // top to bottom, one character cell each
};
OverlayLayout LayOutOverlayText(QPoint at, const QString& text, const QRect& screen);

class DesktopOverlay : public QWidget {
    Q_OBJECT

  public:
    DesktopOverlay();

    // Puts the text's top-left corner at (x, y), laid out by LayOutOverlayText
    // on the primary screen.
    void showText(int x, int y, const QString& text);

    // Arial sized so that ascent + descent is 48 pixels.
    static QFont textFont();

    // Where `box` goes so that it covers none of `windows`: where it is when
    // it covers none, else the nearest place straight above or below one of
    // them that covers none and stays on `screen`; empty when there is none.
    static QRect ClearOf(const QRect& box, const QList<QRect>& windows, const QRect& screen);

    const QString& text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The frames of the program's boxes and dialogs on the screen.
    QList<QRect> dialogFrames() const;
    void placeAgain();

    QString text_;
    QStringList lines_;  // as laid out
    QPoint origin_;      // where the text was asked for, in screen pixels
    QPoint drawnAt_;     // where the text is drawn once clear of the dialogs
    bool placing_ = false;
};
