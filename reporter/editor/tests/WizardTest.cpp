// The chart wizard: its page path and checks, the new chart it builds from
// the pages, predefined definitions from the Templates folders, and the
// chart its result gives on a chart window.
#include "reporter/editor/ChartWizard.h"

#include "reporter/ReporterState.h"
#include "reporter/model/ChartTemplate.h"
#include "reporter/model/SeriesDescription.h"
#include "reporter/model/TrendMessages.h"
#include "reporter/model/tests/ModelTestSupport.h"
#include "reporter/view/ChartViewer.h"
#include "reporter/view/TrendChartWin.h"
#include "trendcommon/ui/DateRangeFrame.h"
#include "trendcommon/ui/DateSelectionDialog.h"
#include "trendcommon/ui/PopupForm.h"
#include "ui/Chart.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <vector>

namespace {

const QString kCounter = QStringLiteral("Server\\% Utilization");

struct WizardTest : ::testing::Test {
    PrivateHome home;
    QStringList errors;
    // Replaces the two places where the wizard would wait for a user: error texts are collected in
    // the fixture, and the counter selection is always accepted with one counter. Call it before
    // moving through the pages.
    void Prepare(TChartWizard& wizard)
    {
        wizard.showError = [this](const QString& text) { errors << text; };
        wizard.SelectCounters = [](QWidget*, TChartWizard::TCounterChoice& choice) {
            choice.Counters = {kCounter};
            return true;
        };
    }
    // Next until the page is shown (or no Next is left).
    static void GoTo(TChartWizard& wizard, int page)
    {
        // The number of steps is limited because GoNext can refuse to leave a page, as the series
        // page does while it is empty, and the loop would then never end. Reaching the page is not
        // guaranteed, so callers assert it where it matters.
        for (int i = 0; i < TChartWizard::pgCount && wizard.ActivePageIndex() != page; ++i)
            wizard.GoNext();
    }
};

TEST_F(WizardTest, AnEmptyCategoryHasNoTemplateToTake)
{
    // The folder is created before the wizard, which offers the folders under Templates as its
    // categories.
    QDir().mkpath(QDir(reporter::TemplatesFolder()).filePath(QStringLiteral("Empty")));
    TChartWizard wizard;
    Prepare(wizard);
    EXPECT_EQ(wizard.Categories()->currentText(), QStringLiteral("Empty"));
    EXPECT_EQ(wizard.Definitions()->count(), 0);
    GoTo(wizard, TChartWizard::pgLayout);
    wizard.accept();
    // The list holds exactly one text, so the way to the last page raised no error: the missing
    // template is reported only on accepting.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Please select template file")});
    EXPECT_NE(wizard.result(), QDialog::Accepted);
}

TEST_F(WizardTest, SeriesEntriesTakeTheNextColourAndRectangleBars)
{
    TChartWizard wizard;
    Prepare(wizard);
    wizard.SetWay(TChartWizard::wyNew);
    wizard.GoNext();
    ASSERT_EQ(wizard.ActivePageIndex(), TChartWizard::pgSeries);
    wizard.GoNext();
    // With no series, Next reports the error and stays on the page.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Please add data series")});
    EXPECT_EQ(wizard.ActivePageIndex(), TChartWizard::pgSeries);
    wizard.AddSeries();
    wizard.AddSeries();
    ASSERT_EQ(wizard.SeriesList()->count(), 2);
    // The list items hold the same comma-separated text as a template's series descriptions, so
    // the same parser reads them.
    const TSeriesDescription a = TSeriesDescription::Parse(wizard.SeriesList()->item(0)->text(), 0);
    const TSeriesDescription b = TSeriesDescription::Parse(wizard.SeriesList()->item(1)->text(), 0);
    EXPECT_EQ(a.Path, kCounter);
    EXPECT_NE(a.Color, b.Color) << "the same counter twice, two colours";
    // Written as the data series panel writes: rectangle bars, width 1.
    EXPECT_EQ(a.BarStyle, 0);
    EXPECT_EQ(a.PenStyle, 0);
    EXPECT_EQ(a.PenWidth, 1);

    GoTo(wizard, TChartWizard::pgDescriptions);
    wizard.ChartType()->setCurrentIndex(ctVertBar);
    GoTo(wizard, TChartWizard::pgLayout);
    // The wizard is never shown, so isVisible() would be false in any case. isVisibleTo() asks
    // whether the button would appear if the wizard did.
    EXPECT_TRUE(wizard.SaveButton()->isVisibleTo(&wizard));
    wizard.accept();
    ASSERT_EQ(wizard.result(), QDialog::Accepted);
    // The caller owns the result. It is declared before the window below and so outlives it, which
    // the window needs as it is given only a plain pointer.
    std::unique_ptr<TChartTemplate> made = wizard.GetResultTemplate();
    ASSERT_NE(made, nullptr);

    // On a chart window the series draws rectangles.
    made->BuildSeries({{QStringLiteral("FS1"), 1}}, nullptr);
    ASSERT_EQ(made->SeriesCount(), 2);
    made->Series(0)->Values = {10, 20, 30};
    TTrendChartWin window;
    window.SetChartDesc(made.get());
    window.ShowStoredValues();
    ASSERT_NE(window.SeriesOf(made->Series(0)), nullptr);
    EXPECT_EQ(window.SeriesOf(made->Series(0))->Look().BarStyle, TBarStyle::bsRectangle);
}

TEST_F(WizardTest, TheDefaultStyleLeavesTheListAndPreviewDisabled)
{
    TChartWizard wizard;
    Prepare(wizard);
    wizard.SetWay(TChartWizard::wyNew);
    wizard.GoNext();
    wizard.AddSeries();
    GoTo(wizard, TChartWizard::pgStyle);
    ASSERT_EQ(wizard.ActivePageIndex(), TChartWizard::pgStyle);
    EXPECT_TRUE(wizard.DefaultStyle()->isChecked());
    EXPECT_FALSE(wizard.StyleList()->isEnabled());
    EXPECT_FALSE(wizard.Preview()->isEnabled());
    // Disabled does not mean empty: the preview still draws the one series added above.
    EXPECT_EQ(wizard.Preview()->GetChart()->SeriesCount(), 1) << "the preview shows the series";
    // Goes to the custom style and back, so that the result is checked after a change of mind and
    // not only for an untouched page.
    wizard.CustomStyle()->setChecked(true);
    EXPECT_TRUE(wizard.StyleList()->isEnabled());
    wizard.DefaultStyle()->setChecked(true);
    GoTo(wizard, TChartWizard::pgLayout);
    wizard.accept();
    std::unique_ptr<TChartTemplate> made = wizard.GetResultTemplate();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->StyleFile().isEmpty());
    // The default style is stored as no style at all: an empty file name and the source ssNone.
    EXPECT_EQ(made->StyleSource(), ssNone);
    EXPECT_EQ(made->ChartCreation(), ccPerServer);
}

