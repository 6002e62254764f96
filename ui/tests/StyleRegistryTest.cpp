// The style registry and its providers: which names they know, and what
// they do to the controls they style.
#include "foundation/ParamList.h"
#include "ui/Chart.h"
#include "ui/ChartStyleProviders.h"
#include "ui/ControlStyles.h"
#include "ui/ExLabel.h"
#include "ui/GridStyles.h"
#include "ui/OfficeStyleColors.h"
#include "ui/Shape.h"
#include "ui/SimpleGauge.h"
#include "ui/SkinManager.h"
#include "ui/StyleRegistry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

#include <memory>

namespace {

// Follows a style name from the registry to a provider and on to the control. The registry goes
// through its providers in order and lets the first one that handles the name apply it; a control
// of the wrong kind is left as it was. Grid styles are computed at Refresh and keep their values
// until the next one, whatever happens to the colour settings in between. Those settings and the
// suite's registry are global, so tests that alter them put them back.
TEST(StyleProviders, NamesTheyHandle)
{
    TGridStyles grid;
    TPCStyles pages;
    TGaugeStyles gauge;
    TStandardStyles standard;
    TChartStyles charts;
    TG32ChartsStyles lineCharts;
    // Case matters to the grid provider and both chart providers but not to the pages, gauge and
    // standard ones. The grid provider also takes Def, the beginning of a sheet's name, yet
    // refuses the empty string, which begins any name.
    const struct {
        const IThemeElementMgr* provider;
        const char* name;
        bool handled;
    } cases[] = {
        {&grid, "DefStyleSheet", true},         {&grid, "DisabledStyleSheet", true},
        {&grid, "Def", true},                   {&grid, "defstylesheet", false},
        {&grid, "StyleSheet", false},           {&grid, "", false},
        {&pages, "Pages", true},                {&pages, "pages", true},
        {&pages, "TOPPAGES", true},             {&pages, "Page", false},
        {&gauge, "gauge", true},                {&gauge, "Gauges", false},
        {&standard, "InfoHeader", true},        {&standard, "bottompanel", true},
        {&standard, "AttrLabel", true},         {&standard, "INFOLABEL", true},
        {&standard, "Label", false},            {&charts, "Chart.Default", true},
        {&charts, "Chart.Dark", true},          {&charts, "Chart.Light", true},
        {&charts, "chart.default", false},      {&charts, "Chart.Light3D", false},
        {&lineCharts, "G32Chart.Default", true}, {&lineCharts, "G32Chart.Light", true},
        {&lineCharts, "G32Chart.Dark", true},   {&lineCharts, "g32chart.dark", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.provider->HandlesStyle(QLatin1String(c.name)), c.handled) << c.name;
}

// A provider that records what reaches it.
class RecordingProvider : public IThemeElementMgr {
public:
    explicit RecordingProvider(QString name) : name_(std::move(name)) {}
    bool HandlesStyle(const QString& name) const override { return name == name_; }
    void Refresh() override { ++refreshes; }
    void ApplyStyle(const QString& name, QObject*) override { applied << name; }
    QStringList applied;
    int refreshes = 0;

private:
    QString name_;
};

TEST(StyleRegistry, FirstProviderThatKnowsTheNameApplies)
{
    TStyleRegistry registry;
    // Two providers claim A, so a name recorded by the second one would betray a wrong order or a
    // double application.
    auto first = std::make_shared<RecordingProvider>(QStringLiteral("A"));
    auto second = std::make_shared<RecordingProvider>(QStringLiteral("A"));
    auto third = std::make_shared<RecordingProvider>(QStringLiteral("B"));
    registry.Register(first);
    registry.Register(second);
    registry.Register(third);
    QObject control;
    EXPECT_TRUE(registry.ApplyStyle(QStringLiteral("A"), &control));
    EXPECT_TRUE(registry.ApplyStyle(QStringLiteral("B"), &control));
    EXPECT_FALSE(registry.ApplyStyle(QStringLiteral("C"), &control));
    EXPECT_EQ(first->applied, QStringList{QStringLiteral("A")});
    EXPECT_TRUE(second->applied.isEmpty());
    EXPECT_EQ(third->applied, QStringList{QStringLiteral("B")});
    registry.Refresh();
    EXPECT_EQ(first->refreshes + second->refreshes + third->refreshes, 3);
    // Unregister goes by the raw pointer, and the test's shared_ptr still owns the provider. With
    // the first one gone, the second claimant of A gets its turn.
    registry.Unregister(first.get());
    registry.ApplyStyle(QStringLiteral("A"), &control);
    EXPECT_EQ(second->applied, QStringList{QStringLiteral("A")});
}

TEST(StyleRegistry, TheSuiteRegistryInOrderAndRefreshedWithTheTheme)
{
    TStyleRegistry& registry = StyleRegistry();
    // The positions matter because the first match wins. The count may exceed 6, since further
    // providers can be registered, and the assertion ends the test before an index beyond the end
    // is used.
    ASSERT_GE(registry.Count(), 6);
    EXPECT_NE(dynamic_cast<TGridStyles*>(registry.Provider(0)), nullptr);
    EXPECT_NE(dynamic_cast<TPCStyles*>(registry.Provider(1)), nullptr);
    EXPECT_NE(dynamic_cast<TGaugeStyles*>(registry.Provider(2)), nullptr);
    EXPECT_NE(dynamic_cast<TStandardStyles*>(registry.Provider(3)), nullptr);
    EXPECT_NE(dynamic_cast<TChartStyles*>(registry.Provider(4)), nullptr);
    EXPECT_NE(dynamic_cast<TG32ChartsStyles*>(registry.Provider(5)), nullptr);

    auto probe = std::make_shared<RecordingProvider>(QStringLiteral("Probe"));
    RegisterStyleProvider(probe);
    InitVisualTheme();
    EXPECT_EQ(probe->refreshes, 1);
    // The registry lives on after this test, so the probe has to leave it, or later refreshes
    // would still reach it.
    registry.Unregister(probe.get());

    // Wrong kinds of control and unknown names change nothing.
    QTabWidget tabs;
    // Three ways to miss: a name whose provider expects another control, a name nobody handles,
    // and a valid name with no control. A new QTabWidget has documentMode off, so false means
    // untouched.
    ApplyStyle(QStringLiteral("Gauge"), &tabs);
    ApplyStyle(QStringLiteral("NoSuchStyle"), &tabs);
    ApplyStyle(QStringLiteral("Pages"), nullptr);
    EXPECT_FALSE(tabs.documentMode());
}

TEST(ControlStyles, PagesGaugeLabelsPanelsAndShapes)
{
    InitColorUtils(32);
    QTabWidget tabs;
    ApplyStyle(QStringLiteral("TopPages"), &tabs);
    EXPECT_TRUE(tabs.documentMode());
    EXPECT_TRUE(tabs.tabBar()->testAttribute(Qt::WA_Hover));
    ApplyStyle(QStringLiteral("pages"), &tabs);
    EXPECT_FALSE(tabs.documentMode());

    TSimpleGauge gauge;
    ApplyStyle(QStringLiteral("Gauge"), &gauge);
    EXPECT_EQ(gauge.Background().Color, clWindow);
    EXPECT_EQ(gauge.Scale().Color, DarkenColor(OfficeBackColor2(), 35));
    EXPECT_EQ(gauge.Arrow().Color, BlendColors(clBlue, OfficeBackColor2(), 25));
    EXPECT_EQ(gauge.Scale().WarnColor, clRed);
    EXPECT_EQ(gauge.Scale().NormalColor, clYellow);
    // With 8 the gauge takes a fixed scale colour and plain clBlue instead of shades computed from
    // the office colours. The call with 32 further down brings the computed colours back for the
    // remaining checks.
    InitColorUtils(8);
    ApplyStyle(QStringLiteral("Gauge"), &gauge);
    EXPECT_EQ(gauge.Scale().Color, TColor(0xC08080));
    EXPECT_EQ(gauge.Arrow().Color, clBlue);
    InitColorUtils(32);

    TExLabel attr(QStringLiteral("Name:"));
    ApplyStyle(QStringLiteral("AttrLabel"), &attr);
    // A transparent label would not show its Window colour, so the style must turn transparency
    // off.
    EXPECT_FALSE(attr.Transparent());
    EXPECT_EQ(QColorToColor(attr.palette().color(QPalette::Window)), LightenColor(SkinWindowColor, 35));
    QLabel info;
    ApplyStyle(QStringLiteral("InfoLabel"), &info);
    EXPECT_EQ(info.palette().color(QPalette::WindowText), QColor(0x49, 0x49, 0x49));

    TShape header;
    ApplyStyle(QStringLiteral("InfoHeader"), &header);
    EXPECT_EQ(header.BrushColor(), DarkenColor(OfficeBackColor1(), 5));
    EXPECT_EQ(header.PenColor(), OfficeFrameColor());
    QFrame panel;
    ApplyStyle(QStringLiteral("BottomPanel"), &panel);
    EXPECT_TRUE(panel.autoFillBackground());
    // SkinWindowColor may be a system colour such as clBtnFace, while the palette holds plain RGB,
    // so ColorToRGB resolves it before comparing.
    EXPECT_EQ(QColorToColor(panel.palette().color(QPalette::Window)), ColorToRGB(SkinWindowColor));
    // A label is not a panel.
    QLabel notPanel;
    const QPalette before = notPanel.palette();
    // QLabel derives from QFrame, so a test for QFrame alone would take it for a panel.
    ApplyStyle(QStringLiteral("BottomPanel"), &notPanel);
    EXPECT_EQ(notPanel.palette(), before);
}

// The colour rules depend on DarkSystemColors, which the test sets.
class GridStylesTest : public ::testing::Test {
protected:
    void SetUp() override { InitColorUtils(32); }
    // The tests set DarkSystemColors directly. InitColorUtils has to run before the refresh, so
    // that the shared providers recompute from the reset colours rather than from a test's.
    void TearDown() override
    {
        InitColorUtils(32);
        RefreshStyleProviders();
    }
    void UseDarkSystemColors(bool dark)
    {
        // The flag comes first, since Refresh reads it while computing the styles.
        DarkSystemColors = dark;
        grid.Refresh();
    }
    // A provider of the test's own, with its own repository.
    TGridStyles grid;
};

TEST_F(GridStylesTest, SheetsByViewKind)
{
    UseDarkSystemColors(false);
    const TGridStyleRepository& repository = grid.Repository();
    EXPECT_EQ(repository.SheetNames().size(), 6);
    EXPECT_EQ(repository.FindSheet(QStringLiteral("DisabledStyleSheet4TableView"))->Caption,
              QStringLiteral("High Contrast White"));

    QStandardItemModel model(3, 2);
    QTableView table;
    table.setModel(&model);
    // The sheet's full name is the style name, the digit 4 and the view kind: DefStyleSheet on a
    // QTableView becomes DefStyleSheet4TableView.
    grid.ApplyStyle(QStringLiteral("DefStyleSheet"), &table);
    table.show();  // polishing must not undo the colours
    QApplication::processEvents();
    const TGridStyle content = repository.Style(QStringLiteral("cxsContent"));
    const TGridStyle odd = repository.Style(QStringLiteral("cxsContentOdd"));
    EXPECT_EQ(content.Color, LightenColor(clWindow, 5));
    EXPECT_EQ(odd.Color, LightenColor(clWindow, 20));
    EXPECT_EQ(repository.Style(QStringLiteral("cxsSelection")).Color, LightenColor(clHighlight, 33));
    EXPECT_EQ(QColorToColor(table.palette().color(QPalette::Base)), content.Color);
    EXPECT_EQ(QColorToColor(table.palette().color(QPalette::AlternateBase)), odd.Color);
    // If clWindow is so light that both shades come out equal, striping would show nothing and
    // stays off, so the expectation compares them instead of demanding true.
    EXPECT_EQ(table.alternatingRowColors(), content.Color != odd.Color);
    EXPECT_EQ(QColorToColor(table.horizontalHeader()->palette().color(QPalette::Button)), OfficeBackColor2());
    EXPECT_EQ(table.property("styleSheetName").toString(), QStringLiteral("DefStyleSheet4TableView"));
    EXPECT_EQ(QColorToColor(table.property("gridLineColor").value<QColor>()),
              TGridStyles::GridLineColor(content.Color));
    EXPECT_EQ(TGridStyles::GridLineColor(clWhite), DarkenColor(clWhite, 10));
    EXPECT_EQ(TGridStyles::GridLineColor(clBlack), LightenColor(clBlack, 10));

    QTreeView tree;
    // The property names the view kind, so the tree view gets the banded sheet here.
    tree.setProperty("kalGridView", QStringLiteral("BandedTableView"));
    grid.ApplyStyle(QStringLiteral("DisabledStyleSheet"), &tree);
    EXPECT_EQ(tree.property("styleSheetName").toString(), QStringLiteral("DisabledStyleSheet4BandedTableView"));
    EXPECT_EQ(QColorToColor(tree.palette().color(QPalette::Base)), clWhite);

    // "Def" begins a sheet's name, but there is no sheet "Def4TableView".
    QTableView other;
    const QPalette before = other.palette();
    grid.ApplyStyle(QStringLiteral("Def"), &other);
    EXPECT_EQ(other.palette(), before);
    EXPECT_FALSE(other.property("styleSheetName").isValid());
}

TEST_F(GridStylesTest, DarkSystemColours)
{
    UseDarkSystemColors(true);
    const TGridStyleRepository& repository = grid.Repository();
    // With dark system colours, content and selection use the system colours as they are; in the
    // light case content is lightened by 5 and the selection by 33.
    EXPECT_EQ(repository.Style(QStringLiteral("cxsContent")).Color, ColorToRGB(clWindow));
    EXPECT_EQ(repository.Style(QStringLiteral("cxsContentEven")).Color, BlendColors(clWindow, clHighlight, 97));
    EXPECT_EQ(repository.Style(QStringLiteral("cxsHeader")).Color, ColorToRGB(clBtnFace));
    EXPECT_EQ(repository.Style(QStringLiteral("cxsSelection")), (TGridStyle{clHighlight, clHighlightText}));
    EXPECT_EQ(repository.Style(QStringLiteral("cxsGroup")).Color, ColorToRGB(clWindow));
    // GridLineColor is static and depends on the global flag at the time of the call, not on a
    // repository, so white is now darkened by 5 rather than 10.
    EXPECT_EQ(TGridStyles::GridLineColor(clWhite), DarkenColor(clWhite, 5));
}

// Two providers (two programs' registries, or a test's beside the suite's)
// compute their styles each into their own repository.
TEST_F(GridStylesTest, EachProviderKeepsItsOwnStyles)
{
    UseDarkSystemColors(true);
    TGridStyles light;
    // Set directly, because UseDarkSystemColors would refresh grid as well. Grid must keep the
    // dark styles of its own last refresh while light computes new ones.
    DarkSystemColors = false;
    light.Refresh();
    const TColor darkHeader = grid.Repository().Style(QStringLiteral("cxsHeader")).Color;
    const TColor lightHeader = light.Repository().Style(QStringLiteral("cxsHeader")).Color;
    EXPECT_EQ(darkHeader, ColorToRGB(clBtnFace));
    EXPECT_EQ(lightHeader, OfficeBackColor2());
    // If the two headers were equal, the test could not tell separate repositories from a shared
    // one.
    ASSERT_NE(darkHeader, lightHeader);
    EXPECT_EQ(grid.Repository().Style(QStringLiteral("cxsSelection")), (TGridStyle{clHighlight, clHighlightText}));
    EXPECT_EQ(light.Repository().Style(QStringLiteral("cxsSelection")).Color, LightenColor(clHighlight, 33));
}

TEST(ChartStyles, TheThreeStylesOnAChart)
{
    InitColorUtils(32);
    for (const char* name : {"Chart.Default", "Chart.Dark", "Chart.Light"}) {
        TChart chart;
        // Switched on first, so that the false read later must come from the style.
        chart.SetProperty(QStringLiteral("Legend.Visible"), QStringLiteral("True"));
        ApplyStyle(QLatin1String(name), &chart);
        const TChartLook& look = chart.Look();
        const bool light = QLatin1String(name) == QLatin1String("Chart.Light");
        // Default and Dark share the darkened wall; Light alone brightens it. The grid lines below
        // are darker than a light wall and lighter than a dark one, so they stand out either way.
        const TColor wall = light ? LightenColor(OfficeChartColor1(), 30) : DarkenColor(OfficeChartColor1(), 40);
        EXPECT_EQ(look.BackWall.Color, wall) << name;
        EXPECT_EQ(look.LeftAxis.Grid.Style, TChartPenStyle::psSolid) << name;
        EXPECT_EQ(look.BottomAxis.Grid.Color,
                  IsLightColor(wall) ? DarkenColor(wall, 15) : LightenColor(wall, 20))
            << name;
        EXPECT_TRUE(look.Gradient.Visible) << name;
        EXPECT_EQ(look.Gradient.Direction, TGradientDirection::gdBottomTop);
        EXPECT_EQ(look.Gradient.StartColor, OfficeChartColor1());
        EXPECT_EQ(look.Gradient.EndColor, LightenColor(OfficeChartColor2(), 20));
        EXPECT_EQ(look.Gradient.MidColor, look.Gradient.EndColor);
        EXPECT_FALSE(look.Legend.Visible) << "from the default style";
        EXPECT_EQ(look.Chart3DPercent, 20);
    }
}

// A stand-in for the performance views' line chart.
class FakeLineChart : public QObject, public IG32StyledChart {
public:
    // Copies the lines during the call instead of keeping the pointer. A null list still counts as
    // applied but leaves no lines.
    void ApplyStyleParams(const TParamList* params) override
    {
        ++applied;
        for (int i = 0; params && i < params->Count(); ++i)
            lines << params->GetLine(i);
    }
    // The provider asks the chart for this value and hands it back as DataLabelsKind=2, one of the
    // common lines checked below.
    int DataLabelsKind() const override { return 2; }
    void SetDataLabelsVisible(bool visible) override { labelsVisible = visible; }
    void SetShowLegend(bool show) override { legend = show; }

    int applied = 0;
    QStringList lines;
    // Both flags start true, so false afterwards proves that the provider switched them off.
    bool labelsVisible = true;
    bool legend = true;
};

TEST(ChartStyles, LineChartStylesGoAsParameters)
{
    const struct {
        const char* name;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {"G32Chart.Default",
         {"CanvasBorder=True", "CanvasBorderColor=$00555555", "DataPlotKind=1", "GridLineColor=$00CECECE",
          "GridBandsKind=2", "GridBandsOddColor=clWhite"},
         {"BackgroundSolidColor", "LegendBorder"}},
        {"G32Chart.Light",
         {"BackgroundSolidColor=$00F8F8F8", "DataPlotKind=0", "DataPlotShadow=True", "GridBandsKind=1"},
         {"BackgroundGradientStartColor", "GridBandsOddColor"}},
        {"G32Chart.Dark",
         {"BackgroundSolidColor=clWhite", "CanvasBorder=False", "DataPlotKind=3", "BaseFontColor=$005A5048",
          "LegendBorder=True", "LegendGradientColor=$00F3F3F3"},
         {"CanvasBorderColor"}},
    };
    for (const auto& c : cases) {
        FakeLineChart chart;
        ApplyStyle(QLatin1String(c.name), &chart);
        EXPECT_EQ(chart.applied, 1);
        EXPECT_FALSE(chart.legend);
        EXPECT_FALSE(chart.labelsVisible);
        for (const char* common : {"DataLabelsKind=2", "BaseFontName=Verdana", "BaseFontSize=6",
                                   "YAxisTitlePadding=0", "TopMargin=6", "LeftMargin=0", "RightMargin=3",
                                   "BottomMargin=2"})
            EXPECT_TRUE(chart.lines.contains(QLatin1String(common))) << c.name << " " << common;
        for (const QString& line : c.present)
            EXPECT_TRUE(chart.lines.contains(line)) << c.name << " " << qPrintable(line);
        // The equals sign makes the name match whole. Dark, for example, has CanvasBorder=False
        // but must have no CanvasBorderColor line, and a bare prefix could also hit longer names.
        for (const QString& name : c.absent)
            for (const QString& line : chart.lines)
                EXPECT_FALSE(line.startsWith(name + QLatin1Char('='))) << c.name << " " << qPrintable(line);
    }
    // A chart style name is not a line-chart style, and a TChart is not a line chart.
    FakeLineChart chart;
    // TChartStyles handles this name, but the fake chart is no TChart, so nothing arrives.
    ApplyStyle(QStringLiteral("Chart.Default"), &chart);
    EXPECT_EQ(chart.applied, 0);
    TChart plainChart;
    ApplyStyle(QStringLiteral("G32Chart.Default"), &plainChart);
    EXPECT_TRUE(TG32ChartsStyles::StyleParams(QStringLiteral("G32Chart.None"), 0).isEmpty());
}

} // namespace
