// The objects list view on the simulator's demo tree and bindery server.
#include "shell/directory/NWDSView.h"
#include "SimFixture.h"

#include "foundation/EAbort.h"
#include "netware/client/NWClient.h"
#include "platform/nwwire/Roles.h"
#include "testsupport/TestSupport.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A view that knows only the tree's name and has no connection set. The callback captures this, so
// the struct must stay where it was built.
struct DemoView {
    TNWDSView view;
    int scanEnds = 0;
    DemoView()
    {
        view.SetTreeName("DEMO_TREE");
        view.OnScanEnd = [this](TNWDSView&) { ++scanEnds; };
    }
};

} // namespace

TEST(NWDSView, RootListsTheFixedEntriesFirst)
{
    DemoView v;
    v.view.SetDSContext("*");
    EXPECT_EQ(v.view.DSContext(), "[Root]");
    EXPECT_EQ(v.view.ItemNames(), (QStringList{"[Root]", "[Public]", "[Supervisor]", "Corp"}));
    // No events were processed in between, so a directory listing has ended by the time
    // SetDSContext returns, and it reports its end once.
    EXPECT_EQ(v.scanEnds, 1);
    EXPECT_EQ(v.view.List()->data(v.view.List()->index(2), TDSObjList::KindRole).toInt(), 5)
        << "[Supervisor] is a User";
}

TEST(NWDSView, IncludeContainersOffHidesContainersKeepsUsers)
{
    DemoView v;
    v.view.SetDSContext(".CORP");
    QStringList with = v.view.ItemNames();
    EXPECT_TRUE(with.contains("Sales"));
    EXPECT_TRUE(with.contains("Admin"));
    // The context is not set again: changing the switch is enough to bring the list up to date.
    v.view.SetIncludeContainers(false);
    QStringList without = v.view.ItemNames();
    EXPECT_FALSE(without.contains("Sales")) << "an Organizational Unit";
    EXPECT_FALSE(without.contains("Hq"));
    EXPECT_TRUE(without.contains("Admin")) << "a User without subordinates";
    EXPECT_FALSE(without.contains("John")) << "an alias counts a subordinate";

    // The class filter narrows the listing.
    v.view.SetDSClasses({"Group"});
    // Containers are still switched off here, so the class filter works together with that
    // setting.
    v.view.SetDSContext("it.corp");
    EXPECT_EQ(v.view.ItemNames(), (QStringList{"Admins", "Backupops"}));
}

TEST(NWDSView, SortingByNameKeepsTheSelection)
{
    DemoView v;
    v.view.SetDSContext("sales.corp");
    QStringList names = v.view.ItemNames();
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(names, sorted) << "sorted at the end of the scan";
    v.view.SelectByName("JSMITH");
    ASSERT_EQ(v.view.SelectedNames(), QStringList{"Jsmith"});
    v.view.Sort(Qt::DescendingOrder);
    // Reversing gives the expected descending order only because no two names here differ merely
    // in case.
    std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(v.view.ItemNames(), sorted);
    EXPECT_EQ(v.view.SelectedNames(), QStringList{"Jsmith"});
    v.view.InvertSelection();
    // One item was selected, so inverting leaves all but one: 5 names would give 4.
    EXPECT_EQ(v.view.SelectedCount(), names.size() - 1);
    v.view.ClearSelection();
    EXPECT_EQ(v.view.SelectedCount(), 0);
}

TEST(NWDSView, BinderyListingRunsInTheBackgroundWhileEventsFlow)
{
    DemoView v;
    int timerTicks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++timerTicks; });
    timer.start(1);
    // The delay has to be in place before SetConnRef, which starts the scan. Otherwise the listing
    // could be over before IsScanning is asked.
    ASSERT_EQ(nwclient::SimSetFault(nwwire::Role::ScanBinderyObject, 0, 30, false, 3), 0); // slow replies
    v.view.SetConnRef(dirtest::legacyServer());
    EXPECT_TRUE(v.view.IsScanning()) << "the call returned while the scan goes on";
    // The wait processes events, which lets both the scan's end and the timer arrive.
    ASSERT_TRUE(testsupport::waitUntil([&] { return v.scanEnds == 1 && !v.view.IsScanning(); }));
    EXPECT_GT(timerTicks, 0) << "the event loop kept running";
    QStringList names = v.view.ItemNames();
    for (const char* n : {"Supervisor", "Guest", "Jsmith", "Everyone", "Accounting", "Legacy"})
        EXPECT_TRUE(names.contains(n)) << n;
    EXPECT_TRUE(v.view.IsBinderyScan());
}

TEST(NWDSView, DirectoryFailureShowsTheErrorBoxAndAborts)
{
    DemoView v;
    QStringList shown;
    // Collects the text instead of opening a box that would wait for a user.
    v.view.SetErrorBox([&](QWidget*, const QString& text) { shown << text; });
    // The failure is set for one call, so the second load below succeeds.
    ASSERT_EQ(nwclient::SimSetFault(nwwire::Role::DirListSubordinates, -601, 0, false, 1), 0);
    EXPECT_THROW(v.view.SetDSContext("sales.corp"), EAbort);
    ASSERT_EQ(shown.size(), 1);
    // The code is -601 written as 32 bits in hexadecimal: 0x100000000 - 0x259 = 0xFFFFFDA7.
    EXPECT_EQ(shown[0], "NDS: NWDSLIst code FFFFFDA7\rCX=Sales.corp");
    // The same context is passed again on purpose: after a failed load it must not count as
    // already shown.
    v.view.SetDSContext("sales.corp");
    EXPECT_FALSE(v.view.ItemNames().isEmpty()) << "the next load reads again";
}
