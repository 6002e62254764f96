// The template editor's four panels against real chart windows: what
// they show, what they write into the chart template and when they keep
// still.
#include "reporter/editor/ChartDescriptionsPopup.h"
#include "reporter/editor/PagePopup.h"
#include "reporter/editor/SelectionPopup.h"
#include "reporter/editor/SeriesDataSource.h"
#include "reporter/editor/SeriesPopup.h"
#include "reporter/editor/SeriesScale.h"
#include "reporter/model/ChartTemplate.h"
#include "reporter/model/SeriesDescription.h"
#include "reporter/model/TrendMessages.h"
#include "reporter/view/ToolManager.h"
#include "reporter/view/TrendChartWin.h"
#include "trendcommon/ui/DateRangeFrame.h"
#include "trendcommon/ui/DateSelectionDialog.h"
#include "trendcommon/ui/PopupForm.h"
#include "ui/Chart.h"
#include "foundation/ChartPalette.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Writes the description into memory and hands back the bytes, so that two states can be compared
// as a whole instead of field by field. The series descriptions are compared separately where this
// is used.
QByteArray Saved(const TChartDesc& desc)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    desc.Save(buffer);
    return buffer.data();
}

// The order of the members matters: they are destroyed from the last to the first, so the panels
// go before the window, the window before the template it points to, and the message list last,
// since the window's message callback writes to it. Each test gets a fresh fixture.
struct PanelsTest : ::testing::Test {
    QStringList messages;
    std::shared_ptr<TToolManager> manager = std::make_shared<TToolManager>();
    // The template's present stands still: the panel works periods out
    // against it.
    TChartTemplate chartTemplate{TPeriodClock([] { return QDateTime(QDate(2024, 8, 20), QTime(10, 30)); })};
    TTrendChartWin window;
    TChartDescriptionsPopup descriptions;
    TSeriesPopup series;
    TSelectionPopup selection;
    TPgvReportPagePopup page;

    PanelsTest()
    {
        window.SetTrendMessages(std::make_shared<TTrendMessages>([this](const QString& text) { messages << text; }));
        // The element type has to be spelled out: the four addresses have four different types, so
        // a bare braced list could not be deduced.
        for (QObject* tool : std::initializer_list<QObject*>{&descriptions, &series, &selection, &page})
            manager->AddTool(tool);
        descriptions.SetToolManager(manager);
        chartTemplate.Params.Title = {QStringLiteral("$Analyze"), QStringLiteral("Load of $Range")};
        // Comma-separated fields in the stored form. The third is the scale factor: 0.0001 in the
        // second row is shown as "x0.0001", and 0.0009765625 in the third is 1/1024, shown as
        // "KB".
        chartTemplate.SeriesDescriptions = {QStringLiteral("Server\\% Utilization,clRed,1,0,0,0,1"),
                                            QStringLiteral("Server\\Cache Buffers,clBlue,0.0001,2,0,1,1"),
                                            QStringLiteral("Server\\Memory,clGreen,0.0009765625,1,0,0,3")};
        window.SetToolManager(manager);
    }
    // Kept out of the constructor so that a test can change the template before any panel reads
    // it. The window gets the template and refreshes before it is bound, so the panels load from a
    // chart that is already built.
    void BindTemplate()
    {
        window.SetChartDesc(&chartTemplate);
        window.RefreshChart();
        manager->Bind(&window);
    }
};

// Looks at direct children only and lets labels stay enabled. A child also counts as disabled when
// its panel is, because Qt passes that state down; a panel with no children gives true.
bool AllChildrenDisabled(QWidget& panel)
{
    for (QWidget* child : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isEnabled() && !qobject_cast<QLabel*>(child))
            return false;
    return true;
}

