/*
 * Edits a viewer's chart through controls that are built once and filled again on each load. The
 * page makers create them, and ColorButton, EnumList and CheckBox also list them with their
 * property names; Load walks those lists to show the chart's values. Edits of named properties go
 * to the chart, while chart type, multi-bar mode and background image go through the viewer or its
 * manager. Notify then has the viewer store its settings and announce the change. Bind must come
 * before any edit can take effect, and loading_ marks the time in which control signals are not
 * edits.
 */
#include "reporter/dialogs/ChartEditPopup.h"

#include "reporter/dialogs/AxisFrame.h"
#include "reporter/dialogs/ChartPropertyReads.h"
#include "reporter/dialogs/ComplexSlider.h"
#include "reporter/dialogs/FontEffectsDialog.h"
#include "reporter/dialogs/PropertyCheckBox.h"
#include "reporter/dialogs/WallFrame.h"
#include "reporter/view/StyleEditor.h"
#include "ui/Chart.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"  // the picker's drop-down, complete for its accessor

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These are tab indexes, so they must keep the order in which the constructor adds the pages.
enum TPage { pgGeneral = 0, pgBackground = 1, pg3D = 2, pgAxis = 3, pgWalls = 4 };

QStringList Strings(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromLatin1(text);
    return list;
}

} // namespace

TChartEditPopup::TChartEditPopup(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Chart properties"));
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("Pages"));
    pages_->addTab(MakeGeneralPage(), QStringLiteral("General"));
    pages_->addTab(MakeBackgroundPage(), QStringLiteral("Background"));
    // The page is kept in a member because its contents are enabled apart from its tab, by the 3D
    // box on the General page.
    page3D_ = Make3DPage();
    pages_->addTab(page3D_, QStringLiteral("3D"));
    pages_->addTab(MakeAxisPage(), QStringLiteral("Axis"));
    pages_->addTab(MakeWallsPage(), QStringLiteral("Walls"));
    layout->addWidget(pages_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Leaving the 3D page stores the settings once more. The signal gives only the new page, so
    // the old one is remembered: going from 2 to 0 finds previousPage_ at 2 and notifies. It is
    // connected after the tabs are added, so building them does not reach it.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        if (previousPage_ == pg3D)
            Notify();
        previousPage_ = page;
    });
    // No viewer is bound yet, so this puts the dialog in its unbound state: the General controls
    // disabled and the legend panel hidden.
    UpdateEnabling();
}

TChartEditPopup::~TChartEditPopup() = default;

// Makes a button that Load fills by the listed property name. With an empty property it is neither
// listed nor connected, and the caller would have to do both.
TColorPicker* TChartEditPopup::ColorButton(const QString& property, const QString& hint)
{
    // The dialog is only the first parent: adding the button to a page's layout hands it over to
    // the widget that owns the layout. The same goes for the lists and check boxes below.
    auto* button = new TColorPicker(this);
    button->setToolTip(hint);
    if (!property.isEmpty()) {
        colorBindings_.append({button, property});
        // The property name is captured by value, since the handler runs long after this call has
        // returned.
        connect(button, &TColorPicker::colorSelected, this, [this, button, property] {
            if (chart_)
                chart_->SetProperty(property, StyleColorText(button->SelectedColor()));
            Notify();
        });
    }
    return button;
}

// items and identifiers run in parallel: the caption's index picks the text written to the chart.
// In the legend list, Top is item 2 and writes laTop. The two lists must keep the same order, and
// an item without an identifier writes nothing.
QComboBox* TChartEditPopup::EnumList(const QString& property, const QStringList& items, const QStringList& identifiers)
{
    auto* list = new QComboBox(this);
    list->addItems(items);
    enumBindings_.append({list, property, identifiers});
    connect(list, &QComboBox::currentIndexChanged, this, [this, property, identifiers](int index) {
        // currentIndexChanged also fires when Load sets the index, hence the test of loading_.
        if (loading_ || !chart_ || index < 0 || index >= identifiers.size())
            return;
        chart_->SetProperty(property, identifiers[index]);
        Notify();
    });
    return list;
}

