// The table and tree exports over a list view and a tree view: golden CSV,
// HTML, XML and spreadsheet files, read back as CSV records and as XML.
#include "ui/ExportListView.h"
#include "ui/ExportTreeNT.h"

#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

using exporttest::ElementTexts;
using exporttest::ExpectGolden;
using exporttest::ParseCsv;
using exporttest::ReadBytes;
using exporttest::XmlError;

// CSV has to double these quotes and put the field in quotes of its own.
const QString kQuote = QStringLiteral("say \"hi\"");
// The same CR LF also ends a CSV record, so a reader must tell the two apart by the quotes.
const QString kBreak = QStringLiteral("line1\r\nline2");

// A list of three columns, 100, 50 and 50 pixels wide; the cells hold the
// separator, a quote, CR LF and nothing.
class TableExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model_.setHorizontalHeaderLabels({QStringLiteral("Server"), QStringLiteral("Note"), QStringLiteral("Size")});
        model_.setHeaderData(2, Qt::Horizontal, int(Qt::AlignRight), Qt::TextAlignmentRole);
        const QStringList rows[] = {
            {QStringLiteral("FS1"), QStringLiteral("a;b"), QStringLiteral("10")},
            {QStringLiteral("FS2"), kQuote, QStringLiteral("20")},
            {QStringLiteral("FS3"), kBreak, QStringLiteral("30")},
            {QStringLiteral("FS4"), QString(), QStringLiteral("5")},
        };
        // Each row becomes new items that the model owns once they are appended.
        for (const QStringList& row : rows) {
            QList<QStandardItem*> items;
            for (const QString& text : row)
                items << new QStandardItem(text);
            model_.appendRow(items);
        }
        // The header has no columns before the model is set, so the widths can be given only after
        // this.
        view_.setModel(&model_);
        // A stretched last column would take up the rest of the view and lose its 50 pixels, and
        // with them the expected 50, 25 and 25 percent.
        view_.header()->setStretchLastSection(false);
        view_.header()->resizeSection(0, 100);
        view_.header()->resizeSection(1, 50);
        view_.header()->resizeSection(2, 50);
        export_.ListView = &view_;
    }

    // The checks in here do not stop the test: after a failed export the bytes still go back to
    // the caller and the later checks fail too.
    QByteArray ExportTo(TExportDataFormat format, const QString& name)
    {
        export_.ExportFormat = format;
        export_.FileName = dir_.filePath(name);
        EXPECT_TRUE(export_.Execute());
        EXPECT_EQ(export_.WrittenFileName(), dir_.filePath(name));
        return ReadBytes(dir_.filePath(name));
    }

    QTemporaryDir dir_;
    // The view refers to the model and the export to the view, so they are declared in this order
    // and destroyed in the opposite one.
    QStandardItemModel model_;
    QTreeView view_;
    TExportListView export_;
};

TEST_F(TableExportTest, CsvQuotesFieldsAndReadsBack)
{
    const QByteArray csv = ExportTo(efCSV, QStringLiteral("servers.csv"));
    // The golden file pins the exact bytes; reading the records back shows that they also mean the
    // right thing.
    ExpectGolden(csv, QStringLiteral("table.csv"));
    const QList<QStringList> records = ParseCsv(csv, u';');
    // One record of captions and four rows. A line break in a cell that was not quoted would make
    // it six.
    ASSERT_EQ(records.size(), 5);
    EXPECT_EQ(records[0], QStringList({QStringLiteral("Server"), QStringLiteral("Note"), QStringLiteral("Size")}));
    EXPECT_EQ(records[1][1], QStringLiteral("a;b"));
    EXPECT_EQ(records[2][1], kQuote);
    EXPECT_EQ(records[3][1], kBreak);
    EXPECT_EQ(records[4], QStringList({QStringLiteral("FS4"), QString(), QStringLiteral("5")}));
}

