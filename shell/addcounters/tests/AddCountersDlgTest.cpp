// The "Add counters" dialog on a counter source of fixed definitions: the
// paths it hands over for each kind of choice, and its options.
#include "shell/addcounters/AddCountersDlg.h"

#include "foundation/FatalError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

// Objects: "Server" (no instances), "LAN" (instances), "Cache" (two
// positional levels), "Bad" (its counters raise).
class FakeSource : public ICounterSource {
public:
    void GetServerList(QStringList& list) override { list = {QStringLiteral("FS1"), QStringLiteral("FS2")}; }
    void SetServerName(const QString& name) override
    {
        // Throws before the name is stored, so GetServerName still gives the old server, which the
        // rollback in SelectSource relies on.
        if (name == QLatin1String("NOPE"))
            throw std::runtime_error("no such server");
        server = name;
    }
    QString GetServerName() override { return server; }
    void GetObjects(QStringList& list, bool) override { list = {"Server", "LAN", "Cache", "Bad"}; }
    void GetCounters(const QString& object, QStringList& list, bool) override
    {
        // Fails only at the counters, after the object list has loaded, to reach the error
        // handling in FillCountersAndInstances.
        if (object == QLatin1String("Bad"))
            throw std::runtime_error("cannot read counters");
        // One counter of each kind for the per-second rules: a percentage, a rate and a plain
        // count that can be turned into a rate.
        if (object == QLatin1String("Server"))
            list = {"Utilization %", "Packets/sec", "Requests"};
        else
            list = {"TotalTx", "Dirty"};
    }
    void GetInstances(const QString& object, QStringList& list, int level) override
    {
        list.clear();
        // "LAN" reads the member list, so added and removed instances show up in later loads.
        // "Cache" answers by level, counted from 1, and other objects have no instances.
        if (object == QLatin1String("LAN"))
            list = instances;
        else if (object == QLatin1String("Cache"))
            list = level == 1 ? QStringList{"A", "B"} : QStringList{"0", "1"};
    }
    int GetCounterHelp(const QString& object, const QString& counter, QString& text) override
    {
        text = object + QLatin1Char('/') + counter;
        return 0;
    }
    bool CanEditInstances() override { return true; }
    bool CanSelectServer() override { return true; }
    QString GetDefaultObject() override { return QStringLiteral("Server"); }
    // "Server" reports one level as well; it is the empty list from GetInstances that makes it an
    // object without instances.
    int GetObjectInstanceCount(const QString& object) override { return object == QLatin1String("Cache") ? 2 : 1; }
    bool HasInstances(const QString&, const QString&) override { return false; }
    QString GetSourceName() override { return QStringLiteral("fake"); }
    void SaveChanges() override { ++saves; }
    void AddInstance(const QString&, const QString& name) override { instances << name; }
    void RemoveInstance(const QString&, const QString& name) override { instances.removeAll(name); }
    std::pair<qint32, qint32> GetOwnerData() override { return {0, 0}; }
    void SetOwnerData(qint32, qint32) override {}

    QString server = QStringLiteral("FS1");
    QStringList instances{"0", "1", "2"};
    int saves = 0;
};

// Records the paths in the order they arrive. The mode number is not kept, so these tests do not
// check it.
class Receiver : public ICounterContainer {
public:
    void AddCounter(qint32, const QString& path) override { paths << path; }
    QStringList paths;
};

// Gives each test a prepared dialog on the fake source, in normal mode and with "Server" selected
// by default. The Pick helpers work on the real widgets by object name, so the dialog's own signal
// handlers run as they do for a user.
class AddCountersDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Collects the messages instead of showing boxes, which could hold up the run. The handler
        // refers to this fixture, so TearDown has to take it out again.
        SetMessageBoxHandler([this](const QString& text, const QString&, MessageBoxKind) { errors << text; });
        dlg.SetCounterSource(&source);
        // Lets one test add several times; without it the first AddCounters would close the
        // dialog.
        dlg.SetKeepOpen(true);
        dlg.SetShowPerSec(true);
        dlg.Prepare(false, &receiver);
    }
    void TearDown() override { SetMessageBoxHandler({}); }

    template <typename T> T* Find(const char* name) { return dlg.findChild<T*>(QLatin1String(name)); }
    // Changing the text moves the current index and so runs ObjectChanged. Picking the object that
    // is already current changes nothing and reloads nothing.
    void PickObject(const QString& object) { Find<QComboBox>("ObjectsBox")->setCurrentText(object); }
    void PickCounter(const QString& counter)
    {
        auto* list = Find<QListWidget>("CounterList");
        list->clearSelection();
        // value(0) gives null if nothing matches, which the assertion then reports with the
        // counter's name.
        auto* item = list->findItems(counter, Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr) << counter.toStdString();
        // The current item controls the help and the per-second box, the selection controls what
        // is added, so the helper sets both.
        list->setCurrentItem(item);
        item->setSelected(true);
    }
    void PickInstance(const QString& instance)
    {
        auto* list = Find<QListWidget>("InstanceList");
        list->clearSelection();
        auto* item = list->findItems(instance, Qt::MatchExactly).value(0);
        list->setCurrentItem(item);
        item->setSelected(true);
    }

    // The source and the receiver are declared before the dialog and so destroyed after it, since
    // the dialog holds plain pointers to them.
    FakeSource source;
    Receiver receiver;
    TAddCountersDlg dlg;
    QStringList errors;
};

} // namespace

