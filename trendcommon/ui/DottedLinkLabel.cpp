/*
 * The base class paints the label, then a row of dots is drawn over its bottom pixel row while the
 * underline is on.
 */
#include "trendcommon/ui/DottedLinkLabel.h"

#include <QPainter>

#include <algorithm>

TDottedLinkLabel::TDottedLinkLabel(QWidget* parent) : TExLabel(parent) { setCursor(Qt::PointingHandCursor); }

TDottedLinkLabel::TDottedLinkLabel(const QString& caption, QWidget* parent) : TExLabel(caption, parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TDottedLinkLabel::SetDottedUnderline(bool on)
{
    if (on == dottedUnderline_)
        return;
    dottedUnderline_ = on;
    update();
}

// The two extra pixels are reserved even with the underline off, so SetDottedUnderline needs only
// a repaint and no new layout.
QSize TDottedLinkLabel::sizeHint() const { return TExLabel::sizeHint() + QSize(0, 2); }

QSize TDottedLinkLabel::minimumSizeHint() const { return TExLabel::minimumSizeHint() + QSize(0, 2); }

void TDottedLinkLabel::paintEvent(QPaintEvent* event)
{
    TExLabel::paintEvent(event);
    if (!dottedUnderline_)
        return;
    const QRect area = contentsRect();
    const int left = area.left() + LeftMargin();
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    // Text 40 pixels wide starting at x = 3 ends at 42; a narrower label stops the dots at its
    // right margin.
    const int right = std::min(area.right() - Rightmargin(), left + textWidth - 1);
    const int y = area.bottom();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    for (int x = left; x <= right; x += 2)
        painter.drawPoint(x, y);
}
