// The trustee list export: CSV lines, the HTML table with and without
// pictures, the XML nesting, the GIF pictures of the rights, the page
// opened in the browser, and the CSV of a list the scanner filled.
#include "console/files/trustees/TrusteeListExport.h"
#include "console/files/trustees/TrusteeList.h"
#include "shell/parts/ImageList.h"
#include "testsupport/TestSupport.h"
#include "ui/ExportSaveDlgs.h"
#include "ui/tests/export/ExportTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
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

// The export's CSV lines without the byte order mark and blank lines.
QStringList csvLines(TCustomExportTrusteeList& e)
{
    e.ExportFormat = efCSV;
    QStringList csv = e.GetLines();
    csv.removeAll(QString());
    if (!csv.isEmpty() && csv.first().startsWith(QChar(0xFEFF)))
        csv.first().remove(0, 1);
    return csv;
}

// Answers the next save dialog: the name, the file type (0-based) and the
// "Preview in browser" and "HTML with images" boxes.
void answerSaveDialog(const QString& name, int typeIndex, bool preview, bool images)
{
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<TCustSaveDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            answerSaveDialog(name, typeIndex, preview, images);
            return;
        }
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        while (types->currentIndex() < typeIndex)
            QTest::keyClick(types, Qt::Key_Down);
        while (types->currentIndex() > typeIndex)
            QTest::keyClick(types, Qt::Key_Up);
        dialog->findChild<QCheckBox*>(QStringLiteral("cbPreview"))->setChecked(preview);
        dialog->findChild<QCheckBox*>(QStringLiteral("cbImageExport"))->setChecked(images);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
        QMetaObject::invokeMethod(dialog, "accept");
    });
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
    EXPECT_EQ(csvLines(e), (QStringList{"SYS:DATA;R    F  ", ";staff;R    F  ", ";\"Smith; Jr.\";        "}));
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

// The demo's SYS:DATA on FS1 scanned down to its files, as the list shows it.
struct ScannedData {
    TNWTrusteeList list;
    ScannedData()
    {
        bool ended = false;
        QStringList errors;
        list.OnTerminated = [&] { ended = true; };
        list.OnError = [&](const QString& m) { errors << m; };
        list.SetDisplayMode(ttdSimple);
        list.SetScanOptions(2 | 4);
        list.SetPath("FS1/SYS:DATA");
        EXPECT_TRUE(testsupport::waitUntil([&] { return ended && !list.Scanner().Active(); }, 20000));
        EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
        list.OnTerminated = nullptr;
        list.OnError = nullptr;
    }
};

TEST(TrusteeListExport, CsvOfAScannedTree)
{
    ScannedData data;
    TExportTrusteeList e;
    e.TrusteeList = &data.list;
    // Folders by their paths (ARCHIVE only as the way to OLD), then their
    // trustees; the file with its trustee; nothing of the bare folders.
    EXPECT_EQ(csvLines(e), (QStringList{
                               "SYS:DATA;RWCEMFA ",
                               ";staff;R    F  ",
                               "SYS:DATA\\PROJECTS;R    F  ",
                               "SYS:DATA\\PROJECTS\\ARCHIVE;RWCEMFA ",
                               "SYS:DATA\\PROJECTS\\ARCHIVE\\OLD;RWCEMFA ",
                               ";backup.it;R    F  ",
                               "SYS:DATA\\PROJECTS\\PLANS;RWCEMFA ",
                               ";jsmith.sales;RWCEMF  ",
                               QStringLiteral("SYS:DATA\\PROJECTS\\PLANS\\Budget été.txt;RWCEMFA "),
                               ";mkeller.it;RW      ",
                           }));
    // The XML names each trustee by its class, read for its short name.
    e.ExportFormat = efXML;
    const QString xml = e.GetLines().join(u'\n');
    EXPECT_TRUE(xml.contains("<Group")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<User")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("Unknown")) << xml.toStdString();
}

TEST(TrusteeListExport, PreviewOpensThePageWithItsPicturesBeside)
{
    exporttest::StandInPrograms programs;
    programs.Add(QStringLiteral("xdg-open"));
    QTemporaryDir dir;
    ScannedData data;
    TExportTrusteeList e;
    e.TrusteeList = &data.list;
    const QString page = dir.filePath("trustees.htm");

    // Without "Preview in browser" nothing is opened, and without the
    // pictures there is no folder for them.
    answerSaveDialog(dir.filePath("plain.htm"), 1, false, false);
    ASSERT_TRUE(e.Execute());
    EXPECT_TRUE(QFile::exists(dir.filePath("plain.htm")));
    EXPECT_FALSE(QDir(dir.filePath("img")).exists());
    EXPECT_TRUE(programs.Arguments(QStringLiteral("xdg-open"), 500).isEmpty());

    answerSaveDialog(page, 1, true, true);
    ASSERT_TRUE(e.Execute());
    EXPECT_TRUE(e.PreviewChosen());
    EXPECT_TRUE(e.ImagesChosen());
    ASSERT_EQ(e.WrittenFileName(), page);
    EXPECT_EQ(programs.Arguments(QStringLiteral("xdg-open")), QStringList{page});

    // Every picture the page names is in the folder beside it.
    const QString html = QString::fromUtf8(exporttest::ReadBytes(page));
    static const QRegularExpression src(QStringLiteral(R"re(src="img\\([^"]+)")re"));
    QStringList named;
    for (auto m = src.globalMatch(html); m.hasNext();)
        named << m.next().captured(1);
    named.removeDuplicates();
    for (const QString& picture : named)
        EXPECT_TRUE(QFile::exists(dir.filePath("img/" + picture))) << picture.toStdString();
    EXPECT_TRUE(named.contains("img14.gif")) << html.toStdString();
    EXPECT_TRUE(named.contains("img15.gif")) << "the file row";
    EXPECT_GE(named.size(), 6);
}

// A list with pictures of its own: every one of them goes into "img\\", as
// the rows show them.
TEST(TrusteeListExport, TheListsOwnPicturesAreSaved)
{
    ImageList images(QStringLiteral("Test"), {16, 16});
    for (int i = 0; i < 20; ++i) {
        QPixmap p(16, 16);
        p.fill(QColor::fromHsv(i * 17, 255, 200));
        images.add(p);
    }
    ScannedData data;
    data.list.SetImages(&images);
    QTemporaryDir dir;
    TExportTrusteeList e;
    e.TrusteeList = &data.list;
    e.FileName = dir.filePath("trustees.htm");
    e.WithImages = true;
    e.ExportFormat = efHTML;
    ASSERT_TRUE(e.Execute());
    const QDir img(dir.filePath("img"));
    EXPECT_EQ(img.entryList({"img*.gif"}, QDir::Files).size(), 20);
    EXPECT_EQ(img.entryList({"r*.gif"}, QDir::Files).size(), 32);
    QFile first(img.filePath("img00.gif")), last(img.filePath("img19.gif"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    const QByteArray head = first.read(10);
    EXPECT_EQ(qFromLittleEndian<quint16>(head.constData() + 6), 16);
    EXPECT_NE(first.readAll(), last.readAll()) << "each picture its own";
}