TEST_F(TableExportTest, HtmlIsWellFormedWithWidthsAndEmptyCellMarks)
{
    // The ampersand must come out escaped, or the check for well-formed markup below fails.
    export_.HTMLOptions.TableHeader = QStringLiteral("Servers & sizes");
    const QByteArray html = ExportTo(efHTML, QStringLiteral("servers.html"));
    ExpectGolden(html, QStringLiteral("table.html"));
    ASSERT_EQ(XmlError(html), QString());
    EXPECT_TRUE(html.contains("<meta charset=\"utf-8\"/>"));
    // 100, 50 and 50 pixels become 50, 25 and 25 percent on the captions.
    EXPECT_TRUE(html.contains("<td width=\"50%\" align=\"center\">Server</td>"));
    EXPECT_TRUE(html.contains("<td width=\"25%\" align=\"center\">Note</td>"));
    const QStringList cells = ElementTexts(html, QStringLiteral("td"));
    EXPECT_TRUE(cells.contains(QString(QChar(0xA0)))) << "the empty cell holds a no-break space";
    EXPECT_TRUE(cells.contains(kQuote));
}

TEST_F(TableExportTest, XmlHoldsCaptionsRowsAndLineBreaks)
{
    export_.XslFile = QStringLiteral("servers.xsl");
    // The handler counts data rows without the captions: row 0, column 2 is the size "10" and not
    // the caption "Size".
    export_.OnXMLCellText = [](int row, int col, QString& text) {
        if (row == 0 && col == 2)
            text += QStringLiteral(" KB");
    };
    const QByteArray xml = ExportTo(efXML, QStringLiteral("servers.xml"));
    ExpectGolden(xml, QStringLiteral("table.xml"));
    ASSERT_EQ(XmlError(xml), QString());
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?xml-stylesheet"));
    const QStringList cells = ElementTexts(xml, QStringLiteral("cell"));
    // Five records of three cells, captions first. A cell stands at record * 3 + column, so the
    // "10 KB" of the first data row is at 1 * 3 + 2 = 5 and the line break of the third at 3 * 3 +
    // 1 = 10.
    ASSERT_EQ(cells.size(), 15);
    EXPECT_EQ(cells.mid(0, 3), QStringList({QStringLiteral("Server"), QStringLiteral("Note"), QStringLiteral("Size")}));
    EXPECT_EQ(cells[5], QStringLiteral("10 KB"));
    EXPECT_EQ(cells[10], kBreak);
    // Unlike HTML, which marks an empty cell with a no-break space, XML leaves it empty.
    EXPECT_EQ(cells[13], QString());
}

TEST_F(TableExportTest, XlsIsASpreadsheetWithNumberCells)
{
    const QByteArray xls = ExportTo(efXLS, QStringLiteral("servers.xls"));
    ExpectGolden(xls, QStringLiteral("table.xls"));
    ASSERT_EQ(XmlError(xls), QString());
    QXmlStreamReader reader(xls);
    QStringList types;
    QStringList texts;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Data")) {
            // The attribute is read first because readElementText moves the reader on to the end
            // of the element.
            types << reader.attributes().value(QStringLiteral("ss:Type")).toString();
            texts << reader.readElementText();
        }
    }
    ASSERT_EQ(texts.size(), 15);
    EXPECT_EQ(texts[4], QStringLiteral("a;b"));
    // Index 5 is the "10" of the first data row, which is typed as a number; a caption stays a
    // string.
    EXPECT_EQ(types[5], QStringLiteral("Number"));
    EXPECT_EQ(types[0], QStringLiteral("String"));
    // An XML reader turns a raw CR LF into a single LF. The CR can come back only because it was
    // written as a character reference.
    EXPECT_EQ(texts[10], kBreak);
}