TPropertyCheckBox* TChartEditPopup::CheckBox(const QString& caption, const QString& property)
{
    auto* box = new TPropertyCheckBox(caption, this);
    // The name travels with the box as a dynamic property, and Load reads it back to bind the box
    // to the chart. Notify is not connected here, so each caller connects clicked itself.
    box->setProperty("ChartProperty", property);
    checkBoxes_.append(box);
    return box;
}

QWidget* TChartEditPopup::MakeGeneralPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    // The item index serves as the chart type itself, both in Load and in ChartTypeChosen, so the
    // captions cannot be reordered freely.
    chartStyle_ = new QComboBox(page);
    chartStyle_->setObjectName(QStringLiteral("cbChartStyle"));
    // The captions as users have always seen them.
    chartStyle_->addItems(Strings({"Line", "Horizonatl Bar", "Bar", "Pie", "Area"}));
    // activated fires only on the user's choice, not when Load sets the index.
    connect(chartStyle_, &QComboBox::activated, this, &TChartEditPopup::ChartTypeChosen);
    multiBar_ = new QComboBox(page);
    multiBar_->setObjectName(QStringLiteral("cbMultiBar"));
    multiBar_->setToolTip(QStringLiteral("Multibar styles"));
    multiBar_->addItems(Strings({"None", "Side", "Stacked", "Stacked 100%"}));
    // The index is the mode handed to the manager, 0 (None) to 3 (Stacked 100%), the same range
    // Load clamps to.
    connect(multiBar_, &QComboBox::activated, this, [this](int index) {
        if (loading_ || !manager_)
            return;
        manager_->SetMultiBar(index);
        Notify();
    });
    view3D_ = CheckBox(QStringLiteral("3D"), QStringLiteral("View3D"));
    // Switches only the contents of the 3D page. Its tab stays reachable, since UpdateEnabling
    // ties the tab to a bound chart alone.
    connect(view3D_, &QCheckBox::clicked, this, [this] {
        page3D_->setEnabled(view3D_->isChecked() && viewer_);
        Notify();
    });
    showLegend_ = CheckBox(QStringLiteral("Show Legend"), QStringLiteral("Legend.Visible"));
    connect(showLegend_, &QCheckBox::clicked, this, &TChartEditPopup::Notify);
    layout->addWidget(chartStyle_, 0, 0);
    layout->addWidget(multiBar_, 0, 1);
    layout->addWidget(view3D_, 1, 0);
    layout->addWidget(showLegend_, 2, 0);

    legendPanel_ = new QGroupBox(page);
    legendPanel_->setObjectName(QStringLiteral("LegendPanel"));
    auto* legend = new QGridLayout(legendPanel_);
    legendAlign_ = EnumList(QStringLiteral("Legend.Alignment"), Strings({"Left", "Right", "Top", "Bottom"}),
                            Strings({"laLeft", "laRight", "laTop", "laBottom"}));
    legendAlign_->setObjectName(QStringLiteral("cbLegendAlign"));
    legendColor_ = ColorButton(QStringLiteral("Legend.Color"), QStringLiteral("Color of legend background"));
    shadow_ = new QSpinBox(legendPanel_);
    shadow_->setObjectName(QStringLiteral("edtShadow"));
    // A larger size in the chart shows as 30 after loading. The chart keeps its own value until
    // the box is edited, because the handler below writes nothing during a load.
    shadow_->setRange(0, 30);
    connect(shadow_, &QSpinBox::valueChanged, this, [this](int value) {
        if (loading_ || !chart_)
            return;
        chart_->SetProperty(QStringLiteral("Legend.ShadowSize"), StyleIntText(value));
        Notify();
    });
    // The shadow colour button sets the shadow colour: a colour button
    // that changed nothing would mislead.
    shadowColor_ = ColorButton(QStringLiteral("Legend.ShadowColor"), QStringLiteral("Shadow color"));
    legendFont_ = new QPushButton(QStringLiteral("Font"), legendPanel_);
    legendFont_->setObjectName(QStringLiteral("btnLegendFont"));
    connect(legendFont_, &QPushButton::clicked, this, &TChartEditPopup::ChooseLegendFont);
    framed_ = CheckBox(QStringLiteral("Framed"), QStringLiteral("Legend.Frame.Visible"));
    connect(framed_, &QCheckBox::clicked, this, &TChartEditPopup::Notify);
    resizeChart_ = CheckBox(QStringLiteral("Resize chart"), QStringLiteral("Legend.ResizeChart"));
    connect(resizeChart_, &QCheckBox::clicked, this, &TChartEditPopup::Notify);
    legend->addWidget(new QLabel(QStringLiteral("Alignment:"), legendPanel_), 0, 0);
    legend->addWidget(legendAlign_, 0, 1);
    legend->addWidget(legendColor_, 0, 2);
    legend->addWidget(new QLabel(QStringLiteral("Shadow:"), legendPanel_), 1, 0);
    legend->addWidget(shadow_, 1, 1);
    legend->addWidget(shadowColor_, 1, 2);
    legend->addWidget(legendFont_, 2, 0);
    legend->addWidget(framed_, 2, 1);
    legend->addWidget(resizeChart_, 2, 2);
    layout->addWidget(legendPanel_, 3, 0, 1, 2);
    layout->setRowStretch(4, 1);
    return page;
}