TEST_F(PanelsTest, WithoutAChartEveryPanelIsEmptyAndDisabled)
{
    // Binding before unbinding matters: the state checked is the one left after a chart has gone,
    // not just the one the panels were constructed with.
    BindTemplate();
    manager->Unbind(&window);
    for (QWidget* panel : std::initializer_list<QWidget*>{&descriptions, &series, &selection, &page}) {
        SCOPED_TRACE(panel->objectName().toStdString());
        EXPECT_TRUE(AllChildrenDisabled(*panel));
    }
    EXPECT_EQ(descriptions.StyleBox()->text(), QStringLiteral("<Default Style>"));
    EXPECT_TRUE(descriptions.Header()->toPlainText().isEmpty());
    EXPECT_EQ(series.Source()->rowCount(), 0);
    // An index of -1 is how a combo box says that nothing is selected, as opposed to showing its
    // first entry.
    EXPECT_EQ(selection.Duration()->currentIndex(), -1) << "no choice shown";
    EXPECT_EQ(page.Layout()->currentText(), QStringLiteral("2 x 2"));
    EXPECT_FALSE(page.PageBreak()->isChecked());
}

// Filling a control raises the same change signals as a user's edit. If a panel took its own
// loading for an edit, it would write back what it had just read, so this compares the template
// before and after two reloads.
TEST_F(PanelsTest, LoadingAChartShowsItAndWritesNothingBack)
{
    BindTemplate();
    EXPECT_EQ(descriptions.Header()->toPlainText(), QStringLiteral("$Analyze\nLoad of $Range"));
    EXPECT_TRUE(descriptions.Header()->isEnabled());
    EXPECT_EQ(series.Source()->rowCount(), 3);
    // The chart changes; every panel reloads and the template stays as it is.
    window.SetTitleLines({QStringLiteral("Other $DateFrom")});
    // Both copies are taken after the title change and before the reloads, so only the reloading
    // itself can make them differ.
    const QByteArray before = Saved(chartTemplate);
    const QStringList descriptionsBefore = chartTemplate.SeriesDescriptions;
    manager->Notify(tnRebuilt);
    manager->Reload();
    EXPECT_EQ(descriptions.Header()->toPlainText(), QStringLiteral("Other $DateFrom"));
    EXPECT_EQ(Saved(chartTemplate), before);
    EXPECT_EQ(chartTemplate.SeriesDescriptions, descriptionsBefore);

    // A real edit goes to the chart.
    descriptions.Header()->setPlainText(QStringLiteral("Edited"));
    // setPlainText emits textChanged just as typing does, so the header's write path runs here.
    // With the checks above, this shows that the panel tells its own loading from an edit.
    EXPECT_EQ(window.GetTitleLines(), QStringList{QStringLiteral("Edited")});
}

TEST_F(PanelsTest, VariablesReplaceTheSelectionAndAlignmentTurnsRound)
{
    BindTemplate();
    QPlainTextEdit* header = descriptions.Header();
    header->setPlainText(QStringLiteral("From XXX on"));
    QTextCursor cursor = header->textCursor();
    // Selects "XXX": in "From XXX on" it covers positions 5 up to 8. KeepAnchor leaves the anchor
    // at 5 while the cursor moves to 8.
    cursor.setPosition(5);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    // textCursor() returned a copy, so the selection takes effect in the editor only once it is
    // set back.
    header->setTextCursor(cursor);
    const QList<QAction*> items = descriptions.VariableMenu(TChartDescriptionsPopup::txHeader)->actions();
    // An assertion that ends the test, because the lines below index into the list.
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[2]->text(), QStringLiteral("Date From"));
    items[2]->trigger();
    EXPECT_EQ(header->toPlainText(), QStringLiteral("From $DateFrom on"));
    EXPECT_EQ(window.GetTitleLines(), QStringList{QStringLiteral("From $DateFrom on")});

    // The alignment has three values and each click moves to the next, so three clicks come back
    // to the start whatever it was. The fourth must give (start + 1) % 3 on the chart's title, for
    // example 0 when the start was 2.
    const int start = descriptions.Alignment(TChartDescriptionsPopup::txHeader);
    for (int i = 0; i < 3; ++i)
        descriptions.AlignButton(TChartDescriptionsPopup::txHeader)->click();
    EXPECT_EQ(descriptions.Alignment(TChartDescriptionsPopup::txHeader), start);
    descriptions.AlignButton(TChartDescriptionsPopup::txHeader)->click();
    EXPECT_EQ(int(window.GetChart()->Look().Title.Alignment), (start + 1) % 3);

    // The style is changed on the template itself, not through the panel, so the notification is
    // sent to have the panels read it again.
    chartTemplate.SetStyleSource(ssStyleFile);
    chartTemplate.SetStyleFile(QStringLiteral("Blue.sty"));
    manager->Notify(tnRebuilt);
    EXPECT_EQ(descriptions.StyleBox()->text(), QStringLiteral("Blue.sty"));
}

