// The statistics sub-pages against the real simulator (the demo scenario,
// FS1 with the workstation's admin connection): the viewer's filter, "N/A",
// repainting and incremental search on a list whose values the test sets;
// the named statistics and their report; the known networks, servers,
// protocol stacks and LAN boards, with the paging of boards and a cut
// known-server reply; the chart dialog's counter path; the export
// dialogs' check boxes kept under the console's own key + "\Export" from
// one page's export to another's.
#include "console/pages/config/DevForm.h"
#include "console/pages/config/stats/AddChartDlg.h"
#include "console/pages/config/stats/KnownToServer.h"
#include "console/pages/config/stats/StatForm.h"
#include "console/pages/config/stats/StatViewer.h"
#include "console/pages/sets/RepSetsForm.h"
#include "counters/NWCustomCountersList.h"
#include "netware/client/ServerControlClient.h"
#include "netware/client/ServerFiles.h"
#include "platform/Registry.h"
#include "platform/nwwire/Roles.h"
#include "shell/ConsoleOptions.h"
#include "shell/KLViewPlugin.h"
#include "testsupport/PreviewPdf.h"
#include "testsupport/SimEnvironment.h"
#include "ui/ExportSaveDlgs.h"
#include "ui/report/ReportLayout.h"
#include "ui/tests/export/ExportTestSupport.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The initializer runs before main, so the environment is registered before the first test starts.
// The framework owns the object, and the variable exists just to have something to initialize.
[[maybe_unused]] auto* environment =
    ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment({QStringLiteral("--test-control")}));

// A list whose values the test sets before each load; -1 stands for a
// value the server does not have.
class TScriptedStats : public TNWCustomCountersList {
public:
    // This name becomes the first part of the counter path, as in "LAN\C.2" further down.
    TScriptedStats() { SetName(QStringLiteral("LAN")); }
    QList<std::pair<QString, qint64>> values;
    // The handle is ignored, so the numbers are fully under the test's control. Load still needs
    // an open handle, because it returns early on 0.
    void Retrieve(ConnHandle) override
    {
        BeginSample();
        for (const auto& [name, value] : values)
            SetValue(name, value);
    }
};

// Returns 0 when there is no such connection; the export test checks for that before it goes on.
ConnRef Fs1() { return nwclient::FindServerConnection(QStringLiteral("FS1")); }

// Goes through the model's display role and so returns what a user would see, "N/A" included, and
// not the raw text of the list.
QStringList Column(const QAbstractItemModel* model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

void Screenshot(QWidget& widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR));
    // The result of save() is not checked, so a picture that cannot be written does not fail a
    // test.
    widget.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
}

class StatViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto list = std::make_unique<TScriptedStats>();
        // Kept as a plain pointer because the viewer takes ownership on the next line. It stays
        // valid as long as no other list or type is set on the viewer.
        stats = list.get();
        viewer.SetCounters(std::move(list));
        viewer.SetStatParam(-1);
        viewer.resize(500, 400);
        viewer.show();
    }
    void Load(const QList<std::pair<QString, qint64>>& values)
    {
        stats->values = values;
        ConnHandleScope scope(Fs1());
        // A failed assertion leaves this helper but not the test that called it, which then goes
        // on with the rows of the previous load.
        ASSERT_TRUE(scope.isOpen());
        // The handle is closed when the helper returns. A later reload by the filter therefore has
        // to open its own from the remembered server reference.
        viewer.Load(scope.handle());
    }
    TStatViewer viewer;
    TScriptedStats* stats = nullptr;
};