QWidget* TChartEditPopup::MakeBackgroundPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);
    backColor_ = ColorButton(QStringLiteral("Color"), QString());
    backColor_->setObjectName(QStringLiteral("btnBackColor"));
    gradient_ = CheckBox(QStringLiteral("Gradient"), QStringLiteral("Gradient.Visible"));
    connect(gradient_, &QCheckBox::clicked, this, &TChartEditPopup::Notify);
    startColor_ = ColorButton(QStringLiteral("Gradient.StartColor"), QString());
    endColor_ = ColorButton(QStringLiteral("Gradient.EndColor"), QString());
    gradientType_ = EnumList(QStringLiteral("Gradient.Direction"),
                             Strings({"Top Bottom", "Bottom Top", "Left Right", "Right Left", "From Center",
                                      "Top Left", "Bottom Left"}),
                             Strings({"gdTopBottom", "gdBottomTop", "gdLeftRight", "gdRightLeft", "gdFromCenter",
                                      "gdFromTopLeft", "gdFromBottomLeft"}));
    gradientType_->setObjectName(QStringLiteral("cbGradientType"));
    backImage_ = new QCheckBox(QStringLiteral("Background Image:"), page);
    backImage_->setObjectName(QStringLiteral("chbBackImage"));
    // Unticking the box removes the image. Ticking it does nothing by itself, as the image comes
    // from the file name.
    connect(backImage_, &QCheckBox::clicked, this, [this](bool on) {
        if (!on && !imageFile_->text().isEmpty()) {
            imageFile_->clear();
            // Clearing the field from code does not raise editingFinished, so the empty name is
            // applied by hand.
            ImageNameTyped();
        }
    });
    imageFile_ = new QLineEdit(page);
    imageFile_->setObjectName(QStringLiteral("edtImageFile"));
    // editingFinished comes on Enter and on loss of focus, often with the name unchanged;
    // ImageNameTyped sorts those out.
    connect(imageFile_, &QLineEdit::editingFinished, this, &TChartEditPopup::ImageNameTyped);
    auto* browse = new QToolButton(page);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        QFileDialog dialog(this);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDefaultSuffix(QStringLiteral("bmp"));
        dialog.setNameFilter(QStringLiteral("Images (*.bmp *.png *.jpg *.jpeg);;All files (*)"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            imageFile_->setText(dialog.selectedFiles().first());
            // Setting the text from code raises no editingFinished either, so the chosen file is
            // applied here.
            ImageNameTyped();
        }
    });
    imageMode_ = EnumList(QStringLiteral("BackImageMode"), Strings({"Stretch", "Tile", "Center"}),
                          Strings({"pbmStretch", "pbmTile", "pbmCenter"}));
    imageMode_->setObjectName(QStringLiteral("cbImageMode"));
    imageInside_ = CheckBox(QStringLiteral("Image inside"), QStringLiteral("BackImageInside"));
    connect(imageInside_, &QCheckBox::clicked, this, &TChartEditPopup::Notify);

    layout->addWidget(new QLabel(QStringLiteral("Solid Background:"), page), 0, 0);
    layout->addWidget(backColor_, 0, 1);
    layout->addWidget(gradient_, 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("Start Color"), page), 2, 0);
    layout->addWidget(startColor_, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("End Color"), page), 3, 0);
    layout->addWidget(endColor_, 3, 1);
    layout->addWidget(new QLabel(QStringLiteral("Gradient Type:"), page), 4, 0);
    layout->addWidget(gradientType_, 4, 1);
    layout->addWidget(backImage_, 5, 0);
    layout->addWidget(imageFile_, 5, 1);
    layout->addWidget(browse, 5, 2);
    layout->addWidget(imageMode_, 6, 1);
    layout->addWidget(imageInside_, 7, 1);
    layout->setRowStretch(8, 1);
    return page;
}

