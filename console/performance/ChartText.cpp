/*
 * Measures, shortens and draws texts with whatever font the painter carries at that moment. A font
 * passed in is held by a FontScope until the call ends, so metrics and drawing agree on it. Both
 * drawing routines end in DrawInRect, which shortens a single line through ElideText and shifts
 * the rectangle for the layout; the turned one first rotates the painter's coordinates.
 */
#include "console/performance/ChartText.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Uses the font for the scope, then restores the painter's own.
class FontScope {
public:
    FontScope(QPainter* painter, const QFont* font)
        : painter_(painter)
        , saved_(painter->font())
    {
        if (font)
            painter_->setFont(*font);
    }
    ~FontScope() { painter_->setFont(saved_); }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    QPainter* painter_;
    QFont saved_;
};

int HorizontalFlag(int alignment)
{
    switch (alignment) {
    case taRight:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// Draws into a rectangle whose top-left is the origin's, with the layout
// applied by moving the rectangle (as the text routines do).
void DrawInRect(QPainter* painter, const QRect& rect, const QString& text, int alignment, int ellipsis, int layout,
                bool wordWrap)
{
    const QFontMetrics fm = painter->fontMetrics();
    const int hFlag = HorizontalFlag(alignment);
    QRect target = rect;
    QString shown = text;
    int flags = hFlag | Qt::AlignTop;
    if (wordWrap) {
        flags |= Qt::TextWordWrap;
    } else {
        // Only a single line is shortened; wrapped text is passed on whole, whatever the ellipsis
        // kind.
        flags |= Qt::TextSingleLine;
        shown = ElideText(painter, text, rect.width(), ellipsis);
    }
    if (layout == tlCenter || layout == tlBottom) {
        // Measured at the rectangle's width but with a height of 2^20, so that wrapped text gives
        // its full height even when it is taller than the rectangle.
        const QRect bound = fm.boundingRect(QRect(0, 0, rect.width(), 1 << 20), flags, shown);
        const int spare = rect.height() - bound.height();
        // A spare height of 5 moves centred text down by 3, since lround takes 2.5 away from zero.
        // Text taller than the rectangle makes the spare negative and moves up instead.
        const int dy = layout == tlBottom ? spare : int(std::lround(spare / 2.0));
        target.translate(0, dy);
    }
    painter->drawText(target, flags, shown);
}

} // namespace

int BitmapTextWidth(QPainter* painter, const QString& text, const QFont* font)
{
    if (!painter)
        return 0;
    FontScope scope(painter, font);
    return painter->fontMetrics().horizontalAdvance(text);
}

// The line height of the font. The text has no influence, so an empty text gives the same result.
int BitmapTextHeight(QPainter* painter, const QString& text, const QFont* font)
{
    if (!painter)
        return 0;
    FontScope scope(painter, font);
    return painter->fontMetrics().height();
}

int BitmapWidestWord(QPainter* painter, const QString& text, const QFont* font)
{
    if (!painter)
        return 0;
    FontScope scope(painter, font);
    const QFontMetrics fm = painter->fontMetrics();
    int widest = 0;
    for (const QString& word : text.split(QLatin1Char(' ')))
        widest = std::max(widest, fm.horizontalAdvance(word));
    return widest;
}

int MeasureText(QPainter* painter, const QString& text, const QFont* font, bool words)
{
    return words ? BitmapWidestWord(painter, text, font) : BitmapTextWidth(painter, text, font);
}

int MaxTextWidth(QPainter* painter, const QStringList* list, const QFont* font)
{
    if (!painter || !list)
        return 0;
    FontScope scope(painter, font);
    const QFontMetrics fm = painter->fontMetrics();
    int widest = 0;
    for (const QString& text : *list)
        widest = std::max(widest, fm.horizontalAdvance(text));
    return widest;
}

// Uses the painter's current font, so a caller with a font of its own must set it first, as the
// drawing routines do. With teNone a text that is too wide comes back whole.
QString ElideText(QPainter* painter, const QString& text, int width, int ellipsis)
{
    if (!painter)
        return text;
    const QFontMetrics fm = painter->fontMetrics();
    if (fm.horizontalAdvance(text) <= width)
        return text;
    switch (ellipsis) {
    case tePath:
        return fm.elidedText(text, Qt::ElideMiddle, width);
    case teEnd:
        return fm.elidedText(text, Qt::ElideRight, width);
    case teWord: {
        // Whole words, then the ellipsis.
        const QString ellipsisText = QStringLiteral("\u2026");
        QStringList words = text.split(QLatin1Char(' '));
        // Drops words from the end until the rest fits: "one two three" is tried as "one two…",
        // then as "one…". If even that is too wide, or there is only one word, the text is cut
        // between letters.
        while (words.size() > 1) {
            words.removeLast();
            const QString candidate = words.join(QLatin1Char(' ')) + ellipsisText;
            if (fm.horizontalAdvance(candidate) <= width)
                return candidate;
        }
        return fm.elidedText(text, Qt::ElideRight, width);
    }
    default:
        return text;
    }
}

void DrawTextAligned(QPainter* painter, const QRect& rect, const QString& text, const QFont* font, int alignment,
                     int ellipsis, int layout, bool wordWrap)
{
    if (!painter)
        return;
    FontScope scope(painter, font);
    DrawInRect(painter, rect, text, alignment, ellipsis, layout, wordWrap);
}

void DrawTextTurned(QPainter* painter, const QRect& rect, const QString& text, bool turn, const QFont* font,
                    int alignment, int ellipsis, int layout, bool wordWrap)
{
    if (!painter)
        return;
    FontScope scope(painter, font);
    // Saved after the font is set, so the restore below undoes the turn alone and FontScope then
    // puts the old font back.
    painter->save();
    // Turn the painter about the rectangle's centre; the text then runs
    // along the rectangle's height.
    const QPointF centre = QRectF(rect).center();
    painter->translate(centre);
    painter->rotate(turn ? -90.0 : 90.0);
    // The same area in turned coordinates, width and height swapped around the new origin: 20 wide
    // and 100 high becomes x -50, y -10, 100 wide and 20 high.
    const QRect turned(-rect.height() / 2, -rect.width() / 2, rect.height(), rect.width());
    DrawInRect(painter, turned, text, alignment, ellipsis, layout, wordWrap);
    painter->restore();
}
