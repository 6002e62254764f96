// pgview's whole road in a clean private home: FS1 of the simulator's demo
// is watched by klmon and its utilisation seeded for today; klmon is
// stopped, the month's earlier days are written into its trend folder, and
// the main window's start-up step starts it again, hidden.
// Through the widgets: the start-up wizard's "Manage Report Templates" /
// "Create New", the chart wizard (utilisation, "Month", "Report Current"),
// Save, then "Generate Report" for FS1. The report is reopened with klmon
// stopped and shows the same values; its print-out goes to PDF, read back
// by pdftotext and rendered by pdftoppm. Pictures stay in the build folder.
#include "../StoreFixture.h"

#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "foundation/ServerPort.h"
#include "monitor/trenddb/TrendDBIntf.h"
#include "monitor/trenddb/TrendTime.h"
#include "platform/Process.h"
#include "reporter/ReportForm.h"
#include "reporter/editor/ChartWizard.h"
#include "reporter/editor/PgvReportTemplateForm.h"
#include "reporter/main/MainForm.h"
#include "reporter/main/PgvDataModule.h"
#include "reporter/main/ReportWizard.h"
#include "reporter/model/TrendMessages.h"
#include "reporter/view/PgvReportForm.h"
#include "reporter/view/ReportChartManager.h"
#include "reporter/view/ReportPrint.h"
#include "trendcommon/RemoteTrendDB.h"
#include "trendcommon/TrendQuery.h"
#include "trendcommon/tests/trends/OwnKlmon.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/TestSupport.h"
#include "ui/Chart.h"
#include "ui/report/ReportExport.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>

#include <csignal>

using namespace storetest;

