// The counter selection dialog on a fake counter list: objects, counters
// and instances with their per-second forms, the enabling of the instance
// controls, the paths it returns, the function and the scale factors.
#include "reporter/dialogs/CntSelDlg.h"

#include "DialogTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Serves a fixed list in place of a live one. Built with readable false it reports failure, which
// lets a test see how the dialog behaves when the names cannot be read.
class FakeCounters : public ICounterList {
public:
    explicit FakeCounters(QStringList names, bool readable = true) : names_(std::move(names)), readable_(readable) {}
    bool ListAllCounters(QStringList& names) override
    {
        // The output is overwritten on failure too, so a caller never keeps names from an earlier
        // read.
        names = readable_ ? names_ : QStringList{};
        return readable_;
    }

private:
    QStringList names_;
    bool readable_;
};

// Fields are object, counter and an optional instance, split by a bar. The two "Processor|%
// Utilization" lines must give one counter with instances 0 and 1. The last line spells its object
// in lower case and must still land under Processor, as its Queue Length counter.
const QStringList Names{
    "Server|% Utilization",          "Server|Packets/sec",       "Processor|% Utilization|0",
    "Processor|% Utilization|1",     "Processor|Interrupts|0",   "Connections|Total|1/sec",
    "Connections|Total|2/sec",       "processor|Queue Length|1",
};

QStringList Texts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Makes the selection exactly these texts. A text that is missing or listed twice fails the
// assertion, which leaves this helper but not the calling test.
void Select(QListWidget* list, const QStringList& texts)
{
    list->clearSelection();
    for (const QString& text : texts) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << qPrintable(text);
        found[0]->setSelected(true);
    }
}

struct CntSelDlgTest : ::testing::Test {
    TCntSelDlg dialog{nullptr, std::make_unique<FakeCounters>(Names)};
    QStringList Selected()
    {
        // The list starts with a stale entry, so a GetSelectedCounters that appended instead of
        // replacing would fail the comparisons.
        QStringList paths{"left over"};
        dialog.GetSelectedCounters(paths);
        return paths;
    }
};

} // namespace

