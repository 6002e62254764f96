#pragma once
// TAxisFrame: one chart axis ("LeftAxis", "BottomAxis"): its line colour,
// its labels font, inverted, the grid with its colour and style. Every
// edit writes the chart's named property and calls OnChange (not while
// loading).
#include <QFrame>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TChart;
class TColorPicker;

class TAxisFrame : public QFrame {
    Q_OBJECT
public:
    explicit TAxisFrame(QWidget* parent = nullptr);

    // axis: the property prefix of the axis.
    void Bind(TChart* chart, const QString& axis);
    std::function<void()> OnChange;

    TColorPicker* AxColor() const { return axColor_; }
    QPushButton* FontButton() const { return font_; }
    QLabel* FontLabel() const { return fontLabel_; }
    QCheckBox* Inverted() const { return inverted_; }
    QCheckBox* Grid() const { return grid_; }
    TColorPicker* GridColor() const { return gridColor_; }
    QComboBox* GridStyle() const { return gridStyle_; }
    // Opens the font dialog on the labels font (the Font button).
    void ChooseFont();

private:
    QString Name(const char* part) const;
    void Write(const char* part, const QString& text);
    void Changed();
    void UpdateGridEnabling();
    void ShowFont();

    QPointer<TChart> chart_;
    QString axis_;
    bool loading_ = false;
    TColorPicker* axColor_ = nullptr;
    QPushButton* font_ = nullptr;
    QLabel* fontLabel_ = nullptr;
    QCheckBox* inverted_ = nullptr;
    QCheckBox* grid_ = nullptr;
    TColorPicker* gridColor_ = nullptr;
    QComboBox* gridStyle_ = nullptr;
};