TEST_F(WizardTest, AYearRangeStoresYearsSince1900)
{
    TChartWizard wizard;
    Prepare(wizard);
    wizard.SetWay(TChartWizard::wyNew);
    // The controls are set without paging to them; BuildNewTemplate reads them directly.
    wizard.Duration()->setCurrentText(QStringLiteral("Year"));
    EXPECT_EQ(wizard.AnalysisKind()->count(), 5);
    wizard.DateMode()->setCurrentText(QStringLiteral("Selected"));
    EXPECT_TRUE(wizard.RangeFrame()->isEnabled());
    wizard.RangeFrame()->SetStartDate(QDateTime(QDate(2008, 1, 1), QTime(0, 0)));
    wizard.RangeFrame()->SetEndDate(QDateTime(QDate(2010, 12, 31), QTime(23, 59)));
    wizard.BuildNewTemplate();
    const TTrendParam& p = wizard.NewTemplate()->Params;
    EXPECT_EQ(p.PeriodKind, pkYear);
    EXPECT_EQ(p.PeriodMode, pmFixed);
    // Years are stored as the distance from 1900: 2008 gives 108 and 2010 gives 110.
    EXPECT_EQ(p.PeriodFromNumber, 108);
    EXPECT_EQ(p.PeriodToNumber, 110);
    EXPECT_EQ(p.Granularity, 5) << "trends over a year";
    EXPECT_EQ(p.Title, QStringList({QStringLiteral("$Analyze"), QStringLiteral("$Range")}));

    // The duration's analysis kinds, and a kind kept while still offered.
    wizard.AnalysisKind()->setCurrentIndex(3);  // days of month
    wizard.Duration()->setCurrentText(QStringLiteral("Week"));
    EXPECT_EQ(wizard.AnalysisKind()->count(), 4);
    // Weeks offer four kinds, so index 3 would still be a valid position. The selection goes back
    // to 0 because the kind chosen for the year is not offered for weeks: kinds are matched, not
    // positions.
    EXPECT_EQ(wizard.AnalysisKind()->currentIndex(), 0);
    // Changing the duration also drops the "Selected" mode set above.
    EXPECT_EQ(wizard.DateMode()->currentText(), QStringLiteral("Report Current"));
}

