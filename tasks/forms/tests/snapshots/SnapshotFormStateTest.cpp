// What the snapshot windows keep between runs (list sorting and layout,
// grid layouts, the preview splitter, window places) and printing the
// previewed file alone. No server is needed: snapshots are written here.
#include "foundation/ZipArchive.h"
#include "tasks/CompareSet.h"
#include "tasks/CompareSets.h"
#include "tasks/forms/ConfiglyzerForm.h"
#include "tasks/forms/StoredConfigDlg.h"
#include "tasks/forms/StoredConfigView.h"
#include "tasks/forms/TextFilesDiffViewer.h"
#include "platform/Registry.h"
#include "testsupport/PreviewPdf.h"
#include "ui/GridView.h"

#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "shell/textfiles/QsciHeaders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Writes a snapshot as plain text with a single module; version and comment end up in the stored
// list's columns 2 and 1. A failed open leaves only this helper, since ASSERT returns from the
// function it stands in, and the calling test goes on. The text is written as Latin-1, so other
// characters would be lost.
void WritePlain(const QString& fileName, const QString& version, const QString& comment)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("[Header]\r\nVersion=" + version + "\r\nComment=" + comment + "\r\n\r\n[NLM]\r\n"
                "CLIB.NLM=5.9003,01/02/2006,C Library\r\n[SETS]\r\n")
                   .toLatin1());
}

