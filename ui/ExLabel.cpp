/*
 * Paints a caption that reacts to the mouse. Mouse moves turn the pointer position into a mark
 * (MarkAt, SetMark), a character count that splits the caption into a tracked and an inactive
 * part; paintEvent draws the two and Selected returns the tracked one. Hit testing and painting
 * share TextRect, TextOriginX and PrefixFont, so the part that lights up is the part under the
 * mouse. The enter, leave and button events keep the hot state, and losing it clears the mark.
 */
#include "ui/ExLabel.h"

#include "ui/Boxes.h"
#include "ui/TextFormat.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

TExLabel::TExLabel(QWidget* parent) : QLabel(parent) { Init(); }

TExLabel::TExLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) { Init(); }

void TExLabel::Init()
{
    // Plain text keeps the caption from being read as rich text, and mouse tracking delivers moves
    // without a pressed button, which the mark depends on. The track colour is taken from the
    // palette once; later palette changes do not alter it.
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
    trackColor_ = QColorToColor(palette().color(QPalette::WindowText));
}

void TExLabel::SetForceWindowColor(bool on) { forceWindowColor_ = on; update(); }
void TExLabel::SetEndEllipsis(bool on) { endEllipsis_ = on; update(); }
void TExLabel::SetPathEllipsis(bool on) { pathEllipsis_ = on; update(); }
void TExLabel::SetAutoSize(bool on) { autoSize_ = on; updateGeometry(); update(); }
void TExLabel::SetTransparent(bool on) { transparent_ = on; update(); }
void TExLabel::SetShowAccelChar(bool on) { showAccelChar_ = on; update(); }
void TExLabel::SetBorderStyle(TExLBorderStyle style) { borderStyle_ = style; updateGeometry(); update(); }
void TExLabel::SetBorderKind(TExlBorderKind kind) { borderKind_ = kind; update(); }
void TExLabel::SetLeftMargin(int margin) { leftMargin_ = margin; updateGeometry(); update(); }
void TExLabel::SetRightmargin(int margin) { rightMargin_ = margin; updateGeometry(); update(); }
void TExLabel::SetTrackColor(TColor color) { trackColor_ = color; update(); }
void TExLabel::SetTrackInactive(TColor color) { trackInactive_ = color; update(); }
void TExLabel::SetTrackBold(bool on) { trackBold_ = on; updateGeometry(); update(); }
void TExLabel::SetTrackUnderline(bool on) { trackUnderline_ = on; update(); }

void TExLabel::SetTrackStyle(TTrackStyle style)
{
    trackStyle_ = style;
    // A mark counts characters under the old style's rules, ending a path but starting a name, so
    // it cannot carry over to another style.
    mark_ = 0;
    update();
}

QString TExLabel::Selected() const
{
    const QString caption = text();
    if (mark_ == 0 || trackStyle_ == exl_TrackSimple)
        return caption;
    // The mark counts the characters before the split, so it serves both calls: with mark 2 in
    // "a.b.c", mid gives "b.c" and left gives "a.".
    if (trackStyle_ == exl_TrackName)
        return caption.mid(mark_);
    return caption.left(mark_);
}

QFont TExLabel::TrackFont() const
{
    QFont f = font();
    if (trackBold_)
        f.setBold(true);
    if (trackUnderline_)
        f.setUnderline(true);
    return f;
}

// With exl_TrackName the characters before the mark are the inactive part, hence the plain font. A
// bold track font is wider, so measuring with the wrong one would shift the parts away from the
// mouse.
QFont TExLabel::PrefixFont() const
{
    return (trackStyle_ == exl_TrackPath || trackStyle_ == exl_TrackNameLeft) ? TrackFont() : font();
}

int TExLabel::BorderWidth(TExLBorderEdge edge) const { return borderStyle_.testFlag(edge) ? 1 : 0; }

