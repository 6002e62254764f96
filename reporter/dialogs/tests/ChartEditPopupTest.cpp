// The chart properties dialog on a real trend chart window: every control
// against the named property it changes (read back from the chart), the
// notifications, the multi-bar list by chart type, the background image
// name, the orthogonal view, Cancel keeping the edits, the enabling
// without a viewer, and a screenshot of every page.
#include "reporter/dialogs/ChartEditPopup.h"

#include "DialogTestSupport.h"
#include "reporter/dialogs/AxisFrame.h"
#include "reporter/dialogs/ComplexSlider.h"
#include "reporter/dialogs/FontEffectsDialog.h"
#include "reporter/dialogs/PropertyCheckBox.h"
#include "reporter/dialogs/WallFrame.h"
#include "reporter/model/ChartTemplate.h"
#include "reporter/model/TrendMessages.h"
#include "reporter/view/TrendChartWin.h"
#include "ui/Chart.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// The window counts what the dialog tells it.
class CountingChartWin : public TTrendChartWin {
public:
    // Counts only the calls that store to the template; StoreSettings(false) adds nothing.
    int stored = 0;
    int notified = 0;
    void StoreSettings(bool toTemplate) override
    {
        stored += toTemplate;
        TTrendChartWin::StoreSettings(toTemplate);
    }
    void NotifyChanged() override
    {
        // Compared before the increment: at the third notification notified is 2 and stored must
        // be 3. One store too many or too few therefore also fails the notifications after it. The
        // base methods still run, so the window behaves as usual.
        EXPECT_EQ(notified + 1, stored) << "settings are stored before the viewer is told";
        ++notified;
        TTrendChartWin::NotifyChanged();
    }
};

// Plays a user's pick. The colour must be set before the signal, because handlers read it back
// from the button.
void Pick(TColorPicker* button, TColor color)
{
    button->SetSelectedColor(color);
    Q_EMIT button->colorSelected();
}

// QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal is
// sent by hand.
void Choose(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    Q_EMIT list->activated(index);
}

// The member order matters: members are destroyed in reverse, so the popup goes before the window,
// and the window before the description it points to and the message list its callback fills.
struct ChartEditPopupTest : ::testing::Test {
    QStringList messages;
    TChartTemplate desc;
    CountingChartWin window;
    TChartEditPopup popup;

    ChartEditPopupTest()
    {
        window.SetTrendMessages(std::make_shared<TTrendMessages>([this](const QString& text) { messages << text; }));
        // The multi-bar test relies on starting from a pie, for which that list is disabled.
        desc.Params.ChartStyle = ctPie;
        TTSerie* entry = desc.AddSeries();
        entry->Server = QStringLiteral("FS1");
        entry->Counter = QStringLiteral("Server|% Utilization");
        entry->Color = clBlue;
        window.SetChartDesc(&desc);
        window.resize(400, 300);
    }
    // Reads from the chart and not from the dialog, so a comparison covers the whole way from
    // control to property.
    QString Property(const char* name) { return window.GetChart()->Property(QString::fromLatin1(name)); }
};

} // namespace