TEST_F(StatViewerTest, TheFilterHidesZeroAndUnavailableValuesAndUncheckedShowsThemAsNA)
{
    // One value of each sort: 0 and -1 are what the filter removes, 7 and 1234567 must survive it.
    // The names are in alphabetical order, so rows and values line up.
    const QList<std::pair<QString, qint64>> values{
        {QStringLiteral("Busy"), 7}, {QStringLiteral("Idle"), 0}, {QStringLiteral("Missing"), -1},
        {QStringLiteral("Total"), 1234567}};
    ASSERT_TRUE(viewer.HideEmpty()->isChecked()) << "checked by default";
    Load(values);
    EXPECT_EQ(Column(viewer.Model(), 0), (QStringList{"Busy", "Total"}));
    EXPECT_EQ(Column(viewer.Model(), 1).value(0), QStringLiteral("7"));

    // Unchecking reads the server again on a connection of its own.
    const int loads = viewer.Loads();
    // click() acts like the user and emits clicked, which triggers the reload. setChecked() would
    // change the box and leave the two rows as they are.
    viewer.HideEmpty()->click();
    EXPECT_EQ(viewer.Loads(), loads + 1);
    EXPECT_EQ(Column(viewer.Model(), 0), (QStringList{"Busy", "Idle", "Missing", "Total"}));
    EXPECT_EQ(Column(viewer.Model(), 1).mid(1, 2), (QStringList{"0", "N/A"}));
    // The list's line keeps the raw -1 that the model shows as "N/A". Nothing follows the last bar
    // because there is no rate for it.
    EXPECT_EQ(viewer.GetLines().value(2), QStringLiteral("Missing|-1|"));
}

TEST(StatViewerState, TheFilterChoiceIsKeptForTheNextViewer)
{
    {
        TStatViewer first;
        first.show();
        ASSERT_TRUE(first.HideEmpty()->isChecked());
        first.HideEmpty()->setChecked(false);
        // Hiding is what saves the choice, so it has to happen before the viewer goes out of scope
        // and the next one is shown.
        first.hide();
    }
    TStatViewer second;
    second.show();
    EXPECT_FALSE(second.HideEmpty()->isChecked()) << "restored from \"Options\", \"cbHideEmpty.Checked\"";
    // Checks the other direction too: the third viewer must come up checked. It also leaves the
    // stored choice checked for viewers created later.
    second.HideEmpty()->setChecked(true);
    second.hide();
    TStatViewer third;
    third.show();
    EXPECT_TRUE(third.HideEmpty()->isChecked());
}