// A plain TChartDesc has series but no stored series descriptions to edit. One series is added so
// that the empty grid comes from the kind of chart and not from a chart without series.
TEST_F(PanelsTest, ANonTemplateChartLeavesTheSeriesGridEmptyAndDisabled)
{
    TChartDesc plain;
    plain.AddSeries();
    window.SetChartDesc(&plain);
    manager->Bind(&window);
    EXPECT_EQ(series.Source()->rowCount(), 0);
    EXPECT_FALSE(series.Grid()->isEnabled());
    EXPECT_FALSE(series.AddAction()->isEnabled());
    EXPECT_FALSE(page.Layout()->isEnabled());
    EXPECT_FALSE(page.ChartCreation()->isEnabled());
}

TEST_F(PanelsTest, ScaleItemsOfStoredFactors)
{
    const struct {
        double factor;
        const char* item;
    } cases[] = {{1, "x1"},          {0.1, "x0.1"},        {0.0001, "x0.0001"}, {0.000001, "x0.000001"},
                 {1.0 / 1024, "KB"}, {1.0 / 1048576, "MB"}, {1.0 / 1073741824, "GB"}};
    for (const auto& c : cases) {
        // Names the scale item in any failure message, as all cases share the same checks.
        SCOPED_TRACE(c.item);
        const int item = seriesscale::ScaleItemOf(c.factor);
        // ScaleItemOf gives -1 for a factor not in the list, so this must hold before the result
        // is used as an index.
        ASSERT_GE(item, 0);
        EXPECT_EQ(seriesscale::ScaleItems()[item], QString::fromLatin1(c.item));
        // Compared exactly, without a tolerance: a factor must survive the trip to a list item and
        // back unchanged, or merely showing it could alter what is stored.
        EXPECT_EQ(seriesscale::ScaleFactor(item), c.factor);
    }
    EXPECT_EQ(seriesscale::ScaleItemOf(0.5), -1);
    // Four significant digits are shown: 0.00012345678 is rounded to 0.0001235.
    EXPECT_EQ(seriesscale::ScaleText(0.00012345678), QStringLiteral("x0.0001235"));

    // The panel shows the focused row's stored factor.
    BindTemplate();
    series.FocusRow(1);
    EXPECT_EQ(series.ScaleList()->currentText(), QStringLiteral("x0.0001"));
    EXPECT_EQ(series.FuncList()->currentText(), QStringLiteral("Maximum"));
    series.FocusRow(2);
    EXPECT_EQ(series.ScaleList()->currentText(), QStringLiteral("KB"));
    series.ScaleList()->setCurrentIndex(int(seriesscale::ScaleItems().indexOf(QStringLiteral("MB"))));
    // Only the focused row's text is read back. Exact equality also means the factor was written
    // with enough digits to give 1/1048576 again when parsed.
    EXPECT_EQ(TSeriesDescription::Parse(chartTemplate.SeriesDescriptions[2], 0).Multiplier, 1.0 / 1048576);
}

