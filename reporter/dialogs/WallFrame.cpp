/*
 * Shows and edits one wall through the chart's named properties. Bind remembers the chart and the
 * wall's prefix and fills the controls; from then on each edit goes through Write, which builds
 * the full name, sets the property and calls OnChange. Nothing is buffered, so an edit is in the
 * chart at once.
 */
#include "reporter/dialogs/WallFrame.h"

#include "reporter/dialogs/ChartPropertyReads.h"
#include "ui/Chart.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"  // the picker's drop-down, complete for its accessor

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

TWallFrame::TWallFrame(QWidget* parent) : QFrame(parent)
{
    auto* layout = new QHBoxLayout(this);
    transparent_ = new QCheckBox(QStringLiteral("Transparent"), this);
    color_ = new TColorPicker(this);
    color_->setObjectName(QStringLiteral("WallColor"));
    size_ = new QSpinBox(this);
    size_->setObjectName(QStringLiteral("WallSize"));
    // QSpinBox clamps what it is given: a stored width of 40 shows as 30, and the chart keeps 40
    // until the user edits it.
    size_->setRange(0, 30);
    size_->setSingleStep(1);
    layout->addWidget(transparent_);
    layout->addWidget(new QLabel(QStringLiteral("Color:"), this));
    layout->addWidget(color_);
    layout->addWidget(new QLabel(QStringLiteral("3D width:"), this));
    layout->addWidget(size_);
    layout->addStretch();
    connect(transparent_, &QCheckBox::toggled, this, [this](bool on) {
        Write(QStringLiteral("Brush.Style"), on ? QStringLiteral("bsClear") : QStringLiteral("bsSolid"));
    });
    connect(color_, &TColorPicker::colorSelected, this,
            [this] { Write(QStringLiteral("Color"), StyleColorText(color_->SelectedColor())); });
    connect(size_, &QSpinBox::valueChanged, this,
            [this](int value) { Write(QStringLiteral("Size"), StyleIntText(value)); });
}

void TWallFrame::Bind(TChart* chart, const QString& wall)
{
    chart_ = chart;
    wall_ = wall;
    // setChecked and setValue emit the same signals as a user's edit; without the flag, loading
    // would write back to the chart and call OnChange.
    loading_ = true;
    const auto name = [&](const char* part) { return wall + QLatin1Char('.') + QLatin1String(part); };
    transparent_->setChecked(ReadChartEnum(chart, name("Brush.Style"), {QStringLiteral("bsClear")}) == 0);
    color_->SetSelectedColor(ReadChartColor(chart, name("Color"), clWhite));
    size_->setValue(ReadChartInt(chart, name("Size")));
    loading_ = false;
}

void TWallFrame::Write(const QString& part, const QString& text)
{
    // chart_ is a QPointer, so it turns null when the chart is destroyed and later edits are
    // dropped.
    if (loading_ || !chart_)
        return;
    // SetProperty redraws the chart.
    chart_->SetProperty(wall_ + QLatin1Char('.') + part, text);
    if (OnChange)
        OnChange();
}
