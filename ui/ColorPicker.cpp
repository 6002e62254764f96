/*
 * Shows the selected colour as a swatch in a tool button's icon and opens a colour drop-down on a
 * click. Glyphs are drawn in code with magenta swatches, which a flood fill then recolours, and
 * UpdateGlyph rebuilds the icon after each change of colour or chooser. Every opening builds a new
 * drop-down that deletes itself on closing; its signals bring back the colour and clear the
 * picker's pointer to it.
 */
#include "ui/ColorPicker.h"

#include "ui/ColorCells.h"
#include "ui/ColorStandardDlg.h"

#include <QPainter>
#include <QVector>

namespace {

constexpr QRgb kSwatch = 0xFFFF00FF;  // magenta marks the swatch

// The glyphs: 16 x 16, outlines in dark grey, swatches in magenta. Each
// swatch holds (3, 7); chooser 3 has a second one at (14, 10), chooser 4
// at (10, 11).
QImage BaseGlyph(int chooser)
{
    // Each swatch has an outline one pixel wide that stops the flood fill, so two swatches need a
    // seed point each. Moving a rectangle means checking that the seed in Glyph still falls inside
    // it.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QColor outline(64, 64, 64);
    auto swatch = [&](const QRect& r) {
        p.fillRect(r, outline);
        p.fillRect(r.adjusted(1, 1, -1, -1), QColor::fromRgba(kSwatch));
    };
    switch (chooser) {
    case 2:  // a swatch with a pen beside it
        swatch(QRect(0, 2, 10, 12));
        p.setPen(outline);
        p.drawLine(11, 13, 15, 3);
        p.drawLine(12, 13, 15, 6);
        break;
    case 3:  // two swatches side by side
        swatch(QRect(1, 2, 8, 11));
        swatch(QRect(10, 5, 6, 10));
        break;
    case 4:  // two swatches overlapping a corner
        swatch(QRect(1, 1, 7, 10));
        swatch(QRect(8, 8, 7, 7));
        break;
    default:  // one swatch over a strip
        swatch(QRect(1, 2, 14, 11));
        p.fillRect(QRect(1, 14, 14, 1), outline);
        break;
    }
    return image;
}

} // namespace

TColorPicker::TColorPicker(QWidget* parent) : QToolButton(parent)
{
    setFixedSize(25, 25);
    setIconSize(QSize(16, 16));
    setAutoRaise(true);
    setAutoFillBackground(true);
    // Checked is the pressed look while the drop-down is open.
    setCheckable(true);
    UpdateGlyph();
    connect(this, &QToolButton::clicked, this, &TColorPicker::OpenDropDown);
}

// The drop-down is normally a child of the picker's parent and can outlive the picker. Cutting its
// connections first keeps its handlers from touching members that are being destroyed.
TColorPicker::~TColorPicker()
{
    if (dropDown_)
        dropDown_->disconnect(this);
}

void TColorPicker::SetTransparent(bool transparent)
{
    transparent_ = transparent;
    setAutoFillBackground(!transparent);
    update();
}

// Does not emit colorSelected; that happens only for a colour taken in the drop-down. The form is
// activated again, unless the picker is itself the window.
void TColorPicker::SetSelectedColor(TColor color)
{
    selected_ = color;
    UpdateGlyph();
    QWidget* form = window();
    if (form && form != this && form->isVisible() && form->isEnabled())
        form->activateWindow();
}

void TColorPicker::SetChooserIndex(int index)
{
    if (index < 1 || index > 4)
        return;
    chooser_ = index;
    UpdateGlyph();
}

void TColorPicker::FloodFill(QImage& image, const QPoint& start, QRgb color)
{
    if (!image.rect().contains(start))
        return;
    const QRgb target = image.pixel(start);
    // Without this return the loop would never end, since a pixel already filled would still match
    // the target.
    if (target == color)
        return;
    QVector<QPoint> stack{start};
    while (!stack.isEmpty()) {
        // Neighbours are pushed unchecked and tested here, so points outside the image or already
        // filled just drop out.
        const QPoint p = stack.takeLast();
        if (!image.rect().contains(p) || image.pixel(p) != target)
            continue;
        image.setPixel(p, color);
        stack << QPoint(p.x() + 1, p.y()) << QPoint(p.x() - 1, p.y()) << QPoint(p.x(), p.y() + 1)
              << QPoint(p.x(), p.y() - 1);
    }
}

QImage TColorPicker::Glyph(int chooserIndex, TColor color)
{
    QImage image = BaseGlyph(chooserIndex);
    const QRgb fill = ColorToQColor(color).rgba() | 0xFF000000u;
    QList<QPoint> swatches{QPoint(3, 7)};
    if (chooserIndex == 3)
        swatches << QPoint(14, 10);
    if (chooserIndex == 4)
        swatches << QPoint(10, 11);
    // The test against magenta keeps a seed that misses its swatch from flooding the outline or
    // the background.
    for (const QPoint& at : swatches)
        if (image.pixel(at) == kSwatch)
            FloodFill(image, at, fill);
    return image;
}

void TColorPicker::UpdateGlyph()
{
    setIcon(QIcon(QPixmap::fromImage(Glyph(chooser_, selected_))));
    update();
}

void TColorPicker::OpenDropDown()
{
    // The click has already toggled the checked state, so both branches set it explicitly to match
    // the drop-down.
    if (dropDown_) {
        dropDown_->close();
        setChecked(false);
        return;
    }
    auto* drop = new TColorStandardDlg(parentWidget() ? parentWidget() : this);
    drop->setAttribute(Qt::WA_DeleteOnClose);
    dropDown_ = drop;
    setChecked(true);
    drop->SetColor(selected_);
    drop->adjustSize();
    const QRect button(mapToGlobal(QPoint(0, 0)), size());
    drop->move(DropDownPosition(button, drop->sizeHint().expandedTo(drop->size()), MonitorNearest(button.center())));
    connect(drop, &TColorStandardDlg::colorChanged, this, [this, drop] {
        // The drop-down works in 0xRRGGBB and the picker in $00BBGGRR: orange 0xFF8000 becomes
        // 0x0080FF. The colour is stored before the signal, so listeners read the new one.
        SetSelectedColor(TColor(SwapRedBlue(drop->Color())));
        Q_EMIT colorSelected();
    });
    connect(drop, &TColorStandardDlg::closed, this, [this] {
        setChecked(false);
        dropDown_ = nullptr;
    });
    drop->show();
}
