// The trustee list export: CSV lines, the HTML table with and without
// pictures, the XML nesting, and the GIF pictures of the rights.
#include "console/files/trustees/TrusteeListExport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The formatting over rows given as the list would give them.
class FixedRows : public TCustomExportTrusteeList {
public:
    QStringList rows;
    void SaveImages(const QString& folder) override { TExportTrusteeList().SaveRightsImages(folder); }

protected:
    QStringList CollectRows() override { return rows; }
};

QString exported(FixedRows& e, TExportDataFormat format)
{
    e.ExportFormat = format;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(e.Execute(&buffer));
    return QString::fromUtf8(buffer.data());
}

const QStringList simpleRows{
    "Folder|SYS:DATA|1|14|R    F  ",
    "Group|staff|2|8|R    F  ",
    "User|Smith; Jr.|2|5|        ",
};

} // namespace

TEST(TrusteeListExport, CsvLinesOfASimpleList)
{
    FixedRows e;
    e.rows = simpleRows;
    e.ExportFormat = efCSV;
    QStringList csv = e.GetLines();
    csv.removeAll(QString());
    if (!csv.isEmpty() && csv.first().startsWith(QChar(0xFEFF)))
        csv.first().remove(0, 1);
    EXPECT_EQ(csv, (QStringList{"SYS:DATA;R    F  ", ";staff;R    F  ", ";\"Smith; Jr.\";        "}));
}

TEST(TrusteeListExport, HtmlTableWithCaptionsAndWithoutPictures)
{
    FixedRows e;
    e.rows = simpleRows;
    e.rows[2] = "User|<b>x</b>|2|5|        ";
    e.HTMLColumnCaptions = true;
    const QString html = exported(e, efHTML);
    // Three rows: the caption row, three item rows and an empty last one.
    const QString table = html.mid(html.indexOf("<table cellpadding=\"3\""));
    EXPECT_EQ(table.left(table.indexOf("</table>")).count("<tr"), 5) << html.toStdString();
    EXPECT_TRUE(html.contains("colspan=\"8\"")) << html.toStdString();
    EXPECT_TRUE(html.contains("Rights/Inheritance Mask"));
    EXPECT_EQ(html.count("width=\"18\""), 8);
    EXPECT_TRUE(html.contains("&lt;b&gt;x&lt;/b&gt;")) << html.toStdString();
    EXPECT_FALSE(html.contains("<b>x"));
    // A trustee without rights: all eight letters, none granted.
    EXPECT_EQ(html.count("class=\"RON\""), 8 + 6);
    EXPECT_EQ(html.count("class=\"RFY\""), 2); // the folder's R and F
    EXPECT_EQ(html.count("class=\"RFN\""), 5); // its other five; the eighth cell stays empty
}

TEST(TrusteeListExport, XmlNestsByLevelWithMaskAndRights)
{
    FixedRows e;
    e.rows = {"Folder|SYS:|1|14|R    F  ", "Folder|DATA|2|14|RW   F  ", "Group|staff|3|8|R    F  ",
              "User|<b>|3|5|RW      "};
    const QString xml = exported(e, efXML);
    const qsizetype data = xml.indexOf("<data");
    ASSERT_GE(data, 0) << xml.toStdString();
    const qsizetype root = xml.indexOf("<Folder mask=\"R    F  \">", data);
    const qsizetype sub = xml.indexOf("<Folder mask=\"RW   F  \">", root);
    const qsizetype group = xml.indexOf("<Group rights=\"R    F  \">", sub);
    const qsizetype closeSub = xml.indexOf("</Folder>", sub);
    EXPECT_GT(root, data) << xml.toStdString();
    EXPECT_GT(sub, root);
    EXPECT_GT(group, sub);
    EXPECT_GT(closeSub, group);
    EXPECT_TRUE(xml.contains("&lt;b&gt;")) << xml.toStdString();
}

TEST(TrusteeListExport, RightsPicturesAreGifsOfTheButtonCells)
{
    QTemporaryDir dir;
    TExportTrusteeList().SaveRightsImages(dir.path() + "/");
    const QStringList files = QDir(dir.path()).entryList({"r*.gif"}, QDir::Files);
    EXPECT_EQ(files.size(), 32);
    QFile f(dir.filePath("r73.gif"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(10);
    EXPECT_TRUE(head.startsWith("GIF8"));
    EXPECT_EQ(qFromLittleEndian<quint16>(head.constData() + 6), 17);
    EXPECT_EQ(qFromLittleEndian<quint16>(head.constData() + 8), 18);
}

TEST(TrusteeListExport, HtmlWithPicturesWritesTheImgFolder)
{
    QTemporaryDir dir;
    FixedRows e;
    e.rows = simpleRows;
    e.FileName = dir.filePath("trustees.htm");
    e.WithImages = true;
    e.ExportFormat = efHTML;
    ASSERT_TRUE(e.Execute());
    QFile page(e.WrittenFileName());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // Folder rows: look 1 passing, 0 filtered; trustee rows: 3 granted, 2 not.
    for (const char* src : {"img\\r01.gif", "img\\r10.gif", "img\\r03.gif", "img\\r72.gif"})
        EXPECT_TRUE(html.contains(src)) << src;
    EXPECT_FALSE(html.contains("img\\r00.gif"));
    EXPECT_TRUE(html.contains("img\\img14.gif"));
    EXPECT_EQ(QDir(dir.filePath("img")).entryList({"r*.gif"}, QDir::Files).size(), 32);
}
