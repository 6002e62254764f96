/*
 * Docks a bar at the foot of a window in one of two ways: as the last widget of a top-to-bottom
 * box layout, or, in other windows, through an event filter that moves it back to the bottom after
 * each resize. Painting and mouse handling both use gripRect() and buttonRect(), so the areas
 * drawn are the areas that react. A press on the grip sets resizing_, a press on the button sets
 * buttonPressed_; moves act on the first, and the release clears both and may emit buttonClicked.
 */
#include "shell/parts/ResizePanel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

TResizePanel::TResizePanel(QWidget* owner)
{
    manualHeight_ = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The height has to be fixed before settleOn, which derives the window's minimum size from
    // height(). There is no parent yet, so the placing inside applyHeight does nothing here.
    applyHeight();
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // on hovering over the grip.
    setMouseTracking(true);
    settleOn(owner);
}

void TResizePanel::settleOn(QWidget* owner)
{
    // Runs for a window laid out by a box too, where no filter was installed; removing an absent
    // filter has no effect.
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    QWidget* form = owner ? owner->window() : nullptr;
    setParent(form);
    if (!form)
        return;
    // Only a top-to-bottom box puts an added widget at the bottom; with a different layout or none
    // the panel places itself.
    if (auto* box = qobject_cast<QBoxLayout*>(form->layout());
        box && (box->direction() == QBoxLayout::TopToBottom)) {
        box->addWidget(this);
    } else {
        form->installEventFilter(this);
        placeAtBottom();
    }
    // A window without limits of its own never gets smaller than its bar.
    if (form->minimumHeight() == 0)
        form->setMinimumHeight(height());
    // Twice the height leaves room for the square button and the square grip: a bar 16 high asks
    // for a width of 32.
    if (form->minimumWidth() == 0)
        form->setMinimumWidth(2 * height());
    // setParent hides a widget, so it has to be shown again after each move to a window.
    show();
}

void TResizePanel::setOwner(QWidget* owner)
{
    settleOn(owner);
}

void TResizePanel::setAutoHeight(AutoHeight mode)
{
    autoHeight_ = mode;
    applyHeight();
}

void TResizePanel::applyHeight()
{
    setFixedHeight(autoHeight_ == AutoHeight::ScrollBar
                       ? style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                       : manualHeight_);
    placeAtBottom();
}

void TResizePanel::placeAtBottom()
{
    QWidget* form = parentWidget();
    // A panel held by the layout gets its geometry from there; setting it here as well would work
    // against the layout.
    if (!form || (form->layout() && form->layout()->indexOf(this) >= 0))
        return;
    setGeometry(0, form->height() - height(), form->width(), height());
    raise();
}

bool TResizePanel::eventFilter(QObject* watched, QEvent* event)
{
    // The window already has its new size when the event arrives, so height() and width() are
    // current. The event is then passed on for the window's own handling.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        placeAtBottom();
    return QWidget::eventFilter(watched, event);
}

void TResizePanel::setFlatButton(bool flat)
{
    flatButton_ = flat;
    update();
}

void TResizePanel::setShowButton(bool show)
{
    showButton_ = show;
    update();
}

void TResizePanel::setCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

QRect TResizePanel::gripRect() const
{
    // A square as high as the bar: at 300 x 16 it starts at x = 284.
    return QRect(width() - height(), 0, height(), height());
}

QRect TResizePanel::buttonRect() const
{
    // The empty rectangle contains no point, so a hidden button can be neither pressed nor
    // clicked.
    return showButton_ ? QRect(0, 0, height(), height()) : QRect();
}

void TResizePanel::DrawSizeGrip(QPainter& painter, const QRect& rect)
{
    if (OnDrawSizeGrip) {
        OnDrawSizeGrip(painter, rect);
        return;
    }
    QStyleOptionSizeGrip option;
    option.initFrom(this);
    option.rect = rect;
    option.corner = Qt::BottomRightCorner;
    style()->drawControl(QStyle::CE_SizeGrip, &option, &painter, this);
}

void TResizePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    QRect r = rect();
    painter.fillRect(r, pal.window());
    // Raised outer bevel, a border of the panel colour, lowered inner bevel.
    auto bevel = [&](const QRect& box, const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(box.topLeft(), box.topRight());
        painter.drawLine(box.topLeft(), box.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(box.bottomLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomRight());
    };
    bevel(r.adjusted(0, 0, -1, -1), pal.light().color(), pal.dark().color());
    bevel(r.adjusted(2, 2, -3, -3), pal.dark().color(), pal.light().color());

    DrawSizeGrip(painter, gripRect());
    QRect text = r.adjusted(4, 0, -gripRect().width(), 0);
    if (showButton_) {
        const QRect button = buttonRect().adjusted(2, 2, -2, -2);
        // A flat button gets its edge only while pressed; the glyph also moves by one pixel then.
        if (!flatButton_ || buttonPressed_)
            bevel(button, buttonPressed_ ? pal.dark().color() : pal.light().color(),
                  buttonPressed_ ? pal.light().color() : pal.dark().color());
        const QIcon close = style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this);
        const QRect glyph = button.adjusted(2, 2, -2, -2).translated(buttonPressed_ ? 1 : 0,
                                                                    buttonPressed_ ? 1 : 0);
        close.paint(&painter, glyph);
        // With a bar 16 high the button ends at x = 15 and the caption starts at 19.
        text.setLeft(buttonRect().right() + 4);
    }
    painter.setPen(pal.windowText().color());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, caption_);
}

void TResizePanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    if (gripRect().contains(at) && window()) {
        resizing_ = true;
        pressPosition_ = event->globalPosition().toPoint();
        sizeAtPress_ = window()->size();
    } else if (buttonRect().contains(at)) {
        buttonPressed_ = true;
        update();
    }
    // Qt grabs the mouse for the pressed widget until the release.
}

void TResizePanel::mouseMoveEvent(QMouseEvent* event)
{
    if (resizing_) {
        // Measured in global coordinates from the press, because the bar moves along with the
        // window's edge and local positions would shift under the mouse. Starting at 400 x 300, a
        // move by (50, 30) gives 450 x 330.
        const QPoint moved = event->globalPosition().toPoint() - pressPosition_;
        window()->resize(sizeAtPress_.width() + moved.x(), sizeAtPress_.height() + moved.y());
        return;
    }
    setCursor(gripRect().contains(event->position().toPoint()) ? Qt::SizeFDiagCursor
                                                               : Qt::ArrowCursor);
}

void TResizePanel::mouseReleaseEvent(QMouseEvent* event)
{
    // Kept before the state is cleared: a click needs both press and release on the button, so
    // dragging off it cancels.
    const bool wasPressed = buttonPressed_;
    resizing_ = false;
    buttonPressed_ = false;
    update();
    if (wasPressed && buttonRect().contains(event->position().toPoint()))
        Q_EMIT buttonClicked();
}
