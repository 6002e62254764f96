// The Running NLM List page against the real simulator: the columns of the
// two roads, sizes and bars, unload and reload by the full name, the PORTAL
// prompt, the 30 s gating of a periodic refresh, both reports and the chart
// dialog.
#include "testsupport/SimEnvironment.h"
#include "console/widgets/AddObjChartDlg.h"
#include "console/pages/nlm/GradientBar.h"
#include "console/pages/nlm/NlmFormats.h"
#include "console/pages/nlm/NlmGridModel.h"
#include "console/pages/nlm/NlmListForm.h"
#include "console/pages/nlm/NlmLoadDlg.h"
#include "console/pages/nlm/NlmReports.h"
#include "console/pages/nlm/NlmUnloadDlg.h"
#include "console/pages/nlm/PrnNlmDlg.h"
#include "console/pages/nlm/ServerFileDlg.h"
#include "counters/NlmProfiler.h"
#include "shell/KLViewPlugin.h"
#include "shell/NWConn.h"
#include "netware/Connections.h"
#include "netware/NWErrors.h"
#include "netware/ServerOperations.h"
#include "platform/Ticks.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/NWClient.h"
#include "ui/Chart.h"
#include "ui/ChartSeries.h"
#include "ui/ColorCells.h"
#include "ui/ColorStandardDlg.h"
#include "ui/ColorUtils.h"
#include "ui/GridView.h"
#include "ui/report/ReportExport.h"
#include "ui/report/ReportLayout.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// Makes a new login each time and takes the bindery name ADMIN unless told otherwise, which suits
// the servers that addServer creates. Servers of the demo tree go through demo, which logs in as
// admin.corp.
ConnRef attach(const QString& server, const QString& user = QStringLiteral("ADMIN"))
{
    ConnRef ref = 0;
    EXPECT_EQ(nwclient::AttachToServer(server, user, ref), 0) << server.toStdString();
    return ref;
}

ConnRef demo(const QString& server)
{
    ConnRef ref = FindConnRefByServer(server, true);
    return ref ? ref : attach(server, QStringLiteral("admin.corp"));
}

QJsonObject module(const QString& file, const QString& copyright = QStringLiteral("(c) Tovik"))
{
    return QJsonObject{{"file", file}, {"description", file + QStringLiteral(" module")}, {"copyright", copyright},
                       {"version", "2.10.1"}, {"date", "2012-05-06"}, {"codeSize", 4096}, {"dataSize", 1024},
                       {"memory", 2048}, {"resourceTags", QJsonArray{"Alloc Memory", "Semaphores"}}};
}

// A bindery server; the modules are loaded at start and can be loaded
// again (they are its module files too).
void addServer(const QString& name, const QString& version, const QJsonArray& nlms)
{
    // ASSERT_EQ below returns from this helper only, and the calling test goes on. It can be used
    // here because the function returns void.
    const QJsonObject server{{"name", name},
                             {"version", version},
                             {"operators", QJsonArray{"ADMIN"}},
                             {"managers", QJsonArray{"ADMIN"}},
                             {"bindery", QJsonArray{QJsonObject{{"name", "ADMIN"}, {"type", 256}}}},
                             {"nlms", nlms},
                             {"moduleFiles", nlms}};
    ASSERT_EQ(nwclient::SimAddServer(QJsonDocument(server).toJson(QJsonDocument::Compact)), 0) << name.toStdString();
}

// The profiler's rows without a portal: every module at 1000 (100 %).
class TFixedRows : public TNlmPageReader {
public:
    // The count lives in the test, since the reader itself is handed over to the page; the
    // pointed-to number must outlive that page.
    explicit TFixedRows(int* reads) : reads_(reads) {}
    bool Read(const QString&, const QString&, const QString&, int) override
    {
        ++*reads_;
        return true;
    }
    int RowCount() const override { return 2; }
    int ColumnCount() const override { return 3; }
    QString Cell(int row, int column) const override
    {
        // Column 0 holds the module name and the other columns the share as percent text. Shares
        // are kept in tenths of a percent, so "100.0" for MONITOR.NLM arrives as 1000.
        if (column == 0)
            return row == 0 ? QStringLiteral("MONITOR.NLM") : QStringLiteral("KLAGENT.NLM");
        return row == 0 ? QStringLiteral("100.0") : QStringLiteral("12.5");
    }
    void Abort() override {}

private:
    int* reads_;
};

