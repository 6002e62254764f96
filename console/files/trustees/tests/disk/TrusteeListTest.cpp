// The trustee list on the demo's tree: the buttons of its rows, clicks on
// one and on several rows, changes, deletions and additions written to
// the server and taken back by Undo, and the paths of trustee rows.
#include "console/files/trustees/RightsButtons.h"
#include "console/files/trustees/TrusteeList.h"
#include "shell/parts/ImageList.h"
#include "netware/DirEntries.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace disktest;

namespace {

constexpr std::uint32_t AdminId = 0x01000010; // admin.corp

struct ListFixture {
    TNWTrusteeList list;
    bool ended = false;
    QStringList errors;

    ListFixture()
    {
        list.resize(600, 300);
        list.show();
        list.OnTerminated = [this] { ended = true; };
        list.OnError = [this](const QString& m) { errors << m; };
    }
    void scan(const QString& path, int options)
    {
        ended = false;
        list.SetScanOptions(options);
        list.SetPath(path);
        EXPECT_TRUE(testsupport::waitUntil([&] { return ended && !list.Scanner().Active(); }, 20000));
    }
    int rowNamed(const QString& name) const
    {
        for (int r = 0; r < list.Count(); ++r)
            if (list.ItemNode(r)->Name.compare(name, Qt::CaseInsensitive) == 0)
                return r;
        return -1;
    }
    void select(const QList<int>& rows)
    {
        list.clearSelection();
        for (int r : rows)
            list.selectionModel()->select(list.model()->index(r, 0), QItemSelectionModel::Select);
    }
    void clickButton(int row, int button)
    {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.ButtonRect(row, button).center());
    }
};

// The rights of a trustee on the server; -1 when it is none there.
int serverRights(const QString& path, std::uint32_t id)
{
    TTrusteeList trustees;
    ListTrusteesByRef(refOf("FS1"), path, trustees);
    for (const TRightsObject& t : trustees)
        if (t.ObjectID == id)
            return int(t.Rights);
    return -1;
}

} // namespace

TEST(TrusteeList, ButtonsAndClicksOnOneAndOnSeveralRows)
{
    ListFixture f;
    f.scan("FS1/SYS:DATA\\PROJECTS\\PLANS", 0);
    ASSERT_EQ(f.list.Count(), 2);
    const int folder = 0, trustee = 1;
    EXPECT_EQ(f.list.ButtonCount(trustee), 8);
    EXPECT_EQ(f.list.ButtonCount(folder), 7);
    // Where a folder row's eighth button would be, there is none.
    EXPECT_EQ(f.list.ButtonAt(folder, f.list.ButtonRect(folder, 7).center()), -1);
    EXPECT_EQ(f.list.ButtonAt(trustee, f.list.ButtonRect(trustee, 7).center()), 7);
    const std::uint32_t jsmith = f.list.ItemNode(trustee)->ObjectID;
    const QString plans = "SYS:DATA\\PROJECTS\\PLANS";
    ASSERT_EQ(serverRights(plans, jsmith), 0xDB);

    // Both rows selected, a click on the trustee's A (which it lacks): A is
    // set on the trustee only, the folder's mask stays.
    f.select({folder, trustee});
    const std::uint16_t mask = f.list.ItemNode(folder)->Rights;
    f.clickButton(trustee, 6);
    EXPECT_EQ(f.list.SelectedRows(), (QList<int>{0, 1})); // a press on the buttons keeps the selection
    EXPECT_EQ(f.list.ItemNode(trustee)->Rights, 0xFB);
    EXPECT_EQ(serverRights(plans, jsmith), 0xFB);
    EXPECT_EQ(f.list.ItemNode(folder)->Rights, mask);
    EXPECT_TRUE(f.list.Modified());

    // One row: a click flips its right alone.
    f.select({});
    f.clickButton(trustee, 1);
    EXPECT_EQ(serverRights(plans, jsmith), 0xF9);

    // Delete the changed trustee, then Undo: it returns with the rights it
    // had when listed.
    f.select({trustee});
    f.list.DeleteSelected();
    EXPECT_EQ(f.list.Count(), 1);
    EXPECT_EQ(serverRights(plans, jsmith), -1);
    f.list.Undo();
    EXPECT_EQ(serverRights(plans, jsmith), 0xDB);
    ASSERT_EQ(f.list.Count(), 2);
    EXPECT_EQ(f.list.ItemNode(1)->Rights, 0xDB);
    EXPECT_FALSE(f.list.Modified());
    EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join(" | ").toStdString();
}