// The area left for text. With both borders, left margin 4 and right margin 2, the sides move in
// by 5 and 3 pixels, the top and bottom by 1.
QRect TExLabel::TextRect() const
{
    const int topLeft = BorderWidth(exl_topLeft);
    const int bottomRight = BorderWidth(exl_bottomRight);
    return contentsRect().adjusted(topLeft + leftMargin_, topLeft, -(bottomRight + rightMargin_), -bottomRight);
}

// Where the caption starts when painted in two parts. In a rectangle with left 5 and width 100, a
// 40 pixel caption starts at 5, 35 when centred or 65 when right-aligned; the + 1 is there because
// QRect::right() is the last pixel inside.
int TExLabel::TextOriginX(const QRect& textRect) const
{
    const int width = QFontMetrics(PrefixFont()).horizontalAdvance(text());
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignRight)
        return textRect.right() + 1 - width;
    if (h & Qt::AlignHCenter)
        return textRect.left() + (textRect.width() - width) / 2;
    return textRect.left();
}

// Finds the mark for a mouse position by measuring ever longer prefixes, each up to a separator or
// the caption's end, until one reaches past x. In "C:\Data\Logs" the stops are 2, 3, 8 and 12. A
// position right of the text gives 0, no mark.
int TExLabel::MarkAt(int x) const
{
    // Relies on the order of TTrackStyle: the styles without parts come before exl_TrackPath.
    if (trackStyle_ < exl_TrackPath)
        return 0;
    const QString caption = text();
    const QFontMetrics metrics(PrefixFont());
    const int origin = TextOriginX(TextRect());
    int previous = 0;
    // i counts characters, so the one tested is i - 1. Starting at 2 keeps a leading separator
    // from forming a part of its own.
    for (int i = 2; i <= caption.size(); ++i) {
        const QChar c = caption[i - 1];
        const bool separator = trackStyle_ == exl_TrackPath ? (c == QLatin1Char(':') || c == QLatin1Char('\\'))
                                                             : c == nameSeparator_;
        if (!separator && i != caption.size())
            continue;
        // exl_TrackName needs the start of the part, which is the previous stop: on the "b" of
        // "a.b.c" the stop is 4 and the result 2. On the first part that is 0, which Selected
        // takes as the whole caption.
        if (origin + metrics.horizontalAdvance(caption.left(i)) > x)
            return trackStyle_ == exl_TrackName ? previous : i;
        previous = i;
    }
    return 0;
}

void TExLabel::SetMark(int mark)
{
    if (mark == mark_)
        return;
    mark_ = mark;
    update();
}

bool TExLabel::WindowActive() const { return window() && window()->isActiveWindow(); }

// Works out the hot state from the real pointer position, for changes that bring no enter or leave
// event, such as the label being shown or enabled under a resting mouse.
void TExLabel::UpdateHot()
{
    const bool hot = isEnabled() && underMouse() && ActiveWindowIsOwn();
    if (hot == hot_)
        return;
    hot_ = hot;
    if (!hot_)
        mark_ = 0;
    if (trackStyle_ != exl_TrackNone)
        update();
}

void TExLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    if (!isEnabled())
        return;
    if (!hot_) {
        hot_ = true;
        if (trackStyle_ != exl_TrackNone && WindowActive())
            update();
    }
    Q_EMIT mouseEntered();
}

void TExLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    // While the left button is held the label stays hot and keeps its mark, even with the mouse
    // outside. The release then settles the state through UpdateHot.
    if (!isEnabled() || pressed_)
        return;
    hot_ = false;
    if (trackStyle_ != exl_TrackNone) {
        mark_ = 0;
        update();
    }
    Q_EMIT mouseLeft();
}

void TExLabel::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    if (trackStyle_ >= exl_TrackPath && WindowActive())
        SetMark(MarkAt(qRound(event->position().x())));
}

void TExLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
    else if (event->button() == Qt::RightButton)
        UpdateHot();
}

void TExLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const bool wasPressed = pressed_;
    pressed_ = false;
    // Runs before clicked is emitted, so slots see the current hot state. While the label stays
    // hot the mark is untouched, and Selected still names the part that was clicked.
    UpdateHot();
    if (wasPressed && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void TExLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // leaveEvent does nothing on a disabled label, so the highlight has to be dropped here when
    // the label is disabled under the mouse.
    if (event->type() == QEvent::EnabledChange)
        UpdateHot();
}

void TExLabel::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    UpdateHot();
}

QSize TExLabel::sizeHint() const
{
    // An empty caption, or a lone "&", is measured with a space added so that the width does not
    // come out as nothing.
    const QString caption = text().isEmpty() || text() == QLatin1String("&") ? text() + QLatin1Char(' ') : text();
    // The larger of both fonts is taken so that the size stays the same when the label turns hot
    // and a bold track font comes in.
    const int width = std::max(QFontMetrics(font()).horizontalAdvance(caption),
                               QFontMetrics(TrackFont()).horizontalAdvance(caption));
    const int height = std::max(QFontMetrics(font()).height(), QFontMetrics(TrackFont()).height());
    const int borders = BorderWidth(exl_topLeft) + BorderWidth(exl_bottomRight);
    const QMargins m = contentsMargins();
    return QSize(width + leftMargin_ + rightMargin_ + borders + m.left() + m.right() + 1,
                 height + borders + m.top() + m.bottom());
}

QSize TExLabel::minimumSizeHint() const
{
    if (autoSize_)
        return sizeHint();
    // Without auto size a layout may shrink the label to any width, which is what gives the end
    // ellipsis something to cut; the height still has to fit the text.
    return QSize(0, sizeHint().height());
}

QString TExLabel::ShownText(const QFontMetrics& metrics, int width) const
{
    // The path ellipsis wins when both kinds are on, and it applies with auto size as well.
    if (pathEllipsis_)
        return PathEllipsisText(metrics, text(), width);
    if (endEllipsis_ && !autoSize_)
        return metrics.elidedText(text(), Qt::ElideRight, width);
    return text();
}

void TExLabel::DrawTextPart(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                            const QColor& color) const
{
    // Only the vertical alignment is taken over. The horizontal one is already in the rectangle's
    // left edge, computed by TextOriginX, and applying it again would move the part.
    const int flags = (alignment() & Qt::AlignVertical_Mask) | Qt::AlignLeft | Qt::TextSingleLine
        | (showAccelChar_ ? Qt::TextShowMnemonic : 0);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, flags, text);
}

void TExLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!transparent_)
        painter.fillRect(rect(), forceWindowColor_ ? palette().base() : palette().window());

    const QRect textRect = TextRect();
    const bool tracking = trackStyle_ != exl_TrackNone;
    if (!isEnabled()) {
        const QFontMetrics metrics(font());
        const QString shown = ShownText(metrics, textRect.width());
        const int flags = int(alignment()) | Qt::TextSingleLine | (showAccelChar_ ? Qt::TextShowMnemonic : 0);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::Light));
        // The light copy one pixel down and right must come first; the dark text over it then
        // looks engraved.
        painter.drawText(textRect.translated(1, 1), flags, shown);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawText(textRect, flags, shown);
    } else if (mark_ == 0 || !tracking) {
        // Without a mark the caption is drawn as one text in one style. exl_TrackSimple always
        // ends here, as its mark stays 0; the part styles do until the mouse is over a part.
        const bool tracked = hot_ && tracking;
        const QFont f = tracked ? TrackFont() : font();
        const QFontMetrics metrics(f);
        const int flags = int(alignment()) | Qt::TextSingleLine | (showAccelChar_ ? Qt::TextShowMnemonic : 0);
        painter.setFont(f);
        painter.setPen(tracked ? ColorToQColor(trackColor_) : palette().color(QPalette::WindowText));
        painter.drawText(textRect, flags, ShownText(metrics, textRect.width()));
    } else {
        const QString caption = text();
        const QString prefix = caption.left(mark_);
        const QString rest = caption.mid(mark_);
        // The path and left-name styles highlight the text before the mark, exl_TrackName the text
        // after it. With mark 2 in "a.b.c" and exl_TrackName, "a." is inactive and "b.c" tracked.
        const bool prefixTracked = trackStyle_ != exl_TrackName;
        QFont inactive = font();
        inactive.setUnderline(false);
        const QFont prefixFont = prefixTracked ? TrackFont() : inactive;
        const QFont restFont = prefixTracked ? inactive : TrackFont();
        const int prefixWidth = QFontMetrics(prefixFont).horizontalAdvance(prefix);
        const int origin = TextOriginX(textRect);
        const QColor trackColor = ColorToQColor(trackColor_);
        const QColor inactiveColor = ColorToQColor(trackInactive_);
        // The rest starts one pixel inside the prefix and runs to the right end of the text area.
        // It is drawn first, so the prefix lies on top where they overlap.
        const QRect restRect(QPoint(origin + prefixWidth - 1, textRect.top()), textRect.bottomRight());
        QString shownRest = rest;
        // Only the rest is shortened. The prefix stays complete, so the positions MarkAt measured
        // still match what is shown.
        if (prefixTracked && pathEllipsis_)
            shownRest = PathEllipsisText(QFontMetrics(restFont), rest, restRect.width());
        DrawTextPart(painter, restRect, shownRest, restFont, prefixTracked ? inactiveColor : trackColor);
        const QRect prefixRect(origin, textRect.top(), prefixWidth, textRect.height());
        DrawTextPart(painter, prefixRect, prefix, prefixFont, prefixTracked ? trackColor : inactiveColor);
    }
    DrawBorder(painter);
}

void TExLabel::DrawBorder(QPainter& painter) const
{
    if (!borderStyle_)
        return;
    const QRect r = rect();
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor background = forceWindowColor_ ? palette().color(QPalette::Base) : palette().color(QPalette::Window);
    // Sunken is dark above and light below, raised the reverse; flat keeps the shadow colour on
    // all sides.
    QColor topLeft = shadow;
    QColor bottomRight = shadow;
    if (borderKind_ == exl_Sunken)
        bottomRight = light;
    else if (borderKind_ == exl_Raised)
        topLeft = light;

    auto line = [&](QPoint from, QPoint to, const QColor& color) {
        if (borderKind_ != exl_Grid) {
            painter.setPen(color);
            painter.drawLine(from, to);
            return;
        }
        // Dotted: every other pixel in the shadow colour.
        const bool horizontal = from.y() == to.y();
        // Both end points belong to the line, hence <= in the loop: a length of 4 puts shadow
        // pixels at 0, 2 and 4. The gaps at 1 and 3 get the background colour unless the label is
        // transparent.
        const int length = horizontal ? to.x() - from.x() : to.y() - from.y();
        for (int i = 0; i <= length; ++i) {
            const QPoint p = horizontal ? QPoint(from.x() + i, from.y()) : QPoint(from.x(), from.y() + i);
            if (i % 2 == 0) {
                painter.setPen(shadow);
                painter.drawPoint(p);
            } else if (!transparent_) {
                painter.setPen(background);
                painter.drawPoint(p);
            }
        }
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (borderStyle_.testFlag(exl_topLeft)) {
        line(r.topLeft(), r.topRight(), topLeft);
        line(r.topLeft(), r.bottomLeft(), topLeft);
    }
    // Drawn second, so these lines own the top right and bottom left corners when both edges are
    // on.
    if (borderStyle_.testFlag(exl_bottomRight)) {
        line(r.bottomLeft(), r.bottomRight(), bottomRight);
        line(r.topRight(), r.bottomRight(), bottomRight);
    }
    painter.restore();
}
