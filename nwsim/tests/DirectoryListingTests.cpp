// Listing and searching the subordinates of directory containers, through
// the client library against the simulator the program's environment
// started with the demo scenario (SimulatorTests.cpp).
#include "netware/client/DirectoryListing.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace nwclient;

namespace {

// What one full run of a listing or search gave: the code of the last call, the entries of all its
// replies in the order received, and how many replies succeeded. After a failure the entries of
// earlier replies are still there, so a test checks the code first.
struct Read {
    NWCCODE code = 0;
    QList<DSEntryInfo> entries;
    int replies = 0;
};

// The preferred tree is set before the context is created, since creation looks for that tree.
// With [Root] as the name context, names are given and returned in full, such as "admin.corp". The
// caller frees the context.
DSContext rootContext(std::uint32_t extraFlags = 0)
{
    DSContext c = 0;
    EXPECT_EQ(SetPreferredDSTree("DEMO_TREE"), 0);
    EXPECT_EQ(CreateContextHandle(c), 0);
    EXPECT_EQ(SetContext(c, dscontext::NameContext, QStringLiteral("[Root]")), 0);
    // The flags are read first and the extra ones are or-ed in, so that the context's own defaults
    // stay set.
    std::uint32_t flags = 0;
    EXPECT_EQ(GetContext(c, dscontext::Flags, flags), 0);
    EXPECT_EQ(SetContext(c, dscontext::Flags, flags | extraFlags), 0);
    return c;
}

// Every reply of a listing (classes empty) or a search, as a caller loops.
Read readAll(DSContext c, const QString& container, bool containersOnly, const QStringList& classes = {},
             std::uint32_t bufferSize = 4096)
{
    Read read;
    // The same value starts a listing and marks its end, which is why the loop tests it only after
    // the first call.
    std::uint32_t iteration = NoMoreIterations;
    do {
        DSResultBuffer result;
        read.code = classes.isEmpty() ? ListSubordinates(c, container, containersOnly, iteration, bufferSize, result)
                                      : SearchSubordinates(c, container, classes, iteration, bufferSize, result);
        if (read.code != 0)
            return read;
        // Only successful replies count. The count also bounds the loop at 1000 passes, so that an
        // iteration that never ends fails a test and does not hang it.
        ++read.replies;
        std::uint32_t count = 0;
        EXPECT_EQ(GetObjectCount(result, count), 0);
        for (std::uint32_t i = 0; i < count; ++i) {
            DSEntryInfo info;
            QString name;
            EXPECT_EQ(GetObjectName(result, i, name, info), 0);
            EXPECT_EQ(name, info.name);
            read.entries << info;
        }
        // One index past the last entry must be refused. For a reply without entries that is index
        // 0.
        QString name;
        DSEntryInfo info;
        EXPECT_EQ(GetObjectName(result, count, name, info), codes::ERR_BUFFER_EMPTY);
    } while (iteration != NoMoreIterations && read.replies < 1000);
    return read;
}

// Compares without regard to case and gives null when no entry has the name. The result points
// into the entries of the Read passed in and lives no longer than they do.
const DSEntryInfo* entryNamed(const Read& read, const QString& name)
{
    for (const DSEntryInfo& e : read.entries)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

// Keeps the order of the replies, so a comparison of the lists also checks the order.
QStringList namesOf(const Read& read)
{
    QStringList names;
    for (const DSEntryInfo& e : read.entries)
        names << e.name;
    return names;
}

} // namespace

TEST(NwsimDirectoryListing, ListsImmediateSubordinatesWithFlagsAndCounts)
{
    DSContext c = rootContext();

    Read top = readAll(c, "[Root]", false);
    ASSERT_EQ(top.code, 0);
    EXPECT_EQ(namesOf(top), QStringList{"corp"}) << "bracketed names are no subordinates";
    EXPECT_EQ(top.entries[0].entryFlags, dsentry::Container);
    EXPECT_EQ(readAll(c, "", false).entries.size(), 1) << "an empty container is the top";

    // The leading dot and the capitals must lead to the same container as "corp"; the entries
    // still come back as "sales.corp" and so on.
    Read corp = readAll(c, ".CORP", false);
    ASSERT_EQ(corp.code, 0);
    const DSEntryInfo* sales = entryNamed(corp, "sales.corp");
    const DSEntryInfo* admin = entryNamed(corp, "admin.corp");
    const DSEntryInfo* alias = entryNamed(corp, "john.corp");
    ASSERT_TRUE(sales && admin && alias);
    EXPECT_EQ(sales->baseClass, "Organizational Unit");
    EXPECT_EQ(sales->entryFlags, dsentry::Container);
    EXPECT_EQ(sales->subordinateCount, 4u) << "jsmith, jmueller, a printer and a queue";
    EXPECT_EQ(admin->entryFlags, 0u);
    EXPECT_EQ(admin->subordinateCount, 0u);
    EXPECT_EQ(alias->baseClass, "Alias");
    EXPECT_EQ(alias->entryFlags, dsentry::Alias);
    EXPECT_EQ(alias->subordinateCount, 0u);
    EXPECT_FALSE(entryNamed(corp, "jsmith.sales.corp")) << "only the immediate subordinates";

    // With containersOnly set, admin and the alias john drop out and the three containers are
    // left, compared in listing order.
    Read containers = readAll(c, "corp", true);
    ASSERT_EQ(containers.code, 0);
    EXPECT_EQ(namesOf(containers), (QStringList{"sales.corp", "it.corp", "hq.corp"}));

    // The same alias read through a second context whose only difference is this flag; the plain
    // context above gave "Alias" as its class.
    DSContext deref = rootContext(dsflags::DerefBaseClass);
    const DSEntryInfo* target = entryNamed(readAll(deref, "corp", false), "john.corp");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->baseClass, "User") << "dereferenced to the aliased object's class";
    FreeContext(deref);
    FreeContext(c);
}