// Gives the page a login without a real main window, so that profiling can start without asking
// for one. The remaining calls do nothing or return neutral answers.
class TLogonWindow : public IKLShellExt {
public:
    void CheckServer(bool) override {}
    void RefreshServer() override {}
    bool IsLinuxServer() const override { return false; }
    bool GetLogonTexts(QString& userName, QString& password) const override
    {
        userName = QStringLiteral("admin.corp");
        password = QStringLiteral("Kalmora-Admin1");
        return true;
    }
    std::shared_ptr<IKlMonitor> GetMonitor() const override { return nullptr; }
};

// Shows a page on a connection and waits for its first list, so a test starts with the modules
// loaded. Questions and errors go into string lists instead of message boxes, which would block
// the run, and answer decides what each question returns. The connection is declared before the
// page because members are built in that order and the page takes it in its constructor.
struct PageFixture {
    explicit PageFixture(ConnRef ref, std::shared_ptr<IKLShell> shell = nullptr)
        : connection(std::make_shared<TNWConn>(int(ref))), page(nullptr, std::move(shell), connection)
    {
        page.Confirm = [this](const QString& q) {
            questions << q;
            return answer;
        };
        page.ShowError = [this](const QString& m) { errors << m; };
        page.resize(1000, 700);
        page.show();
        EXPECT_TRUE(WaitForList());
    }
    // Runs the event loop until the job has shown a list.
    bool WaitForList(int ms = 20000)
    {
        // The timeout keeps a stuck job from hanging the run; false then tells the caller. Events
        // are handled once before the first check and once after the last, so whatever is queued
        // at those moments still reaches the page.
        QElapsedTimer t;
        t.start();
        QCoreApplication::processEvents();
        while (page.JobBusy() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        return !page.JobBusy();
    }
    std::shared_ptr<TNWConn> connection;
    TNlmListForm page;
    QStringList questions, errors;
    bool answer = true;
};

TEST(NlmFormats, SizesUtilizationAndBars)
{
    // Exactly 1048576 bytes still read as KB; one byte more switches to MB. Text that is no number
    // counts as zero. Utilization is in tenths of a percent, so 5 is "0.5 %".
    EXPECT_EQ(FormatModuleSize(1048576), QStringLiteral("1024.0 KB"));
    EXPECT_EQ(FormatModuleSize(1048577), QStringLiteral("1.0 MB"));
    EXPECT_EQ(FormatModuleSize(QStringLiteral("abc")), QStringLiteral("0.0 KB"));
    EXPECT_EQ(FormatUtilization(1000), QStringLiteral("100.0 %"));
    EXPECT_EQ(FormatUtilization(5), QStringLiteral("0.5 %"));

    // A bar never runs past its cell, however large the value.
    const QRect cell(10, 2, 100, 10);
    struct Case {
        double value;
        int filled;
    };
    // The cell is 100 pixels wide and the maximum is 1000, so a value of 500 fills 500 / 1000 *
    // 100 = 50 pixels. 1500 is held at the full 100 and -3 draws nothing.
    for (const Case c : {Case{0, 0}, Case{500, 50}, Case{1000, 100}, Case{1500, 100}, Case{-3, 0}}) {
        QImage image(130, 14, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        DrawGradientBar(p, cell, Qt::yellow, Qt::blue, 1000, c.value, 0, 1);
        p.end();
        int painted = 0;
        // Row 5 lies inside the cell, which covers rows 2 to 11. The scan runs over the whole
        // width of the image, so a pixel painted left or right of the cell would spoil the count
        // as well.
        for (int x = 0; x < image.width(); ++x)
            painted += image.pixel(x, 5) != QColor(Qt::white).rgb() ? 1 : 0;
        EXPECT_EQ(painted, c.filled) << c.value;
        // QRect::right() is left + width - 1, here 109, so column 110 is the first one outside the
        // cell.
        EXPECT_EQ(image.pixel(cell.right() + 1, 5), QColor(Qt::white).rgb()) << c.value;
    }
    QImage none(20, 4, QImage::Format_RGB32);
    none.fill(Qt::white);
    QPainter p(&none);
    DrawGradientBar(p, none.rect(), Qt::red, Qt::blue, 0, 5, 0, 1); // no maximum: nothing
    DrawGradientBar(p, none.rect(), Qt::red, Qt::blue, 10, 5, 0, 0); // no step: nothing
    p.end();
    EXPECT_EQ(none.pixel(0, 1), QColor(Qt::white).rgb());
}

TEST(NlmPage, TheLibraryRoadHidesTheMemoryColumns)
{
    QJsonArray nlms{module("SERVER.NLM", "(C) Novell"), module("APP.NLM")};
    // Version 4.11 without the agent makes the page read its modules through the client library,
    // which gives no sizes. Everything that depends on memory figures must then be hidden or
    // disabled: four columns, the first tab and the chart.
    addServer(QStringLiteral("LIBROAD"), QStringLiteral("4.11"), nlms);
    PageFixture f(attach(QStringLiteral("LIBROAD")));
    EXPECT_EQ(f.page.List().SourceKind(), TNlmList::FromClient);
    EXPECT_EQ(f.page.Header()->text(), QStringLiteral(" List of 2 loaded modules"));
    for (int c : {TNlmGridModel::Code, TNlmGridModel::Data, TNlmGridModel::AllocMem, TNlmGridModel::TotalMem})
        EXPECT_FALSE(f.page.Grid()->IsColumnVisible(c)) << c;
    EXPECT_FALSE(f.page.Pages()->isTabEnabled(0));
    EXPECT_TRUE(f.page.MemChart()->isHidden());
    EXPECT_FALSE(f.page.ProfileBox()->isEnabled()); // below 5.00

    // The same checks turned round on a server that is read through the agent. The first page
    // stays alive meanwhile, so the two must not influence each other's columns.
    PageFixture agent(demo(QStringLiteral("FS1")));
    EXPECT_EQ(agent.page.List().SourceKind(), TNlmList::FromAgent);
    for (int c : {TNlmGridModel::Code, TNlmGridModel::Data, TNlmGridModel::AllocMem, TNlmGridModel::TotalMem})
        EXPECT_TRUE(agent.page.Grid()->IsColumnVisible(c)) << c;
    EXPECT_TRUE(agent.page.ProfileBox()->isEnabled());
    EXPECT_TRUE(agent.page.FooterText().contains(QLatin1String("Total memory: ")));
    // Details of a module: its resource tags and memory figures.
    ASSERT_TRUE(agent.page.SelectModule(QStringLiteral("MONITOR.NLM")));
    EXPECT_EQ(agent.page.Details(QStringLiteral("lblNlmName"))->text(), QStringLiteral("MONITOR.NLM"));
    EXPECT_EQ(agent.page.Details(QStringLiteral("lblNlmType"))->text(), QStringLiteral("NLM"));
    EXPECT_FALSE(agent.page.MemChart()->isHidden());
    EXPECT_FALSE(agent.page.Details(QStringLiteral("lbl_TotalMem"))->text().isEmpty());
    // Modules of other makers are blue.
    const int app = agent.page.Model()->RowOf(QStringLiteral("KLAGENT.NLM"));
    // RowOf returns -1 for a module that is not shown, which would make the index below invalid.
    ASSERT_GE(app, 0);
    EXPECT_EQ(agent.page.Model()->index(app, TNlmGridModel::Name).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::blue));
}

TEST(NlmPage, ResourceTagsOfTheSelectedModule)
{
    QJsonArray nlms{module("SERVER.NLM", "(C) Novell"), module("TAGGED.NLM")};
    addServer(QStringLiteral("TAGS500"), QStringLiteral("5.00"), nlms);
    PageFixture f(attach(QStringLiteral("TAGS500")));
    ASSERT_TRUE(f.page.SelectModule(QStringLiteral("TAGGED.NLM")));
    QTreeWidget* tags = f.page.TagList();
    // The two tags come from module(), in the order given there. The figure in the second column
    // is the simulator's, since the fixture passes names only.
    ASSERT_EQ(tags->topLevelItemCount(), 2);
    EXPECT_EQ(tags->topLevelItem(0)->text(0), QStringLiteral("Alloc Memory"));
    EXPECT_EQ(tags->topLevelItem(1)->text(0), QStringLiteral("Semaphores"));
    EXPECT_EQ(tags->topLevelItem(1)->text(1), QStringLiteral("10"));
}

TEST(NlmPage, UnloadAndReloadKeepTheFullName)
{
    QJsonArray nlms{module("SERVER.NLM", "(C) Novell"), module("CE1000.LAN"), module("APP.NLM")};
    addServer(QStringLiteral("UNLOADS"), QStringLiteral("5.00"), nlms);
    const ConnRef ref = attach(QStringLiteral("UNLOADS"));
    PageFixture f(ref);
    // The .LAN module is chosen on purpose: its extension has to survive in the question and in
    // the unload request, where a bare CE1000 would not say which file is meant.
    ASSERT_TRUE(f.page.SelectModule(QStringLiteral("CE1000.LAN")));
    f.page.Unload();
    ASSERT_TRUE(f.WaitForList());
    EXPECT_EQ(f.questions, QStringList({"Do you want to unload module: CE1000.LAN?"}));
    EXPECT_TRUE(f.errors.isEmpty());
    // Server and page are checked separately, since a module could vanish from one and stay in the
    // other.
    EXPECT_FALSE(IsNLMLoaded(ref, QStringLiteral("CE1000.LAN")));
    EXPECT_EQ(f.page.Model()->RowOf(QStringLiteral("CE1000.LAN")), -1);

    // Reload with a load that fails: the module is gone from the list.
    ASSERT_TRUE(f.page.SelectModule(QStringLiteral("APP.NLM")));
    // A fault of this link: the load is refused and does nothing.
    ASSERT_EQ(nwclient::SimSetFault(nwclient::Role::LoadNlm, 0x89FF, 0, false, 1), 0);
    // Reload unloads the module and loads it again. Only the load is refused, so the module ends
    // up neither running nor listed, and the user is told why.
    f.page.Reload();
    ASSERT_TRUE(f.WaitForList());
    nwclient::SimClearFaults();
    // Errors collect over the whole test, so this comparison also shows that the reload reported
    // exactly one. The lines of a message are separated by a carriage return.
    EXPECT_EQ(f.errors, QStringList({"Unable to load module\rAPP.NLM\r" + NWErrorText(0x89FF)})) << "with the server's reason";
    EXPECT_EQ(f.page.Model()->RowOf(QStringLiteral("APP.NLM")), -1);

    // "No" unloads nothing.
    f.answer = false;
    ASSERT_TRUE(f.page.SelectModule(QStringLiteral("SERVER.NLM")));
    f.page.Unload();
    EXPECT_TRUE(IsNLMLoaded(ref, QStringLiteral("SERVER.NLM")));
}

TEST(NlmPage, APortalThatDoesNotLoadUnchecksProfiling)
{
    QJsonArray nlms{module("SERVER.NLM", "(C) Novell")};
    addServer(QStringLiteral("NOPORTAL"), QStringLiteral("6.50"), nlms);
    PageFixture f(attach(QStringLiteral("NOPORTAL")));
    ASSERT_TRUE(f.page.ProfileBox()->isEnabled());
    // No wait follows the click: the question, the failed load and the unchecking are all expected
    // to be over when click returns.
    f.page.ProfileBox()->click(); // PORTAL.NLM is no module file of this server
    ASSERT_EQ(f.questions.size(), 1);
    EXPECT_EQ(f.questions[0], QStringLiteral("In order to profile NLM execution Novell PORTAL.NLM must bee loaded.\r"
                                             "Do you want to load PORTAL.NLM?"));
    // This message has no line with a server reason, unlike the one for a failed reload.
    EXPECT_EQ(f.errors, QStringList({"Unable to load module\rPORTAL.NLM"}));
    EXPECT_FALSE(f.page.ProfileBox()->isChecked());
    EXPECT_FALSE(f.page.Grid()->IsColumnVisible(TNlmGridModel::Utilization));
}

TEST(NlmPage, PeriodicProfilingReloadsTheListEvery30Seconds)
{
    // The test moves this clock by hand, so the 10 and 30 second limits are met exactly and
    // without real waiting.
    platform::ticks::TestClock clock(100000);
    int reads = 0;
    // The reader keeps a pointer to the local counter, so the page must be gone before the counter
    // is. The inner block sees to that, and the static factory is cleared as soon as the page
    // exists so that no later page picks it up.
    TNlmListForm::MakePageReader = [&reads] { return std::make_unique<TFixedRows>(&reads); };
    std::shared_ptr<TKlViewPlugin> shell = TKlViewPlugin::Create();
    TLogonWindow window;
    shell->SetMainWindow(&window);
    const ConnRef fs1 = demo(QStringLiteral("FS1"));
    {
        PageFixture f(fs1, shell);
        TNlmListForm::MakePageReader = nullptr;
        // Later checks compare against this number, since building the page has already loaded the
        // list.
        const int loads = f.page.ListLoads();
        // Without profiling a periodic refresh does nothing.
        f.page.Refresh(true);
        ASSERT_TRUE(f.WaitForList());
        EXPECT_EQ(f.page.ListLoads(), loads);

        // PORTAL.NLM runs on FS1: no question; the first pass profiles.
        f.page.ProfileBox()->click();
        ASSERT_TRUE(f.WaitForList());
        ASSERT_TRUE(f.page.ProfileBox()->isChecked()) << f.errors.join(',').toStdString();
        EXPECT_TRUE(f.page.Grid()->IsColumnVisible(TNlmGridModel::Utilization));
        const int afterManual = f.page.ListLoads();
        // Turning profiling on by hand reads the list once at once, without waiting for the 30
        // seconds. The limit for the ticks below counts from this load.
        EXPECT_EQ(afterManual, loads + 1);
        const TNlmObject* server = f.page.List().Find(QStringLiteral("MONITOR.NLM"));
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->Utilization, 1000);
        EXPECT_EQ(FormatUtilization(server->Utilization), QStringLiteral("100.0 %"));
        EXPECT_EQ(f.page.List().LargestUtilization(), 1000);

        // Every tick re-reads the shares; the list itself every 30 s.
        const int readsBefore = reads;
        // Each step is just over 10 seconds, enough for the profiler to read again every time. The
        // list's age grows to 10001, 20002 and 30003 ms, so only the third tick passes 30 seconds
        // and loads it again.
        for (int tick = 0; tick < 3; ++tick) {
            clock.advance(10001);
            f.page.Refresh(true);
            ASSERT_TRUE(f.WaitForList());
        }
        EXPECT_EQ(f.page.ListLoads(), afterManual + 1); // 30.003 s had passed at the third
        EXPECT_EQ(reads, readsBefore + 3);
        // Five seconds after the third tick neither limit has passed, so both counts must stay as
        // they are.
        clock.advance(5000);
        f.page.Refresh(true);
        ASSERT_TRUE(f.WaitForList());
        EXPECT_EQ(f.page.ListLoads(), afterManual + 1);
        EXPECT_EQ(reads, readsBefore + 3); // the profiler reads at most every 10 s
    }
    // The shell outlives the window, which is declared after it, and must not keep a pointer to
    // it.
    shell->SetMainWindow(nullptr);
}

