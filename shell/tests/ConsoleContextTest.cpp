/*
 * Fills one console context with a shell, commands, options and pictures, opens a second context
 * while the first still lives, and checks that the second starts with none of it while the first
 * keeps it all. After the outer scope ends, weak pointers show whether the shell and the job
 * server went with their context.
 */
#include "shell/ConsoleContext.h"
#include "shell/KLViewPlugin.h"
#include "shell/parts/ImagesModule.h"
#include "foundation/JobServer.h"

#include <gtest/gtest.h>


// Each console run has its own context: what one holds is not seen by
// another, and goes with it.
TEST(ConsoleContext, EachHoldsItsOwn)
{
    std::weak_ptr<TKlViewPlugin> gone;
    std::weak_ptr<TJobSrv> serverGone;
    {
        TConsoleContext outer;
        // Declared after the context, so this local pointer is released first and the context's
        // own reference is the last one to go.
        const auto plugin = TKlViewPlugin::Create();
        gone = plugin;
        serverGone = outer.BackServer();
        outer.SetShell(plugin);
        outer.DiskExtensions().RegisterCommand(DiskCmd::Print, [](TDiskManForm&) {});
        outer.SetSetCategories([](int) { return QStringList{QStringLiteral("Time")}; });
        outer.Options().Values().showNss = true;
        outer.OptionGlobals().logonUserName = QStringLiteral("admin");
        TImagesModule& pictures = outer.Images();
        // Counted before the extra picture is added: a fresh module must match this number, the
        // outer one must show one more.
        const int objectPictures = pictures.ObjectImages.count();
        QPixmap extra(16, 16);
        extra.fill(Qt::red);
        pictures.ObjectImages.add(extra);
        {
            TConsoleContext inner;
            EXPECT_EQ(inner.Shell(), nullptr);
            EXPECT_EQ(inner.DiskExtensions().FindCommand(DiskCmd::Print), nullptr);
            EXPECT_FALSE(inner.SetCategories());
            EXPECT_FALSE(inner.Options().Values().showNss);
            EXPECT_TRUE(inner.OptionGlobals().logonUserName.isEmpty());
            // Checked first, because a null server would also differ from the outer one and pass
            // the next line.
            ASSERT_NE(inner.BackServer(), nullptr);
            EXPECT_NE(inner.BackServer(), outer.BackServer());
            EXPECT_NE(&inner.Images(), &outer.Images());
            EXPECT_EQ(inner.Images().ObjectImages.count(), objectPictures);
        }
        EXPECT_EQ(&outer.Images(), &pictures) << "one images module for the run";
        EXPECT_EQ(outer.Images().ObjectImages.count(), objectPictures + 1);
        EXPECT_EQ(outer.Shell(), plugin);
        EXPECT_NE(outer.DiskExtensions().FindCommand(DiskCmd::Print), nullptr);
        EXPECT_EQ(outer.SetCategories()(5), QStringList{QStringLiteral("Time")});
        EXPECT_TRUE(outer.Options().Values().showNss);
        EXPECT_EQ(outer.OptionGlobals().logonUserName, QStringLiteral("admin"));
    }
    // The shell and the job server go with their context: nothing is left
    // for the next run.
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(serverGone.expired());
}
