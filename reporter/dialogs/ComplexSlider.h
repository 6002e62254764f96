#pragma once
// TComplexSilider: a labelled slider (0 to 360) bound to an integer named
// property of a chart ("3D.Rotation"). Moving it writes the position back,
// shows it in the value label and fires clicked().
#include <QFrame>
#include <QPointer>

class QLabel;
class QSlider;
class TChart;

class TComplexSilider : public QFrame {
    Q_OBJECT
public:
    explicit TComplexSilider(const QString& caption, QWidget* parent = nullptr);

    void Bind(TChart* chart, const QString& property);
    // Disables label, slider and value label together.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return readOnly_; }
    QString PropertyName() const { return property_; }

    QLabel* PercentLabel() const { return caption_; }
    QSlider* Slider() const { return slider_; }
    QLabel* ValueLabel() const { return value_; }

Q_SIGNALS:
    void clicked();

private:
    QPointer<TChart> chart_;
    QString property_;
    QLabel* caption_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* value_ = nullptr;
    bool readOnly_ = false;
    bool binding_ = false;
};