TEST_F(StatViewerTest, ASecondLoadRepaintsOnlyTheChangedValuesAndKeepsTheScrollPosition)
{
    // No value here is 0 or -1, so the filter would remove nothing anyway; unchecked, the row
    // count depends on the 60 entries alone.
    viewer.HideEmpty()->setChecked(false);
    QList<std::pair<QString, qint64>> values;
    // The numbers are padded to two digits, so sorting by name gives "Counter 00" to "Counter 59"
    // and row i holds entry i. Unpadded, "Counter 10" would sort before "Counter 2".
    for (int i = 0; i < 60; ++i)
        values << std::pair{QStringLiteral("Counter %1").arg(i, 2, 10, QLatin1Char('0')), qint64(100 + i)};
    Load(values);
    // The scroll bar gets its range when the view lays out its rows, so pending events run before
    // a position is set.
    QCoreApplication::processEvents();
    viewer.View()->verticalScrollBar()->setValue(20);
    ASSERT_EQ(viewer.View()->verticalScrollBar()->value(), 20);
    // The spies start after the first load, so the rows it inserted are not counted.
    QSignalSpy changed(viewer.Model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(viewer.Model(), &QAbstractItemModel::modelReset);
    // Row 3 goes from 103 to 999 and row 41 from 141 to 1. Both new values are neither 0 nor -1,
    // and the count stays at 60.
    values[3].second = 999;
    values[41].second = 1;
    Load(values);
    QList<int> rows;
    for (const QList<QVariant>& signal : std::as_const(changed))
        rows << signal[0].toModelIndex().row();
    // The first argument of the signal is its top left index. A repaint of the whole list would
    // report the single row 0 here, so the list 3, 41 proves one signal per changed row.
    EXPECT_EQ(rows, (QList<int>{3, 41}));
    // A reset would lose the scroll position and the selection, which is why its absence is
    // checked as well as the position itself.
    EXPECT_EQ(reset.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer.View()->verticalScrollBar()->value(), 20);
    EXPECT_EQ(viewer.Model()->index(3, 1).data().toString(), QStringLiteral("999"));
    EXPECT_EQ(viewer.Model()->index(3, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue))
        << "a recent change is drawn in blue";
}

TEST_F(StatViewerTest, IncrementalSearchAndTheCounterPathForTheChartDialog)
{
    // Given out of order on purpose. Sorted, the rows are Alpha, C, Packets, Pages, Zeta.
    Load({{QStringLiteral("Alpha"), 1}, {QStringLiteral("Pages"), 2}, {QStringLiteral("Packets"), 3},
          {QStringLiteral("Zeta"), 4}, {QStringLiteral("C"), 5}});
    const auto selected = [&] { return viewer.View()->currentIndex().data().toString(); };
    // "P" finds Packets in row 2. "PA" starts at that same row, still matches it and so does not
    // move on to Pages. The keys must arrive within the platform's key interval to count as one
    // word.
    viewer.View()->keyboardSearch(QStringLiteral("p"));
    viewer.View()->keyboardSearch(QStringLiteral("a"));
    EXPECT_EQ(selected(), QStringLiteral("Packets")) << "the list is sorted: Packets before Pages";
    viewer.View()->keyboardSearch(QStringLiteral("z"));
    EXPECT_EQ(selected(), QStringLiteral("Zeta")) << "no \"PAZ\": a new search with the last letter";

    // Counter C of the LAN list for board 2.
    viewer.SetStatParam(2);
    Load({{QStringLiteral("C"), 5}});
    viewer.View()->setCurrentIndex(viewer.Model()->index(0, 0));
    EXPECT_EQ(viewer.GetCounterPath(), QStringLiteral("LAN\\C.2"));
    QStringList shown;
    // Armed before the dialog opens, because the call below does not return until the dialog
    // closes. The timer fires inside the dialog's own event loop, reads the captions and accepts
    // it.
    QTimer::singleShot(100, [&] {
        auto* dialog = qobject_cast<TAddChartDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown << dialog->windowTitle() << dialog->ObjectButton()->text() << dialog->PerSecButton()->text();
        EXPECT_TRUE(dialog->PerSecButton()->isChecked());
        dialog->accept();
    });
    QString added;
    bool perSec = false;
    EXPECT_TRUE(ShowAddChartDialog(viewer.GetCounterPath(), &viewer, [&](const QString& path, bool sec) {
        added = path;
        perSec = sec;
    }));
    // The dialog turns "LAN\C.2" into its parts joined by bars. "/Sec" appears on the second
    // button's caption alone.
    EXPECT_EQ(shown, (QStringList{"Create Chart", "LAN|C|2", "LAN|C|2/Sec"}));
    // The path comes back without "/Sec"; the choice of the rate is passed separately as the flag.
    EXPECT_EQ(added, QStringLiteral("LAN|C|2"));
    EXPECT_TRUE(perSec);
}

TEST(StatFormTest, NamedStatisticsLoadFromTheServerAndPrintWithTheirTitle)
{
    struct Row {
        const char* name;
        TStatType type;
    };
    // TypeOfName gets the last part of a name. Without a backslash lastIndexOf returns -1, so
    // mid(0) passes the whole name, as for "Totals". "Known Servers" has no counter list of its
    // own and gives Custom.
    for (const Row& row : {Row{"Information\\Network\\Cache", TStatType::Cache}, Row{"Totals", TStatType::Global},
                           Row{"LSL - ECB's", TStatType::LSL}, Row{"Processor", TStatType::CPU},
                           Row{"Known Servers", TStatType::Custom}}) {
        const QString name = QString::fromLatin1(row.name);
        EXPECT_EQ(TStatForm::TypeOfName(name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1)), row.type) << row.name;
    }

    TStatForm form;
    form.resize(600, 500);
    form.show();
    form.SetStatistics(int(Fs1()), QStringLiteral("Information\\Statistics\\Cache"));
    EXPECT_EQ(form.StatisticsName(), QStringLiteral("Cache"));
    // These rows come from the simulator and not from a scripted list, so the test asks for a
    // minimum and a known name instead of exact values.
    ASSERT_GT(form.Viewer()->Model()->rowCount(), 3);
    EXPECT_TRUE(Column(form.Viewer()->Model(), 0).contains(QStringLiteral("Num Cache Hits")));

    TRepSetsForm& report = form.PrepareReport();
    // Lays the report out without showing it. The page count is compared with the preview's below,
    // so both must come from the same content.
    const TReportDocument doc = LayOutReport(report.Report());
    ASSERT_GE(doc.PageCount(), 1);
    QStringList texts;
    // A line consists of separate pieces of text, so they are collected flat; the title and the
    // counter name must each be one complete piece.
    for (const auto& line : doc.TextLines(0))
        for (const auto& piece : line)
            texts << piece.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("Cache statistics of FS1"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Num Cache Hits")));

    // Print shows the same pages in the preview first.
    ASSERT_TRUE(form.CanPrint());
    form.Print();
    TReportPreview* preview = testsupport::WaitForPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->PageCount(), doc.PageCount());
    QTemporaryDir dir;
    const QString printed = testsupport::ExportPreviewText(preview, dir.filePath(QStringLiteral("cache.pdf")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Cache statistics of FS1"))) << printed.left(400).toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Num Cache Hits"))) << printed.left(400).toStdString();

    // The same form is given another name, which must replace the viewer's list and not add to the
    // one for the cache.
    form.SetStatistics(int(Fs1()), QStringLiteral("Totals"));
    EXPECT_EQ(form.Viewer()->StatType(), TStatType::Global);
    Screenshot(form, QStringLiteral("totals-FS1"));
}

class KnownObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        page.resize(700, 500);
        page.show();
    }
    void TearDown() override
    {
        // The simulator is shared by the tests of this program, so changed boards and cut replies
        // are set back here. TearDown also runs after a failed assertion, when the end of the test
        // body is never reached.
        nwclient::SimSetLanBoards(QStringLiteral("FS1"), 2, 0);
        nwclient::SimCutKnownServers(QStringLiteral("FS1"), 0);
    }
    QStringList Captions() const { return Column(page.List()->model(), 0); }
    TKnownToServer page;
};

TEST_F(KnownObjects, AKindLoadsOnceUntilAnotherKindAndTheLayoutFollows)
{
    const int ref = int(Fs1());
    // The last argument marks a periodic refresh. ListLoads counts readings of the upper list, not
    // those of the statistics below it.
    page.SetKind(ref, TKnownToServer::Servers, false);
    EXPECT_EQ(page.ListLoads(), 1);
    const QStringList servers = Captions();
    EXPECT_TRUE(servers.contains(QStringLiteral("FS1")));
    EXPECT_TRUE(servers.contains(QStringLiteral("LEGACY")));
    // The address column has the form network, node, socket: 8, 12 and 4 upper-case hexadecimal
    // digits.
    EXPECT_TRUE(page.List()->topLevelItem(0)->text(1).contains(QRegularExpression(QStringLiteral("^[0-9A-F]{8}:[0-9A-F]{12}:0451$"))));
    EXPECT_FALSE(page.Viewer()->isVisible()) << "servers fill the form";
    page.SetKind(ref, TKnownToServer::Servers, false);
    page.SetKind(ref, TKnownToServer::Servers, true);
    EXPECT_EQ(page.ListLoads(), 1) << "the same kind again reads nothing";

    page.SetKind(ref, TKnownToServer::Networks, false);
    EXPECT_EQ(page.ListLoads(), 2);
    EXPECT_GT(page.List()->topLevelItemCount(), 16) << "more networks than one reply holds";
    EXPECT_TRUE(Captions().contains(QStringLiteral("0A000001")));
    // Going back to an earlier kind reads again, so just the current kind is remembered, not each
    // one seen so far.
    page.SetKind(ref, TKnownToServer::Servers, false);
    EXPECT_EQ(page.ListLoads(), 3);

    // A protocol stack's statistics below the list.
    page.SetKind(ref, TKnownToServer::Protocols, false);
    EXPECT_EQ(Captions(), (QStringList{"IPX", "TCP/IP"}));
    EXPECT_TRUE(page.Viewer()->isVisible());
    // Selecting the second stack loads its statistics at once, with its number 1 as the viewer's
    // parameter.
    page.List()->setCurrentItem(page.List()->topLevelItem(1));
    EXPECT_EQ(page.Viewer()->StatType(), TStatType::Protocols);
    EXPECT_EQ(page.Viewer()->StatParam(), 1);
    EXPECT_GT(page.Viewer()->Model()->rowCount(), 0);
    const int loads = page.Viewer()->Loads();
    page.SetKind(ref, TKnownToServer::Protocols, true);
    EXPECT_EQ(page.Viewer()->Loads(), loads + 1) << "the periodic refresh reads the selected stack";
    // The refresh reached the viewer and left the list alone: servers, networks, servers and
    // protocols make four readings.
    EXPECT_EQ(page.ListLoads(), 4);
}