TEST(NlmReportsPrint, BothReportsAsPdfAndNothingForAnEmptyList)
{
    PageFixture f(demo(QStringLiteral("FS1")));
    ASSERT_TRUE(f.page.SelectModule(QStringLiteral("MONITOR.NLM")));
    // The dialog has the page as its Qt parent but lives on the stack. Being declared after the
    // fixture it is destroyed first and takes itself off the page, which then does not try to
    // delete it.
    TPrnNlmDlg dialog(&f.page);
    dialog.show();
    EXPECT_EQ(dialog.ModuleChoice()->text(), QStringLiteral("About module MONITOR.NLM"));
    QTemporaryDir dir;
    // Lays the report out, writes it as a PDF and reads the text back with the pdftotext program,
    // which must be on the path; without it the text is empty and the checks below fail. Returns
    // the page count and the text, so both the layout and what really reached the file are tested.
    auto pdfText = [&](TReport& report, const QString& name) {
        const TReportDocument doc = LayOutReport(report);
        QString error;
        EXPECT_TRUE(WriteReportPdf(doc, dir.filePath(name), &error)) << error.toStdString();
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {dir.filePath(name), QStringLiteral("-")});
        text.waitForFinished(20000);
        return std::pair{doc.PageCount(), QString::fromUtf8(text.readAllStandardOutput())};
    };
    // The module choice is checked from the start, so the first report is the sheet. Its caption
    // is the radio button's text, which is why that text is looked for in the PDF.
    auto [modulePages, moduleText] = pdfText(dialog.GetReport(), QStringLiteral("module.pdf"));
    EXPECT_EQ(modulePages, 1);
    EXPECT_TRUE(moduleText.contains(QLatin1String("About module MONITOR.NLM")));
    EXPECT_TRUE(moduleText.contains(QLatin1String("Resource tags")));
    EXPECT_STREQ(dialog.ReportKind(), "module");

    // Changing the choice frees the module report and makes the list report, as the kind shows
    // afterwards.
    dialog.ListChoice()->setChecked(true);
    auto [listPages, listText] = pdfText(dialog.GetReport(), QStringLiteral("list.pdf"));
    EXPECT_GE(listPages, 1);
    EXPECT_TRUE(listText.contains(QLatin1String("Loaded NLM's on server FS1")));
    EXPECT_TRUE(listText.contains(QLatin1String("KLAGENT.NLM")));
    EXPECT_STREQ(dialog.ReportKind(), "list");
    const int made = dialog.ReportsMade();
    dialog.GetReport(); // the list's form again
    EXPECT_EQ(dialog.ReportsMade(), made);

    // A server without modules prints nothing.
    addServer(QStringLiteral("EMPTYNLM"), QStringLiteral("4.11"), QJsonArray{});
    PageFixture empty(attach(QStringLiteral("EMPTYNLM")));
    EXPECT_EQ(empty.page.Header()->text(), QStringLiteral(" Loaded Modules - Information not available"));
    // Bound directly to the page, without the dialog, to check the report class by itself. An
    // empty list must give no pages at all, not a page with only a header.
    TRepNlmList list;
    list.Bind(&empty.page);
    EXPECT_EQ(LayOutReport(list.Report()).PageCount(), 0);
}

