// The options window over a real options object and the test's registry.
#include "shell/ConsoleOptions.h"
#include "shell/health/ServerPropertiesFrame.h"
#include "shell/options/SettingsDlg.h"
#include "platform/Registry.h"
#include "testsupport/ModalSupport.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

using platform::RegistryKey;
using platform::RegRoot;

namespace {

// Each test starts from an empty settings store: the "Tovik" tree left by an earlier test goes
// first, and only then are the options loaded, so what the tests call defaults are the values
// LoadSettings gives with nothing stored.
class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegistryKey::create(RegRoot::CurrentUser, "Software").deleteSubKeyTree("Tovik");
        options.LoadSettings();
    }
    static QString stored(const QString& section, const QString& name)
    {
        const auto k = RegistryKey::open(RegRoot::CurrentUser, "Software\\Tovik\\Kalmora\\7.0\\" + section);
        return k && k->valueExists(name) ? k->readString(name) : QStringLiteral("<none>");
    }
    // Opens the window modally and runs act in it.
    bool Run(TSettingsDlg& dialog, std::function<void(TSettingsDlg&)> act)
    {
        // The action has to be registered before Execute, which returns only when the window
        // closes. For that reason each action ends with a click on OK or Cancel; the tests expect
        // true for OK and false for Cancel.
        testsupport::whenModal<TSettingsDlg>(std::move(act));
        return dialog.Execute();
    }
    TConsoleOptions options;
};

// Takes the direct children only, in tree order, so a comparison with a list checks the order of
// the pages as well as their names.
QStringList Titles(const QTreeWidgetItem* parent)
{
    QStringList titles;
    for (int i = 0; i < parent->childCount(); ++i)
        titles << parent->child(i)->text(0);
    return titles;
}

} // namespace

TEST_F(SettingsWindow, PagesHangInATreeThatNeverCollapses)
{
    TSettingsDlg dialog(options);
    Run(dialog, [](TSettingsDlg& d) {
        QTreeWidget* tree = d.ParamTree();
        // The checks below index three top nodes, so a wrong count has to end the action here.
        ASSERT_EQ(tree->topLevelItemCount(), 3);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("General"));
        EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("File Manager"));
        EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("Remote"));
        EXPECT_EQ(Titles(tree->topLevelItem(0)),
                  (QStringList{"Monitoring", "Active/Opened", "Advanced", "Chart Colors", "Opened Files",
                               "Portal Certificates"}));
        EXPECT_EQ(Titles(tree->topLevelItem(1)), QStringList{"Highlighting"});
        EXPECT_EQ(Titles(tree->topLevelItem(2)), (QStringList{"Scanning", "File Operations"}));
        // The first node is chosen at the show.
        EXPECT_EQ(d.HeaderLabel()->text(), QStringLiteral("General"));
        for (int i = 0; i < 3; ++i) {
            // The collapse is asked of the tree itself, and the node must be open again when the
            // call returns, with no turn of the event loop between.
            tree->collapseItem(tree->topLevelItem(i));
            EXPECT_TRUE(tree->topLevelItem(i)->isExpanded()) << i;
        }
        QTreeWidgetItem* scanning = tree->topLevelItem(2)->child(0);
        tree->setCurrentItem(scanning);
        EXPECT_EQ(d.HeaderLabel()->text(), QStringLiteral("Scanning"));
        // The header alone could change without the page. This proves that the page now shown is
        // the one that holds the scanning box.
        EXPECT_TRUE(d.SetupPages()->currentWidget()->isAncestorOf(d.Check("RP_DirScan")));
        d.CancelButton()->click();
    });
}

TEST_F(SettingsWindow, InterlocksFollowTheBoxes)
{
    TSettingsDlg dialog(options);
    Run(dialog, [](TSettingsDlg& d) {
        QCheckBox* readOnly = d.Check("HighlightReadOnly");
        QCheckBox* compressed = d.Check("HighlightCompressed");
        QCheckBox* migrated = d.Check("HighlightMigrated");
        // The stored defaults: compressed and migrated on, read-only off.
        ASSERT_TRUE(compressed->isChecked());
        EXPECT_FALSE(d.Control("clrReadOnly")->isEnabled());
        // Read-only and compressed exclude each other: setting one clears the other, and each
        // colour control is enabled only with its own box. The second half below goes the opposite
        // way.
        readOnly->setChecked(true);
        EXPECT_FALSE(compressed->isChecked());
        EXPECT_TRUE(migrated->isChecked()); // independent of both
        EXPECT_TRUE(d.Control("clrReadOnly")->isEnabled());
        EXPECT_FALSE(d.Control("clrCompressed")->isEnabled());
        compressed->setChecked(true);
        EXPECT_FALSE(readOnly->isChecked());
        // Clearing migrated disables its own colour and must leave compressed as it was.
        migrated->setChecked(false);
        EXPECT_TRUE(compressed->isChecked());
        EXPECT_FALSE(d.Control("clrMigrated")->isEnabled());

        // Each row names a box and the controls that are enabled exactly while it is checked.
        const struct {
            const char* box;
            QStringList follow;
        } locks[] = {
            {"cb_AutoDeleteTrends", {"edRemoveTrendsOlder"}},
            {"cb_CheckUpdates", {"CheckEveryDays", "CheckEveryDaysLabel"}},
            {"HighlightUtilization",
             {"clHigh1", "clHigh2", "clOther", "lblHigh1", "lblHigh2", "lblOther", "speHigh1", "speHigh2"}},
            {"MarkHidden", {"clrHidden"}},
        };
        // Off comes first, then on. setChecked emits nothing when the state stays the same, so
        // this order makes at least the second step a real change, whatever state the box started
        // in.
        for (const auto& lock : locks)
            for (bool on : {false, true}) {
                d.Check(lock.box)->setChecked(on);
                for (const QString& name : lock.follow)
                    EXPECT_EQ(d.Control(name)->isEnabled(), on) << lock.box << " " << name.toStdString();
            }
        d.CancelButton()->click();
    });
    EXPECT_TRUE(options.Values().highlightCompressed); // Cancel kept the object
    EXPECT_TRUE(options.Values().highlightMigrated);
}