// Two wizards in one process, each with the present of the template it
// works for: a new chart's current week and a predefined definition's are
// worked out against each wizard's own.
TEST_F(WizardTest, EachWizardWorksPeriodsOutAgainstItsOwnClock)
{
    TChartTemplate definition;
    definition.SeriesDescriptions = {kCounter + QStringLiteral(",clRed,1,0,0,0,1")};
    definition.Params.PeriodKind = pkWeek;
    // The definition is stored with a relative period, so the week seen after loading has to come
    // from the wizard's present.
    definition.Params.PeriodMode = pmCurrent;
    const QString folder = QDir(reporter::TemplatesFolder()).filePath(QStringLiteral("Weekly"));
    QDir().mkpath(folder);
    definition.SaveToFile(QDir(folder).filePath(QStringLiteral("Load.ctm")));

    struct Case {
        QDateTime now;
        QDate monday;
    };
    // The first present is a Tuesday, one day after its Monday. The second is late on a Sunday,
    // the last day of a week that starts on Monday, so its week began six days earlier.
    const Case cases[] = {{QDateTime(QDate(2024, 8, 20), QTime(10, 30)), QDate(2024, 8, 19)},
                          {QDateTime(QDate(2025, 11, 23), QTime(22, 30)), QDate(2025, 11, 17)}};
    std::vector<std::unique_ptr<TChartWizard>> wizards;
    // Both wizards exist before either is used. If they shared one clock, at least one of them
    // would show the wrong week.
    for (const Case& c : cases)
        wizards.push_back(std::make_unique<TChartWizard>(nullptr, FixedClock(c.now)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        TChartWizard& wizard = *wizards[i];
        Prepare(wizard);
        wizard.SetWay(TChartWizard::wyNew);
        wizard.Duration()->setCurrentText(QStringLiteral("Week"));
        wizard.DateMode()->setCurrentText(QStringLiteral("Report Current"));
        wizard.BuildNewTemplate();
        TChartTemplate* made = wizard.NewTemplate();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Params.From, QDateTime(c.monday, QTime(0, 0))) << "the date frame's present";
        // The first check sees the dates taken from the date frame. ComputePeriod then works them
        // out again inside the template, so the second shows that the template got the same clock.
        made->ComputePeriod();
        EXPECT_EQ(made->Params.From, QDateTime(c.monday, QTime(0, 0))) << "the new definition's present";
        // The week ends with the last millisecond of Sunday, six days after its Monday.
        EXPECT_EQ(made->Params.To, QDateTime(c.monday.addDays(6), QTime(23, 59, 59, 999)));

        wizard.SetWay(TChartWizard::wyPredefined);
        wizard.Categories()->setCurrentText(QStringLiteral("Weekly"));
        // A definition is listed under its file name without the extension: Load.ctm becomes
        // "Load".
        ASSERT_EQ(wizard.Definitions()->currentText(), QStringLiteral("Load"));
        // Moving on from the start page is what makes the chosen definition the current template.
        wizard.GoNext();
        ASSERT_NE(wizard.CurrentTemplate(), nullptr);
        EXPECT_EQ(wizard.CurrentTemplate()->Params.From, QDateTime(c.monday, QTime(0, 0)));
    }
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join('\n'));
}