TEST_F(KnownObjects, LanBoardsAreAllListedWhateverTheirNumbering)
{
    const int ref = int(Fs1());
    page.SetKind(ref, TKnownToServer::LanDrivers, false);
    // The starting state is two boards numbered from 0, the same that TearDown sets.
    ASSERT_EQ(page.List()->topLevelItemCount(), 2);
    EXPECT_EQ(page.List()->topLevelItem(0)->text(0), QStringLiteral("CE1000_1_E82"));
    EXPECT_EQ(page.List()->topLevelItem(0)->text(1), QStringLiteral("DRIVER v4.12 INT=A PORT=300-31F"));
    page.List()->setCurrentItem(page.List()->topLevelItem(1));
    EXPECT_EQ(page.Viewer()->StatType(), TStatType::LAN);
    // The second row is board 1, and that number is what the viewer asks the server for.
    EXPECT_EQ(page.Viewer()->StatParam(), 1);
    Screenshot(page, QStringLiteral("lan-drivers-FS1"));

    struct Case {
        std::uint32_t count, first;
        std::uint32_t requests;
    };
    // 64 boards from 1: a full reply is asked again from 65; 130 boards
    // from 0: boards 64 and 129 start pages of their own.
    for (const Case& c : {Case{64, 1, 2}, Case{130, 0, 3}, Case{130, 1, 3}}) {
        ASSERT_EQ(nwclient::SimSetLanBoards(QStringLiteral("FS1"), c.count, c.first), 0);
        // Requests are counted from this mark, so each case sees its own number and not the sum of
        // the earlier ones.
        ASSERT_EQ(nwclient::SimMarkRole(nwwire::Role::ActiveLanBoards), 0);
        // The same kind again would read nothing, so another kind is chosen in between to force a
        // new reading of the boards.
        page.SetKind(ref, TKnownToServer::Servers, false);
        page.SetKind(ref, TKnownToServer::LanDrivers, false);
        std::uint32_t requests = 0;
        ASSERT_EQ(nwclient::SimRoleCount(nwwire::Role::ActiveLanBoards, requests), 0);
        EXPECT_EQ(requests, c.requests) << c.count << " from " << c.first;
        // A set, so a board listed twice counts once and cannot hide a missing one. For 130 boards
        // from 1 it must hold 130 different numbers, among them 1 and 130.
        QSet<QString> numbers;
        for (int i = 0; i < page.List()->topLevelItemCount(); ++i)
            numbers << page.List()->topLevelItem(i)->text(2);
        EXPECT_EQ(numbers.size(), int(c.count)) << c.count << " from " << c.first;
        EXPECT_TRUE(numbers.contains(QString::number(c.first)));
        EXPECT_TRUE(numbers.contains(QString::number(c.first + c.count - 1)));
    }
}