QWidget* TChartEditPopup::Make3DPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // The order matters: UpdateEnabling locks the sliders from index 4 on, which are Rotation,
    // Elevation, Perspective and Tilt. A new slider put among the first four would shift that
    // border.
    const std::pair<const char*, const char*> sliders[] = {
        {"3D %", "Chart3DPercent"}, {"Zoom", "3D.Zoom"},           {"Horizontal Offset", "3D.HorizOffset"},
        {"Vertical Offset", "3D.VertOffset"}, {"Rotation", "3D.Rotation"}, {"Elevation", "3D.Elevation"},
        {"Perspective", "3D.Perspective"},    {"Tilt", "3D.Tilt"}};
    for (const auto& [caption, property] : sliders) {
        auto* slider = new TComplexSilider(QString::fromLatin1(caption), page);
        // Load binds the slider by this name, as it does the check boxes.
        slider->setProperty("ChartProperty", QString::fromLatin1(property));
        connect(slider, &TComplexSilider::clicked, this, &TChartEditPopup::Notify);
        sliders_.append(slider);
        layout->addWidget(slider);
    }
    orthogonal_ = CheckBox(QStringLiteral("Orthogonal"), QStringLiteral("3D.Orthogonal"));
    // The four angle sliders must be locked or released at once, before the change is announced.
    connect(orthogonal_, &QCheckBox::clicked, this, [this] {
        UpdateEnabling();
        Notify();
    });
    zoomText_ = CheckBox(QStringLiteral("Zoom Text"), QStringLiteral("3D.ZoomText"));
    connect(zoomText_, &QCheckBox::clicked, this, &TChartEditPopup::Notify);
    layout->addWidget(orthogonal_);
    layout->addWidget(zoomText_);
    layout->addStretch();
    return page;
}

QWidget* TChartEditPopup::MakeAxisPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    leftAxis_ = new TAxisFrame(page);
    bottomAxis_ = new TAxisFrame(page);
    // The frames write their properties to the chart themselves, so the dialog only has to pass
    // the change on to the viewer.
    for (auto [caption, frame] : {std::pair{"Left:", leftAxis_}, std::pair{"Bottom:", bottomAxis_}}) {
        frame->OnChange = [this] { Notify(); };
        layout->addWidget(new QLabel(QString::fromLatin1(caption), page));
        layout->addWidget(frame);
    }
    layout->addStretch();
    return page;
}