namespace {

// The initialiser runs before main, so GoogleTest knows the environment before any test of this
// binary starts. GoogleTest takes ownership of the object, so the pointer must not be deleted
// here.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// Spelled with a bar, as the monitor's counter list and the trend database take it; the chart
// wizard's choice in the test names the same counter with a backslash.
const QString Counter = QStringLiteral("Server|% Utilization");

// The klmon of the test's home (a connect or pgview started it).
void StopKlmon() { ownklmon::Stop(); }

// Every series value the report window's charts hold, chart by chart.
QList<QList<double>> Values(IReportForm* window)
{
    // One inner list per series, in the order sheet, cell, series. Two windows compare equal only
    // if the order of their series and the number of points agree as well as the values.
    QList<QList<double>> values;
    // The cast is not checked: the window passed in must be a report window, not a template
    // editor.
    const TPgvReportChartManager& manager = *static_cast<TPgvReportForm*>(window)->ChartManager();
    for (int s = 0; s < manager.SheetCount(); ++s)
        for (TPgvChartPanel* cell : manager.Sheet(s)->Cells()) {
            TChart* chart = cell->ChartWindow()->GetChart();
            for (int i = 0; i < chart->SeriesCount(); ++i) {
                QList<double> series;
                // A null point is kept as -1 instead of being dropped, so the index still names
                // the same point. The month check needs this, as it looks for day 5 at index 4.
                for (int p = 0; p < chart->Series(i)->Count(); ++p)
                    series << (chart->Series(i)->Point(p).Null ? -1.0 : chart->Series(i)->Point(p).Y);
                values << series;
            }
        }
    return values;
}

// Counts the distinct colours on every second pixel of every second row, about a quarter of the
// image. A blank page gives 1 and a null image 0, so a larger count means that something was
// drawn.
int Colours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

QString Output(const QString& program, const QStringList& arguments)
{
    // A program that does not start, or runs longer than 60 seconds, is not reported here: the
    // result is then empty or partial, and the caller's checks on the text or the picture have to
    // notice it.
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The value every minute of a day of the month gets in the seed.
double SeededDayValue(int day) { return 20 + day; }

// The days of this month before today, one sample a minute, written by
// the trend database's writer under its settable clock into klmon's
// folder while klmon is stopped (each day archived after it, as the
// monitor does at midnight).
void SeedMonthBeforeToday(const QString& base, const QString& set, const QString& counter, const QDate& today)
{
    TFixedTrendClock clock;
    TrendDBPtr db = OpenTrendDB(base);
    // On the first of the month the loop does not run at all, and the month check in the test then
    // has no earlier day to compare either.
    for (QDate day(today.year(), today.month(), 1); day < today; day = day.addDays(1)) {
        // Noon puts the clock inside the day being written. After the samples it moves to half
        // past midnight of the next day, so that the day is over when it is flushed and archived.
        clock.Set(QDateTime(day, QTime(12, 0)));
        // Minutes 0 to 1439 all get the same value, for example 25 on day 5. The average of the
        // day is then 25 too, which lets the test compare with exact equality.
        for (int minute = 0; minute < 1440; ++minute)
            db->AddSample(set, counter, minute, 1, qint32(SeededDayValue(day.day())));
        clock.Set(QDateTime(day.addDays(1), QTime(0, 30)));
        db->Flush();
        db->ArchiveSet(set, 0);
    }
    db->Flush();
    // The writer lets go of its databases before returning, because the test has klmon started on
    // the same folder next.
    ReleaseTrendDB(db);
    CloseAllTrendDBs();
}

// TearDown also runs after a failed ASSERT, so a test that stops half-way leaves no klmon behind
// in the test's home. The client is let go first, while the monitor it talks to is still running.
class PgviewEndToEnd : public ::testing::Test {
protected:
    void TearDown() override
    {
        reporter::MonitorClient().reset();
        StopKlmon();
    }
    // Declared ahead of trendMessages, whose callback appends to it: members are destroyed in
    // reverse order, so the list outlives the fixture's own hold on the callback.
    QStringList messages;
    std::shared_ptr<TTrendMessages> trendMessages =
        std::make_shared<TTrendMessages>([this](const QString& text) { messages << text; });
};

} // namespace

TEST_F(PgviewEndToEnd, TemplateMadeReportGeneratedReopenedAndPrinted)
{
    const QDateTime now = QDateTime::currentDateTime();
    const int minuteNow = now.time().hour() * 60 + now.time().minute();
    // Minutes count from midnight, so the test runs between 01:30 and 23:50. The upper limit
    // leaves ten minutes in which the date read again further down is still the date that was
    // seeded.
    if (minuteNow < 90 || minuteNow > 1430)
        GTEST_SKIP() << "too close to midnight for today's minutes to stay today's";
    // A negative pid stands for no klmon running. The test stops and restarts the monitor, so it
    // has to begin without one.
    ASSERT_LT(RunningMonitorPid(), 0) << "a klmon of the test's home runs already";
    const QString programs = QFileInfo(QStringLiteral(KAL_KLMON_PATH)).absolutePath();
    WriteServerPort(KlMonServerPortKey, 0);
    QString trendsBase;
    {
        // The block ends the client, the services and the trend database's handle before klmon is
        // stopped; only the base path is carried out of it.
        std::shared_ptr<IRemoteClientEx> client;
        std::shared_ptr<TRemoteKlClient> services;
        ASSERT_TRUE(ConnectMonitorClient(client, services, {}, programs));
        ASSERT_TRUE(services->StoreTreeLogin(QStringLiteral("DEMO_TREE"), QStringLiteral("admin"), QStringLiteral("corp"),
                                             QStringLiteral("Kalmora-Admin1")));
        IKlMonitorPtr fs1;
        ASSERT_TRUE(services->FindOrAddServer(QStringLiteral("DEMO_TREE"), QStringLiteral("FS1"), fs1, true));
        // The counter is added only if the list lacks it, so the check does not depend on what
        // adding it twice would return.
        if (QStringList counters; fs1->GetMonitoredCounters(counters), !counters.contains(Counter)) {
            ASSERT_TRUE(fs1->AddMonitoredCounter(Counter));
        }
        auto trends = OpenRemoteTrendDB(client);
        // At 10:00 minuteNow is 600 and the seed is given 590, which stays behind the clock.
        ownklmon::SeedToday(*trends, QStringLiteral("FS1"), Counter, minuteNow - 10);
        trendsBase = trends->GetBasePath();
    }
    StopKlmon();
    // Checked before the folder is written directly, since a klmon still running would be a second
    // writer in it.
    ASSERT_LT(RunningMonitorPid(), 0) << "the test's klmon has ended";
    ASSERT_FALSE(trendsBase.isEmpty());
    SeedMonthBeforeToday(trendsBase, QStringLiteral("FS1"), Counter, now.date());

    // Declared before the form that is built on it, so the form is destroyed first at the end of
    // the test.
    TPgvDataModule dataModule;
    auto form = std::make_unique<TMainForm>(dataModule, trendMessages);
    QStringList errors;
    form->showError = [&](const QString& text) { errors << text; };
    form->ConnectToTrendDatabase(programs);
    const qint64 klmon = testsupport::HomeMonitorPid();
    ASSERT_GT(klmon, 0) << "pgview started klmon";
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(klmon));
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    // Linux separates the arguments in this file by zero bytes, so the split gives whole arguments
    // and the switch has to match one exactly.
    EXPECT_TRUE(commandLine.readAll().split('\0').contains("-Embedding")) << "started hidden";
    ASSERT_FALSE(form->TrendsBasePath().isEmpty()) << "connected to the trend database";
    // The hook has to be in place before show(), because the start-up wizard opens the first
    // editor from there. It serves both kinds of window: each gets its errors collected, and the
    // editor also gets its chart wizard replaced.
    form->onWindowCreated = [&](IReportForm* window) {
        if (auto* report = dynamic_cast<TPgvReportForm*>(window))
            report->showError = [&](const QString& text) { errors << text; };
        auto* editor = dynamic_cast<TPgvReportTemplateForm*>(window);
        if (!editor)
            return;
        editor->showError = [&](const QString& text) { errors << text; };
        // The wizard is never executed as a dialog; its pages are driven by calls, and a wizard
        // that does not end as accepted gives a null template.
        editor->runChartWizard = [](QWidget*) -> std::unique_ptr<TChartTemplate> {
            TChartWizard wizard;
            wizard.SelectCounters = [](QWidget*, TChartWizard::TCounterChoice& choice) {
                choice.Counters = {QStringLiteral("Server\\% Utilization")};
                return true;
            };
            wizard.SetWay(TChartWizard::wyNew);
            wizard.GoNext();
            wizard.AddSeries();
            // The page count bounds the loop, so a page that refuses to be left cannot hang the
            // test.
            for (int i = 0; i < TChartWizard::pgCount && wizard.ActivePageIndex() != TChartWizard::pgAnalysis; ++i)
                wizard.GoNext();
            wizard.Duration()->setCurrentText(QStringLiteral("Month"));
            wizard.DateMode()->setCurrentText(QStringLiteral("Report Current"));
            for (int i = 0; i < TChartWizard::pgCount && wizard.ActivePageIndex() != TChartWizard::pgLayout; ++i)
                wizard.GoNext();
            wizard.accept();
            return wizard.result() == QDialog::Accepted ? wizard.GetResultTemplate() : nullptr;
        };
    };
    // The start-up wizard, on the first showing: a new template.
    form->runWizard = [](TPgvReportWizard& wizard, TMainForm::TWizardMode mode) {
        EXPECT_EQ(mode, TMainForm::wmStartup);
        wizard.PrepareStartup();
        wizard.EditCreateNewButton()->click();
        wizard.NextButton()->click();
        wizard.NewTemplateName()->setText(QStringLiteral("Monthly load"));
        wizard.OkButton()->click();
        return wizard.result() == QDialog::Accepted;
    };
    form->resize(1280, 860);
    form->show();
    // The first window comes while events are processed after show(), so the test polls for it,
    // for at most 20 seconds.
    ASSERT_TRUE(testsupport::waitUntil([&] { return form->Windows().size() == 1; }, 20000));
    IReportForm* editorWindow = form->ActiveWindow();
    ASSERT_NE(editorWindow, nullptr);
    auto* editor = static_cast<TPgvReportTemplateForm*>(editorWindow);
    // The chart comes from the runChartWizard hook set when this editor was created.
    editor->NewChart();
    ASSERT_EQ(editor->GetReport()->ChartCount(), 1) << qPrintable(errors.join(u'\n'));
    // trigger() does nothing on a disabled action, so the actions are brought up to date with the
    // new chart first.
    form->UpdateActions();
    form->Action(QStringLiteral("acnSave"))->trigger();
    const QString templateFile = QDir(TemplateFolder(101)).filePath(QStringLiteral("template.dtp"));
    ASSERT_TRUE(QFileInfo::exists(templateFile)) << qPrintable(errors.join(u'\n'));

