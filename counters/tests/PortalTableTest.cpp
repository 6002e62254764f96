// Reading portal pages into cells, from pages held in memory.
#include "counters/HTMLPageSource.h"
#include "counters/NWPortalHealthMonitorPageData.h"
#include "counters/NwHealtDataSource.h"
#include "counters/StrObjList.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// Serves pages from a map and logs the paths it is asked for, which lets the tests count fetches
// as well as look at results. The importer and the test share one instance, so a page put into the
// map later is seen by the next load.
class MemorySource : public IHTMLPageSource {
public:
    bool GetPage(const QString& path) override
    {
        // Logged before the lookup, so a fetch that fails is counted as well; the cache test needs
        // this to see its repeated attempts.
        asked << path;
        if (!pages.contains(path)) {
            error = "not found: " + path;
            return false;
        }
        text = pages.value(path);
        // The error text is left alone on success. A message found after a page was delivered was
        // therefore put there through SetLastError.
        return true;
    }
    QString GetPageText() const override { return text; }
    QString GetLastError() const override { return error; }
    void SetLastError(const QString& t) override { error = t; }
    void SetHost(const QString&) override {}
    QString GetHost() const override { return {}; }
    void SetTimeout(int) override {}
    int GetTimeout() const override { return 30; }
    void SetCredentials(const QString&, const QString&) override {}
    void Abort() override {}

    QMap<QString, QString> pages;
    QStringList asked;
    QString text, error;
};

