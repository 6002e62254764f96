/*
 * Gives controls their look by style name. Each provider claims its names in HandlesStyle, and its
 * ApplyStyle casts the object to the control type it can style, so an object of another type is
 * left unchanged. Scheme colours are mixed at the time of the call, so a changed scheme reaches a
 * control only when ApplyStyle runs on it again.
 */
#include "ui/ControlStyles.h"

#include "ui/Boxes.h"
#include "ui/ColorUtils.h"
#include "ui/ExLabel.h"
#include "ui/OfficeStyleColors.h"
#include "ui/Shape.h"
#include "ui/SimpleGauge.h"
#include "ui/SkinManager.h"
#include "ui/TransparentContainers.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

namespace {

bool Is(const QString& name, const char* style) { return name.compare(QLatin1String(style), Qt::CaseInsensitive) == 0; }

void SetBackground(QWidget* widget, TColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ColorToQColor(color));
    widget->setPalette(palette);
    // The palette entry alone does not paint a plain widget; this makes Qt fill it with its Window
    // colour.
    widget->setAutoFillBackground(true);
}

} // namespace

bool TPCStyles::HandlesStyle(const QString& name) const { return Is(name, "Pages") || Is(name, "TopPages"); }

void TPCStyles::ApplyStyle(const QString& name, QObject* control)
{
    auto* pages = qobject_cast<QTabWidget*>(control);
    if (!pages)
        return;
    // Document mode drops the frame around the pages.
    pages->setDocumentMode(Is(name, "TopPages"));
    pages->tabBar()->setAttribute(Qt::WA_Hover, true);
    // Must follow setDocumentMode, which sets the tab bar's base line itself. "Pages" ends with
    // the line drawn, "TopPages" without it.
    pages->tabBar()->setDrawBase(!Is(name, "TopPages"));
}

bool TGaugeStyles::HandlesStyle(const QString& name) const { return Is(name, "Gauge"); }

void TGaugeStyles::ApplyStyle(const QString&, QObject* control)
{
    auto* gauge = qobject_cast<TSimpleGauge*>(control);
    if (!gauge)
        return;
    // The info structures are read, changed and set back whole, so fields not named here keep
    // their values.
    TGaugeBackgroundInfo background = gauge->Background();
    background.Color = clWindow;
    gauge->SetBackground(background);
    TGaugeArrowInfo arrow = gauge->Arrow();
    TGaugeScaleInfo scale = gauge->Scale();
    arrow.Color = clBlue;
    // The scheme's colours need both a high-colour display and themed colours; otherwise the arrow
    // stays plain blue and the scale gets a fixed colour.
    if (HighColorDisplay && ThemedOfficeColors()) {
        scale.Color = DarkenColor(OfficeBackColor2(), 35);
        arrow.Color = BlendColors(clBlue, OfficeBackColor2(), 25);
    } else {
        scale.Color = TColor(0xC08080);
    }
    scale.WarnColor = clRed;
    scale.NormalColor = clYellow;
    gauge->SetArrow(arrow);
    gauge->SetScale(scale);
}

bool TStandardStyles::HandlesStyle(const QString& name) const
{
    return Is(name, "InfoHeader") || Is(name, "BottomPanel") || Is(name, "AttrLabel") || Is(name, "InfoLabel");
}

void TStandardStyles::ApplyStyle(const QString& name, QObject* control)
{
    const TColor base = HighColorDisplay && ThemedOfficeColors() ? SkinWindowColor : clBtnFace;
    if (auto* shape = qobject_cast<TShape*>(control)) {
        if (Is(name, "InfoHeader")) {
            shape->SetBrushColor(DarkenColor(OfficeBackColor1(), 5));
            shape->SetPenColor(OfficeFrameColor());
        }
        return;
    }
    // Labels must be tested before frames, since QLabel derives from QFrame: without the return
    // below, "BottomPanel" on a label would fill it like a panel.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (Is(name, "AttrLabel")) {
            if (auto* exLabel = qobject_cast<TExLabel*>(label))
                exLabel->SetTransparent(false);
            SetBackground(label, LightenColor(base, 35));
        } else if (Is(name, "InfoLabel")) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, ColorToQColor(TColor(0x494949)));
            label->setPalette(palette);
        }
        return;
    }
    if (auto* panel = qobject_cast<QFrame*>(control)) {
        if (Is(name, "BottomPanel")) {
            if (auto* transparent = qobject_cast<TTransparentPanel*>(panel))
                transparent->SetParentBackground(false);
            if (auto* box = qobject_cast<TBox*>(panel))
                box->SetTransparent(false);
            SetBackground(panel, base);
        }
    }
}
