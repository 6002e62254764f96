#pragma once
// TNWRightsButtons: a row of eight toggle buttons, one per file-system
// right in the order of "RWCEMFAS", for choosing one rights mask. The
// normal look shows a granted right as a raised button with a bold letter;
// the alternate look (inherited rights masks) a passing right as a bold
// green letter and a filtered one crossed by a red circle.
#include <QWidget>

#include <cstdint>

class QPainter;

// How one right's button is drawn. state: 0 normal, 1 pressed, 2 hot.
// themed: the style's push-button faces stand in for the drawn edges
// (pressed, hot, a granted right's face, a disabled control).
struct TRightButtonLook {
    bool set = false;
    bool alternate = false;
    int state = 0;
    bool themed = false;
    bool enabled = true;
};

// Whether buttons are drawn themed: while the skin styles windows.
bool RightButtonsThemed();
// The letter's colour. Themed faces are light: a letter lighter than the
// button shadow would vanish on them and takes the shadow colour.
QColor RightLetterColor(const TRightButtonLook& look, const QPalette& palette);
// widget: the control painted on (its style draws the themed faces).
void PaintRightButton(QPainter& painter, const QRect& rect, QChar letter, const TRightButtonLook& look,
                      const QPalette& palette, const QFont& font, const QWidget* widget = nullptr);

class TNWRightsButtons : public QWidget {
    Q_OBJECT
public:
    explicit TNWRightsButtons(QWidget* parent = nullptr);

    std::uint16_t Rights() const { return rights_; }
    void SetRights(std::uint16_t rights);
    bool AlternateDisplay() const { return alternate_; }
    void SetAlternateDisplay(bool on);

    // The place of button index (0..7).
    QRect ButtonRect(int index) const;
    int ButtonAt(const QPoint& pos) const;
    QSize ButtonSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // After a toggle.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::uint16_t rights_ = 0;
    bool alternate_ = false;
    int hot_ = -1;
    int hotState_ = 0;
    bool mouseDown_ = false;
};