TEST(NlmChartDialog, PerSecondCountersReachTheShellWithoutTheirSuffix)
{
    QTemporaryDir dir;
    QFile defs(dir.filePath(QStringLiteral("nwpp.cnt")));
    ASSERT_TRUE(defs.open(QIODevice::WriteOnly));
    defs.write("<counters><object name=\"Module\"><counter name=\"Reads/sec\"/><counter name=\"Total Memory\"/>"
               "</object></counters>");
    // Closing flushes the definitions to disk before AddObjectCharts reads them by file name.
    defs.close();
    std::shared_ptr<TKlViewPlugin> shell = TKlViewPlugin::Create();
    QList<std::tuple<QString, QString, bool>> added;
    shell->SetOnViewEvent([&](const QString& server, const QString& path, bool perSec) {
        added.append({server, path, perSec});
    });
    AddObjectCharts(nullptr, shell.get(), QStringLiteral("Add monitor charts for MOD.NLM"), QStringLiteral("Module"),
                    QStringLiteral("MOD.NLM"), defs.fileName(), [](TAddObjChartDlg& d) {
                        EXPECT_EQ(d.windowTitle(), QStringLiteral("Add monitor charts for MOD.NLM"));
                        EXPECT_EQ(d.CountersList()->count(), 2);
                        d.CountersList()->selectAll();
                        return int(QDialog::Accepted);
                    });
    ASSERT_EQ(added.size(), 2);
    // The path is object, counter and instance, joined by bars. "Reads/sec" loses its suffix and
    // sets the flag instead, so it arrives as "Module|Reads|MOD.NLM" with true, while "Total
    // Memory" keeps its name and comes with false.
    EXPECT_EQ(std::get<1>(added[0]), QStringLiteral("Module|Reads|MOD.NLM"));
    EXPECT_TRUE(std::get<2>(added[0]));
    EXPECT_EQ(std::get<1>(added[1]), QStringLiteral("Module|Total Memory|MOD.NLM"));
    EXPECT_FALSE(std::get<2>(added[1]));
    // No instance, no dialog.
    bool shown = false;
    // The instance name is empty here. The callback would set the flag if the dialog were reached.
    AddObjectCharts(nullptr, shell.get(), QString(), QStringLiteral("Module"), QString(), defs.fileName(),
                    [&](TAddObjChartDlg&) {
                        shown = true;
                        return int(QDialog::Accepted);
                    });
    EXPECT_FALSE(shown);
}

