// The directory scanner against the real simulator's demo tree and its
// bindery server.
#include "shell/directory/DSScanner.h"
#include "SimFixture.h"

#include "foundation/EAbort.h"
#include "foundation/MainThreadDispatcher.h"
#include "netware/client/NWClient.h"
#include "platform/nwwire/Roles.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The variable exists only for its initialisation, which registers the environment before the
// tests run; GoogleTest takes ownership of the object.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new dirtest::SimEnvironment);

const QString Tree = QStringLiteral("DEMO_TREE");

struct Seen {
    QString name;
    QString className;
    std::uint32_t flags = 0;
    std::uint32_t subordinates = 0;
    bool onMainThread = false;
};

// Records what a scanner reports.
struct Recorder {
    std::shared_ptr<TDSScanner> scanner = TDSScanner::Make();
    QList<Seen> objects;
    QList<std::pair<std::int32_t, QString>> errors;
    int scanEnds = 0;
    bool endOnMainThread = true;

    // The callbacks hold this, so a Recorder must not be copied or moved, and it has to stay alive
    // until its scan has ended.
    Recorder()
    {
        scanner->SetOnObject([this](TDSScanner&, std::uint32_t flags, std::uint32_t subs, const QString& name,
                                    const QString& cls) {
            objects << Seen{name, cls, flags, subs, IsMainThread()};
        });
        scanner->SetOnError([this](TDSScanner&, std::int32_t code, const QString& text) {
            errors << std::pair{code, text};
        });
        scanner->SetOnScanEnd([this](TDSScanner&) {
            // Once false it stays false, so one end on another thread is enough to fail the check,
            // however many ends follow.
            endOnMainThread = endOnMainThread && IsMainThread();
            ++scanEnds;
        });
    }
    // Gives the first object with exactly this name or null. The pointer leads into the list, so
    // it must not be kept while a scan may still add objects.
    const Seen* find(const QString& name) const
    {
        for (const Seen& s : objects)
            if (s.name == name)
                return &s;
        return nullptr;
    }
    QStringList names() const
    {
        QStringList list;
        for (const Seen& s : objects)
            list << s.name;
        return list;
    }
};

} // namespace

