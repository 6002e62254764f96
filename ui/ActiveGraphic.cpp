/*
 * Draws one picture and behaves like a flat button, with mouse and key events driving a
 * three-state machine. Setters store a value, let the control fit itself to the picture and ask
 * for a repaint; painting, size hint and fitting all take the picture from CurrentPicture, so
 * masking and the choice of picture happen in one place. The event handlers go through
 * SetMouseState, which signals a change once, and painting turns the state into an opacity through
 * TrackAlpha.
 */
#include "ui/ActiveGraphic.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

TActiveGraphic::TActiveGraphic(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Without tracking, moves arrive only while a button is held, and mouseMoveEvent could not
    // tell hot from normal.
    setMouseTracking(true);
    // Neither Tab nor a click gives focus by default; the focus frame needs a policy with Tab
    // focus set from outside.
    setFocusPolicy(Qt::NoFocus);
}

void TActiveGraphic::SetBitmaps(const QList<QImage>& bitmaps)
{
    bitmaps_ = bitmaps;
    ApplyAutoSize();
    update();
}

void TActiveGraphic::SetImageIndex(int index)
{
    // Any index is stored. One outside the list is caught in CurrentPicture, so index and list may
    // be set in either order.
    imageIndex_ = index;
    ApplyAutoSize();
    update();
}

void TActiveGraphic::SetPicture(const QImage& picture)
{
    picture_ = picture;
    ApplyAutoSize();
    update();
}

void TActiveGraphic::SetAutoSize(bool on)
{
    autoSize_ = on;
    ApplyAutoSize();
}

void TActiveGraphic::SetAutoCreateMask(bool on)
{
    autoCreateMask_ = on;
    ApplyAutoSize();
    update();
}

void TActiveGraphic::SetSmoothMask(bool on)
{
    smoothMask_ = on;
    ApplyAutoSize();
    update();
}

void TActiveGraphic::SetHotTrack(bool on)
{
    hotTrack_ = on;
    update();
}

void TActiveGraphic::SetMouseState(TMouseState state)
{
    if (state == state_)
        return;
    state_ = state;
    Q_EMIT stateChanged();
    if (hotTrack_)
        update();
}

// The handler is called with HotTrack off as well, then starting from 255. Its result is clamped,
// so 300 becomes 255 and -5 becomes 0.
int TActiveGraphic::TrackAlpha()
{
    int alpha = 255;
    if (hotTrack_) {
        if (!isEnabled())
            alpha = 100;
        else if (state_ == msHot)
            alpha = 255;
        else if (state_ == msDown)
            alpha = 220;
        else
            alpha = 200;
    }
    if (onGetTrackAlpha_)
        onGetTrackAlpha_(this, alpha);
    return std::clamp(alpha, 0, 255);
}

QImage TActiveGraphic::CreateMask(const QImage& picture, bool smooth)
{
    if (picture.isNull())
        return picture;
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    // The key colour is the pixel in the bottom row's first column, as image rows count from the
    // top.
    const QRgb key = image.pixel(0, image.height() - 1);
    const int w = image.width();
    const int h = image.height();
    auto masked = [&](QRgb pixel) {
        // The smooth mask compares all four channels and needs an opaque key; a half transparent
        // corner therefore masks nothing. The plain mask ignores alpha and compares red, green and
        // blue.
        return smooth ? (pixel == key && qAlpha(key) == 255) : (qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel))
                                                                == qRgb(qRed(key), qGreen(key), qBlue(key)));
    };
    QImage result(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = masked(in[x]) ? qRgba(0, 0, 0, 0) : (in[x] | 0xFF000000u);
    }
    if (smooth) {
        // Soften the edge: a kept pixel next to a masked one is half opaque.
        const QImage hard = result;
        for (int y = 0; y < h; ++y) {
            // Writing detaches result from hard, which keeps the first pass for the neighbour
            // tests.
            auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
            for (int x = 0; x < w; ++x) {
                if (qAlpha(out[x]) == 0)
                    continue;
                // The range checks come first in each pair, so no pixel beyond the border is read,
                // and the picture's border itself does not count as an edge.
                const bool edge = (x > 0 && qAlpha(hard.pixel(x - 1, y)) == 0)
                    || (x + 1 < w && qAlpha(hard.pixel(x + 1, y)) == 0)
                    || (y > 0 && qAlpha(hard.pixel(x, y - 1)) == 0)
                    || (y + 1 < h && qAlpha(hard.pixel(x, y + 1)) == 0);
                if (edge)
                    out[x] = (out[x] & 0x00FFFFFFu) | 0x80000000u;
            }
        }
    }
    return result;
}