TEST(NlmDialogs, UpperCaseNamesServerListsAndOkOnlyWithText)
{
    const ConnRef fs1 = demo(QStringLiteral("FS1"));
    TNLMUnloadDlg unload{int(fs1)};
    EXPECT_FALSE(unload.OkButton()->isEnabled());
    // Showing the dialog fills the combo from the server, but the edit line stays empty, so OK is
    // still disabled until something is typed.
    unload.show();
    EXPECT_GT(unload.NlmCombo()->count(), 5);
    // Real key events are sent because the change to upper case concerns typing. The name is in no
    // list, which shows that OK asks for text only and not for a loaded module.
    QTest::keyClicks(unload.NlmCombo()->lineEdit(), QStringLiteral("nosuch"));
    EXPECT_EQ(unload.NlmCombo()->currentText(), QStringLiteral("NOSUCH"));
    EXPECT_TRUE(unload.OkButton()->isEnabled());
    unload.NlmCombo()->setEditText(QString());
    EXPECT_FALSE(unload.OkButton()->isEnabled());

    TNLMLoadDlg load{int(fs1)};
    // The folder is set before the NCF page is activated, so that the names offered there are
    // those of SYS:SYSTEM. They are expected in alphabetical order.
    load.ServerFolder = QStringLiteral("SYS:SYSTEM");
    load.SetActivePage(TNLMLoadDlg::NcfPage);
    EXPECT_EQ(load.windowTitle(), QStringLiteral("Load/Execute"));
    QStringList ncfs;
    for (int i = 0; i < load.NcfName()->count(); ++i)
        ncfs << load.NcfName()->itemText(i);
    EXPECT_EQ(ncfs, QStringList({"AUTOEXEC.NCF", "LDAP.NCF", "NWTAPE.NCF"}));
    load.SetActivePage(TNLMLoadDlg::NlmPage);
    QTest::keyClicks(load.NlmName()->lineEdit(), QStringLiteral("klagent"));
    EXPECT_EQ(load.NlmName()->currentText(), QStringLiteral("KLAGENT"));

    // Browsing chooses a server file through the server's own listing.
    load.RunChooser = [](TServerFileDlg& chooser) {
        EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Load NLM or execute NCF"));
        EXPECT_EQ(chooser.LoadButton()->text(), QStringLiteral("Load"));
        EXPECT_EQ(chooser.Format()->currentText(), QStringLiteral("NCF Files"));
        EXPECT_GT(chooser.Files()->count(), 0);
        // Making the row current copies its text into the name field, which enables Load. The
        // click then finds that name in the list and accepts, so result() is Accepted and FileName
        // no longer empty.
        chooser.Files()->setCurrentRow(0);
        chooser.LoadButton()->click();
        return chooser.result();
    };
    load.BrowseNcf();
    EXPECT_TRUE(load.NcfName()->currentText().endsWith(QLatin1String(".NCF")));
    // The folder the user browsed is kept in the load dialog.
    EXPECT_EQ(load.BrowseFolder, QStringLiteral("SYS:SYSTEM"));
}

} // namespace