TEST(DSScanner, ContextsAndNamesAreNormalised)
{
    // A leading dot is dropped, and only the first letter of the whole context becomes a capital:
    // ".SALES.ACME" gives "Sales.acme", not "Sales.Acme". An empty context means the root.
    struct Case {
        const char* given;
        const char* context;
    } cases[] = {
        {".SALES.ACME", "Sales.acme"}, {"[Root]", "[Root]"}, {"", "[Root]"}, {".OU.O", "Ou.o"},
        {"OU.O", "Ou.o"},              {"[root]", "[Root]"},  {"x", "X"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TDSScanner::PrepareContext(k.given), k.context) << k.given;
    EXPECT_EQ(TDSScanner::NormalizeName("JSMITH"), "Jsmith");

    // ".CORP", "corp" and "Corp" read the same container, names cut at the
    // first dot and normalised.
    QList<QStringList> read;
    for (const char* context : {".CORP", "corp", "Corp"}) {
        // A new Recorder for each spelling, since names would otherwise add up. The scan runs in
        // the foreground, so its results are there when the call returns.
        Recorder r;
        EXPECT_TRUE(r.scanner->ScanContainers(Tree, context, false));
        EXPECT_EQ(r.scanner->Context(), "Corp");
        read << r.names();
        EXPECT_EQ(r.scanEnds, 1);
    }
    EXPECT_EQ(read[0], (QStringList{"Sales", "It", "Hq"}));
    EXPECT_EQ(read[1], read[0]);
    EXPECT_EQ(read[2], read[0]);

    Recorder root;
    root.scanner->ScanObjects(Tree, "", nullptr, false);
    EXPECT_EQ(root.scanner->Context(), "[Root]");
    EXPECT_EQ(root.names(), QStringList{"Corp"});
}

TEST(DSScanner, ClassFilterJoinsClassesWithOr)
{
    // The filter puts an Or between neighbouring classes and closes with End, so n classes give n
    // - 1 Ors: none for one class, two for three.
    auto orCount = [](const QStringList& classes) {
        auto items = TDSScanner::BuildClassFilter(classes);
        EXPECT_EQ(items.last().token, TDSScanner::FilterToken::End);
        return std::count_if(items.begin(), items.end(),
                             [](const auto& i) { return i.token == TDSScanner::FilterToken::Or; });
    };
    EXPECT_EQ(orCount({"User"}), 0);
    EXPECT_EQ(orCount({"User", "Group", "Organizational Unit"}), 2);

    Recorder r;
    QStringList classes{"Group", "NCP Server"};
    r.scanner->ScanObjects(Tree, "it.corp", &classes, false);
    QStringList names = r.names();
    // The check is about which objects pass the filter, not about their order.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Admins", "Apps", "Backup1", "Backupops"}));
}

// Without a class filter the scanner lists the container, and with one it searches it. The same
// alias shows 1 subordinate in the listing and 0 in the search; with dereferencing on, the listing
// gives the class of the object it stands for.
TEST(DSScanner, AliasCountsOneMoreInTheListingOnly)
{
    Recorder listing;
    listing.scanner->ScanObjects(Tree, "corp", nullptr, false);
    const Seen* john = listing.find("John");
    ASSERT_TRUE(john);
    EXPECT_EQ(john->className, "Alias");
    EXPECT_EQ(john->subordinates, 1u);
    ASSERT_TRUE(listing.find("Sales"));
    EXPECT_EQ(listing.find("Sales")->subordinates, 4u);
    EXPECT_EQ(listing.find("Sales")->flags, 0x04u);

    Recorder search;
    QStringList alias{"Alias"};
    search.scanner->ScanObjects(Tree, "corp", &alias, false);
    ASSERT_EQ(search.names(), QStringList{"John"});
    EXPECT_EQ(search.objects[0].subordinates, 0u);

    Recorder deref;
    deref.scanner->SetDereference(true);
    deref.scanner->ScanObjects(Tree, "corp", nullptr, false);
    ASSERT_TRUE(deref.find("John"));
    EXPECT_EQ(deref.find("John")->className, "User");
}

TEST(DSScanner, BinderyScanFollowsTheClassFilter)
{
    ConnRef legacy = dirtest::legacyServer();
    ASSERT_NE(legacy, 0u);
    struct Case {
        // Class names match without regard to case, and an empty list lets every class through.
        QStringList classes;
        QStringList expected;
    } cases[] = {
        {{"Group"}, {"Everyone", "Accounting"}},
        {{"printer", "Volume"}, {}},
        {{}, {"Supervisor", "Guest", "Jsmith", "Everyone", "Accounting", "Legacy"}},
    };
    for (const Case& k : cases) {
        Recorder r;
        EXPECT_TRUE(r.scanner->ScanBindery(legacy, false, &k.classes));
        EXPECT_TRUE(r.scanner->IsBinderyScan());
        QStringList names = r.names();
        // The file servers the network shows follow the bindery's own.
        EXPECT_EQ(names.mid(0, k.expected.size()), k.expected) << k.classes.join(',').toStdString();
        EXPECT_EQ(r.scanEnds, 1) << "the end fires also when nothing matched";
        for (const Seen& s : r.objects)
            EXPECT_TRUE(k.classes.isEmpty() || k.classes.contains(s.className, Qt::CaseInsensitive));
        if (k.classes.isEmpty()) {
            EXPECT_EQ(r.find("Supervisor")->className, "User");
            EXPECT_EQ(r.find("Legacy")->className, "Server");
        } else if (k.expected.isEmpty()) {
            // The comparison by the expected length passes for whatever names came when nothing is
            // expected, so emptiness needs a check of its own.
            EXPECT_TRUE(names.isEmpty());
        }
    }
    // A reference that cannot be opened ends quietly.
    Recorder none;
    EXPECT_TRUE(none.scanner->ScanBindery(0x7FFF0000, false, nullptr));
    EXPECT_TRUE(none.objects.isEmpty());
    EXPECT_TRUE(none.errors.isEmpty());
    EXPECT_EQ(none.scanEnds, 1);
}

// In the foreground a failing call reports its error, fires the scan's end and then throws to the
// caller. In the background nothing is thrown to the caller, and the error and the end are all it
// sees.
TEST(DSScanner, FailingCallReportsLabelCodeAndContextThenAborts)
{
    Recorder r;
    ASSERT_EQ(nwclient::SimSetFault(nwwire::Role::DirListSubordinates, -601, 0, false, 1), 0);
    EXPECT_THROW(r.scanner->ScanObjects(Tree, "sales.acme", nullptr, false), EAbort);
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_EQ(r.errors[0].first, -601);
    // The message shows the code as unsigned 32-bit hexadecimal: -601 is 0x100000000 - 0x259 =
    // 0xFFFFFDA7.
    EXPECT_EQ(r.errors[0].second, "NDS: NWDSLIst code FFFFFDA7\rCX=Sales.acme");
    EXPECT_EQ(r.scanner->LastError(), -601);
    EXPECT_EQ(r.scanEnds, 1);

    // The real directory answers a missing container the same way, and the
    // containers listing and the search carry their own labels.
    struct Case {
        bool containers;
        QStringList classes;
        const char* label;
    } cases[] = {{true, {}, "NWDSListContainers"}, {false, {"User"}, "NWDSSearch"}};
    for (const Case& k : cases) {
        Recorder e;
        // The choice of call decides the label: the containers listing, or the search that a class
        // filter brings about.
        if (k.containers)
            EXPECT_THROW(e.scanner->ScanContainers(Tree, ".NOWHERE.CORP", false), EAbort);
        else
            EXPECT_THROW(e.scanner->ScanObjects(Tree, ".NOWHERE.CORP", &k.classes, false), EAbort);
        ASSERT_EQ(e.errors.size(), 1);
        EXPECT_EQ(e.errors[0].second, QStringLiteral("NDS: %1 code FFFFFDA7\rCX=Nowhere.corp").arg(k.label));
    }

    // In the background the abort ends the run; the end still fires.
    Recorder bg;
    // The fault set at the start was used up by the first scan, so it has to be set again.
    ASSERT_EQ(nwclient::SimSetFault(nwwire::Role::DirListSubordinates, -601, 0, false, 1), 0);
    // A fault acts on this process's link, which the scanner's thread shares.
    bg.scanner->ScanObjects(Tree, "corp", nullptr, true);
    // The end is counted inside the callback, when the scan may still be active, so the wait
    // covers both conditions.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bg.scanEnds == 1 && !bg.scanner->Active(); }));
    EXPECT_EQ(bg.errors.size(), 1);
    EXPECT_TRUE(bg.endOnMainThread);
}

// Unlike a failed listing, a context that cannot be created throws nothing and reports no error:
// the scan returns true, delivers no objects and still fires its end once. An unknown tree behaves
// the same way.
TEST(DSScanner, ContextCreationFailureEndsQuietly)
{
    Recorder r;
    ASSERT_EQ(nwclient::SimSetFault(nwwire::Role::DirTreeContext, -328, 0, false, 1), 0);
    EXPECT_TRUE(r.scanner->ScanObjects(Tree, "corp", nullptr, false));
    EXPECT_TRUE(r.errors.isEmpty());
    EXPECT_TRUE(r.objects.isEmpty());
    EXPECT_EQ(r.scanEnds, 1);

    Recorder unknownTree;
    EXPECT_TRUE(unknownTree.scanner->ScanObjects("NO_SUCH_TREE", "corp", nullptr, false));
    EXPECT_TRUE(unknownTree.errors.isEmpty());
    EXPECT_EQ(unknownTree.scanEnds, 1);
}

TEST(DSScanner, BackgroundScanPagesAndDeliversOnTheMainThreadInOrder)
{
    Recorder r;
    // The mark is the starting point for the reply count read after the scan, which keeps earlier
    // listings out of it.
    ASSERT_EQ(nwclient::SimMarkRole(nwwire::Role::DirListSubordinates), 0);
    ASSERT_TRUE(r.scanner->ScanObjects(Tree, "accounts.hq.corp", nullptr, true));
    ASSERT_TRUE(testsupport::waitUntil([&] { return r.scanEnds == 1 && !r.scanner->Active(); }));
    std::uint32_t replies = 0;
    ASSERT_EQ(nwclient::SimRoleCount(nwwire::Role::DirListSubordinates, replies), 0);
    EXPECT_GT(replies, 1u) << "the container takes several replies";
    // The group "Ledger" comes first, then the users "Desk001" to "Desk150": 1 + 150 objects.
    // Their order has to survive both the paging and the change of thread.
    ASSERT_EQ(r.objects.size(), 151);
    EXPECT_EQ(r.objects.first().name, "Ledger");
    EXPECT_EQ(r.objects[1].name, "Desk001");
    EXPECT_EQ(r.objects.last().name, "Desk150");
    EXPECT_TRUE(std::all_of(r.objects.begin(), r.objects.end(), [](const Seen& s) { return s.onMainThread; }));
    EXPECT_TRUE(r.endOnMainThread);

    // Without the synchronise flag the objects arrive on the scanner's thread.
    Recorder direct;
    direct.scanner->SetSynchronize(false);
    direct.scanner->ScanObjects(Tree, "it.corp", nullptr, true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return direct.scanEnds == 1 && !direct.scanner->Active(); }));
    // The list is filled on the scanner's thread here, so it is looked at only after the wait has
    // seen the scan inactive.
    ASSERT_FALSE(direct.objects.isEmpty());
    EXPECT_FALSE(direct.objects[0].onMainThread);
}