    // Generate Report for FS1, today.
    form->runGenerateDialog = [](TPgvGenerateReportDialog& dialog) {
        for (int i = 0; i < dialog.Servers()->count(); ++i)
            if (dialog.Servers()->item(i)->text().trimmed() == QStringLiteral("FS1"))
                dialog.Servers()->item(i)->setCheckState(Qt::Checked);
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    };
    form->GenerateFromTemplateWindow(editorWindow);
    IReportForm* reportWindow = form->ActiveWindow();
    // If no report is made the editor stays the active window, so this comparison shows whether
    // generating worked.
    ASSERT_NE(reportWindow, editorWindow) << qPrintable(errors.join(u'\n'));
    const QDate today = QDate::currentDate();
    // The name is the day of the year without leading zeros, in a folder for the year: 5 February
    // 2024 gives 2024/36.pgr.
    const QString reportFile = QDir(TemplateFolder(101)).filePath(
        QStringLiteral("%1/%2.pgr").arg(today.year()).arg(today.dayOfYear()));
    EXPECT_EQ(reportWindow->GetFileName(), reportFile);
    ASSERT_TRUE(QFileInfo::exists(reportFile));
    const QList<QList<double>> generated = Values(reportWindow);
    ASSERT_FALSE(generated.isEmpty());
    EXPECT_TRUE(std::any_of(generated[0].begin(), generated[0].end(), [](double v) { return v > 0; })) << "today's values";
    // One point a day: the days before today hold what the writer seeded.
    for (int day = 1; day < today.day(); ++day)
        EXPECT_EQ(generated[0].value(day - 1), SeededDayValue(day)) << "day " << day;
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
    // Lets pending layout and paint events run before the tabs are counted and the picture is
    // taken.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(form->Pages()->count(), 2);
    form->grab().save(BuildFile(QStringLiteral("pgview_main_window_e2e.png")));