TEST_F(TableExportTest, HiddenColumnsAndNoCaptions)
{
    export_.ColumnCaptions = false;
    // The options dialog's choice survives the next export's columns.
    export_.Columns.SetCount(3);
    export_.Columns[1].Visible = false;
    export_.ExportFormat = efCSV;
    export_.FileName = dir_.filePath(QStringLiteral("two.csv"));
    ASSERT_TRUE(export_.Execute());
    const QList<QStringList> records = ParseCsv(ReadBytes(export_.FileName), u';');
    // Four data rows and no record of captions; the hidden column leaves no empty field behind
    // either.
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0], QStringList({QStringLiteral("FS1"), QStringLiteral("10")}));
    // The visible columns share the width: 100 and 50 of 150.
    EXPECT_EQ(export_.Columns[0].Width, 67);
    // After the export the widths are percentages and no longer pixels: 66.7 is rounded to 67 and
    // 33.3 to 33. The 50 pixels of the hidden column are not part of the sum.
    EXPECT_EQ(export_.Columns[2].Width, 33);
}

TEST(ColumnWidths, NormalisedToSharesOfTheVisibleColumns)
{
    struct Case {
        QList<int> widths;
        QList<bool> visible;
        QList<int> expected;
    };
    // Each width is divided by the sum of the visible ones. In the second case that sum is 200,
    // and the hidden 100 still becomes 50 although it is not counted in it. 1 of 8 is 12.5 and
    // gives 12, while 3 of 8 is 37.5 and gives 38. A sum of zero leaves the widths at zero instead
    // of dividing by it.
    const Case cases[] = {
        {{100, 50, 50}, {true, true, true}, {50, 25, 25}},
        {{100, 50, 50, 100}, {true, true, true, false}, {50, 25, 25, 50}},
        // Halves round to even.
        {{1, 7}, {true, true}, {12, 88}},
        {{3, 5}, {true, true}, {38, 62}},
        {{0, 0}, {true, true}, {0, 0}},
    };
    for (const Case& c : cases) {
        TColumnsProperty columns;
        // The columns must exist before they are indexed.
        columns.SetCount(int(c.widths.size()));
        for (int i = 0; i < c.widths.size(); ++i) {
            columns[i].Width = c.widths[i];
            columns[i].Visible = c.visible[i];
        }
        columns.NormalizeWidths();
        QList<int> widths;
        for (int i = 0; i < columns.Count(); ++i)
            widths << columns[i].Width;
        EXPECT_EQ(widths, c.expected);
    }
}

// An export without a spreadsheet writer refuses XLS and writes nothing.
class PlainExport : public TCustomExport {
protected:
    void ExportCSV(QStringList& lines) override { lines << QStringLiteral("x"); }
    void ExportHTML(QStringList&) override {}
    void ExportXML(QStringList&) override {}
    void GetRows(TExportRows&) override {}
    void FillData(const TExportRows&) override {}
    std::unique_ptr<TTagNode> GetHTMLContent(std::unique_ptr<TTagNode> content) override { return content; }
    // The file question agrees to anything, so it cannot be what stops the export.
    bool SelectFile(QString&, TExportDataFormat&) override { return true; }
};

TEST(XlsRule, RefusedWithAMessageAndNoFile)
{
    QTemporaryDir dir;
    PlainExport plain;
    plain.FileName = dir.filePath(QStringLiteral("out.xls"));
    plain.ExportFormat = efXLS;
    // The exception is caught by hand because its message is checked too. FAIL leaves the test, so
    // the check on the file below is reached only after the refusal.
    try {
        plain.Execute();
        FAIL() << "XLS was accepted";
    } catch (const EExportError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Excel")));
    }
    EXPECT_FALSE(QFile::exists(plain.FileName));
}