TEST_F(WizardTest, BackFromTheStylePageAndForwardRebuildsTheNewChart)
{
    TChartWizard wizard;
    Prepare(wizard);
    wizard.SetWay(TChartWizard::wyNew);
    wizard.GoNext();
    wizard.AddSeries();
    GoTo(wizard, TChartWizard::pgStyle);
    ASSERT_NE(wizard.NewTemplate(), nullptr);
    EXPECT_EQ(wizard.NewTemplate()->Params.ChartStyle, ctLine);
    // Two steps, because one more page lies between the descriptions and the style page.
    wizard.GoBack();
    wizard.GoBack();
    ASSERT_EQ(wizard.ActivePageIndex(), TChartWizard::pgDescriptions);
    wizard.ChartType()->setCurrentIndex(ctPie);
    GoTo(wizard, TChartWizard::pgStyle);
    // The template is asked for again and no earlier pointer is kept, as going forward builds the
    // new chart afresh. The preview must follow it.
    EXPECT_EQ(wizard.NewTemplate()->Params.ChartStyle, ctPie);
    EXPECT_EQ(wizard.Preview()->GetChartType(), ctPie);
}

// Every page of both paths as a picture in the build folder; the
// predefined path shows a definition read from the Templates folder.
TEST_F(WizardTest, ScreenshotsOfEveryPage)
{
    TChartTemplate definition;
    definition.SeriesDescriptions = {kCounter + QStringLiteral(",clRed,1,0,0,0,1")};
    definition.Description = {QStringLiteral("Utilization by day")};
    definition.Params.Title = {QStringLiteral("Utilization")};
    const QString folder = QDir(reporter::TemplatesFolder()).filePath(QStringLiteral("Utilization"));
    QDir().mkpath(folder);
    definition.SaveToFile(QDir(folder).filePath(QStringLiteral("Daily.ctm")));

    TChartWizard wizard;
    Prepare(wizard);
    wizard.resize(720, 520);
    wizard.show();
    auto shoot = [&wizard](const QString& name) {
        // Several rounds, because handling layout and paint events can post further ones; the
        // picture is taken after them.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // save() returns false when the file cannot be written, which the callers check. The page
        // index in the name keeps the pictures apart.
        return wizard.grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/pgview_chart_wizard_%1.png").arg(name));
    };
    int shots = 0;
    for (int step = 0; step < TChartWizard::pgCount && shots < 10; ++step) {
        EXPECT_TRUE(shoot(QStringLiteral("%1").arg(wizard.ActivePageIndex())));
        ++shots;
        if (wizard.ActivePageIndex() == TChartWizard::pgPredefined)
            EXPECT_EQ(wizard.Preview()->GetChart()->SeriesCount(), 1) << "the definition previews";
        // The layout page ends the path, so the loop stops there after taking its picture. The
        // loop's own limits only keep it from running on if the page is never reached.
        if (wizard.ActivePageIndex() == TChartWizard::pgLayout)
            break;
        wizard.GoNext();
    }
    // Jumps straight back to the start page, as the way can be changed to a new chart there.
    wizard.ShowPage(TChartWizard::pgStart, false);
    wizard.SetWay(TChartWizard::wyNew);
    for (int page : {TChartWizard::pgSeries, TChartWizard::pgAnalysis, TChartWizard::pgDescriptions}) {
        wizard.GoNext();
        // The series has to be added while its page is shown: the next GoNext would otherwise stay
        // there with an error, failing both the page check and the empty error list at the end.
        if (page == TChartWizard::pgSeries)
            wizard.AddSeries();
        ASSERT_EQ(wizard.ActivePageIndex(), page);
        EXPECT_TRUE(shoot(QStringLiteral("%1").arg(page)));
    }
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
}

} // namespace
