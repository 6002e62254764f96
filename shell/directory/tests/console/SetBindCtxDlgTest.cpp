// The bindery context dialog on the simulator's demo tree.
#include "shell/directory/SetBindCtxDlg.h"
#include "shell/directory/NWObjectsTree.h"
#include "SimFixture.h"


#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(SetBindCtxDlg, CheckedContainersMakeTheTextInReverseTreeOrder)
{
    // Declared before the dialog, which is given a pointer to these pictures, so that they are
    // destroyed after it.
    dirtest::ImagesModuleScope images; // the tree shows these pictures
    TSetBindCtxDlg dlg(&images.module.ObjectImages);
    dlg.SetConnRef(dirtest::treeServer());
    EXPECT_TRUE(dlg.SaveInAutoexec()) << "checked at first";

    // The input may differ in case and have a leading dot; the text is rebuilt from the checked
    // nodes, so ".ACCOUNTS.HQ.CORP;" becomes "Accounts.Hq.Corp;". A context that is not in the
    // tree checks nothing and disappears from the text.
    struct Case {
        const char* current;
        int checked;
        const char* text;
    } cases[] = {
        {"sales.corp;it.corp;", 2, "It.Corp;Sales.Corp;"},
        {".ACCOUNTS.HQ.CORP;", 1, "Accounts.Hq.Corp;"},
        {"nowhere.corp;", 0, ""},
        {"", 0, ""},
    };
    for (const Case& k : cases) {
        // Removes the marks of the case before, so the count belongs to this input alone.
        dlg.Tree()->ClearChecks();
        dlg.Prepare(k.current);
        EXPECT_EQ(dlg.Tree()->SelCount(), k.checked) << k.current;
        EXPECT_EQ(dlg.Text(), k.text) << k.current;
    }

    // Space toggles the selected container and rebuilds the text.
    dlg.Tree()->ClearChecks();
    dlg.Prepare("sales.corp;");
    dlg.Tree()->SelectPath("hq.corp");
    dlg.Tree()->setFocus();
    QTest::keyClick(dlg.Tree(), Qt::Key_Space);
    EXPECT_EQ(dlg.Text(), "Hq.Corp;Sales.Corp;");

    QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR));
    dlg.show();
    EXPECT_TRUE(dlg.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/bindery-context-dialog.png")));
}