    // Reopened without klmon: the stored values.
    ASSERT_TRUE(form->CloseActiveWindow());
    reporter::MonitorClient().reset();
    StopKlmon();
    form->OpenReportFile(reportFile);
    IReportForm* reopened = form->ActiveWindow();
    ASSERT_NE(reopened, editorWindow);
    // Compared exactly, including the gaps held as -1, so storing may neither round a value nor
    // drop a point.
    EXPECT_EQ(Values(reopened), generated);

    // Printed to PDF: the title and the expanded chart title, and ink.
    const QString pdf = BuildFile(QStringLiteral("pgview_e2e_report.pdf"));
    QString error;
    ASSERT_TRUE(WriteReportPdf(LayOutReportPrint(*static_cast<TPgvReportForm*>(reopened)->ChartManager()), pdf, &error))
        << qPrintable(error);
    const QString text = Output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("New Report"))) << "the report's title: " << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Utilization"))) << qPrintable(text);
    const TPgvReportChartManager& printed = *static_cast<TPgvReportForm*>(reopened)->ChartManager();
    ASSERT_GT(printed.SheetCount(), 0);
    ASSERT_FALSE(printed.Sheet(0)->Cells().empty());
    // Each title line is looked for on its own, as the text read back need not keep the lines
    // together; blank lines pass.
    for (const QString& line : printed.Sheet(0)->Cells()[0]->ChartWindow()->GetChart()->TitleLines())
        EXPECT_TRUE(line.trimmed().isEmpty() || text.contains(line.trimmed())) << "the chart's title line " << qPrintable(line);
    EXPECT_FALSE(text.contains(u'$')) << "the chart title's variables expanded";
    // pdftoppm appends .png itself, so the name is given without it; with -singlefile it writes
    // one page and adds no page number.
    Output(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-singlefile"),
                                     pdf, BuildFile(QStringLiteral("pgview_e2e_report"))});
    const QImage page(BuildFile(QStringLiteral("pgview_e2e_report.png")));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(Colours(page), 8) << "the chart's ink";
    // Checked last, so it covers the errors collected from every step above.
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
}
