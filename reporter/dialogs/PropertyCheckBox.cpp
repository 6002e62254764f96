/*
 * Mirrors one named chart property in a check box: Bind loads the state, and a click writes it
 * back.
 */
#include "reporter/dialogs/PropertyCheckBox.h"

#include "ui/Chart.h"

TPropertyCheckBox::TPropertyCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {}

void TPropertyCheckBox::Bind(TChart* chart, const QString& property)
{
    chart_ = chart;
    property_ = property;
    // Blocked so that loading the state does not reach toggled() listeners as if it were a change.
    const QSignalBlocker quiet(this);
    setChecked(chart && chart->Property(property).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
}

void TPropertyCheckBox::nextCheckState()
{
    QCheckBox::nextCheckState();
    // The property is written before clicked() reaches the owner.
    if (chart_)
        chart_->SetProperty(property_, isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}
