/*
 * Maps the controls of one axis to named properties of a chart. Bind sets the chart and the axis
 * prefix and fills the controls; user edits go back through Write, or straight to SetProperty for
 * the grid style list, and end in Changed, which calls the owner. loading_ keeps the two
 * directions apart, so that filling the controls does not count as an edit.
 */
#include "reporter/dialogs/AxisFrame.h"

#include "reporter/dialogs/ChartPropertyReads.h"
#include "reporter/dialogs/FontEffectsDialog.h"
#include "ui/Chart.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"  // the picker's drop-down, complete for its accessor

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// The pen styles in the order of the list's items 1 to 7 (item 0 is the
// small dots).
QStringList PenStyleIdentifiers()
{
    // Writing and loading both count by this order: item 2 of the list writes entry 1 (psDash),
    // and entry 1 read back selects item 2.
    return {QStringLiteral("psSolid"),      QStringLiteral("psDash"),  QStringLiteral("psDot"),
            QStringLiteral("psDashDot"),    QStringLiteral("psDashDotDot"), QStringLiteral("psClear"),
            QStringLiteral("psInsideFrame")};
}

} // namespace

TAxisFrame::TAxisFrame(QWidget* parent) : QFrame(parent)
{
    auto* layout = new QGridLayout(this);
    axColor_ = new TColorPicker(this);
    axColor_->setObjectName(QStringLiteral("AxColor"));
    font_ = new QPushButton(QStringLiteral("Font"), this);
    font_->setToolTip(QStringLiteral("Title font"));
    fontLabel_ = new QLabel(this);
    fontLabel_->setObjectName(QStringLiteral("lbAxFont"));
    inverted_ = new QCheckBox(QStringLiteral("Inverted"), this);
    grid_ = new QCheckBox(QStringLiteral("Grid"), this);
    gridColor_ = new TColorPicker(this);
    gridColor_->setObjectName(QStringLiteral("axGridColor"));
    gridStyle_ = new QComboBox(this);
    gridStyle_->setObjectName(QStringLiteral("cmAxGridStyle"));
    // Two items end in a blank, as they always have.
    gridStyle_->addItems({QStringLiteral("psSmallDots"), QStringLiteral("psSolid"), QStringLiteral("psDash"),
                          QStringLiteral("psDot "), QStringLiteral("psDashDot "), QStringLiteral("psDashDotDot"),
                          QStringLiteral("psClear"), QStringLiteral("psInsideFrame")});
    layout->addWidget(new QLabel(QStringLiteral("Color:"), this), 0, 0);
    layout->addWidget(axColor_, 0, 1);
    layout->addWidget(font_, 0, 2);
    layout->addWidget(fontLabel_, 0, 3);
    layout->addWidget(inverted_, 1, 0);
    layout->addWidget(grid_, 1, 1);
    layout->addWidget(gridColor_, 1, 2);
    layout->addWidget(gridStyle_, 1, 3);
    layout->setColumnStretch(3, 1);

    connect(axColor_, &TColorPicker::colorSelected, this,
            [this] { Write("Axis.Color", StyleColorText(axColor_->SelectedColor())); });
    connect(gridColor_, &TColorPicker::colorSelected, this,
            [this] { Write("Grid.Color", StyleColorText(gridColor_->SelectedColor())); });
    connect(font_, &QPushButton::clicked, this, &TAxisFrame::ChooseFont);
    // toggled also fires when code sets the box, so a value the chart already holds is not written
    // again.
    connect(inverted_, &QCheckBox::toggled, this, [this](bool on) {
        if (ReadChartBool(chart_, Name("Inverted")) != on)
            Write("Inverted", StyleBoolText(on));
    });
    connect(grid_, &QCheckBox::toggled, this, [this](bool on) {
        if (ReadChartBool(chart_, Name("Grid.Visible")) != on)
            Write("Grid.Visible", StyleBoolText(on));
        // Runs outside the test above, so the grid controls follow the box on loading too.
        UpdateGridEnabling();
    });
    connect(gridStyle_, &QComboBox::currentIndexChanged, this, [this](int item) {
        // Qt reports -1 when a list has no current item.
        if (loading_ || !chart_ || item < 0)
            return;
        // Item 0 only turns the small dots on and leaves the pen style as it was. Item 3 turns
        // them off and writes entry 2, psDot.
        chart_->SetProperty(Name("Grid.SmallDots"), StyleBoolText(item == 0));
        if (item > 0)
            chart_->SetProperty(Name("Grid.Style"), PenStyleIdentifiers().at(item - 1));
        Changed();
    });
}

// On the axis LeftAxis, the part Grid.Style gives LeftAxis.Grid.Style.
QString TAxisFrame::Name(const char* part) const { return axis_ + QLatin1Char('.') + QLatin1String(part); }

void TAxisFrame::Write(const char* part, const QString& text)
{
    // chart_ is a QPointer, so it turns null by itself when the chart is destroyed.
    if (loading_ || !chart_)
        return;
    chart_->SetProperty(Name(part), text);
    Changed();
}

void TAxisFrame::Changed()
{
    if (!loading_ && OnChange)
        OnChange();
}

void TAxisFrame::Bind(TChart* chart, const QString& axis)
{
    chart_ = chart;
    axis_ = axis;
    // Must be set before the first control is filled, as their signals fire at once.
    loading_ = true;
    axColor_->SetSelectedColor(ReadChartColor(chart, Name("Axis.Color")));
    gridColor_->SetSelectedColor(ReadChartColor(chart, Name("Grid.Color")));
    inverted_->setChecked(ReadChartBool(chart, Name("Inverted")));
    grid_->setChecked(ReadChartBool(chart, Name("Grid.Visible")));
    const int style = ReadChartEnum(chart, Name("Grid.Style"), PenStyleIdentifiers());
    // Small dots win over the pen style. Otherwise style 2 selects item 3, and a negative style
    // counts as 0, so item 1 is shown.
    gridStyle_->setCurrentIndex(ReadChartBool(chart, Name("Grid.SmallDots")) ? 0 : std::max(0, style) + 1);
    ShowFont();
    // Called directly because setChecked raises no signal when the box already had that state.
    UpdateGridEnabling();
    loading_ = false;
}

void TAxisFrame::UpdateGridEnabling()
{
    gridStyle_->setEnabled(grid_->isChecked());
    gridColor_->setEnabled(grid_->isChecked());
}

void TAxisFrame::ShowFont()
{
    fontLabel_->setText(FontToStr(ReadChartFont(chart_, Name("Font"))));
}

void TAxisFrame::ChooseFont()
{
    if (!chart_)
        return;
    TChartFont font = ReadChartFont(chart_, Name("Font"));
    TFontEffectsDialog dialog(this);
    // The choice reaches the chart only through this callback. The label is then read back from
    // the chart rather than taken from the dialog.
    dialog.OnApply = [this](const TChartFont& chosen) {
        Write("Font", FontToStr(chosen));
        ShowFont();
    };
    dialog.Execute(font);
}