TEST_F(CntSelDlgTest, ListsObjectsCountersAndInstancesOfTheChosenObject)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Counters"));
    EXPECT_EQ(TCntSelDlg::HelpContext, 3);
    EXPECT_TRUE(dialog.Connected());
    QStringList objects;
    for (int i = 0; i < dialog.Objects()->count(); ++i)
        objects << dialog.Objects()->itemText(i);
    EXPECT_EQ(objects, (QStringList{"Connections", "Processor", "Server"}));
    EXPECT_EQ(dialog.Objects()->currentText(), QStringLiteral("Connections")) << "the first is chosen";

    struct Case {
        const char* object;
        QStringList counters, instances;
        bool allEnabled, instancesEnabled;
    };
    // Server has no instances, so both instance controls must be off. Connections comes last
    // because it is already chosen at the start; this way each step really changes the object.
    const Case cases[] = {
        {"Server", {"% Utilization", "Packets/sec"}, {}, false, false},
        {"Processor", {"% Utilization", "Interrupts", "Queue Length"}, {"0", "1"}, true, true},
        {"Connections", {"Total"}, {"1/sec", "2/sec"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        dialog.Objects()->setCurrentText(QString::fromLatin1(c.object));
        EXPECT_EQ(Texts(dialog.Counters()), c.counters);
        EXPECT_EQ(Texts(dialog.Instances()), c.instances);
        EXPECT_EQ(dialog.AllInstances()->isEnabled(), c.allEnabled);
        EXPECT_EQ(dialog.Instances()->isEnabled(), c.instancesEnabled);
    }
    // Connections is still the chosen object here and has instances, so the list can only be
    // disabled by the check box.
    dialog.AllInstances()->setChecked(true);
    EXPECT_TRUE(dialog.AllInstances()->isEnabled());
    EXPECT_FALSE(dialog.Instances()->isEnabled()) << "all instances leave no list to choose from";
    dialog.show();
    SaveShot(dialog, QStringLiteral("counter_selection"));
}

TEST_F(CntSelDlgTest, SelectedCountersBecomePaths)
{
    struct Case {
        const char* what;
        const char* object;
        QStringList counters, instances;
        bool all;
        QStringList paths;
    };
    // Each counter is joined with each chosen instance, while "all instances" gives one path per
    // counter ending in an asterisk. An object with instances but none chosen gives no path,
    // unlike Server, whose paths end at the counter.
    const Case cases[] = {
        {"no counter", "Processor", {}, {"0"}, false, {}},
        {"no instance", "Processor", {"Interrupts"}, {}, false, {}},
        {"instance-less", "Server", {"% Utilization", "Packets/sec"}, {}, false,
         {"Server\\% Utilization", "Server\\Packets/sec"}},
        {"two counters, all instances", "Processor", {"% Utilization", "Interrupts"}, {}, true,
         {"Processor\\% Utilization\\*", "Processor\\Interrupts\\*"}},
        {"instances", "Processor", {"% Utilization"}, {"0", "1"}, false,
         {"Processor\\% Utilization\\0", "Processor\\% Utilization\\1"}},
        {"per second with an instance", "Connections", {"Total"}, {"1/sec"}, false, {"Connections\\Total\\1/sec"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.Objects()->setCurrentText(QString::fromLatin1(c.object));
        // Set in every case, since the dialog is shared and a check left from the case before
        // would turn chosen instances into an asterisk.
        dialog.AllInstances()->setChecked(c.all);
        Select(dialog.Counters(), c.counters);
        Select(dialog.Instances(), c.instances);
        EXPECT_EQ(Selected(), c.paths);
    }
}

TEST_F(CntSelDlgTest, FunctionAndScaleFactors)
{
    // In the order of the combo box: 1 and the powers of ten down to a millionth, then 1/1024,
    // 1/1024² and 1/1024³.
    const double factors[] = {1, 0.1, 0.01, 0.001, 0.0001, 0.00001, 0.000001, 0.0009765625, 9.5367431640625e-7,
                              9.313225746154785e-10};
    ASSERT_EQ(dialog.Scale()->count(), 10);
    for (int i = 0; i < 10; ++i) {
        dialog.Scale()->setCurrentIndex(i);
        EXPECT_DOUBLE_EQ(dialog.GetScale(), factors[i]) << qPrintable(dialog.Scale()->itemText(i));
    }
    dialog.Scale()->setCurrentText(QStringLiteral("MB"));
    // Compared without tolerance: 1/1048576 is a power of two, which a double holds exactly.
    EXPECT_EQ(dialog.GetScale(), 9.5367431640625e-7) << "exactly 1/1048576";
    for (int f = 0; f < 3; ++f) {
        dialog.Function()->setCurrentIndex(f);
        EXPECT_EQ(dialog.GetFunction(), f);
    }
}

TEST_F(CntSelDlgTest, AddAndADoubleClickFireTheEvent)
{
    // The spy is not reset, so the counts below add up: one click, one double click, then no
    // change.
    QSignalSpy added(&dialog, &TCntSelDlg::added);
    dialog.show();
    QTest::mouseClick(dialog.AddButton(), Qt::LeftButton);
    EXPECT_EQ(added.count(), 1);
    dialog.Objects()->setCurrentText(QStringLiteral("Server"));
    QListWidgetItem* item = dialog.Counters()->item(0);
    // Emitting the signal directly avoids depending on where the item is drawn.
    Q_EMIT dialog.Counters()->itemDoubleClicked(item);
    EXPECT_EQ(added.count(), 2);
    dialog.AddButton()->setEnabled(false);
    Q_EMIT dialog.Counters()->itemDoubleClicked(item);
    EXPECT_EQ(added.count(), 2) << "only while Add is enabled";
    EXPECT_TRUE(dialog.isVisible()) << "Add leaves the closing to the owner";
}

TEST(CntSelDlgOffline, WithoutAMonitorTheListsAreEmpty)
{
    // Both ways of having no counters must look alike: a list that reports failure, and the
    // default source without a client.
    for (bool fake : {true, false}) {
        SCOPED_TRACE(fake ? "an unreadable list" : "no monitor client");
        TCntSelDlg dialog(nullptr, fake ? std::make_unique<FakeCounters>(Names, false) : MonitorCounterList());
        EXPECT_FALSE(dialog.Connected());
        EXPECT_EQ(dialog.Objects()->count(), 0);
        EXPECT_EQ(dialog.Counters()->count(), 0);
        EXPECT_FALSE(dialog.Instances()->isEnabled());
        // Seeded so that an empty result proves the dialog clears the caller's list even when it
        // has nothing to offer.
        QStringList paths{"x"};
        dialog.GetSelectedCounters(paths);
        EXPECT_TRUE(paths.isEmpty());
    }
}