// A picture of FS1's modules with their processor shares and the details of
// one module, as the main window shows the page, under the build folder.
TEST(NlmPictures, FS1WithProfilingAndDetails)
{
    // Declared outside the inner block, because the page's reader counts through a pointer to it
    // until the page is destroyed.
    int reads = 0;
    TNlmListForm::MakePageReader = [&reads] { return std::make_unique<TFixedRows>(&reads); };
    std::shared_ptr<TKlViewPlugin> shell = TKlViewPlugin::Create();
    TLogonWindow window;
    shell->SetMainWindow(&window);
    {
        PageFixture f(demo(QStringLiteral("FS1")), shell);
        TNlmListForm::MakePageReader = nullptr;
        f.page.ProfileBox()->click();
        ASSERT_TRUE(f.WaitForList());
        ASSERT_TRUE(f.page.SelectModule(QStringLiteral("MONITOR.NLM")));
        f.page.Pages()->setCurrentIndex(1);
        EXPECT_GT(f.page.TagList()->topLevelItemCount(), 0);
        QWidget frame;
        auto* layout = new QHBoxLayout(&frame);
        // The navigation panel belongs to the page but is shown beside it in the main window, so
        // both are moved into one frame to get the same picture.
        QWidget* nav = f.page.GetPageControl(0);
        nav->setParent(&frame);
        nav->setFixedWidth(220);
        nav->show();
        layout->addWidget(nav);
        f.page.setParent(&frame);
        layout->addWidget(&f.page, 1);
        f.page.show();
        frame.resize(1280, 800);
        frame.show();
        // The frame has to be laid out and its events handled before it is grabbed.
        QCoreApplication::processEvents();
        // The folder is a string macro set by the build, joined to "/pages" when the file is
        // compiled.
        const QString folder = QStringLiteral(KAL_SCREENSHOT_DIR "/pages");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QImage image = frame.grab().toImage();
        EXPECT_EQ(image.size(), QSize(1280, 800));
        EXPECT_TRUE(image.save(folder + QStringLiteral("/nlm-FS1-profiled.png")));
        // A widget deletes its children, and the frame is destroyed before the fixture. The page
        // is a member of the fixture and must not be deleted that way, so it is taken out of the
        // frame first; the panel goes back to the page, its owner.
        layout->removeWidget(&f.page);
        f.page.setParent(nullptr);
        nav->setParent(&f.page);
    }
    shell->SetMainWindow(nullptr);
}

