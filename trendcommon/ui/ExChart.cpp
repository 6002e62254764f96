/*
 * Turns Qt's enter and leave events into paired signals, with mouseInside_ as the latch between
 * them and the pressed buttons marking a drag.
 */
#include "trendcommon/ui/ExChart.h"

#include <QGuiApplication>
#include <QMouseEvent>

TExChart::TExChart(QWidget* parent) : TChart(parent) {}

bool TExChart::AppActive() const { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

bool TExChart::Dragging() const { return pressed_ != Qt::NoButton; }

void TExChart::enterEvent(QEnterEvent* event)
{
    TChart::enterEvent(event);
    if (!mouseInside_ && isEnabled() && AppActive()) {
        mouseInside_ = true;
        Q_EMIT MouseEnter();
    }
}

void TExChart::leaveEvent(QEvent* event)
{
    TChart::leaveEvent(event);
    // A leave during a drag keeps mouseInside_ set, so coming back emits no second MouseEnter.
    if (mouseInside_ && isEnabled() && !Dragging()) {
        mouseInside_ = false;
        Q_EMIT MouseLeave();
    }
}

void TExChart::mousePressEvent(QMouseEvent* event)
{
    // buttons() already includes the button being pressed.
    pressed_ = event->buttons();
    TChart::mousePressEvent(event);
}

void TExChart::mouseReleaseEvent(QMouseEvent* event)
{
    // Here the released button is excluded, so with two held the drag lasts until both are up.
    pressed_ = event->buttons();
    TChart::mouseReleaseEvent(event);
}