TEST_F(KnownObjects, ACutKnownServerReplyKeepsTheRowsItHolds)
{
    const int ref = int(Fs1());
    page.SetKind(ref, TKnownToServer::Servers, false);
    // The uncut count is taken first, because the expected number after the cut is derived from
    // it.
    const int whole = page.List()->topLevelItemCount();
    ASSERT_GT(whole, 1);
    ASSERT_EQ(nwclient::SimCutKnownServers(QStringLiteral("FS1"), 3), 0);
    // Another kind in between, so that the servers are read again and the cut takes effect.
    page.SetKind(ref, TKnownToServer::Networks, false);
    page.SetKind(ref, TKnownToServer::Servers, false);
    // A reply holds at most 8 entries: the first one's cut last entry and
    // everything after it are dropped.
    EXPECT_EQ(page.List()->topLevelItemCount(), std::min(whole, 8) - 1);

    // The parser alone: entries cut anywhere never read past the reply.
    const QByteArray one = QByteArray::fromHex("0a000001" "000000000001" "0451" "0200") + QByteArray("FS1", 4);
    const QByteArray two = one + one;
    // Tries each cut of the 36 bytes. Lengths 0 to 17 give no entry, 18 to 35 give one, and 36
    // gives both.
    for (int length = 0; length <= two.size(); ++length) {
        bool complete = true;
        // The 2 is the number of entries the reply claims to hold. complete may be true only when
        // that many were parsed.
        const QList<TKnownServerEntry> entries = TKnownToServer::ParseKnownServers(two.left(length), 2, complete);
        const int expected = length >= two.size() ? 2 : length >= one.size() ? 1 : 0;
        EXPECT_EQ(entries.size(), expected) << length;
        EXPECT_EQ(complete, expected == 2) << length;
        if (!entries.isEmpty()) {
            EXPECT_EQ(entries[0].name, QStringLiteral("FS1"));
            EXPECT_EQ(entries[0].hops, 2);
        }
    }
}

// --- the export dialogs' check boxes

const QString kConsoleKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0");
// A second storage key, so that two consoles in one process can be told apart by what they store.
const QString kOtherConsoleKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0 Second");

// What the next save dialog showed, and what the user chose in it.
struct TAnswer {
    // The first two fields are set by the test and the last two filled in by the dialog helper.
    // The tests initialize by position, so file name and preview must stay first.
    QString fileName;
    bool preview = false;
    bool shown = false;
    bool previewWasChecked = false;
};

// Waits for the next modal save dialog, notes its preview box, sets it and
// the name and confirms, as a user would.
void AnswerNextDialog(TAnswer& answer)
{
    // Runs in the event loop of the dialog that the caller opens afterwards. The answer is held by
    // reference and must outlive that dialog.
    QTimer::singleShot(0, [&answer] {
        auto* dialog = qobject_cast<TCustSaveDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // No save dialog is active yet, so the helper arms itself again and keeps trying for
            // as long as events are processed.
            AnswerNextDialog(answer);
            return;
        }
        auto* preview = dialog->findChild<QCheckBox*>(QStringLiteral("cbPreview"));
        answer.shown = true;
        // Read before the box is set on the next line; afterwards the stored state could no longer
        // be seen.
        answer.previewWasChecked = preview->isChecked();
        preview->setChecked(answer.preview);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(answer.fileName);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// The page's "Export" command from its pop-up menu.
void TriggerExport(QWidget& page)
{
    auto* menu = page.findChild<QMenu*>(QStringLiteral("ExportPopup"));
    // A failure leaves this helper but not the calling test, which notices through the answer's
    // shown flag.
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Export")) {
            action->trigger();
            return;
        }
    }
    FAIL() << "no Export command";
}