TEST(NlmPage, SwatchesTagExportMenusAndStateAcrossPages)
{
    QTemporaryDir dir;
    const ConnRef ref = demo(QStringLiteral("FS1"));
    {
        auto f = std::make_unique<PageFixture>(ref);
        TNlmListForm& page = f->page;
        ASSERT_TRUE(page.SelectModule(QStringLiteral("MONITOR.NLM")));

        // A click on a swatch opens the colour drop-down with its colour; the
        // colour taken goes to the swatch and to its series only.
        const QColor before = page.SwatchColor(TNlmListForm::SwatchData);
        // The drop-down does not block: mouseClick returns with it open, and the test goes on to
        // use it.
        QTest::mouseClick(page.SwatchControl(TNlmListForm::SwatchCode), Qt::LeftButton);
        ASSERT_NE(page.ColorDialog(), nullptr);
        EXPECT_EQ(RgbValueColor(page.ColorDialog()->Color()), page.SwatchColor(TNlmListForm::SwatchCode));
        // The value is read as red 0x12, green 0x34 and blue 0x56. The chart stores its colours in
        // another form, so the series is compared through QColorToColor. Series 0 belongs to the
        // code swatch and series 1 to the data swatch.
        page.ColorDialog()->SelectColor(0x123456);
        EXPECT_EQ(page.SwatchColor(TNlmListForm::SwatchCode), QColor(0x12, 0x34, 0x56));
        EXPECT_EQ(page.MemChart()->Series(0)->Color(), QColorToColor(QColor(0x12, 0x34, 0x56)));
        EXPECT_EQ(page.SwatchColor(TNlmListForm::SwatchData), before);
        EXPECT_EQ(page.MemChart()->Series(1)->Color(), QColorToColor(before));

        // The tag list's export: its own header, the module as table header.
        const QString file = dir.filePath(QStringLiteral("tags.html"));
        page.ExportTags(file);
        QFile html(file);
        ASSERT_TRUE(html.open(QIODevice::ReadOnly)) << f->errors.join('|').toStdString();
        const QString text = QString::fromUtf8(html.readAll());
        EXPECT_TRUE(text.contains(QLatin1String("Resource Tag List")));
        EXPECT_TRUE(text.contains(QLatin1String("MONITOR.NLM")));
        // The tag is escaped before the search, since the export is HTML and a name with & or <
        // would be written differently there.
        EXPECT_TRUE(text.contains(page.TagList()->topLevelItem(0)->text(0).toHtmlEscaped()));
        EXPECT_TRUE(text.contains(QLatin1String("Exported from FS1 at ")));

        // Menus: "Group By" > "Module Type" groups and marks the radio item;
        // "Details Pane" closes the pane; the field chooser is offered.
        QStringList viewItems;
        for (QAction* a : page.Menu("mnuView")->actions())
            viewItems << a->text();
        EXPECT_EQ(viewItems, (QStringList{"Group By", "Details Pane", "Field Chooser..."}));
        QStringList popupItems;
        for (QAction* a : page.Menu("NLMMenu")->actions())
            popupItems << a->text();
        EXPECT_EQ(popupItems, (QStringList{"Load", "Reload", "Unload", "Refresh", "Send To...", "Export"}));
        // Grouping by module type uses the Extension column, so that is the column expected in the
        // grid.
        page.Action("mnuGroupByType")->trigger();
        EXPECT_EQ(page.Grid()->GroupColumns(), QList<int>{TNlmGridModel::Extension});
        // The pane is open at first, so one trigger closes it. This, the tab, the grouping and the
        // hidden column are all set to values other than the initial ones; otherwise the second
        // page could pass without restoring anything.
        page.Action("mnuDetailsPane")->trigger();
        EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("NlmInfoPanel"))->isHidden());
        page.Pages()->setCurrentIndex(1);
        page.Grid()->SetColumnVisible(TNlmGridModel::Description, false);
    } // closing the page keeps its state and the grid's columns

    // A new page on the same server must come up in the state the first one left. The menu marks
    // are checked along with the grid and the pane, since they have to follow the restored state
    // without having been triggered.
    PageFixture again(ref);
    EXPECT_EQ(again.page.Grid()->GroupColumns(), QList<int>{TNlmGridModel::Extension});
    EXPECT_TRUE(again.page.Action("mnuGroupByType")->isChecked());
    EXPECT_TRUE(again.page.findChild<QWidget*>(QStringLiteral("NlmInfoPanel"))->isHidden());
    EXPECT_FALSE(again.page.Action("mnuDetailsPane")->isChecked());
    EXPECT_EQ(again.page.Pages()->currentIndex(), 1);
    EXPECT_FALSE(again.page.Grid()->IsColumnVisible(TNlmGridModel::Description));
    // The pane opens again at its stored height.
    again.page.ShowDetailsPane(true);
    EXPECT_FALSE(again.page.findChild<QWidget*>(QStringLiteral("NlmInfoPanel"))->isHidden());
}