// Reads the rows from top to bottom as currently sorted, so the result is the order a user sees.
QStringList Column(const QTreeWidget* list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// Finds a column by its caption, first match first, or returns -1. Callers check for -1 before
// they use the number as a column.
int ColumnByCaption(const TGridView* grid, const QString& caption)
{
    for (int c = 0; c < grid->SourceModel()->columnCount(); ++c)
        if (grid->ColumnCaption(c) == caption)
            return c;
    return -1;
}

class SnapshotFormState : public ::testing::Test {
protected:
    // Comes before the store, which takes its path, and is therefore removed after it.
    QTemporaryDir dir;
    TCompareSets store{dir.path()};
};

TEST_F(SnapshotFormState, StoredListSortsFileAndVersionAsTextsDescriptionNotAtAll)
{
    // The names and versions are picked to tell text order from other orders: "B" sorts before "a"
    // only when case counts, and "10.00" before "6.50" only when versions are compared as text.
    WritePlain(store.GetFileName("a"), "6.50", "middle");
    WritePlain(store.GetFileName("B"), "10.00", "Zeta");
    WritePlain(store.GetFileName("c"), "6.51", "alpha");
    {
        TStoredConfigDlg dlg(store);
        dlg.show();
        QTreeWidget* list = dlg.List();
        struct Case {
            const char* what;
            int column;
            Qt::SortOrder order;
            QStringList files;
        };
        // The order of the cases matters. The description rows expect c, a, B because that is what
        // the version descending case before them leaves.
        const Case cases[] = {
            // Case-sensitive: capitals before small letters.
            {"file ascending", 0, Qt::AscendingOrder, {"B", "a", "c"}},
            {"file descending", 0, Qt::DescendingOrder, {"c", "a", "B"}},
            // "10.00" is before "6.50" as text.
            {"version ascending", 2, Qt::AscendingOrder, {"B", "a", "c"}},
            {"version descending", 2, Qt::DescendingOrder, {"c", "a", "B"}},
            // Every row compares equal: the order stays as it was.
            {"description ascending", 1, Qt::AscendingOrder, {"c", "a", "B"}},
            {"description descending", 1, Qt::DescendingOrder, {"c", "a", "B"}},
        };
        for (const Case& c : cases) {
            list->sortByColumn(c.column, c.order);
            EXPECT_EQ(Column(list, 0), c.files) << c.what;
        }
        // The state the second dialog must find: sorted by version, descending, with the
        // description column 233 wide.
        list->sortByColumn(2, Qt::DescendingOrder);
        list->header()->resizeSection(1, 233);
        // Hidden and then destroyed at the end of the block, so the next dialog can know the
        // layout only from what was stored.
        dlg.hide();
    }
    TStoredConfigDlg again(store);
    again.show();
    EXPECT_EQ(again.List()->header()->sortIndicatorSection(), 2);
    EXPECT_EQ(again.List()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(again.List()->header()->sectionSize(1), 233);
    EXPECT_EQ(Column(again.List(), 0), QStringList({"c", "a", "B"}));
}

TEST_F(SnapshotFormState, GridLayoutsOfViewerAndAnalyzerSurviveTheWindow)
{
    WritePlain(store.GetFileName("old"), "6.50", "old");
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QWidget>()> make;
        // Each case pairs a maker with the matching getter; the static_cast inside is valid only
        // for the window made by the same case.
        std::function<TGridView*(QWidget*)> grid;
    };
    const Case cases[] = {
        {"viewer", [&] { return std::unique_ptr<QWidget>(new TStoredConfigView(store)); },
         [](QWidget* w) { return static_cast<TStoredConfigView*>(w)->Grid(TStoredConfigView::ModulesTab); }},
        {"analyzer", [&] { return std::unique_ptr<QWidget>(new TFConfiglyzerForm(store, nullptr)); },
         [](QWidget* w) { return static_cast<TFConfiglyzerForm*>(w)->Grid(TFConfiglyzerForm::ModulesTab); }},
    };
    for (const Case& c : cases) {
        int width = 0;
        {
            // The window is never shown or hidden here, so the layout has to outlive it without
            // either.
            auto window = c.make();
            TGridView* grid = c.grid(window.get());
            const int column = ColumnByCaption(grid, "Description");
            // Fatal, because -1 must not go on as a column number.
            ASSERT_GE(column, 0) << c.what;
            // Taken from the current width, so it differs from what the window came up with,
            // whatever that was.
            width = grid->columnWidth(column) + 77;
            grid->setColumnWidth(column, width);
        }
        auto window = c.make();
        TGridView* grid = c.grid(window.get());
        EXPECT_EQ(grid->columnWidth(ColumnByCaption(grid, "Description")), width) << c.what;
    }
}

TEST_F(SnapshotFormState, WindowsComeBackWhereTheyWereClosed)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Case cases[] = {
        {"stored configuration viewer", [&] { return std::unique_ptr<QWidget>(new TStoredConfigView(store)); }},
        {"analyzer", [&] { return std::unique_ptr<QWidget>(new TFConfiglyzerForm(store, nullptr)); }},
        {"difference viewer", [] { return std::unique_ptr<QWidget>(new TTextFilesDiffViewer); }},
    };
    int shift = 0;
    for (const Case& c : cases) {
        // Each window gets its own place, (40, 30), (51, 41) and (62, 52), so one window's place
        // restored to another would fail.
        const QPoint place(40 + shift, 30 + shift);
        shift += 11;
        {
            auto window = c.make();
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << c.what;
            // Moved only once the window is on screen, so its first placement cannot override the
            // move.
            window->move(place);
            window->hide();
        }
        auto window = c.make();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << c.what;
        EXPECT_EQ(window->pos(), place) << c.what;
    }
}

class SnapshotPreview : public SnapshotFormState {
protected:
    void SetUp() override
    {
        // Builds a zipped snapshot with one stored file, on top of the folder and store of the
        // base fixture. data.ini has empty module and settings sections, so the text shown can
        // come only from ConfigFiles/1.
        TZipWriter zip(store.GetFileName("box"));
        zip.AddEntry("data.ini", EncodeSnapshotText("[Header]\r\nVersion=6.50\r\nComment=box\r\n\r\n[NLM]\r\n[SETS]\r\n"));
        zip.AddFolder("ConfigFiles");
        zip.AddEntry("ConfigFiles/1", EncodeSnapshotText("LOAD FIRSTLINE.NLM\r\nSEARCH ADD SECONDLINE:\r\n"));
        // Id 1 leads to the entry ConfigFiles/1. The title expected when printing,
        // SYS:SYSTEM\autoexec.ncf, has the spelling of NWOrDOSPath for the path and the small
        // letters found after the equals sign for the name.
        zip.AddEntry("ConfigFiles.xml",
                     EncodeSnapshotText("<ConfigFiles>\r\n  <ConfigFile Id=\"1\" NameAndPath=\"AUTOEXEC.NCF=sys:system\\autoexec.ncf\" "
                                        "NWOrDOSPath=\"SYS:SYSTEM\"/>\r\n</ConfigFiles>\r\n"));
        zip.AddEntry("SearchPaths.xml", EncodeSnapshotText(""));
        zip.Commit();
    }