std::optional<qint64> StoredPreview(const QString& consoleKey)
{
    const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, consoleKey + QStringLiteral("\\Export"));
    // A missing key or a value of another type gives an empty result, which never equals 0. A
    // comparison with 0 therefore proves that an unticked box was really stored.
    if (!key || key->valueType(QStringLiteral("cbPreview")) != platform::RegType::Integer)
        return std::nullopt;
    return key->readInteger(QStringLiteral("cbPreview"));
}

TEST(ConsoleExportOptions, ABoxTickedInOnePagesExportIsTickedInTheNextPagesExport)
{
    ASSERT_NE(Fs1(), 0u);
    // A previewed file goes to the desktop's opener: a stand-in here.
    exporttest::StandInPrograms programs;
    programs.Add(QStringLiteral("xdg-open"));
    QTemporaryDir dir;

    std::shared_ptr<TKlViewPlugin> console = TKlViewPlugin::Create();
    // Declared before the console that gets a pointer to it, so it is destroyed after that
    // console.
    TConsoleOptions otherOptions(kOtherConsoleKey);
    std::shared_ptr<TKlViewPlugin> otherConsole = TKlViewPlugin::Create();
    otherConsole->SetOptions(&otherOptions);
    ASSERT_EQ(console->Options().StorageKey(), kConsoleKey);

    // The devices tree (a tree export) of the first console, preview ticked.
    TDevForm devices(nullptr, console);
    devices.Fill(int(Fs1()));
    TAnswer first{dir.filePath(QStringLiteral("devices.html")), true};
    AnswerNextDialog(first);
    TriggerExport(devices);
    ASSERT_TRUE(first.shown);
    // Nothing has been stored under this key yet, so the box starts unticked; the helper then
    // ticks it.
    EXPECT_FALSE(first.previewWasChecked);
    EXPECT_EQ(StoredPreview(kConsoleKey), 1);
    EXPECT_EQ(programs.Arguments(QStringLiteral("xdg-open")), QStringList{first.fileName});

    // Another console and a page without a shell start from their own.
    struct Case {
        const char* what;
        std::shared_ptr<IKLShell> shell;
    };
    // Neither case may see the tick stored by the first console. The files are named after the
    // case, so one does not overwrite the other.
    for (const Case& c : {Case{"another console", otherConsole}, Case{"no shell", nullptr}}) {
        TStatForm stats(nullptr, c.shell);
        stats.SetStatistics(int(Fs1()), QStringLiteral("Information\\Statistics\\Cache"));
        TAnswer answer{dir.filePath(QStringLiteral("cache-%1.csv").arg(QLatin1String(c.what))), false};
        AnswerNextDialog(answer);
        TriggerExport(stats);
        ASSERT_TRUE(answer.shown) << c.what;
        EXPECT_FALSE(answer.previewWasChecked) << c.what;
    }
    // The other console stored its own 0, while the first console's 1 survived both exports, the
    // one without a shell included.
    EXPECT_EQ(StoredPreview(kOtherConsoleKey), 0);
    EXPECT_EQ(StoredPreview(kConsoleKey), 1);

    // The statistics list (a table export) of the first console shows the
    // box ticked; unticked there, it is stored so.
    TStatForm stats(nullptr, console);
    stats.SetStatistics(int(Fs1()), QStringLiteral("Information\\Statistics\\Cache"));
    TAnswer second{dir.filePath(QStringLiteral("cache.csv")), false};
    AnswerNextDialog(second);
    TriggerExport(stats);
    ASSERT_TRUE(second.shown);
    // The tick was made in the devices export, so page and kind of export differ and the console
    // is the one thing in common.
    EXPECT_TRUE(second.previewWasChecked);
    EXPECT_TRUE(QFile::exists(second.fileName));
    // The helper unticked the box before confirming, and that replaces the 1 stored earlier.
    EXPECT_EQ(StoredPreview(kConsoleKey), 0);
}

} // namespace