// Runs a table of edits against one window, then opens a second dialog on it to check that loading
// shows what the edits left behind.
TEST_F(ChartEditPopupTest, EveryControlWritesItsProperty)
{
    popup.Bind(&window);
    // The cases share one dialog and run in order, so a case may build on earlier ones. The empty
    // edit for LeftAxis.Grid.SmallDots checks what the psDot choice just before it left, and the
    // bottom grid gets its style before it is hidden.
    struct Case {
        const char* property;
        std::function<void()> edit;
        QString expected;
    };
    const QList<TComplexSilider*>& sliders = popup.Sliders();
    // i and value are copied because they are gone by the time the returned function runs.
    const auto slide = [&](int i, int value) { return [&, i, value] { sliders[i]->Slider()->setValue(value); }; };
    // A check box whose default the window's style decides.
    const QString Toggled = QStringLiteral("toggled");
    // A check box with a fixed result also pins its starting state: View3D must start off for one
    // click to give "True", and Legend.Visible must start on to give "False". Where the starting
    // state may vary, Toggled is used instead.
    const Case cases[] = {
        {"View3D", [&] { popup.View3D()->click(); }, "True"},
        {"Legend.Visible", [&] { popup.ShowLegend()->click(); }, "False"},
        {"Legend.Alignment", [&] { Choose(popup.LegendAlign(), 2); }, "laTop"},
        {"Legend.Color", [&] { Pick(popup.LegendColor(), clRed); }, "clRed"},
        {"Legend.ShadowSize", [&] { popup.Shadow()->setValue(7); }, StyleIntText(7)},
        {"Legend.ShadowColor", [&] { Pick(popup.ShadowColor(), clBlue); }, "clBlue"},
        {"Legend.Frame.Visible", [&] { popup.Framed()->click(); }, Toggled},
        {"Legend.ResizeChart", [&] { popup.ResizeChart()->click(); }, Toggled},
        {"Color", [&] { Pick(popup.BackColor(), clYellow); }, "clYellow"},
        {"Gradient.Visible", [&] { popup.Gradient()->click(); }, "True"},
        {"Gradient.StartColor", [&] { Pick(popup.StartColor(), clLime); }, "clLime"},
        {"Gradient.EndColor", [&] { Pick(popup.EndColor(), clNavy); }, "clNavy"},
        {"Gradient.Direction", [&] { Choose(popup.GradientType(), 4); }, "gdFromCenter"},
        {"BackImageMode", [&] { Choose(popup.ImageMode(), 1); }, "pbmTile"},
        {"BackImageInside", [&] { popup.ImageInside()->click(); }, "True"},
        {"Chart3DPercent", slide(0, 40), StyleIntText(40)},
        {"3D.Zoom", slide(1, 150), StyleIntText(150)},
        {"3D.HorizOffset", slide(2, 12), StyleIntText(12)},
        {"3D.VertOffset", slide(3, 14), StyleIntText(14)},
        {"3D.Rotation", slide(4, 90), StyleIntText(90)},
        {"3D.Elevation", slide(5, 300), StyleIntText(300)},
        {"3D.Perspective", slide(6, 33), StyleIntText(33)},
        {"3D.Tilt", slide(7, 5), StyleIntText(5)},
        {"3D.Orthogonal", [&] { popup.Orthogonal()->click(); }, Toggled},
        {"3D.ZoomText", [&] { popup.ZoomText()->click(); }, Toggled},
        {"LeftAxis.Axis.Color", [&] { Pick(popup.LeftAxis()->AxColor(), clMaroon); }, "clMaroon"},
        {"LeftAxis.Inverted", [&] { popup.LeftAxis()->Inverted()->click(); }, "True"},
        {"BottomAxis.Grid.Color", [&] { Pick(popup.BottomAxis()->GridColor(), clTeal); }, "clTeal"},
        {"BottomAxis.Grid.SmallDots", [&] { Choose(popup.BottomAxis()->GridStyle(), 0); }, "True"},
        {"LeftAxis.Grid.Style", [&] { Choose(popup.LeftAxis()->GridStyle(), 3); }, "psDot"},
        {"LeftAxis.Grid.SmallDots", [] {}, "False"},
        {"BottomAxis.Grid.Visible", [&] { popup.BottomAxis()->Grid()->click(); }, "False"},
        {"LeftWall.Brush.Style", [&] { popup.LeftWall()->Transparent()->click(); }, "bsClear"},
        {"BackWall.Color", [&] { Pick(popup.BackWall()->WallColor(), clSilver); }, "clSilver"},
        {"BottomWall.Size", [&] { popup.BottomWall()->WallSize()->setValue(12); }, StyleIntText(12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // Taken before the edit, since both the opposite expected of Toggled and the notification
        // check depend on the old value.
        const QString before = Property(c.property);
        const int notified = window.notified;
        c.edit();
        const QString expected =
            c.expected != Toggled ? c.expected : before == QLatin1String("True") ? QStringLiteral("False") : QStringLiteral("True");
        EXPECT_EQ(Property(c.property), expected) << qPrintable(before);
        // Setting a slider or spin box to the value it already has emits no valueChanged, so a
        // notification is demanded only when the property had to change.
        if (before != expected)
            EXPECT_EQ(window.notified, notified + 1) << "one notification an edit";
    }
    // The table's last click on the bottom Grid box hid that grid; the left one was never touched
    // and serves as the counterpart.
    EXPECT_FALSE(popup.BottomAxis()->GridStyle()->isEnabled()) << "no grid, no grid style";
    EXPECT_FALSE(popup.BottomAxis()->GridColor()->isEnabled());
    EXPECT_TRUE(popup.LeftAxis()->GridStyle()->isEnabled());
    // The trailing space belongs to the item's text and is compared too.
    EXPECT_EQ(popup.LeftAxis()->GridStyle()->itemText(3), QStringLiteral("psDot "));

    // Loading sets every control from the chart without telling anyone.
    const int notified = window.notified;
    TChartEditPopup again;
    again.Bind(&window);
    EXPECT_EQ(window.notified, notified);
    // These values are the results of the table: legend hidden, shadow 7, rotation 90 on slider 4.
    // The first dialog is still bound, but only the new one has loaded them from the chart.
    EXPECT_TRUE(again.View3D()->isChecked());
    EXPECT_FALSE(again.ShowLegend()->isChecked());
    EXPECT_EQ(again.LegendAlign()->currentIndex(), 2);
    EXPECT_EQ(again.LegendColor()->SelectedColor(), clRed);
    EXPECT_EQ(again.Shadow()->value(), 7);
    EXPECT_EQ(again.GradientType()->currentIndex(), 4);
    EXPECT_EQ(again.Sliders()[4]->Slider()->value(), 90);
    EXPECT_EQ(again.Sliders()[4]->ValueLabel()->text(), QStringLiteral("90"));
    // The grid style list combines two properties: entry 3 comes back from psDot, entry 0 from
    // SmallDots being "True".
    EXPECT_EQ(again.LeftAxis()->GridStyle()->currentIndex(), 3);
    EXPECT_EQ(again.BottomAxis()->GridStyle()->currentIndex(), 0);
    EXPECT_TRUE(again.LeftWall()->Transparent()->isChecked());
    EXPECT_EQ(again.BottomWall()->WallSize()->value(), 12);
}

TEST_F(ChartEditPopupTest, MultiBarListFollowsTheChartType)
{
    popup.Bind(&window);
    // The list's index is the chart type itself, with no mapping in between.
    EXPECT_EQ(popup.ChartStyle()->currentIndex(), ctPie);
    EXPECT_FALSE(popup.MultiBar()->isEnabled());
    EXPECT_EQ(popup.ChartStyle()->itemText(1), QStringLiteral("Horizonatl Bar"));
    // Indexed by chart type: only entries 1 and 2 allow multiple bars.
    const bool enabled[] = {false, true, true, false, false};
    // Starts and ends with ctVertBar, so the list is seen switching off and on again, and is
    // usable for the choice below.
    for (int type : {ctVertBar, ctLine, ctHorizBar, ctArea, ctPie, ctVertBar}) {
        SCOPED_TRACE(type);
        Choose(popup.ChartStyle(), type);
        EXPECT_EQ(window.GetChartType(), type);
        EXPECT_EQ(popup.MultiBar()->isEnabled(), enabled[type]);
    }
    Choose(popup.MultiBar(), 2);
    EXPECT_EQ(window.GetMultiBar(), 2);
    EXPECT_EQ(Property("MultiBar"), QStringLiteral("mbStacked"));
}

TEST_F(ChartEditPopupTest, AQuotedImageNameIsUnquotedAndUncheckingClearsIt)
{
    popup.Bind(&window);
    // Without an image the box is unchecked and also disabled; entering a file name is what turns
    // it on.
    EXPECT_FALSE(popup.BackImage()->isChecked());
    EXPECT_FALSE(popup.BackImage()->isEnabled());
    popup.ImageFile()->setText(QStringLiteral("\"/srv/images/back.bmp\""));
    // setText does not emit editingFinished, so the end of typing is signalled by hand.
    Q_EMIT popup.ImageFile()->editingFinished();
    EXPECT_EQ(window.GetBackgroundImage(), QStringLiteral("/srv/images/back.bmp"));
    EXPECT_EQ(popup.ImageFile()->text(), QStringLiteral("/srv/images/back.bmp"));
    EXPECT_TRUE(popup.BackImage()->isChecked());
    EXPECT_TRUE(popup.BackImage()->isEnabled());
    popup.BackImage()->click();
    // A null QString equals an empty one, so either form of "no image" passes.
    EXPECT_EQ(window.GetBackgroundImage(), QString());
    EXPECT_EQ(popup.ImageFile()->text(), QString());
}

TEST_F(ChartEditPopupTest, OrthogonalDisablesFourOfTheEightSliders)
{
    // Both properties are set before Bind, which loads them, so the test does not depend on the
    // style's defaults.
    window.GetChart()->SetProperty(QStringLiteral("3D.Orthogonal"), QStringLiteral("False"));
    window.GetChart()->SetProperty(QStringLiteral("View3D"), QStringLiteral("True"));
    popup.Bind(&window);
    ASSERT_EQ(popup.Sliders().size(), 8);
    for (TComplexSilider* slider : popup.Sliders())
        EXPECT_TRUE(slider->Slider()->isEnabled());
    popup.Orthogonal()->click();
    QStringList disabled, enabled;
    // Sorts the captions into two lists while keeping the slider order, so the comparisons below
    // also check which positions are affected: 4 to 7 are disabled, 0 to 3 stay enabled.
    for (TComplexSilider* slider : popup.Sliders())
        (slider->Slider()->isEnabled() ? enabled : disabled) << slider->PercentLabel()->text();
    EXPECT_EQ(disabled, (QStringList{"Rotation", "Elevation", "Perspective", "Tilt"}));
    EXPECT_EQ(enabled, (QStringList{"3D %", "Zoom", "Horizontal Offset", "Vertical Offset"}));
    // The caption and value labels must follow their slider; number 4, Rotation, is taken as the
    // sample.
    EXPECT_FALSE(popup.Sliders()[4]->PercentLabel()->isEnabled());
    EXPECT_FALSE(popup.Sliders()[4]->ValueLabel()->isEnabled());
}

TEST_F(ChartEditPopupTest, CancelKeepsTheEditsAndEveryPageIsPhotographed)
{
    // Declared outside the handler so that its final value can be checked after the dialog has
    // closed.
    int page = 0;
    // Must be set up before Execute, which blocks until the dialog closes; the handler makes the
    // edits and ends it.
    ModalAnswer answer([&](QWidget* modal) {
        if (modal != &popup)
            return;
        popup.Framed()->click();
        Pick(popup.BackColor(), clAqua);
        for (page = 0; page < popup.Pages()->count(); ++page) {
            popup.Pages()->setCurrentIndex(page);
            SaveShot(popup, QStringLiteral("chart_properties_%1").arg(popup.Pages()->tabText(page).toLower()));
        }
        popup.reject();
    });
    const QString framed = Property("Legend.Frame.Visible");
    EXPECT_FALSE(popup.Execute(&window));
    // The loop leaves page equal to the number of tabs, so 5 shows both that the handler ran
    // through and that there are five pages.
    EXPECT_EQ(page, 5);
    // The dialog was rejected, yet both edits are still in the chart: they were written when made,
    // and Cancel does not roll them back.
    EXPECT_NE(Property("Legend.Frame.Visible"), framed);
    EXPECT_EQ(Property("Color"), QStringLiteral("clAqua"));
    EXPECT_EQ(popup.Viewer(), nullptr) << "unbound afterwards";
}

TEST_F(ChartEditPopupTest, AxisFontThroughApply)
{
    popup.Bind(&window);
    ModalAnswer answer([&](QWidget* modal) {
        // Other modal widgets are ignored; only the font dialog is answered.
        auto* dialog = qobject_cast<TFontEffectsDialog*>(modal);
        if (!dialog)
            return;
        QFont font = dialog->Chooser()->currentFont();
        font.setUnderline(true);
        dialog->Chooser()->setCurrentFont(font);
        // Apply is clicked and the dialog then rejected, so the underline can reach the axis only
        // through the apply step.
        Child<QPushButton>(*dialog, "btnApply")->click();
        dialog->reject();
    });
    popup.LeftAxis()->FontButton()->click();
    // The property holds the font as text; parsing it lets the style bit be tested on its own, and
    // formatting it again gives the text the label must show.
    TChartFont font;
    StrToFont(Property("LeftAxis.Font"), font);
    EXPECT_TRUE(font.Styles & TChartFont::fsUnderline);
    EXPECT_EQ(popup.LeftAxis()->FontLabel()->text(), FontToStr(font));
}

// Uses no fixture, because the dialog must come up without any window to bind to.
TEST(ChartEditPopupUnbound, ShowsTheFirstPageWithEditingDisabled)
{
    TChartEditPopup popup;
    popup.show();
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("Chart properties"));
    EXPECT_EQ(popup.Pages()->currentIndex(), 0);
    EXPECT_FALSE(popup.ChartStyle()->isEnabled());
    EXPECT_FALSE(popup.View3D()->isEnabled());
    EXPECT_FALSE(popup.ShowLegend()->isEnabled());
    EXPECT_FALSE(popup.LegendPanel()->isVisible());
    for (int page : {1, 2, 3})
        EXPECT_FALSE(popup.Pages()->isTabEnabled(page)) << page;
    // An edit without a viewer changes nothing and tells nobody.
    popup.View3D()->click();
    // click() does nothing on the disabled View3D box, but this signal is emitted regardless, so
    // the colour handler does run without a viewer and must cope with that.
    Pick(popup.BackColor(), clRed);
}