TEST(PortalTable, HeaderRulesAndCellKinds)
{
    auto source = std::make_shared<MemorySource>();
    // Headers outside any row, every kind of cell, a nested row counted too.
    source->pages["/cells"] =
        "<html><body><table><th>A</th><th>B</th><th>C</th>"
        "<tr><td><input type=checkbox checked></td><td><input type=button value=' Go ' onclick='run()'></td>"
        "<td><a href=\"javascript:newWindow('health/x.html')\">  Detail </a></td></tr>"
        "<tr><td><img src='/i/lost.gif' alt='Lost'></td><td><blink><font color=red>Hot</font></blink></td>"
        "<td><b>Bold <a href='/b.html'>link</a></b></td></tr>"
        "<tr><td bgcolor=x>plain</td><td></td><td><font color='BLUE'>7</font></td><td>extra</td></tr>"
        "</table></body></html>";
    TNWPortalPageImporter page(source);
    ASSERT_TRUE(page.Load("/cells"));
    // The three header cells fix the width at three, so the fourth cell of the last row (extra) is
    // dropped and reads as empty below.
    ASSERT_EQ(page.ColumnCount(), 3);
    EXPECT_EQ(page.RowCount(), 3); // header row 0: every TR is data
    EXPECT_EQ(page.GetHeader(1), "B");
    struct Cell {
        int row, col;
        const char *text, *link, *font;
        int kind;
    } cells[] = {
        {0, 0, "True", "", "", CellKind::CheckBox},
        {0, 1, "Go", "run()", "", CellKind::Input},
        {0, 2, "Detail", "/health/x.html", "", CellKind::Link},
        {1, 0, "Lost", "/i/lost.gif", "", CellKind::Text},
        {1, 1, "Hot", "", "red", CellKind::Text},
        {1, 2, "Bold link", "/b.html", "", CellKind::Text},
        {2, 0, "plain", "", "", CellKind::Text},
        {2, 1, "", "", "", CellKind::Text},
        {2, 2, "7", "", "BLUE", CellKind::Text},
        {2, 3, "", "", "", CellKind::Text}, // beyond the columns
        {5, 0, "", "", "", CellKind::Text},
        {-1, 0, "", "", "", CellKind::Text},
    };
    // Positions outside the table, such as row 5, row -1 or column 3, must answer with empty texts
    // and the plain Text kind, so callers need no range check of their own.
    for (const Cell& c : cells) {
        EXPECT_EQ(page.GetCell(c.row, c.col), QLatin1String(c.text)) << c.row << "," << c.col;
        EXPECT_EQ(page.GetCellLink(c.row, c.col), QLatin1String(c.link)) << c.row << "," << c.col;
        EXPECT_EQ(page.GetCellFontColor(c.row, c.col), QLatin1String(c.font)) << c.row << "," << c.col;
        EXPECT_EQ(page.GetCellKind(c.row, c.col), c.kind) << c.row << "," << c.col;
    }
    // Starts at a value that is neither result, so both the hit (2) and the miss (-1) are seen to
    // be written.
    int index = 7;
    EXPECT_TRUE(page.FindColumn("c", index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(page.FindColumn("D", index));
    EXPECT_EQ(index, -1);

    // Headers in the first row with more than one cell; rows before it are
    // not data.
    source->pages["/rows"] = "<table><tr><td>title</td></tr><tr><td>N</td><td>V</td></tr>"
                             "<tr><td>a</td><td>1</td></tr></table>";
    // The same importer loads a second page, so headers and rows of the first must be gone. The
    // title row has one cell and is passed over, N and V become the headers, and one data row is
    // left.
    ASSERT_TRUE(page.Load("/rows"));
    EXPECT_EQ(page.GetHeader(0), "N");
    EXPECT_EQ(page.RowCount(), 1);
    EXPECT_EQ(page.GetCell(0, 1), "1");

    // No row qualifies: no headers, a leading empty row.
    source->pages["/single"] = "<table><tr><td>only</td></tr></table>";
    ASSERT_TRUE(page.Load("/single"));
    EXPECT_EQ(page.ColumnCount(), 0);
    // The one row of the page plus the empty row put in front of it.
    EXPECT_EQ(page.RowCount(), 2);
}

TEST(PortalTable, LoadFailuresLeaveNoRows)
{
    auto source = std::make_shared<MemorySource>();
    source->pages["/good"] = "<table><tr><th>X</th><th>Y</th></tr><tr><td>1</td><td>2</td></tr></table>";
    source->pages["/empty"] = "";
    source->pages["/text"] = "<p>no table</p>";
    source->pages["/junk"] = "<<<>>>&&&\x01";
    TNWPortalPageImporter page(source);
    struct Case {
        const char* path;
        const char* error;
    } cases[] = {
        {"/empty", "There is no data available"},
        {"/text", "Unknown data format"},
        {"/junk", "Unknown data format"},
        {"/missing", "not found: /missing"},
    };
    for (const Case& c : cases) {
        // A good page is loaded before each failure so that there is a row to lose; without it the
        // zero row count would prove nothing.
        ASSERT_TRUE(page.Load("/good"));
        ASSERT_EQ(page.RowCount(), 1);
        EXPECT_FALSE(page.Load(c.path)) << c.path;
        // The first three texts are set by the importer through SetLastError, while the last is
        // the source's own and has to come through unchanged.
        EXPECT_EQ(source->GetLastError(), QLatin1String(c.error)) << c.path;
        EXPECT_EQ(page.RowCount(), 0) << c.path;
        EXPECT_EQ(page.GetCell(0, 0), "") << c.path;
    }
    // Without a source, Load answers false.
    TNWPortalPageImporter noSource(nullptr);
    EXPECT_FALSE(noSource.Load("/good"));
}

// Builds a health page with two rows. Row A has the given status text and a script link to the
// detail page; row B has the given link and shows its status by an image alone, with a file name
// in mixed case.
QString healthPage(const QString& status, const QString& foreignLink)
{
    return "<html><body><table><tr><th>Info</th><th>Description</th><th>Status</th><th>Current</th>"
           "<th>Peak</th><th>Max</th></tr>"
           "<tr><td><a href=\"javascript:newWindow('health/a.html')\">i</a></td><td>A</td><td>" +
           status + "</td><td>1</td><td>2</td><td>3</td></tr>"
                    "<tr><td><a href='" +
           foreignLink + "'>i</a></td><td>B</td><td><img src='/x/LoSt.gif'></td><td>1</td><td>2</td><td>3</td></tr>"
                         "</table></body></html>";
}

// Follows the number of requests for the detail page through three imports: one for Good, a second
// for Suspect, and two more for Bad, where the page is gone and both calls try again, which makes
// four.
TEST(PortalTable, DetailCacheKeyedByLinkAndStatus)
{
    auto source = std::make_shared<MemorySource>();
    source->pages["/NWHealth"] = healthPage("Good", "http://evil.example/steal");
    source->pages["/health/a.html"] =
        "<html><body><h3>Title</h3>\nfirst line\n<br>second\n<br>last</body></html>";
    TNWPortalHealthMonitorPageData page(source);
    ASSERT_TRUE(page.Import());
    ASSERT_EQ(page.RowCount(), 2); // the last row's first cell has text
    // The heading is left out, and a newline followed by a br tag comes out as two CRLF pairs.
    const QString detail = "first line\r\n\r\nsecond\r\n\r\nlast";
    EXPECT_EQ(page.GetRowInfo(0), detail);
    EXPECT_EQ(page.GetRowInfo(0), detail);
    // Two calls for the same row gave one request, so the second answer came from the cache.
    EXPECT_EQ(source->asked, QStringList({"/NWHealth", "/health/a.html"}));
    // A changed status is a new key: fetched again.
    source->pages["/NWHealth"] = healthPage("Suspect", "//evil.example/steal");
    ASSERT_TRUE(page.Import());
    EXPECT_EQ(page.GetRowInfo(0), detail);
    EXPECT_EQ(source->asked.count("/health/a.html"), 2);
    // A failed fetch caches nothing; links off the page's host are never asked.
    source->pages.remove("/health/a.html");
    source->pages["/NWHealth"] = healthPage("Bad", "http://evil.example/steal");
    ASSERT_TRUE(page.Import());
    EXPECT_EQ(page.GetRowInfo(0), "");
    EXPECT_EQ(page.GetRowInfo(0), "");
    EXPECT_EQ(source->asked.count("/health/a.html"), 4);
    // Row B's link points to another host. The answer is empty, and the log checked next shows
    // that no request was made for it.
    EXPECT_EQ(page.GetRowInfo(1), "");
    EXPECT_FALSE(source->asked.join(' ').contains("evil"));
    // The status cell of row B has no text, so Lost comes from the image name, whatever its case.
    // The word Bad in row A gives Other.
    EXPECT_EQ(page.GetStatus(1), HealthStatus::Lost);
    EXPECT_EQ(page.GetStatus(0), HealthStatus::Other);
}

TEST(PortalTable, DataSourceOverServers)
{
    auto a = std::make_shared<MemorySource>(), b = std::make_shared<MemorySource>();
    a->pages["/NWHealth"] = healthPage("Good", "/x");
    b->pages["/NWHealth"] = "<table><tr><th>Info</th><th>Description</th><th>Status</th><th>Current</th>"
                            "<th>Peak</th><th>Max</th></tr><tr><td>i</td><td>Only</td><td>s</td>"
                            "<td><font color=RED>9</font></td><td>8</td><td>7</td></tr></table>";
    // The model is given plain pointers to these pages, so they are declared before it and outlive
    // it.
    TNWPortalHealthMonitorPageData pa(a), pb(b);
    ASSERT_TRUE(pa.Import() && pb.Import());
    TNwHealtDataSource model({{"FS1", &pa}, {"OES1", &pb}});
    // The rows of the servers follow one another in the order given: two from FS1, then one from
    // OES1, which makes model row 2 the first row of the second page.
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 7);
    auto at = [&](int r, int c) { return model.data(model.index(r, c)); };
    EXPECT_EQ(at(2, 0).toInt(), 2);
    // The status text of this row is a bare s; what marks it red is the font colour of its Current
    // cell, matched without regard to case.
    EXPECT_EQ(at(2, 1).toInt(), HealthStatus::Red);
    EXPECT_EQ(at(2, 2).toString(), "Only");
    EXPECT_EQ(at(2, 3).toString(), "9");
    EXPECT_EQ(at(2, 4).toString(), "8");
    EXPECT_EQ(at(2, 5).toString(), "7");
    EXPECT_EQ(at(2, 6).toString(), "OES1");
    EXPECT_EQ(at(1, 6).toString(), "FS1");
    EXPECT_FALSE(at(3, 2).isValid());
    EXPECT_EQ(model.GetRowInfo(9), "");
    // Built from one page without a server name, so the server column stays empty.
    TNwHealtDataSource single(&pb);
    EXPECT_EQ(single.rowCount(), 1);
    EXPECT_EQ(single.data(single.index(0, 6)).toString(), "");
}

TEST(PortalTable, StrObjListOwnsAndFinds)
{
    // Counts living instances through a reference to the test's counter, which shows when the list
    // frees an object it was given.
    struct Tracked {
        explicit Tracked(int& alive) : alive(alive) { ++alive; }
        ~Tracked() { --alive; }
        int& alive;
    };
    int alive = 0;
    {
        // In this list a goes in front of b and so also gets index 0. B equals b when case is
        // ignored, so the call returns the index of the existing entry, 1, and of the three
        // objects made two stay alive.
        TStrObjList<Tracked> sorted(true, true);
        EXPECT_EQ(sorted.AddObject("b", std::make_unique<Tracked>(alive)), 0);
        EXPECT_EQ(sorted.AddObject("a", std::make_unique<Tracked>(alive)), 0);
        EXPECT_EQ(sorted.AddObject("B", std::make_unique<Tracked>(alive)), 1); // duplicate: freed
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(sorted.FindObject("A"), sorted.Object(0));
        EXPECT_EQ(sorted.FindObject("c"), nullptr);
        sorted.Delete(0);
        EXPECT_EQ(alive, 1);
        // The default list keeps equal names, and IndexOf then finds the first of them.
        TStrObjList<Tracked> plain;
        plain.AddObject("z", std::make_unique<Tracked>(alive));
        plain.AddObject("z", std::make_unique<Tracked>(alive));
        EXPECT_EQ(plain.Count(), 2);
        EXPECT_EQ(plain.IndexOf("Z"), 0);
        plain.Clear();
        // Clear has freed both objects of the plain list; the one left belongs to the sorted list
        // and goes at the end of this block.
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}

} // namespace