    // Focuses the stored file's row, so the preview shows its text.
    void ShowFile(TStoredConfigView& view)
    {
        view.LoadSnapshot("box");
        view.Tabs()->setCurrentIndex(TStoredConfigView::FilesTab);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        TGridView* grid = view.Grid(TStoredConfigView::FilesTab);
        // The index is built on the source model and mapped to the view, because the grid may show
        // its rows in another order.
        grid->setCurrentIndex(grid->ViewIndexOf(grid->SourceModel()->index(0, 1)));
        // Makes sure the preview is filled before a test goes on. As with any ASSERT in a helper,
        // a failure ends ShowFile but not the test that called it.
        ASSERT_TRUE(view.Preview()->text().contains("FIRSTLINE"));
    }
};

TEST_F(SnapshotPreview, PrintWithThePreviewFocusedPrintsTheFileTextAlone)
{
    TStoredConfigView view(store);
    view.resize(800, 500);
    ShowFile(view);
    view.activateWindow();
    // A widget has the keyboard focus only in the active window, so hasFocus below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.Preview()->setFocus();
    ASSERT_TRUE(view.Preview()->hasFocus());
    // Uses the focus to choose what to print: with the preview focused it is the file's text and
    // not the grid.
    view.Print();
    TReportPreview* preview = testsupport::WaitForPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->Document().title, "SYS:SYSTEM\\autoexec.ncf");
    const QString printed = testsupport::ExportPreviewText(preview, dir.filePath("preview.pdf"), true);
    EXPECT_TRUE(printed.contains("SYS:SYSTEM\\autoexec.ncf")) << printed.toStdString();
    const qsizetype first = printed.indexOf("LOAD FIRSTLINE.NLM");
    ASSERT_GE(first, 0) << printed.toStdString();
    // Covers two things: a missing second line gives -1, which is not greater than first, and
    // lines in the wrong order fail as well.
    EXPECT_GT(printed.indexOf("SEARCH ADD SECONDLINE:"), first);
    EXPECT_FALSE(printed.contains("Extension")) << "the grid is not printed";
}

TEST_F(SnapshotPreview, ThePreviewSplitterKeepsItsOpenOrClosedStateAndHeight)
{
    // Where the viewer keeps its splitter state. The test reads the values directly and so depends
    // on this exact path and on the names below.
    const QString section = "Software\\Tovik\\Kalmora\\7.0\\Advanced\\ConfigStorage\\View\\StoredConfigViewer";
    {
        TStoredConfigView view(store);
        view.resize(800, 600);
        ShowFile(view);
        // The splitter fits these sizes to the space it has, so the test does not expect 170 back
        // but takes the height that was stored.
        view.PreviewSplitter()->setSizes({300, 170});
        view.hide();
    }
    auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, section);
    ASSERT_TRUE(key);
    // The state is stored as text: "1" for an open preview, "0" for a closed one.
    EXPECT_EQ(key->readString("BottomSplitter.Tag"), "1");
    const int height = key->readString("pnlBottom.Height").toInt();
    EXPECT_GT(height, 0);
    {
        TStoredConfigView view(store);
        view.resize(800, 600);
        ShowFile(view);
        // The second window has to come up open from the stored state before the test closes it.
        EXPECT_GT(view.PreviewSplitter()->sizes().value(1), 0);
        // A size of 0 collapses the lower pane.
        view.PreviewSplitter()->setSizes({470, 0}); // closed
        view.hide();
    }
    key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, section);
    EXPECT_EQ(key->readString("BottomSplitter.Tag"), "0");
    // Compared with the height from the first window: storing the closed pane's 0 instead would
    // lose the height to reopen with.
    EXPECT_EQ(key->readString("pnlBottom.Height").toInt(), height) << "a closed preview keeps its open height";
    // The third window changes nothing; it only shows that the closed state is restored too, even
    // after the file's text has been loaded.
    TStoredConfigView view(store);
    view.resize(800, 600);
    ShowFile(view);
    EXPECT_EQ(view.PreviewSplitter()->sizes().value(1), 0);
}

} // namespace
