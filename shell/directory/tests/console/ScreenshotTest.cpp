// Pictures of the object browser on the demo tree and on the 3.12 bindery
// server, written under the build folder for review.
#include "shell/directory/NDSObjectwin.h"
#include "SimFixture.h"

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

void save(QWidget& widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR));
    widget.resize(560, 380);
    widget.show();
    testsupport::waitUntil([] { return false; }, 50);
    QString path = QStringLiteral(KAL_SCREENSHOT_DIR "/") + name;
    ASSERT_TRUE(widget.grab().save(path)) << path.toStdString();
    QImage image(path);
    EXPECT_EQ(image.width(), 560);
}

} // namespace

TEST(DirectoryScreenshots, BrowserInItsThreeModes)
{
    // The pictures the programs draw themselves, by object kind.
    dirtest::ImagesModuleScope images;
    TNDSObjectwin split(images.shell.get());
    split.SetConnRef(dirtest::treeServer());
    split.ObjectsTree()->SetDSContext("accounts.hq.corp");
    split.ObjectsView()->SelectByName("Desk003");
    save(split, "browser-split.png");

    TNDSObjectwin tree(images.shell.get());
    tree.SetPrefDisplayMode(TDSDisplayMode::dsdmTree);
    tree.SetConnRef(dirtest::treeServer());
    tree.ObjectsTree()->SelectPath("sales.corp");
    tree.ObjectsTree()->SelectAndCheck("jsmith.sales.corp");
    save(tree, "browser-tree.png");

    TNDSObjectwin bindery(images.shell.get());
    bindery.SetConnRef(dirtest::legacyServer());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bindery.ObjectsView()->IsScanning(); }));
    save(bindery, "browser-bindery.png");
}
