#include "console/files/trustees/RightsButtons.h"

#include "netware/DirEntries.h"

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

void PaintRightButton(QPainter& painter, const QRect& rect, QChar letter, bool set, bool alternate, int state,
                      const QPalette& palette, const QFont& font)
{
    painter.save();
    QFont bold = font;
    bold.setBold(true);
    QColor text;
    if (!alternate) {
        if (set) {
            painter.fillRect(rect, palette.button());
            qDrawShadePanel(&painter, rect, palette, state == 1, 1);
            painter.setFont(bold);
            text = state == 2 ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::WindowText);
            if (state == 2)
                painter.fillRect(rect.adjusted(1, 1, -1, -1), palette.highlight());
        } else {
            painter.fillRect(rect, palette.window());
            painter.setPen(palette.color(QPalette::Mid));
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
            painter.setFont(font);
            text = palette.color(QPalette::Dark);
            if (state != 0)
                qDrawShadePanel(&painter, rect, palette, state == 1, 1);
        }
    } else {
        painter.fillRect(rect, palette.button());
        painter.setPen(palette.color(QPalette::Dark));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        if (set) {
            painter.setFont(bold);
            text = QColor(0, 128, 0);
        } else {
            painter.setFont(font);
            text = QColor(128, 128, 128);
        }
        if (state != 0)
            qDrawShadePanel(&painter, rect, palette, state == 1, 1);
    }
    QRect textRect = rect.adjusted(0, 2, 0, 0);
    if (state == 1)
        textRect.translate(1, 1);
    painter.setPen(text);
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, QString(letter));
    if (alternate && !set) {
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
    setMouseTracking(true);
    setToolTip(tr("Rights"));
    setFixedSize(sizeHint());
}

QSize TNWRightsButtons::ButtonSize() const
{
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
    return {3 + (b.width() + 3) * index, 1, b.width(), b.height()};
}

int TNWRightsButtons::ButtonAt(const QPoint& pos) const
{
    for (int i = 0; i < 8; ++i)
        if (ButtonRect(i).contains(pos))
            return i;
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
    for (int i = 0; i < 8; ++i)
        PaintRightButton(p, ButtonRect(i), QChar::fromLatin1(RightsLetters[i]), rights_ & RightsBits[i], alternate_,
                         i == hot_ ? hotState_ : 0, palette(), font());
}

void TNWRightsButtons::mouseMoveEvent(QMouseEvent* event)
{
    const int at = ButtonAt(event->position().toPoint());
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
