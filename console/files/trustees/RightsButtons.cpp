/*
 * Draws and runs a strip of eight toggle buttons that edit one 16-bit rights mask. The mouse
 * handlers turn a position into a button index and keep it in hot_ and hotState_; a left release
 * over a button flips the mask and emits clicked(). paintEvent packs the mask, mouse state and
 * skin setting into a TRightButtonLook for each button and hands it to the free functions.
 * ButtonRect serves both painting and hit testing, so the two must stay on it.
 */
#include "console/files/trustees/RightsButtons.h"

#include "netware/DirEntries.h"
#include "ui/SkinManager.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <qdrawutil.h>

namespace {

const QColor PassingGreen(0, 128, 0);
const QColor FilteredGrey(128, 128, 128);

// The style's push-button face: raised, sunken when pressed, lit when hot.
void PaintThemedFace(QPainter& painter, const QRect& rect, const TRightButtonLook& look, const QPalette& palette,
                     const QWidget* widget)
{
    QStyleOptionButton option;
    option.rect = rect;
    option.palette = palette;
    option.state = look.state == 1 ? QStyle::State_Sunken : QStyle::State_Raised;
    if (look.enabled)
        option.state |= QStyle::State_Enabled;
    if (look.state == 2)
        option.state |= QStyle::State_MouseOver;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, widget);
}

} // namespace

bool RightButtonsThemed()
{
    return SkinFormsEnabled;
}

// Later steps override earlier ones: the look picks a colour, a disabled control replaces it, and
// the themed limit comes last so that it covers both. With a shadow of lightness 100, FilteredGrey
// (128) turns into the shadow colour while PassingGreen (64) stays.
QColor RightLetterColor(const TRightButtonLook& look, const QPalette& palette)
{
    QColor text;
    if (look.alternate)
        text = look.set ? PassingGreen : FilteredGrey;
    else if (look.set)
        text = look.state == 2 ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::WindowText);
    else
        text = palette.color(QPalette::Dark);
    if (!look.enabled)
        text = palette.color(QPalette::Disabled, QPalette::WindowText);
    const QColor shadow = palette.color(QPalette::Dark);
    if (look.themed && text.lightness() > shadow.lightness())
        text = shadow;
    return text;
}

void PaintRightButton(QPainter& painter, const QRect& rect, QChar letter, const TRightButtonLook& look,
                      const QPalette& palette, const QFont& font, const QWidget* widget)
{
    painter.save();
    QFont bold = font;
    bold.setBold(true);
    // The faces without edges: a cleared right's flat frame, the mask look's
    // framed face.
    const bool flat = look.alternate || !look.set;
    if (flat) {
        painter.fillRect(rect, look.alternate ? palette.button() : palette.window());
        painter.setPen(palette.color(look.alternate ? QPalette::Dark : QPalette::Mid));
        // drawRect with a one-pixel pen reaches one pixel past the right and bottom of its
        // rectangle, so the frame is pulled in to stay inside the button.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    // A flat button gets edges just while pressed or hot. They go over the flat fill, so the fill
    // has to be painted first.
    const bool edged = !flat || look.state != 0;
    if (edged && look.themed) {
        PaintThemedFace(painter, rect, look, palette, widget);
    } else if (edged) {
        if (!flat)
            painter.fillRect(rect, palette.button());
        qDrawShadePanel(&painter, rect, palette, look.state == 1, 1);
        if (!flat && look.state == 2)
            painter.fillRect(rect.adjusted(1, 1, -1, -1), palette.highlight());
    }
    painter.setFont(look.set ? bold : font);
    QRect textRect = rect.adjusted(0, 2, 0, 0);
    if (look.state == 1)
        textRect.translate(1, 1);
    painter.setPen(RightLetterColor(look, palette));
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, QString(letter));
    if (look.alternate && !look.set) {
        // A filtered right: a red circle and a stroke across the letter.
        QPen red(QColor(220, 0, 0), 1.5);
        painter.setPen(red);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect inner = rect.adjusted(1, 1, -2, -2);
        painter.drawEllipse(inner);
        painter.drawLine(QPoint(rect.left() + 3, rect.bottom() - 4), QPoint(rect.right() - 3, rect.top() + 2));
    }
    painter.restore();
}

TNWRightsButtons::TNWRightsButtons(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events come only while a mouse button is held, and hovering would not
    // light a button.
    setMouseTracking(true);
    setToolTip(tr("Rights"));
    setFixedSize(sizeHint());
}

QSize TNWRightsButtons::ButtonSize() const
{
    // Measured in bold whatever the rights are, so that a button keeps its size when its letter
    // switches between bold and normal.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics m(bold);
    return {m.horizontalAdvance(u'W') + 4, m.boundingRect(QStringLiteral("Wg")).height() + 4};
}

QSize TNWRightsButtons::sizeHint() const
{
    const QSize b = ButtonSize();
    return {9 * b.width() + 9, b.height() + 3};
}

QRect TNWRightsButtons::ButtonRect(int index) const
{
    const QSize b = ButtonSize();
    // The step is the button width plus a three-pixel gap: with 16-pixel buttons, index 0 starts
    // at x = 3 and index 2 at 3 + 19 * 2 = 41.
    return {3 + (b.width() + 3) * index, 1, b.width(), b.height()};
}

int TNWRightsButtons::ButtonAt(const QPoint& pos) const
{
    for (int i = 0; i < 8; ++i)
        if (ButtonRect(i).contains(pos))
            return i;
    // Gaps and margins give -1, which in hot_ matches no index in paintEvent.
    return -1;
}

void TNWRightsButtons::SetRights(std::uint16_t rights)
{
    rights_ = rights;
    update();
}

void TNWRightsButtons::SetAlternateDisplay(bool on)
{
    alternate_ = on;
    update();
}

void TNWRightsButtons::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    for (int i = 0; i < 8; ++i) {
        TRightButtonLook look;
        look.set = rights_ & RightsBits[i];
        look.alternate = alternate_;
        look.state = i == hot_ ? hotState_ : 0;
        look.themed = RightButtonsThemed();
        look.enabled = isEnabled();
        PaintRightButton(p, ButtonRect(i), QChar::fromLatin1(RightsLetters[i]), look, palette(), font(), this);
    }
}

void TNWRightsButtons::mouseMoveEvent(QMouseEvent* event)
{
    const int at = ButtonAt(event->position().toPoint());
    // With the left button held, the pressed look follows the pointer from button to button. A
    // repaint is asked for when the button or state changes, not for each pixel moved.
    const int state = at < 0 ? 0 : (mouseDown_ ? 1 : 2);
    if (at != hot_ || state != hotState_) {
        hot_ = at;
        hotState_ = state;
        update();
    }
}

void TNWRightsButtons::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    mouseDown_ = true;
    hot_ = ButtonAt(event->position().toPoint());
    hotState_ = hot_ < 0 ? 0 : 1;
    update();
}

void TNWRightsButtons::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    mouseDown_ = false;
    const int at = ButtonAt(event->position().toPoint());
    hot_ = at;
    hotState_ = at < 0 ? 0 : 2;
    if (at >= 0) {
        // XOR leaves the other bits of the mask as they were, and the new mask is stored before
        // clicked() so that a slot reading Rights() sees it.
        rights_ ^= RightsBits[at];
        update();
        Q_EMIT clicked();
    }
    update();
}

void TNWRightsButtons::leaveEvent(QEvent*)
{
    hot_ = -1;
    hotState_ = 0;
    update();
}