// The picture set directly wins over the list. The mask is computed anew at each call, so nothing
// has to be invalidated when a setter changes its input.
QImage TActiveGraphic::CurrentPicture() const
{
    QImage picture = picture_;
    if (picture.isNull() && imageIndex_ >= 0 && imageIndex_ < bitmaps_.size())
        picture = bitmaps_[imageIndex_];
    if (autoCreateMask_ && !picture.isNull())
        return CreateMask(picture, smoothMask_);
    return picture;
}

QSize TActiveGraphic::sizeHint() const
{
    const QImage picture = CurrentPicture();
    return picture.isNull() ? QSize(16, 16) : picture.size();
}

void TActiveGraphic::ApplyAutoSize()
{
    if (!autoSize_)
        return;
    const QImage picture = CurrentPicture();
    // Resizing leads back here through resizeEvent; the size comparison ends that loop once the
    // sizes agree.
    if (!picture.isNull() && size() != picture.size())
        resize(picture.size());
    updateGeometry();
}

void TActiveGraphic::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A size given from outside is replaced by the picture's own while AutoSize is on.
    ApplyAutoSize();
}

void TActiveGraphic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage picture = CurrentPicture();
    if (!picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Alpha 200, for example, gives an opacity of about 0.78.
        painter.setOpacity(TrackAlpha() / 255.0);
        painter.drawImage(rect(), picture);
        // The focus frame below is drawn at full opacity, however faded the picture is.
        painter.setOpacity(1.0);
    }
    if (hasFocus() && (focusPolicy() & Qt::TabFocus)) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

bool TActiveGraphic::InsideClient(QPointF pos) const
{
    // The borders count as outside: at width 16, x = 0 and x = 16 both fail.
    return pos.x() > 0 && pos.x() < width() && pos.y() > 0 && pos.y() < height();
}

void TActiveGraphic::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        SetMouseState(msDown);
    }
}

void TActiveGraphic::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    // A press that began here stays down while the pointer is dragged outside; the release decides
    // what it was.
    if (pressed_)
        SetMouseState(msDown);
    else
        SetMouseState(InsideClient(event->position()) ? msHot : msNormal);
}

void TActiveGraphic::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The flag is cleared before any signal goes out, and the state is set before clicked, so a
    // listener finds the control already released.
    const bool wasPressed = pressed_;
    pressed_ = false;
    const bool inside = InsideClient(event->position());
    SetMouseState(inside ? msHot : msNormal);
    // A click needs the press and the release here; dragging out before letting go cancels it.
    if (wasPressed && inside)
        Q_EMIT clicked();
}

void TActiveGraphic::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (!isEnabled())
        return;
    SetMouseState(msHot);
    Q_EMIT mouseEntered();
}

void TActiveGraphic::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!isEnabled())
        return;
    SetMouseState(msNormal);
    Q_EMIT mouseLeft();
}

void TActiveGraphic::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        // Repeats of a held key are swallowed, so one key stroke gives one entered, left and
        // clicked.
        if (!event->isAutoRepeat()) {
            SetMouseState(msHot);
            Q_EMIT mouseEntered();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void TActiveGraphic::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        if (!event->isAutoRepeat()) {
            SetMouseState(msNormal);
            Q_EMIT mouseLeft();
            // Like the mouse, the keyboard clicks on release, after the state has gone back to
            // normal.
            Q_EMIT clicked();
        }
        return;
    }
    QWidget::keyReleaseEvent(event);
}