QWidget* TChartEditPopup::MakeWallsPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    leftWall_ = new TWallFrame(page);
    backWall_ = new TWallFrame(page);
    bottomWall_ = new TWallFrame(page);
    for (auto [caption, frame] :
         {std::pair{"Left:", leftWall_}, std::pair{"Back:", backWall_}, std::pair{"Bottom:", bottomWall_}}) {
        // As with the axes, a wall frame reports its change and Notify does the storing.
        frame->OnChange = [this] { Notify(); };
        layout->addWidget(new QLabel(QString::fromLatin1(caption), page));
        layout->addWidget(frame);
    }
    layout->addStretch();
    return page;
}

// The viewer is kept as a plain pointer and must outlive the binding. One that does not offer
// IChartManager leaves manager_ null, which disables the multi-bar list. A null viewer loads the
// unbound state.
void TChartEditPopup::Bind(IStyleEditor* viewer)
{
    viewer_ = viewer;
    manager_ = dynamic_cast<IChartManager*>(viewer);
    Load();
}

void TChartEditPopup::Unbind()
{
    viewer_ = nullptr;
    manager_ = nullptr;
    chart_ = nullptr;
    // With no viewer, Load fills nothing: the controls keep their last values and only their
    // enabling is brought up to date.
    Load();
}

// Edits are applied while the dialog is open, so the result tells only how it was closed.
// Unbinding afterwards drops the pointers to the viewer and its chart.
bool TChartEditPopup::Execute(IStyleEditor* viewer)
{
    Bind(viewer);
    const bool ok = exec() == QDialog::Accepted;
    Unbind();
    return ok;
}

void TChartEditPopup::Load()
{
    // Must come before the first control is set, because the spin box and the lists raise their
    // change signals at once.
    loading_ = true;
    chart_ = viewer_ ? viewer_->GetChart() : nullptr;
    if (chart_) {
        const int type = viewer_->GetChartType();
        // A type outside the list shows the first item: with five captions, type 5 selects index
        // 0. The chart's own type is not changed by this.
        chartStyle_->setCurrentIndex(type >= 0 && type < chartStyle_->count() ? type : 0);
        // Without a manager the list shows None; otherwise a mode of 4 would show as 3.
        multiBar_->setCurrentIndex(manager_ ? std::clamp(manager_->GetMultiBar(), 0, 3) : 0);
        for (TPropertyCheckBox* box : checkBoxes_)
            box->Bind(chart_, box->property("ChartProperty").toString());
        for (const TColorBinding& binding : colorBindings_)
            binding.button->SetSelectedColor(ReadChartColor(chart_, binding.property));
        // A negative result, which has no item, selects the first one.
        for (const TEnumBinding& binding : enumBindings_)
            binding.list->setCurrentIndex(std::max(0, ReadChartEnum(chart_, binding.property, binding.identifiers)));
        shadow_->setValue(ReadChartInt(chart_, QStringLiteral("Legend.ShadowSize")));
        for (TComplexSilider* slider : sliders_)
            slider->Bind(chart_, slider->property("ChartProperty").toString());
        // The image name is asked of the viewer, not read from a chart property, and the tick only
        // mirrors whether there is a name.
        const QString image = viewer_->GetBackgroundImage();
        imageFile_->setText(image);
        backImage_->setChecked(!image.isEmpty());
        // The prefix tells two frames of the same type apart: each puts it before its property
        // names.
        leftAxis_->Bind(chart_, QStringLiteral("LeftAxis"));
        bottomAxis_->Bind(chart_, QStringLiteral("BottomAxis"));
        leftWall_->Bind(chart_, QStringLiteral("LeftWall"));
        backWall_->Bind(chart_, QStringLiteral("BackWall"));
        bottomWall_->Bind(chart_, QStringLiteral("BottomWall"));
    }
    // Comes after the controls are filled, since it reads the type, the 3D box, the image name and
    // the orthogonal box. loading_ is still set, so a change of page made here does not notify.
    UpdateEnabling();
    loading_ = false;
}