// A pen is either dashed or wide here: choosing a style other than solid disables the width list,
// and a width above 1 disables the style list. Both are open at first because row 0 is solid with
// width 1.
TEST_F(PanelsTest, LineStyleAndWidthExcludeEachOther)
{
    // Set before binding, so that the panel loads a line chart and offers the line controls.
    chartTemplate.Params.ChartStyle = ctLine;
    BindTemplate();
    series.FocusRow(0);
    EXPECT_TRUE(series.LineWidthList()->isEnabled());
    EXPECT_TRUE(series.LineStyleList()->isEnabled());
    series.LineStyleList()->setCurrentText(QStringLiteral("psDash"));
    EXPECT_FALSE(series.LineWidthList()->isEnabled());
    EXPECT_EQ(TSeriesDescription::Parse(chartTemplate.SeriesDescriptions[0], 0).PenStyle, 1);
    // The dash has to go first, as it is what keeps the width list disabled.
    series.LineStyleList()->setCurrentText(QStringLiteral("psSolid"));
    series.LineWidthList()->setCurrentText(QStringLiteral("3"));
    EXPECT_FALSE(series.LineStyleList()->isEnabled());
    EXPECT_EQ(TSeriesDescription::Parse(chartTemplate.SeriesDescriptions[0], 0).PenWidth, 3);
    // Bar styles only show for bar charts.
    EXPECT_TRUE(series.BarStyleButton()->isHidden());
    series.ChartTypeList()->setCurrentIndex(ctVertBar);
    EXPECT_EQ(window.GetChartType(), ctVertBar);
    // isHidden() is used because the panel itself is never shown. isVisible() would be false for
    // every control in it, while isHidden() tells only whether the control was hidden itself.
    EXPECT_FALSE(series.BarStyleButton()->isHidden());
    EXPECT_TRUE(series.LineWidthList()->isHidden());
    // The position in the menu is not the stored number: the second entry is stored as bar style
    // 6.
    series.BarStyleButton()->menu()->actions()[1]->trigger();  // "Gradient"
    EXPECT_EQ(TSeriesDescription::Parse(chartTemplate.SeriesDescriptions[0], 0).BarStyle, 6);
}