TEST_F(SettingsWindow, OkStoresAndLeadsToOneReloadCancelRestores)
{
    // The stored frame state the Cancel must bring back.
    RegistryKey::create(RegRoot::CurrentUser, "Software\\Tovik\\Kalmora\\7.0\\DefServerProperties")
        .writeString("cbMonitoring.Checked", "True");
    // The window is built after the value above is written, and the first action checks that the
    // frame shows it before changing it.
    TSettingsDlg dialog(options);
    EXPECT_FALSE(Run(dialog, [](TSettingsDlg& d) {
        EXPECT_TRUE(d.DefServerProperties()->cbMonitoring()->isChecked());
        d.DefServerProperties()->cbMonitoring()->setChecked(false);
        d.Check("cb_ShowNSS")->setChecked(true);
        d.CancelButton()->click();
    }));
    // The closed window's own controls are checked too. The same object is opened again below, and
    // an edit left in it would be stored by that OK.
    EXPECT_TRUE(dialog.DefServerProperties()->cbMonitoring()->isChecked());
    EXPECT_FALSE(dialog.Check("cb_ShowNSS")->isChecked());
    EXPECT_FALSE(options.Values().showNss);
    EXPECT_EQ(stored("DefServerProperties", "cbMonitoring.Checked"), QStringLiteral("True"));
    // Neither the frame value written above nor the cancelled window counts as a change of the
    // store.
    EXPECT_FALSE(options.StoreChangedOutside());

    QThread::msleep(20); // the key's time must move past the last load
    EXPECT_TRUE(Run(dialog, [](TSettingsDlg& d) {
        d.Check("cb_ShowNSS")->setChecked(true);
        // Control gives a general widget, so the cast is needed to reach setValue. It is
        // unchecked, so the name must belong to a spin box.
        static_cast<QSpinBox*>(d.Control("CheckEveryDays"))->setValue(12);
        d.Color("clChart")->SetSelectedColor(0x123456);
        d.DefServerProperties()->cbMonitoring()->setChecked(false);
        d.OkButton()->click();
    }));
    // OK has to reach both places: the options object in memory and the registry, where a box is
    // kept as "True" or "False" and the number 12 as text.
    EXPECT_TRUE(options.Values().showNss);
    EXPECT_EQ(options.Values().checkEveryDays, 12);
    EXPECT_EQ(options.Values().chartColor, 0x123456);
    EXPECT_FALSE(options.ServerDefaults().monitoring);
    EXPECT_EQ(stored("Options", "cb_ShowNSS.Checked"), QStringLiteral("True"));
    EXPECT_EQ(stored("Options", "CheckEveryDays.Value"), QStringLiteral("12"));
    EXPECT_EQ(stored("DefServerProperties", "cbMonitoring.Checked"), QStringLiteral("False"));
    // The next tick sees the write once: it reloads, and then no more.
    EXPECT_TRUE(options.StoreChangedOutside());
    // Loading takes the present state of the store as known, which turns the answer back to false.
    options.LoadSettings();
    EXPECT_FALSE(options.StoreChangedOutside());

    // OK without a change still gives that one reload.
    QThread::msleep(20);
    // Nothing is edited here, yet OK must still move the key's time past the load above; the pause
    // before it keeps the two times apart.
    Run(dialog, [](TSettingsDlg& d) { d.OkButton()->click(); });
    EXPECT_TRUE(options.StoreChangedOutside());
}

TEST_F(SettingsWindow, Picture)
{
    TSettingsDlg dialog(options);
    Run(dialog, [](TSettingsDlg& d) {
        d.ParamTree()->setCurrentItem(d.ParamTree()->topLevelItem(0)->child(0));
        // Saving a picture does not create folders, so the folder must exist first. The macro has
        // to be a string literal, because the file name is joined to it at compile time.
        QDir().mkpath(KAL_SCREENSHOT_DIR);
        EXPECT_TRUE(d.grab().save(KAL_SCREENSHOT_DIR "/options-window.png"));
        d.CancelButton()->click();
    });
}