TEST(NwsimDirectoryListing, LargeContainerTakesSeveralRepliesEachEntryOnce)
{
    DSContext c = rootContext();
    Read read = readAll(c, "accounts.hq.corp", false);
    ASSERT_EQ(read.code, 0);
    EXPECT_GT(read.replies, 1) << "151 entries do not fit one 4096-byte reply";
    ASSERT_EQ(read.entries.size(), 151);
    QStringList names = namesOf(read);
    // A set drops duplicates, so 151 names left in it mean that no entry came twice where one
    // reply ends and the next begins.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 151);
    // The order is not alphabetical: ledger comes before the desks.
    EXPECT_EQ(names.first(), "ledger.accounts.hq.corp");
    EXPECT_EQ(names.last(), "desk150.accounts.hq.corp");

    // With 512 bytes a reply, the whole list must be equal to the one read with 4096, order
    // included.
    Read small = readAll(c, "accounts.hq.corp", false, {}, 512);
    EXPECT_EQ(namesOf(small), names) << "a smaller buffer only takes more replies";
    EXPECT_GT(small.replies, read.replies);
    FreeContext(c);
}

TEST(NwsimDirectoryListing, SearchKeepsTheSubordinatesOfTheGivenClasses)
{
    // Classes match in any case, as "group" shows, and several classes widen the result: Group
    // gives two entries of it.corp, and NCP Server adds two more. A class that nothing has gives
    // success with an empty list, not an error.
    DSContext c = rootContext();
    struct Case {
        const char* container;
        QStringList classes;
        QStringList expected;
    } cases[] = {
        {"it.corp", {"Group"}, {"admins.it.corp", "backupops.it.corp"}},
        {"it.corp", {"group", "NCP Server"}, {"admins.it.corp", "backupops.it.corp", "APPS.it.corp", "BACKUP1.it.corp"}},
        {"corp", {"Alias"}, {"john.corp"}},
        {"sales.corp", {"Nothing Like This"}, {}},
    };
    for (const Case& k : cases) {
        // A list of classes makes readAll search, and the containersOnly argument is then not
        // used.
        Read read = readAll(c, k.container, false, k.classes);
        ASSERT_EQ(read.code, 0) << k.container;
        QStringList got = namesOf(read), want = k.expected;
        // Both lists are sorted, so the order of a search is left open here. Duplicates stay in
        // and would still show up as a difference.
        got.sort(Qt::CaseInsensitive);
        want.sort(Qt::CaseInsensitive);
        EXPECT_EQ(got, want) << k.container << " " << k.classes.join(',').toStdString();
    }
    const DSEntryInfo* alias = entryNamed(readAll(c, "corp", false, {"Alias"}), "john.corp");
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->subordinateCount, 0u);
    FreeContext(c);
}

TEST(NwsimDirectoryListing, FailuresGiveDirectoryCodes)
{
    DSContext c = rootContext();
    DSContext otherTree = rootContext();
    // Naming an unknown tree succeeds; the failure comes with the first request that uses the
    // context.
    ASSERT_EQ(SetContext(otherTree, dscontext::TreeName, QStringLiteral("NO_SUCH_TREE")), 0);
    // The requests run while this table is being built, so both contexts must be ready before it.
    // The loop below only compares codes.
    struct Case {
        const char* what;
        NWCCODE code;
        NWCCODE expected;
    } cases[] = {
        {"unknown container", readAll(c, "nowhere.corp", false).code, codes::ERR_NO_SUCH_ENTRY},
        {"search in an unknown container", readAll(c, "nowhere.corp", false, {"User"}).code, codes::ERR_NO_SUCH_ENTRY},
        {"unknown tree", readAll(otherTree, "corp", false).code, codes::ERR_NO_SERVER_FOUND},
        {"buffer too small for one entry", readAll(c, "corp", false, {}, 12).code, codes::ERR_INSUFFICIENT_BUFFER},
        {"unknown context", [] {
             std::uint32_t it = NoMoreIterations;
             DSResultBuffer r;
             return ListSubordinates(0xDEADBEEF, "corp", false, it, 4096, r);
         }(), codes::ERR_BAD_CONTEXT},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.code, k.expected) << k.what;

    // The last argument limits the fault to one request: the first listing fails with the code,
    // the second is answered as usual.
    ASSERT_EQ(SimSetFault(Role::DirListSubordinates, codes::ERR_NO_SUCH_ENTRY, 0, false, 1), 0);
    EXPECT_EQ(readAll(c, "corp", false).code, codes::ERR_NO_SUCH_ENTRY) << "a fault set for the role";
    EXPECT_EQ(readAll(c, "corp", false).code, 0) << "only once";

    // A get that wrote nothing would leave 99 here and fail the comparison below.
    std::uint32_t confidence = 99;
    EXPECT_EQ(SetContext(c, dscontext::Confidence, dsconfidence::Low), 0);
    EXPECT_EQ(GetContext(c, dscontext::Confidence, confidence), 0);
    EXPECT_EQ(confidence, dsconfidence::Low);
    FreeContext(otherTree);
    FreeContext(c);
}
