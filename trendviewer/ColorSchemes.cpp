/*
 * Switches the program between its colour schemes and paints a status bar to match.
 * TColorSchemes::Select hands the scheme to the shared colours and the palette, and renews its
 * cached gradient only when the scheme changed. The bar's paintEvent stretches that gradient over
 * its area, then draws the frame and separators in the colours of OfficeColors(), not of its
 * TColorSchemes.
 */
#include "trendviewer/ColorSchemes.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace {

// The picture stands for the program's resource of that name: the
// scheme's status-bar gradient.
QImage MakeStatusBarPicture(int scheme)
{
    const TOfficeColors& colors = OfficeSchemeColors(scheme);
    // One pixel wide is enough: the gradient runs downwards only, and the bar stretches the
    // picture across.
    QImage image(1, 22, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, colors.statusBar1);
    gradient.setColorAt(1, colors.statusBar2);
    painter.fillRect(image.rect(), gradient);
    return image;
}

} // namespace

QString StatusBarPictureName(int scheme)
{
    switch (scheme) {
    case ocsBlue:
        return QStringLiteral("nbb_normal_blue");
    case ocsSilver:
        return QStringLiteral("nbb_normal_silver");
    default:
        return QStringLiteral("status_black");
    }
}

void TColorSchemes::Select(int scheme)
{
    if (scheme < ocsBlue || scheme > ocsBlack)
        return;
    // selected_ makes the first call load the picture even for black, which scheme_ already holds.
    if (scheme != scheme_ || !selected_) {
        scheme_ = scheme;
        selected_ = true;
        LoadStatusBarPicture();
    }
    SetOfficeColorScheme(scheme);
    // A palette needs a QApplication; under a plain QCoreApplication this step is skipped.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(OfficeSchemePalette(scheme));
    ++applications_;
}

const QImage& TColorSchemes::StatusBarPicture()
{
    if (picture_.isNull())
        LoadStatusBarPicture();
    return picture_;
}

void TColorSchemes::LoadStatusBarPicture()
{
    picture_ = MakeStatusBarPicture(scheme_);
    ++loads_;
}

TSchemeStatusBar::TSchemeStatusBar(TColorSchemes& schemes, QWidget* parent) : QStatusBar(parent), schemes_(schemes)
{
    setSizeGripEnabled(false);
}

QList<int> TSchemeStatusBar::SeparatorPositions() const
{
    QList<QWidget*> panels;
    for (QObject* child : children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->isVisible())
            panels.append(widget);
    // Children come in order of creation, so they are sorted by place before the last one is left
    // out.
    std::sort(panels.begin(), panels.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    QList<int> positions;
    for (int i = 0; i + 1 < panels.size(); ++i)
        positions.append(panels[i]->geometry().right() + 2);
    return positions;
}

void TSchemeStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(rect(), schemes_.StatusBarPicture());
    const TOfficeColors& colors = OfficeColors();
    painter.setPen(colors.toolBarBorder);
    // drawRect paints its right and bottom lines one pixel outside the given size, hence the -1.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Etched separators: a dark line and a light one beside it, one pixel lower.
    for (int x : SeparatorPositions()) {
        painter.setPen(colors.toolBarDark.darker(130));
        painter.drawLine(x, 2, x, height() - 4);
        painter.setPen(colors.toolBarLight.lighter(110));
        painter.drawLine(x + 1, 3, x + 1, height() - 3);
    }
}