void TChartEditPopup::UpdateEnabling()
{
    const bool bound = chart_ != nullptr;
    // Losing the chart returns the dialog to its first page, so the next binding starts there.
    if (!bound)
        pages_->setCurrentIndex(pgGeneral);
    chartStyle_->setEnabled(bound);
    view3D_->setEnabled(bound);
    showLegend_->setEnabled(bound);
    legendPanel_->setVisible(bound);
    const int type = chartStyle_->currentIndex();
    // Bars can be grouped only in the two bar types, and only the manager can set the mode.
    multiBar_->setEnabled(bound && manager_ && (type == ctHorizBar || type == ctVertBar));
    pages_->setTabEnabled(pgBackground, bound);
    pages_->setTabEnabled(pgAxis, bound);
    pages_->setTabEnabled(pg3D, bound);
    // The tab opens with any bound chart, but the controls on the page also need the 3D box
    // ticked.
    page3D_->setEnabled(bound && view3D_->isChecked());
    // The box can only take an image away, so it is of use only while there is a name.
    backImage_->setEnabled(bound && !imageFile_->text().isEmpty());
    // The orthogonal view has no rotation, elevation, perspective or tilt.
    for (int i = 4; i < sliders_.size(); ++i)
        sliders_[i]->SetReadOnly(orthogonal_->isChecked());
}

// The common end of an edit. It does nothing while loading or unbound, so handlers may call it
// without testing first. The settings are stored before the change is announced.
void TChartEditPopup::Notify()
{
    if (loading_ || !viewer_)
        return;
    viewer_->StoreSettings(true);
    viewer_->NotifyChanged();
}

void TChartEditPopup::ChartTypeChosen(int type)
{
    if (loading_ || !viewer_)
        return;
    // Stores the settings while the chart still has its old type; SetChartType comes only after
    // that.
    Notify();
    viewer_->SetChartType(type);
    // The type may change other properties.
    Load();
}

// Applies the name in the field, whether typed, browsed for or cleared. Outer blanks and one pair
// of quotes are removed first, so a quoted path can be pasted.
void TChartEditPopup::ImageNameTyped()
{
    if (loading_ || !viewer_)
        return;
    QString name = imageFile_->text().trimmed();
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    // For "a.bmp" with its quotes, 7 characters, mid(1, 5) gives a.bmp.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    if (name != imageFile_->text())
        imageFile_->setText(name);
    // Stops here for an unchanged name, so merely leaving the field does not mark the viewer as
    // changed.
    if (name == viewer_->GetBackgroundImage())
        return;
    viewer_->SetBackgroundImage(name);
    // Brings the box in line with the new name: ticked and enabled with an image, cleared and
    // disabled without one.
    backImage_->setChecked(!name.isEmpty());
    backImage_->setEnabled(!name.isEmpty());
    Notify();
}

void TChartEditPopup::ChooseLegendFont()
{
    if (!chart_)
        return;
    // This copy only gives the dialog its starting font. The chosen one comes back through
    // OnApply.
    TChartFont font = ReadChartFont(chart_, QStringLiteral("Legend.Font"));
    TFontEffectsDialog dialog(this);
    dialog.OnApply = [this](const TChartFont& chosen) {
        // Tested again because the choice arrives later than the test above, and Unbind sets
        // chart_ to null.
        if (!chart_)
            return;
        chart_->SetProperty(QStringLiteral("Legend.Font"), FontToStr(chosen));
        Notify();
    };
    dialog.Execute(font);
}

void TChartEditPopup::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // ActivationChange comes both on gaining and on losing activation, so isActiveWindow picks out
    // the loss. The settings are then stored when the user turns to another window, including a
    // dialog opened from this one.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        Notify();
}