TEST(TrusteeList, AddThenUndoAndThePathsOfTrusteeRows)
{
    ListFixture f;
    f.scan("FS1/SYS:DATA\\BARE", TTrusteeScanner::tsoAncestors);
    const int root = f.rowNamed("SYS:");
    const int data = f.rowNamed("DATA");
    ASSERT_GE(root, 0);
    ASSERT_GE(data, 0);
    EXPECT_EQ(f.list.ItemPath(root), "SYS:");
    EXPECT_EQ(f.list.ItemPath(data), "SYS:DATA");
    EXPECT_EQ(f.list.ItemPath(data + 1), "SYS:DATA"); // staff's row: the folder it is assigned on

    // A trustee added on the volume root: its row's path is "SYS:".
    const int before = f.list.Count();
    f.list.AddTrustee("SYS:", AdminId, true, 0x41);
    ASSERT_EQ(f.list.Count(), before + 1);
    EXPECT_EQ(f.list.ItemNode(root + 1)->ObjectID, AdminId);
    EXPECT_EQ(f.list.ItemPath(root + 1), "SYS:");
    EXPECT_EQ(serverRights("SYS:", AdminId), 0x41);
    f.list.Undo();
    EXPECT_EQ(f.list.Count(), before);
    EXPECT_EQ(serverRights("SYS:", AdminId), -1);

    QStringList paths;
    f.list.GetPaths(paths);
    EXPECT_EQ(paths, (QStringList{"SYS:", "SYS:DATA", "SYS:DATA\\BARE"}));
}

