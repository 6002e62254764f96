/*
 * Paints a tool bar's background from two cached tints of the button face, a picture, or the
 * style's own drawing. SetShading and changeEvent go through UpdateShades, which recomputes the
 * tints in light_ and dark_; paintEvent only reads them. A shading takes precedence over the
 * themed background, and that over the picture.
 */
#include "ui/ExToolBar.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolBar>

#include <algorithm>

namespace {

// A gradient of at most 255 bands of one colour each.
void FillSteppedGradient(QPainter& painter, const QRect& rect, bool vertical, TColor from, TColor to)
{
    const int extent = vertical ? rect.height() : rect.width();
    if (extent <= 0)
        return;
    // No more bands than pixels, so each band is at least one pixel thick.
    const int steps = std::min(extent, 255);
    const QColor a = ColorToQColor(from);
    const QColor b = ColorToQColor(to);
    for (int i = 0; i < steps; ++i) {
        // The first band has exactly the colour from and the last exactly to; a single band takes
        // from, which avoids a division by zero.
        const double t = steps > 1 ? double(i) / (steps - 1) : 0.0;
        const QColor c(qRound(a.red() + t * (b.red() - a.red())), qRound(a.green() + t * (b.green() - a.green())),
                       qRound(a.blue() + t * (b.blue() - a.blue())));
        // Each band ends where the next starts, so rounding leaves no gaps. With 300 pixels and
        // 255 bands, band 5 covers pixels 5 and 6, because 6 * 300 / 255 gives 7.
        const int start = i * extent / steps;
        const int end = (i + 1) * extent / steps;
        if (vertical)
            painter.fillRect(QRect(rect.left(), rect.top() + start, rect.width(), end - start), c);
        else
            painter.fillRect(QRect(rect.left() + start, rect.top(), end - start, rect.height()), c);
    }
}

} // namespace

TExToolBar::TExToolBar(QWidget* parent) : QToolBar(parent) { UpdateShades(); }

TExToolBar::TExToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent) { UpdateShades(); }

void TExToolBar::SetShading(TExToolBarShading shading)
{
    shading_ = shading;
    UpdateShades();
    update();
}

void TExToolBar::SetThemedBackground(bool on)
{
    themedBackground_ = on;
    update();
}

void TExToolBar::SetBackground(const QPixmap& picture)
{
    background_ = picture;
    update();
}

// The mix depends on the direction, so this must run after shading_ changes as well as after a
// palette change.
void TExToolBar::UpdateShades()
{
    const bool vertical = shading_ == shDown || shading_ == shUp;
    light_ = MixColors(clBtnFace, clBtnHighlight, vertical ? 35 : 50);
    dark_ = MixColors(clBtnFace, clBtnShadow, vertical ? 30 : 25);
}

void TExToolBar::changeEvent(QEvent* event)
{
    QToolBar::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        UpdateShades();
}

void TExToolBar::paintEvent(QPaintEvent* event)
{
    // Without HighColorDisplay a chosen shading falls back to the style's background, even if
    // themedBackground_ is off.
    const bool shaded = shading_ != shNone && HighColorDisplay;
    if (!shaded && (shading_ != shNone || themedBackground_)) {
        QToolBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect r = rect();
    switch (shading_) {
    case shNone:
        if (!background_.isNull())
            painter.drawPixmap(r, background_);
        break;
    case shLeft: FillSteppedGradient(painter, r, false, dark_, light_); break;
    case shRight: FillSteppedGradient(painter, r, false, light_, dark_); break;
    case shDown: FillSteppedGradient(painter, r, true, light_, dark_); break;
    case shUp: FillSteppedGradient(painter, r, true, dark_, light_); break;
    }
    // The base handler is bypassed on this path, so the drag handle has to be drawn here, on top
    // of the background.
    QStyleOptionToolBar option;
    initStyleOption(&option);
    option.rect = style()->subElementRect(QStyle::SE_ToolBarHandle, &option, this);
    if (option.rect.isValid())
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
}