TEST_F(PanelsTest, AddDeleteAndReorderSeries)
{
    BindTemplate();
    // Stands in for the counter selection; returning true accepts the choice. The same counter is
    // given twice on purpose, to show that the colour depends on the row and not on the path.
    series.SelectCounters = [](QWidget*, TSeriesPopup::TCounterChoice& choice) {
        choice.Counters = {QStringLiteral("Server\\Disk"), QStringLiteral("Server\\Disk")};
        choice.Scale = 0.001;
        choice.Function = 1;
        return true;
    };
    series.AddAction()->trigger();
    // Three rows from the fixture and two new ones. The test stops here otherwise, because rows 3
    // and 4 are read next.
    ASSERT_EQ(chartTemplate.SeriesDescriptions.size(), 5);
    const TSeriesDescription a = TSeriesDescription::Parse(chartTemplate.SeriesDescriptions[3], 0);
    const TSeriesDescription b = TSeriesDescription::Parse(chartTemplate.SeriesDescriptions[4], 0);
    EXPECT_EQ(a.Path, QStringLiteral("Server\\Disk"));
    EXPECT_NE(a.Color, b.Color) << "the same counter twice, two colours";
    // The palette index is the row's own index: the first new row is row 3 and takes colour 3.
    EXPECT_EQ(a.Color, qint32(ChartPaletteColor(3)));
    EXPECT_EQ(a.Multiplier, 0.001);
    EXPECT_EQ(a.ValueKind, 1);
    EXPECT_EQ(a.BarStyle, 0);
    EXPECT_EQ(a.PenWidth, 1);

    // Row 0 cannot go up and row 4, the last, cannot go down. Both moves must leave the list as it
    // was, without wrapping round.
    const QStringList before = chartTemplate.SeriesDescriptions;
    series.FocusRow(0);
    series.MoveFocused(-1);
    series.FocusRow(4);
    series.MoveFocused(+1);
    EXPECT_EQ(chartTemplate.SeriesDescriptions, before) << "no move past either end";
    series.FocusRow(0);
    QTest::keyClick(series.Grid(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(chartTemplate.SeriesDescriptions[1], before[0]);
    // The focus follows the moved series from row 0 to row 1, so the deletion below acts on that
    // same series, before[0].
    EXPECT_EQ(series.FocusedRow(), 1);

    // Answers the question without a dialog. Returning false must keep all five rows; the same
    // action with true then removes one.
    series.confirm = [](const QString& text) {
        EXPECT_EQ(text, QStringLiteral("Do you want to delete selected series?"));
        return false;
    };
    series.DeleteAction()->trigger();
    EXPECT_EQ(chartTemplate.SeriesDescriptions.size(), 5);
    series.confirm = [](const QString&) { return true; };
    series.DeleteAction()->trigger();
    EXPECT_EQ(chartTemplate.SeriesDescriptions.size(), 4);
    EXPECT_FALSE(chartTemplate.SeriesDescriptions.contains(before[0]));
}

TEST_F(PanelsTest, PageLayoutEnablingAndStoring)
{
    BindTemplate();
    int changes = 0;
    // Counts the page view's change notifications while the panel writes into it.
    chartTemplate.PageView.OnChange = [&changes] { ++changes; };
    EXPECT_FALSE(page.Layout()->isEnabled()) << "no page break";
    page.PageBreak()->setChecked(true);
    EXPECT_TRUE(page.Layout()->isEnabled());
    EXPECT_TRUE(chartTemplate.PageView.PageBreak);
    // The height can be edited only with a page break and the single unrotated chart. Each case is
    // applied on top of the one before, so the second differs from the first only by the page
    // break.
    const struct {
        const char* layout;
        bool pageBreak;
        bool height;
    } cases[] = {{"Single chart on page", true, true},
                 {"Single chart on page", false, false},
                 {"2 x 2", true, false},
                 {"Single chart rotated", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        page.PageBreak()->setChecked(c.pageBreak);
        page.Layout()->setCurrentText(QString::fromLatin1(c.layout));
        EXPECT_EQ(page.ChartHeight()->isEnabled(), c.height);
    }
    page.PageBreak()->setChecked(true);
    page.Layout()->setCurrentText(QStringLiteral("Single chart on page"));
    page.ChartHeight()->setValue(640);
    page.ChartCreation()->setCurrentIndex(0);
    // The layout is stored as a number: "Single chart on page" is 1.
    EXPECT_EQ(chartTemplate.PageView.Layout, 1);
    EXPECT_EQ(chartTemplate.PageView.ChartHeight, 640);
    EXPECT_EQ(chartTemplate.ChartCreation(), ccPerServer);
    EXPECT_EQ(page.CreationInfo()->text(), QStringLiteral("Separate chart will be created for every server in report."));
    // Only that there were notifications is checked, since how many one edit causes is no rule of
    // the panel.
    EXPECT_GT(changes, 0);
    // Without a page break the values stay.
    page.PageBreak()->setChecked(false);
    EXPECT_FALSE(page.Layout()->isEnabled());
    EXPECT_EQ(chartTemplate.PageView.Layout, 1);
    EXPECT_EQ(chartTemplate.PageView.ChartHeight, 640);
}

TEST_F(PanelsTest, AnalysisKindsFollowTheDuration)
{
    chartTemplate.Params.PeriodKind = pkMonth;
    // A kind that months offer and days do not, so that the change of duration below has something
    // to replace.
    chartTemplate.Params.AnalysisKind = akByDaysOfMonth;
    BindTemplate();
    EXPECT_EQ(selection.AnalysisType()->currentText(), QStringLiteral("Distribution by Days of Month"));
    EXPECT_EQ(selection.AnalysisType()->count(), 5);
    // VisibleKinds is a bit set with one bit per duration kind, so equality with a single bit
    // means that no other button is shown.
    EXPECT_EQ(selection.RangeFrame()->VisibleKinds(), 1u << dkMonth) << "only the duration's button";
    selection.Duration()->setCurrentText(QStringLiteral("Day"));
    // "Day" offers three kinds instead of five and distribution by days of month is not one of
    // them, so the selection falls back to trends, both in the list and in the template.
    EXPECT_EQ(selection.AnalysisType()->currentText(), QStringLiteral("Trends"));
    EXPECT_EQ(selection.AnalysisType()->count(), 3);
    EXPECT_EQ(chartTemplate.Params.AnalysisKind, akTrends);
    EXPECT_EQ(chartTemplate.Params.PeriodKind, pkDay);
    EXPECT_EQ(chartTemplate.Params.PeriodMode, pmCurrent);
    // The current day starts at midnight before the fixture's present, 20 August 2024, 10:30.
    EXPECT_EQ(chartTemplate.Params.From, QDateTime(QDate(2024, 8, 20), QTime(0, 0)));
}

TEST_F(PanelsTest, APreviousQuarterStoresItsQuarterIndexes)
{
    BindTemplate();
    selection.Duration()->setCurrentText(QStringLiteral("Quarter"));
    selection.DateMode()->setCurrentText(QStringLiteral("Report Previous"));
    const TTrendParam& p = chartTemplate.Params;
    EXPECT_EQ(p.PeriodKind, pkQuarter);
    EXPECT_EQ(p.PeriodMode, pmPrevious);
    // The present, 20 August 2024, lies in the third quarter, so the previous one runs from 1
    // April to 30 June. Quarters are numbered from 0, which makes the second quarter 1 in both
    // period numbers.
    EXPECT_EQ(p.From.date(), QDate(2024, 4, 1));
    EXPECT_EQ(p.To.date(), QDate(2024, 6, 30));
    EXPECT_EQ(p.PeriodFromNumber, 1);
    EXPECT_EQ(p.PeriodToNumber, 1);
    EXPECT_EQ(p.Granularity, DefaultGranularity(p.AnalysisKind, pkQuarter));
    // A previous period is worked out from the present, so there is nothing to choose in the range
    // frame until the mode is "Selected".
    EXPECT_FALSE(selection.RangeFrame()->isEnabled());
    selection.DateMode()->setCurrentText(QStringLiteral("Selected"));
    EXPECT_TRUE(selection.RangeFrame()->isEnabled());
}

TEST_F(PanelsTest, StoredValuesLockTheAnalysis)
{
    // The values are put in before binding, so the panels find them when they load. The lock
    // reaches beyond the selection panel: the function list of the series panel is disabled too.
    chartTemplate.AddSeries()->Values = {1, 2, 3};
    BindTemplate();
    EXPECT_FALSE(selection.Duration()->isEnabled());
    EXPECT_FALSE(selection.AnalysisType()->isEnabled());
    EXPECT_FALSE(selection.DateMode()->isEnabled());
    EXPECT_FALSE(selection.MaskEnabled()->isEnabled());
    EXPECT_FALSE(series.FuncList()->isEnabled());
}

TEST_F(PanelsTest, TheMaskCheckShowsWhetherTheMaskFilters)
{
    QByteArray mask = DefaultDayTimeMask();
    EXPECT_FALSE(TSelectionPopup::MaskFilters(mask)) << "all 97 bits of every day";
    // A day takes 13 bytes: 97 bits are 12 full bytes and one bit more. Byte 3 * 13 + 12 = 51
    // therefore holds just the last bit of the fourth day, which a check that stopped after 96
    // bits would miss.
    mask[3 * 13 + 12] = 0;  // bit 96 of the fourth day
    EXPECT_TRUE(TSelectionPopup::MaskFilters(mask));

    chartTemplate.Params.Mask = mask;
    BindTemplate();
    EXPECT_TRUE(selection.MaskEnabled()->isChecked());
    EXPECT_TRUE(selection.ChangeMask()->isEnabled());
    QByteArray edited;
    // Takes the place of the mask dialog: it changes the mask in place, keeps a copy to compare
    // with and returns true to accept.
    selection.EditMask = [&edited](QByteArray& m, QWidget*) {
        m[0] = 0;
        edited = m;
        return true;
    };
    selection.ChangeMask()->click();
    EXPECT_EQ(chartTemplate.Params.Mask, edited);
    // Unchecking changes the stored mask itself, not only the control, so the edited mask is no
    // longer in the template afterwards.
    selection.MaskEnabled()->setChecked(false);
    EXPECT_FALSE(TSelectionPopup::MaskFilters(chartTemplate.Params.Mask)) << "unchecking lets every time through";
    EXPECT_FALSE(selection.ChangeMask()->isEnabled());

    TChartTemplate open;
    open.Params.Mask = DefaultDayTimeMask();
    TTrendChartWin other;
    other.SetChartDesc(&open);
    // A second window is bound without unbinding the first. The check is worked out from the new
    // chart's mask, and the default mask filters nothing.
    manager->Bind(&other);
    EXPECT_FALSE(selection.MaskEnabled()->isChecked());
}

} // namespace
