/*
 * Keeps a slider, its value label and one chart property in step. A move of the slider goes
 * through the valueChanged handler to the label, the chart and clicked(); Bind goes the other way
 * and uses binding_ to stop that handler from writing back.
 */
#include "reporter/dialogs/ComplexSlider.h"

#include "ui/Chart.h"
#include "ui/StyleValues.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

TComplexSilider::TComplexSilider(const QString& caption, QWidget* parent) : QFrame(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    caption_ = new QLabel(caption, this);
    caption_->setMinimumWidth(110);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, 360);
    slider_->setSingleStep(1);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setTickInterval(30);
    value_ = new QLabel(QStringLiteral("0"), this);
    value_->setMinimumWidth(30);
    layout->addWidget(caption_);
    layout->addWidget(slider_, 1);
    layout->addWidget(value_);
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        value_->setText(QString::number(position));
        if (binding_)
            return;
        // chart_ is a QPointer and turns null when the chart is destroyed; clicked() still fires
        // then.
        if (chart_)
            chart_->SetProperty(property_, StyleIntText(position));
        Q_EMIT clicked();
    });
}

void TComplexSilider::Bind(TChart* chart, const QString& property)
{
    chart_ = chart;
    property_ = property;
    int value = 0;
    if (chart)
        ParseStyleInt(chart->Property(property), value);
    binding_ = true;
    // The slider clamps to its range, so 400 shows as 360 while the property keeps 400.
    slider_->setValue(value);
    // Set by hand because valueChanged does not fire when the position stays the same.
    value_->setText(QString::number(slider_->value()));
    binding_ = false;
}

void TComplexSilider::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    for (QWidget* part : {static_cast<QWidget*>(caption_), static_cast<QWidget*>(slider_),
                          static_cast<QWidget*>(value_)})
        part->setEnabled(!readOnly);
}
