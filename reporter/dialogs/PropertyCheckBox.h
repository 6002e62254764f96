#pragma once
// TPropertyCheckBox: a check box bound to a Boolean named property of a
// chart ("View3D", "Legend.Visible"): checked when the property reads
// "True"; a click writes "True" or "False", then clicked() fires as usual.
#include <QCheckBox>
#include <QPointer>

class TChart;

class TPropertyCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TPropertyCheckBox(const QString& caption, QWidget* parent = nullptr);

    void Bind(TChart* chart, const QString& property);
    QString PropertyName() const { return property_; }

protected:
    void nextCheckState() override;

private:
    QPointer<TChart> chart_;
    QString property_;
};