// A tree of two servers, the second collapsed; node texts with the
// separator and a quote.
class TreeExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* fs1 = new QStandardItem(QStringLiteral("FS1"));
        auto* sys = new QStandardItem(QStringLiteral("SYS;volume"));
        sys->appendRow(new QStandardItem(QStringLiteral("SYSTEM \"config\"")));
        fs1->appendRow(sys);
        // A node without text tells the formats apart: CSV leaves it out, XML keeps it.
        fs1->appendRow(new QStandardItem(QString()));
        auto* fs2 = new QStandardItem(QStringLiteral("FS2"));
        fs2->appendRow(new QStandardItem(QStringLiteral("hidden")));
        model_.appendRow(fs1);
        model_.appendRow(fs2);
        view_.setModel(&model_);
        // A node can be expanded only once the view has its model. The second server is left
        // collapsed, so its child counts as not visible.
        view_.expand(model_.indexFromItem(fs1));
        view_.expand(model_.indexFromItem(sys));
        export_.TreeNT = &view_;
    }

    QByteArray ExportTo(TExportDataFormat format, const QString& name)
    {
        export_.ExportFormat = format;
        export_.FileName = dir_.filePath(name);
        EXPECT_TRUE(export_.Execute());
        return ReadBytes(dir_.filePath(name));
    }

    QTemporaryDir dir_;
    QStandardItemModel model_;
    QTreeView view_;
    TExportTreeNT export_;
};

TEST_F(TreeExportTest, CsvIndentsByLevelAndSkipsCollapsedAndEmptyNodes)
{
    const QByteArray csv = ExportTo(efCSV, QStringLiteral("tree.csv"));
    ExpectGolden(csv, QStringLiteral("tree.csv"));
    const QList<QStringList> records = ParseCsv(csv, u';');
    // The four are FS1, its child, its grandchild and FS2. The node without text and the child of
    // the collapsed server are missing.
    ASSERT_EQ(records.size(), 4);
    // A node has one empty field in front for each level: one at level 1, two at level 2.
    EXPECT_EQ(records[1], QStringList({QString(), QStringLiteral("SYS;volume")}));
    EXPECT_EQ(records[2], QStringList({QString(), QString(), QStringLiteral("SYSTEM \"config\"")}));
    EXPECT_EQ(records[3], QStringList{QStringLiteral("FS2")});
}

TEST_F(TreeExportTest, HtmlAndXmlAreWellFormed)
{
    const QByteArray html = ExportTo(efHTML, QStringLiteral("tree.html"));
    ExpectGolden(html, QStringLiteral("tree.html"));
    ASSERT_EQ(XmlError(html), QString());
    EXPECT_TRUE(html.contains("style=\"margin-left: 40px\""));

    const QByteArray xml = ExportTo(efXML, QStringLiteral("tree.xml"));
    ExpectGolden(xml, QStringLiteral("tree.xml"));
    ASSERT_EQ(XmlError(xml), QString());
    QXmlStreamReader reader(xml);
    QStringList levels;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("node"))
            levels << reader.attributes().value(QStringLiteral("level")).toString();
    }
    // Five nodes in the order of the tree. The second 1 is the node without text, and nothing
    // follows FS2 because it is collapsed.
    EXPECT_EQ(levels, QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"),
                                   QStringLiteral("0")}));
}

TEST_F(TreeExportTest, VisibleOnlyOffAndRefusedExpansion)
{
    // With this off, the collapsed server is walked as well, so "hidden" appears.
    export_.VisibleOnly = false;
    // Returning false keeps the export out of the node's children but not from the node itself:
    // "SYS;volume" is written and its child is not, although the view has it expanded.
    export_.OnExpanding = [](const QModelIndex& node) { return node.data().toString() != QLatin1String("SYS;volume"); };
    const QList<QStringList> records = ParseCsv(ExportTo(efCSV, QStringLiteral("all.csv")), u';');
    QStringList texts;
    // The fields before the last are the indentation, so the last one is the text of the node.
    for (const QStringList& record : records)
        texts << record.last();
    EXPECT_EQ(texts, QStringList({QStringLiteral("FS1"), QStringLiteral("SYS;volume"), QStringLiteral("FS2"),
                                  QStringLiteral("hidden")}));
}

} // namespace
