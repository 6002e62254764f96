// Exports of a grouped grid with details: golden XML, CSV and HTML files,
// read back; the HTML parts for composite pages; the XML flags.
#include "ui/GridExport.h"
#include "ui/GridView.h"

#include "GridSample.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QTemporaryDir>

namespace {

using namespace gridtest;
using exporttest::ElementTexts;
using exporttest::ExpectGolden;
using exporttest::ParseCsv;
using exporttest::ReadBytes;
using exporttest::XmlError;

// Exports one grouped grid to real files and reads them back, so that both the exact output, held
// in golden files, and its structure are checked. SetUp gives each test the same start: five
// volumes on three servers, grouped by server, two detail rows under FS1/SYS, a sum over Files and
// the group column hidden. A test adjusts the grid from there, exports it into the temporary
// directory and parses the result. The checks then look at the places where an exporter has to
// escape, nest or leave something out.
class GridExportTest : public ::testing::Test {
protected:
    // FillVolumes clears the model and sets its headings anew, so the blank heading for Used must
    // be set after it or it would be overwritten.
    void SetUp() override
    {
        FillVolumes(source_, SampleVolumes(), SampleDetails());
        // The object name turns up in the HTML as the prefix of the style classes, which the HTML
        // test expects as "grdVolumesSTYLETable".
        grid_.setObjectName(QStringLiteral("grdVolumes"));
        grid_.SetSourceModel(&source_);
        grid_.SetGroupColumns({Server});
        grid_.SetSummary(Files, TSummaryKind::Sum);
        grid_.SetColumnVisible(Server, false);
        // Used is column 3 counted from 0, so the heading that stands in for the blank one carries
        // the number 4 in two digits.
        source_.setHeaderData(Used, Qt::Horizontal, QString());  // headed "Column 04"
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    // Declared before grid_, so it is destroyed after it and the view does not outlive its model.
    QStandardItemModel source_;
    TGridView grid_;
};

TEST_F(GridExportTest, XmlHasGroupsAndNestedDetails)
{
    ExportGridToFileAs(grid_, Path(QStringLiteral("volumes.xml")), efXML, QStringLiteral("3 servers"),
                       QStringLiteral("Volumes"));
    const QByteArray xml = ReadBytes(Path(QStringLiteral("volumes.xml")));
    ExpectGolden(xml, QStringLiteral("grid.xml"));
    ASSERT_EQ(XmlError(xml), QString());
    EXPECT_EQ(ElementTexts(xml, QStringLiteral("header")), QStringList{QStringLiteral("Volumes")});
    EXPECT_EQ(ElementTexts(xml, QStringLiteral("footer")), QStringList{QStringLiteral("3 servers")});
    const QStringList cells = ElementTexts(xml, QStringLiteral("cell"));
    // The first four cells are the headings. Server is hidden and therefore missing between Volume
    // and Files.
    EXPECT_EQ(cells.mid(0, 4), QStringList({QStringLiteral("Volume"), QStringLiteral("Files"), QStringLiteral("Column 04"),
                                            QStringLiteral("Note")}));
    EXPECT_TRUE(cells.contains(QStringLiteral("line1\r\nline2")));
    EXPECT_TRUE(cells.contains(QStringLiteral("say \"hi\"")));

    QXmlStreamReader reader(xml);
    // Names of the elements open at the moment, outermost first; pushed on a start, popped on an
    // end.
    QStringList path;
    QStringList groups;
    QString detailPath;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            path << reader.name().toString();
            if (reader.name() == QLatin1String("group"))
                groups << reader.attributes().value(QStringLiteral("name")).toString();
            // Reading a cell's text consumes its end.
            if (reader.name() == QLatin1String("cell")) {
                // The path is joined before the cell is popped, so it still ends in "cell". The
                // note "locked" occurs in the second detail row and nowhere else in the sample.
                if (reader.readElementText() == QLatin1String("locked"))
                    detailPath = path.join(QLatin1Char('/'));
                path.removeLast();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            path.removeLast();
        }
    }
    EXPECT_EQ(groups, QStringList({QStringLiteral("FS1"), QStringLiteral("FS2"), QStringLiteral("FS3")}));
    // The second data/row pair is the detail table, nested inside the row of its master FS1/SYS.
    EXPECT_EQ(detailPath, QStringLiteral("all/data/group/row/data/row/cell"));
}

TEST_F(GridExportTest, CsvQuotesEveryFieldAndLeavesGroupsToTheRows)
{
    grid_.SetColumnVisible(Server, true);
    ExportGridToFileAs(grid_, Path(QStringLiteral("volumes.csv")), efCSV, QString(), QString());
    const QByteArray csv = ReadBytes(Path(QStringLiteral("volumes.csv")));
    ExpectGolden(csv, QStringLiteral("grid.csv"));
    const QList<QStringList> records = ParseCsv(csv, u',');
    // One heading record and five volumes. The three group rows and the two detail rows add no
    // records.
    ASSERT_EQ(records.size(), 6);
    EXPECT_EQ(records[0], QStringList({QStringLiteral("Volume"), QStringLiteral("Server"), QStringLiteral("Files"),
                                       QStringLiteral("Column 04"), QStringLiteral("Note")}));
    EXPECT_EQ(records[1], QStringList({QStringLiteral("FS1/SYS"), QStringLiteral("FS1"), QStringLiteral("1200"),
                                       QStringLiteral("75"), QStringLiteral("a;b")}));
    // The line break stays inside one quoted field; taken as the end of a record it would have
    // made seven records out of six.
    EXPECT_EQ(records[3][4], QStringLiteral("line1\r\nline2"));
    EXPECT_EQ(records[2][4], QStringLiteral("say \"hi\""));
}

TEST_F(GridExportTest, HtmlPageAndPartsAreWellFormed)
{
    const QString file = Path(QStringLiteral("volumes.html"));
    ExportGridToFileAs(grid_, file, efHTML, QStringLiteral("3 servers"), QStringLiteral("Volumes & files"));
    const QByteArray html = ReadBytes(file);
    ExpectGolden(html, QStringLiteral("grid.html"));
    // The title holds a bare "&", so the page parses as XML only if the exporter has escaped it.
    ASSERT_EQ(XmlError(html), QString());
    // WrapHtmlFile put the headings inside the body.
    EXPECT_EQ(ElementTexts(html, QStringLiteral("h3")), QStringList{QStringLiteral("Volumes & files")});
    EXPECT_EQ(ElementTexts(html, QStringLiteral("h4")), QStringList{QStringLiteral("3 servers")});
    EXPECT_LT(html.indexOf("<body>"), html.indexOf("<h3>"));
    EXPECT_LT(html.indexOf("</h4>"), html.indexOf("</body>"));
    const QStringList cells = ElementTexts(html, QStringLiteral("td"));
    EXPECT_TRUE(cells.contains(QStringLiteral("Server: FS1")));
    EXPECT_TRUE(cells.contains(QStringLiteral("2360"))) << "the footer's sum";

    QString style;
    QString body;
    // The parts come without a page around them: the style text and the table are returned apart,
    // for the caller to place.
    GetGridHtmlParts(&grid_, style, body);
    EXPECT_TRUE(style.startsWith(QStringLiteral(".grdVolumesSTYLETable {")));
    EXPECT_TRUE(body.startsWith(QStringLiteral("<table class=\"grdVolumesSTYLETable\"")));
    EXPECT_EQ(XmlError(body.toUtf8()), QString());
    EXPECT_EQ(body.count(QStringLiteral("<table")), 2) << "the details' table is nested";
}

TEST_F(GridExportTest, SelectedAndExpandedRowsOnly)
{
    grid_.expand(grid_.GroupModel()->index(1, 0));  // FS2
    const QModelIndex fs2 = grid_.GroupModel()->index(1, 0);
    // Selects FS2/APPS, the second row of the FS2 group; its neighbour FS2/SYS is visible but not
    // selected.
    grid_.selectionModel()->select(grid_.GroupModel()->index(1, 0, fs2),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ExportGridToXmlFile(Path(QStringLiteral("some.xml")), &grid_, QString(), false, false, QString());
    const QByteArray xml = ReadBytes(Path(QStringLiteral("some.xml")));
    ASSERT_EQ(XmlError(xml), QString());
    const QStringList cells = ElementTexts(xml, QStringLiteral("cell"));
    // After the four headings a single row is left. FS2/SYS is missing although its group is
    // expanded, and the blank note is still written as an empty cell.
    EXPECT_EQ(cells.mid(4), QStringList({QStringLiteral("FS2/APPS"), QStringLiteral("50"), QStringLiteral("10"),
                                         QString()}));
    EXPECT_EQ(xml.count("<group"), 3) << "collapsed groups are written empty";

    EXPECT_THROW(ExportGridToFileAs(grid_, Path(QStringLiteral("x.xls")), efXLS, QString(), QString()), EExportError);
    // The refused format must fail before a file is created.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("x.xls"))));
}

} // namespace