// Runs the path rules as a table, without a dialog. Each choice lists its fields in the order of
// TCounterChoice: object, counters, level count, all instances, instances, names per level, per
// second, suffix.
TEST(AddCounterPaths, BuildsOnePathPerChoice)
{
    struct Case {
        const char* what;
        TCounterChoice choice;
        QStringList expected;
    };
    // Two cases show which rule wins: "all instances" gives "*" although "0" is chosen too, and an
    // empty second level yields no path at all instead of "A,".
    const Case cases[] = {
        {"no instances", {"Server", {"Requests"}, 1, false, {}, {}, false, {}}, {"Server|Requests"}},
        {"all instances", {"LAN", {"TotalTx"}, 1, true, {"0"}, {}, false, {}}, {"LAN|TotalTx|*"}},
        {"chosen instances", {"LAN", {"TotalTx", "Dirty"}, 1, false, {"0", "2"}, {}, false, {}},
         {"LAN|TotalTx|0", "LAN|TotalTx|2", "LAN|Dirty|0", "LAN|Dirty|2"}},
        {"per second asked", {"LAN", {"TotalTx"}, 1, false, {"1"}, {}, true, {}}, {"LAN|TotalTx|1/sec"}},
        {"a rate keeps one suffix", {"Server", {"Packets/sec"}, 1, false, {}, {}, true, {}}, {"Server|Packets/sec"}},
        {"a percentage has no rate", {"Server", {"Utilization %"}, 1, false, {}, {}, true, {}},
         {"Server|Utilization %"}},
        {"positional", {"Cache", {"Dirty"}, 2, false, {}, {"A", "1"}, false, {}}, {"Cache|Dirty|A,1"}},
        {"positional, one level left open", {"Cache", {"Dirty"}, 2, false, {}, {"A", ""}, false, {}}, {}},
        {"sampling suffix", {"Server", {"Requests"}, 1, false, {}, {}, false, "=5"}, {"Server|Requests=5"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildCounterPaths(c.choice), c.expected) << c.what;
    // The lower limit comes before the upper one, and false for raising gives "F".
    EXPECT_EQ(CounterSuffix(true, true, 30, "10", "90", false), "=30 10 90 F");
    EXPECT_EQ(CounterSuffix(false, true, 7, {}, {}, true), "=7");
    // With neither alarm mode nor the sampling panel, the sample value of 7 is ignored.
    EXPECT_EQ(CounterSuffix(false, false, 7, {}, {}, true), "");
}

// Walks through the kinds of objects and counters in one dialog and compares all received paths at
// the end, so their order is tested too.
TEST_F(AddCountersDlgTest, HandsTheChosenPathsToTheReceiver)
{
    // The default object, its first counter, no instances.
    EXPECT_EQ(Find<QComboBox>("ObjectsBox")->currentText(), "Server");
    // isVisibleTo tells whether the button would show with the dialog, which itself is never shown
    // in this test.
    EXPECT_TRUE(Find<QPushButton>("CancelBtn")->isVisibleTo(&dlg));
    PickCounter("Requests");
    // The box stays checked through the next two picks, which proves that its disabled state alone
    // keeps a rate and a percentage unchanged.
    Find<QCheckBox>("cbPerSec")->setChecked(true);
    EXPECT_TRUE(Find<QCheckBox>("cbPerSec")->isEnabled());
    dlg.AddCounters();
    PickCounter("Packets/sec");
    EXPECT_FALSE(Find<QCheckBox>("cbPerSec")->isEnabled());
    dlg.AddCounters();
    PickCounter("Utilization %");
    EXPECT_FALSE(Find<QCheckBox>("cbPerSec")->isEnabled());
    dlg.AddCounters();
    Find<QCheckBox>("cbPerSec")->setChecked(false);

    PickObject("LAN");
    PickCounter("TotalTx");
    PickInstance("2");
    dlg.AddCounters();

    // Two positional levels: the container's lists replace the instance list.
    PickObject("Cache");
    // The second box exists only after "Cache" is picked, so it cannot be looked up earlier.
    auto* level2 = Find<QComboBox>("InstanceBox2");
    ASSERT_NE(level2, nullptr);
    // The first box is left at its first name, "A", so the expected instance is "A,1".
    level2->setCurrentText("1");
    PickCounter("Dirty");
    EXPECT_FALSE(Find<QRadioButton>("rbAllInstances")->isEnabled());
    dlg.AddCounters();
    // Index -1 empties the second level, and this add must deliver nothing: six calls of
    // AddCounters give five paths.
    level2->setCurrentIndex(-1);
    dlg.AddCounters();

    EXPECT_EQ(receiver.paths, (QStringList{"Server|Requests/sec", "Server|Packets/sec", "Server|Utilization %",
                                           "LAN|TotalTx|2", "Cache|Dirty|A,1"}));
    EXPECT_TRUE(dlg.isVisible() == false);
    EXPECT_EQ(dlg.result(), 0) << "KeepOpen leaves the dialog open";
}

TEST_F(AddCountersDlgTest, ClosesAfterAddWithoutKeepOpenAndSavesTheSource)
{
    dlg.SetKeepOpen(false);
    // Prepare decides whether Close is shown, so it has to run again after KeepOpen changes.
    dlg.Prepare(false, &receiver);
    EXPECT_FALSE(Find<QPushButton>("CancelBtn")->isVisibleTo(&dlg));
    // The dialog must really be shown, or the later check that it is hidden would prove nothing.
    dlg.show();
    PickCounter("Requests");
    dlg.AddCounters();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    // The save comes from done(), which accept() leads to, and happens exactly once.
    EXPECT_EQ(source.saves, 1);
}

TEST_F(AddCountersDlgTest, EditsInstancesAndReportsErrors)
{
    PickObject("LAN");
    // Replaces the modal question, which would wait for a user.
    dlg.askInstanceName = [](QWidget*) { return QStringLiteral("eth9"); };
    auto* list = Find<QListWidget>("InstanceList");
    auto actions = list->actions();
    // The order is the one in which BuildLayout adds them: first add, then delete.
    ASSERT_EQ(actions.size(), 2);
    actions[0]->trigger();
    EXPECT_TRUE(source.instances.contains("eth9"));
    EXPECT_EQ(list->findItems("eth9", Qt::MatchExactly).size(), 1);
    // Selecting an instance enables the delete action; triggering a disabled action does nothing.
    PickInstance("0");
    actions[1]->trigger();
    EXPECT_FALSE(source.instances.contains("0"));
    EXPECT_TRUE(dlg.Changed());

    // Counters that cannot be read give one error box, no crash.
    PickObject("Bad");
    // Comparing the whole list shows that the error was reported once, not again by ObjectChanged.
    EXPECT_EQ(errors, QStringList{"cannot read counters"});
    // Both lists are empty now. That satisfies the instance condition, but no counter is selected.
    EXPECT_FALSE(dlg.CanAdd());

    // A source that refuses the server keeps its own and passes the error on.
    EXPECT_THROW(dlg.SelectSource("NOPE"), std::runtime_error);
    // Both the source and the box must still name the old server after the failed switch, and the
    // next switch must work as usual.
    EXPECT_EQ(source.server, "FS1");
    EXPECT_EQ(Find<QComboBox>("SourceBox")->currentText(), "FS1");
    dlg.SelectSource("FS2");
    EXPECT_EQ(source.server, "FS2");
}

// Checks that "All" replaces the selections: every listed counter is added, with "*" for the
// instance.
TEST_F(AddCountersDlgTest, MultiSelectOffersAllCountersAndInstances)
{
    dlg.SetMultiSelect(true);
    dlg.Prepare(false, &receiver);
    PickObject("LAN");
    Find<QRadioButton>("rbAllCounters")->setChecked(true);
    Find<QRadioButton>("rbAllInstances")->setChecked(true);
    EXPECT_FALSE(Find<QListWidget>("CounterList")->isEnabled());
    dlg.AddCounters();
    // "Dirty" comes first because the counter list is sorted, although the source names "TotalTx"
    // first.
    EXPECT_EQ(receiver.paths, (QStringList{"LAN|Dirty|*", "LAN|TotalTx|*"}));
}
