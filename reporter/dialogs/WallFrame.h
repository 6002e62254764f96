#pragma once
// TWallFrame: one wall of the chart ("LeftWall", "BackWall",
// "BottomWall"): transparent (a clear brush), its colour and its 3D width.
// Every edit writes the chart's named property and calls OnChange (not
// while loading).
#include <QFrame>
#include <QPointer>

#include <functional>

class QCheckBox;
class QSpinBox;
class TChart;
class TColorPicker;

class TWallFrame : public QFrame {
    Q_OBJECT
public:
    explicit TWallFrame(QWidget* parent = nullptr);

    // wall: the property prefix of the wall.
    void Bind(TChart* chart, const QString& wall);
    std::function<void()> OnChange;

    QCheckBox* Transparent() const { return transparent_; }
    TColorPicker* WallColor() const { return color_; }
    QSpinBox* WallSize() const { return size_; }

private:
    void Write(const QString& part, const QString& text);

    QPointer<TChart> chart_;
    QString wall_;
    bool loading_ = false;
    QCheckBox* transparent_ = nullptr;
    TColorPicker* color_ = nullptr;
    QSpinBox* size_ = nullptr;
};
