#pragma once
// TChartEditPopup ("Chart properties"): the look of a chart viewer's chart
// on five pages (General, Background, 3D, Axis, Walls). Every edit goes to
// the chart at once through its named properties, then the viewer stores
// its settings and is told it changed; Cancel undoes nothing. The 3D page
// edits values the chart keeps but draws flat.
#include <QDialog>
#include <QList>

class IChartManager;
class IStyleEditor;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TAxisFrame;
class TChart;
class TColorPicker;
class TComplexSilider;
class TPropertyCheckBox;
class TWallFrame;

class TChartEditPopup : public QDialog {
    Q_OBJECT
public:
    explicit TChartEditPopup(QWidget* parent = nullptr);
    ~TChartEditPopup() override;

    // Binds the viewer, loads the controls from its chart, shows the
    // dialog modally and unbinds; true on OK.
    bool Execute(IStyleEditor* viewer);
    // Bind and load without showing (Execute's first half; tests drive the
    // dialog shown this way).
    void Bind(IStyleEditor* viewer);
    void Unbind();
    IStyleEditor* Viewer() const { return viewer_; }

    QTabWidget* Pages() const { return pages_; }
    QComboBox* ChartStyle() const { return chartStyle_; }
    QComboBox* MultiBar() const { return multiBar_; }
    TPropertyCheckBox* View3D() const { return view3D_; }
    TPropertyCheckBox* ShowLegend() const { return showLegend_; }
    QWidget* LegendPanel() const { return legendPanel_; }
    QComboBox* LegendAlign() const { return legendAlign_; }
    TColorPicker* LegendColor() const { return legendColor_; }
    QSpinBox* Shadow() const { return shadow_; }
    TColorPicker* ShadowColor() const { return shadowColor_; }
    QPushButton* LegendFont() const { return legendFont_; }
    TPropertyCheckBox* Framed() const { return framed_; }
    TPropertyCheckBox* ResizeChart() const { return resizeChart_; }
    TColorPicker* BackColor() const { return backColor_; }
    TPropertyCheckBox* Gradient() const { return gradient_; }
    TColorPicker* StartColor() const { return startColor_; }
    TColorPicker* EndColor() const { return endColor_; }
    QComboBox* GradientType() const { return gradientType_; }
    QCheckBox* BackImage() const { return backImage_; }
    QLineEdit* ImageFile() const { return imageFile_; }
    QComboBox* ImageMode() const { return imageMode_; }
    TPropertyCheckBox* ImageInside() const { return imageInside_; }
    // "3D %", "Zoom", "Horizontal Offset", "Vertical Offset", "Rotation",
    // "Elevation", "Perspective", "Tilt".
    const QList<TComplexSilider*>& Sliders() const { return sliders_; }
    TPropertyCheckBox* Orthogonal() const { return orthogonal_; }
    TPropertyCheckBox* ZoomText() const { return zoomText_; }
    TAxisFrame* LeftAxis() const { return leftAxis_; }
    TAxisFrame* BottomAxis() const { return bottomAxis_; }
    TWallFrame* LeftWall() const { return leftWall_; }
    TWallFrame* BackWall() const { return backWall_; }
    TWallFrame* BottomWall() const { return bottomWall_; }

    // Opens the font dialog on the legend font (the Font button).
    void ChooseLegendFont();

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* MakeGeneralPage();
    QWidget* MakeBackgroundPage();
    QWidget* Make3DPage();
    QWidget* MakeAxisPage();
    QWidget* MakeWallsPage();
    // A colour button that writes a colour property, and a list that
    // writes an enumeration property by its items' identifiers.
    TColorPicker* ColorButton(const QString& property, const QString& hint);
    QComboBox* EnumList(const QString& property, const QStringList& items, const QStringList& identifiers);
    TPropertyCheckBox* CheckBox(const QString& caption, const QString& property);
    void Load();
    void UpdateEnabling();
    void Notify();
    void ChartTypeChosen(int type);
    void ImageNameTyped();

    IStyleEditor* viewer_ = nullptr;
    IChartManager* manager_ = nullptr;
    TChart* chart_ = nullptr;
    bool loading_ = false;
    int previousPage_ = 0;

    QTabWidget* pages_ = nullptr;
    QWidget* page3D_ = nullptr;
    QComboBox* chartStyle_ = nullptr;
    QComboBox* multiBar_ = nullptr;
    TPropertyCheckBox* view3D_ = nullptr;
    TPropertyCheckBox* showLegend_ = nullptr;
    QWidget* legendPanel_ = nullptr;
    QComboBox* legendAlign_ = nullptr;
    TColorPicker* legendColor_ = nullptr;
    QSpinBox* shadow_ = nullptr;
    TColorPicker* shadowColor_ = nullptr;
    QPushButton* legendFont_ = nullptr;
    TPropertyCheckBox* framed_ = nullptr;
    TPropertyCheckBox* resizeChart_ = nullptr;
    TColorPicker* backColor_ = nullptr;
    TPropertyCheckBox* gradient_ = nullptr;
    TColorPicker* startColor_ = nullptr;
    TColorPicker* endColor_ = nullptr;
    QComboBox* gradientType_ = nullptr;
    QCheckBox* backImage_ = nullptr;
    QLineEdit* imageFile_ = nullptr;
    QComboBox* imageMode_ = nullptr;
    TPropertyCheckBox* imageInside_ = nullptr;
    QList<TComplexSilider*> sliders_;
    TPropertyCheckBox* orthogonal_ = nullptr;
    TPropertyCheckBox* zoomText_ = nullptr;
    TAxisFrame* leftAxis_ = nullptr;
    TAxisFrame* bottomAxis_ = nullptr;
    TWallFrame* leftWall_ = nullptr;
    TWallFrame* backWall_ = nullptr;
    TWallFrame* bottomWall_ = nullptr;

    // What binds to the chart on every load: colour buttons, lists, check
    // boxes by their property names.
    struct TColorBinding {
        TColorPicker* button;
        QString property;
    };
    struct TEnumBinding {
        QComboBox* list;
        QString property;
        QStringList identifiers;
    };
    QList<TColorBinding> colorBindings_;
    QList<TEnumBinding> enumBindings_;
    QList<TPropertyCheckBox*> checkBoxes_;
};