TEST(TrusteeList, AltAndALetterFlipsThatRightOnTheSelectedRows)
{
    ListFixture f;
    f.scan("FS1/SYS:DATA\\PROJECTS\\PLANS", 0);
    ASSERT_EQ(f.list.Count(), 2);
    const QString plans = "SYS:DATA\\PROJECTS\\PLANS";
    const std::uint32_t jsmith = f.list.ItemNode(1)->ObjectID;
    const std::uint16_t mask = f.list.ItemNode(0)->Rights, rights = f.list.ItemNode(1)->Rights;
    f.select({0, 1});
    QTest::keyClick(&f.list, Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(f.list.ItemNode(0)->Rights, mask ^ 0x10);
    EXPECT_EQ(f.list.ItemNode(1)->Rights, rights ^ 0x10);
    EXPECT_EQ(serverRights(plans, jsmith), rights ^ 0x10);
    // S is the trustee's eighth button; the folder's mask has none.
    QTest::keyClick(&f.list, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(f.list.ItemNode(0)->Rights, mask ^ 0x10);
    EXPECT_EQ(serverRights(plans, jsmith), rights ^ 0x110);
    // A letter that names no right leaves the rows alone.
    QTest::keyClick(&f.list, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(serverRights(plans, jsmith), rights ^ 0x110);
    f.list.Undo();
    EXPECT_EQ(serverRights(plans, jsmith), rights);
    EXPECT_EQ(f.list.ItemNode(0)->Rights, mask);
    EXPECT_TRUE(f.errors.isEmpty()) << f.errors.join(" | ").toStdString();
}

TEST(TrusteeList, LetterColoursOfThePlainAndThemedLooks)
{
    QPalette palette;
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Dark, QColor(100, 100, 100));
    struct Case {
        const char* what;
        TRightButtonLook look;
        QColor color;
    } cases[] = {
        {"granted", {true, false, 0, false, true}, Qt::black},
        {"granted, hot", {true, false, 2, false, true}, Qt::white},
        {"granted, hot, themed: white would vanish on the face", {true, false, 2, true, true}, QColor(100, 100, 100)},
        {"not granted", {false, false, 0, false, true}, QColor(100, 100, 100)},
        {"mask passing", {true, true, 0, false, true}, QColor(0, 128, 0)},
        {"mask filtered", {false, true, 0, false, true}, QColor(128, 128, 128)},
        {"mask filtered, themed: lighter than the shadow", {false, true, 0, true, true}, QColor(100, 100, 100)},
        {"mask passing, themed", {true, true, 1, true, true}, QColor(0, 128, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RightLetterColor(c.look, palette).rgb(), c.color.rgb()) << c.what;
}

TEST(TrusteeList, ThemedFacesStandInForTheDrawnEdges)
{
    auto picture = [](TRightButtonLook look) {
        QImage image(17, 18, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        PaintRightButton(p, image.rect(), u'W', look, QApplication::palette(), QApplication::font());
        return image;
    };
    auto themed = [](TRightButtonLook look) {
        look.themed = true;
        return look;
    };
    struct Case {
        const char* what;
        TRightButtonLook look;
        bool differs;
    } cases[] = {
        {"a granted right's raised face", {true, false, 0, false, true}, true},
        {"pressed", {false, false, 1, false, true}, true},
        {"hot", {true, true, 2, false, true}, true},
        {"a cleared right's flat frame has no edge to stand in for", {false, false, 0, false, true}, false},
        {"nor has the mask look at rest", {true, true, 0, false, true}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picture(c.look) != picture(themed(c.look)), c.differs) << c.what;
    EXPECT_NE(picture(themed({true, false, 0, false, true})), picture(themed({true, false, 0, false, false})))
        << "a disabled control's face";
}

// Rows with pictures: one picture per image index, each filled with its own
// colour, placed and drawn as the rows are laid out.
TEST(TrusteeList, RowPicturesByLevelAndKind)
{
    ImageList images(QStringLiteral("Test"), {16, 16});
    for (int i = 0; i < 51; ++i) {
        QPixmap p(16, 16);
        p.fill(QColor::fromHsv(i * 7, 255, 200));
        images.add(p);
    }
    ListFixture f;
    f.list.SetImages(&images);
    f.scan("FS1/SYS:DATA\\PROJECTS\\PLANS", TTrusteeScanner::tsoFiles);
    // PLANS, jsmith, the file, mkeller on the file.
    ASSERT_EQ(f.list.Count(), 4);
    EXPECT_EQ(f.list.ItemNode(0)->ImageIndex, 14);
    EXPECT_EQ(f.list.ItemNode(2)->ImageIndex, 15);
    EXPECT_EQ(f.list.ItemNode(1)->ImageIndex, 5) << "a User";
    const int x = f.list.fontMetrics().horizontalAdvance(u'X');
    EXPECT_GE(f.list.visualRect(f.list.model()->index(0, 0)).height(), 16 + 5);

    struct Case {
        TTrusteeDisplayMode mode;
        int lefts[4];
    } cases[] = {
        {ttdIndent, {x, x + 16, x + 16, x + 32}},
        {ttdSimple, {x, x + 16, x, x + 16}},
    };
    for (const Case& c : cases) {
        f.list.SetDisplayMode(c.mode);
        QCoreApplication::processEvents();
        const QImage shown = f.list.viewport()->grab().toImage();
        for (int r = 0; r < 4; ++r) {
            const QRect icon = f.list.IconRect(r);
            const QRect row = f.list.visualRect(f.list.model()->index(r, 0));
            EXPECT_EQ(icon.left() - row.left(), c.lefts[r]) << r;
            EXPECT_EQ(icon.top() - row.top(), 2) << r;
            EXPECT_EQ(f.list.TextLeft(r), c.lefts[r] + x + 16) << r;
            EXPECT_EQ(shown.pixelColor(icon.center() * shown.devicePixelRatio()).rgb(),
                      QColor::fromHsv(f.list.ItemNode(r)->ImageIndex * 7, 255, 200).rgb())
                << "row " << r << " mode " << c.mode;
        }
    }
    // Without pictures the text alone is indented.
    f.list.SetImages(nullptr);
    EXPECT_TRUE(f.list.IconRect(0).isEmpty());
    EXPECT_EQ(f.list.TextLeft(0), x);
}