TEST(DSScanner, NewScanFromOwnScanEndStartsWithoutWaiting)
{
    Recorder r;
    QStringList users{"User"};
    // Takes the place of the Recorder's own handler, so it has to count the ends itself. Only the
    // first end starts another scan; without that test each end would start one more.
    r.scanner->SetOnScanEnd([&](TDSScanner& s) {
        ++r.scanEnds;
        if (r.scanEnds == 1)
            EXPECT_TRUE(s.ScanObjects(Tree, "sales.corp", &users, true));
    });
    ASSERT_TRUE(r.scanner->ScanContainers(Tree, "corp", true));
    ASSERT_TRUE(testsupport::waitUntil([&] { return r.scanEnds == 2 && !r.scanner->Active(); }));
    // One Recorder takes in both scans, so the three containers of the first stand before the two
    // users of the second.
    EXPECT_EQ(r.names(), (QStringList{"Sales", "It", "Hq", "Jsmith", "Jmueller"}));

    // StopScan breaks a background scan and returns once it has ended.
    Recorder stopped;
    stopped.scanner->ScanObjects(Tree, "accounts.hq.corp", nullptr, true);
    stopped.scanner->StopScan();
    EXPECT_FALSE(stopped.scanner->Active());
    // When the stop takes effect is not fixed, so any number of objects up to the full 151 is
    // accepted.
    EXPECT_LE(stopped.objects.size(), 151);
}
