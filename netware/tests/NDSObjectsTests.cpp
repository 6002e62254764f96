#include "NDSTestSupport.h"
#include "netware/NDSObjects.h"
#include "netware/NWErrors.h"

#include <gtest/gtest.h>

TEST(NDSObjects, IdsOfNamesWithTheBinderyFallback)
{
    ConnHandleScope fs1(fs1Ref()), legacy(legacyRef());
    ASSERT_TRUE(fs1.isOpen() && legacy.isOpen());
    struct Case {
        const char* defaultContext;
        ConnHandle handle;
        const char* name;
        std::uint32_t id;
    } cases[] = {
        {"", fs1.handle(), "admin.corp", 0x01000010},
        {"", fs1.handle(), ".jsmith.sales.corp", 0x01000011},
        {"sales.corp", fs1.handle(), "jsmith", 0x01000011}, // relative to the default context
        {"sales.corp", fs1.handle(), "admin.", 0x01000010}, // one level up
        {"sales.corp", fs1.handle(), "admin.corp", 0x01000010}, // not below it: found again with a dot
        {"sales.corp", fs1.handle(), ".admin.corp", 0x01000010},
        {"corp", fs1.handle(), "SUPERVISOR", 1}, // the server's bindery
        {"corp", fs1.handle(), "EVERYONE", NoObjectID}, // the fallback looks for users only
        {"corp", fs1.handle(), ".nobody.corp", NoObjectID},
        {"corp", fs1.handle(), "", NoObjectID},
        {"", legacy.handle(), "jsmith", 0x0B000021}, // bindery server: a user,
        {"", legacy.handle(), "ACCOUNTING", 0x0B000030}, // a group,
        {"", legacy.handle(), "LEGACY", 0x0B000001}, // a file server,
        {"", legacy.handle(), "PQ_ACCT", NoObjectID}, // never a print queue
        {"", legacy.handle(), "admin.corp", NoObjectID},
    };
    for (const Case& c : cases) {
        DefaultContextScope context(c.defaultContext);
        EXPECT_EQ(GetObjectID(c.handle, c.name), c.id) << c.name << " in " << c.defaultContext;
    }

    // Only "no such entry" sends a name to the bindery; after another
    // failure the name is only tried once more with a leading dot.
    ASSERT_EQ(nwclient::SimSetFault(nwclient::Role::DirNameToId, -634, 0, false, 1), 0);
    EXPECT_EQ(GetObjectID(fs1.handle(), "SUPERVISOR"), NoObjectID);
    ASSERT_EQ(nwclient::SimSetFault(nwclient::Role::DirNameToId, -634, 0, false, 1), 0);
    EXPECT_EQ(GetObjectID(fs1.handle(), "admin.corp"), 0x01000010u);

    EXPECT_EQ(GetObjectIDByRef(fs1Ref(), "admin.corp"), 0x01000010u);
    EXPECT_EQ(GetObjectIDByRef(0, "admin.corp"), 0u);
    EXPECT_EQ(GetObjectIDByRef(0x7777, "admin.corp"), 0u);
}

TEST(NDSObjects, NamesOfIdsRelativeToTheContextOrFull)
{
    ConnHandleScope fs1(fs1Ref()), legacy(legacyRef());
    ASSERT_TRUE(fs1.isOpen() && legacy.isOpen());
    struct Case {
        const char* defaultContext;
        ConnHandle handle;
        std::uint32_t id;
        const char* name;
        const char* fullName;
    } cases[] = {
        {"sales.corp", fs1.handle(), 0x01000011, "jsmith", "jsmith.sales.corp"},
        {"sales.corp", fs1.handle(), 0x01000010, ".admin.corp", "admin.corp"}, // outside the context
        {"", fs1.handle(), 0x01000011, "jsmith.sales", "jsmith.sales.corp"}, // the workstation's "corp"
        {"", fs1.handle(), 0x01000001, "[Root]", "[Root]"},
        {"", fs1.handle(), 0x7FFFFFFF, "", ""},
        {"", legacy.handle(), 0x0B000021, "JSMITH", "JSMITH"},
        {"", legacy.handle(), 0x00012345, "", ""},
    };
    for (const Case& c : cases) {
        DefaultContextScope context(c.defaultContext);
        EXPECT_EQ(GetObjectName(c.handle, c.id), c.name) << std::hex << c.id;
        EXPECT_EQ(GetObjectFullName(c.handle, c.id), c.fullName) << std::hex << c.id;
        EXPECT_EQ(ObjectIDExists(c.handle, c.id), *c.name != 0) << std::hex << c.id;
    }
    {
        DefaultContextScope context("sales.corp");
        EXPECT_EQ(GetNDSObjectName(fs1.handle(), 0x01000011), "jsmith");
        EXPECT_EQ(GetObjectNameByRef(fs1Ref(), 0x01000011), "jsmith");
        EXPECT_EQ(GetObjectFullNameByRef(fs1Ref(), 0x01000011), "jsmith.sales.corp");
        EXPECT_EQ(GetObjectNameByRef(0, 0x01000011), "");
    }

    ConnHandleScope apps(attach("APPS", "mkeller.it.corp"));
    ASSERT_TRUE(apps.isOpen());
    EXPECT_EQ(TranslateObjectID(fs1.handle(), apps.handle(), 0x01000011), 0x01000011u); // same tree
    EXPECT_EQ(TranslateObjectID(fs1.handle(), legacy.handle(), 0x01000011), NoObjectID);
    EXPECT_EQ(TranslateObjectID(legacy.handle(), fs1.handle(), 1), 1u); // SUPERVISOR in FS1's bindery
    EXPECT_EQ(TranslateObjectID(fs1.handle(), apps.handle(), 0), 0u);
    // A failure on the way gives 0 instead of an exception.
    ASSERT_EQ(nwclient::SimSetFault(nwclient::Role::DirTreeContext, -332, 0, false, 1), 0);
    EXPECT_EQ(TranslateObjectID(fs1.handle(), apps.handle(), 0x01000011), 0u);
}

// The monitor reads a connection's record each second and names its
// logged-in user from it: given the record's tree and directory version,
// the name is the same and the library is not asked for them again.
TEST(NDSObjects, FullNamesOnAKnownTreeAskNoConnectionItems)
{
    DefaultContextScope context("sales.corp");
    struct Case {
        ConnRef ref;
        std::uint32_t id;
    } cases[] = {{fs1Ref(), 0x01000011}, {fs1Ref(), 0x01000010}, {fs1Ref(), 0x7FFFFFFF},
                 {legacyRef(), 0x0B000021}, {legacyRef(), 0x00012345}};
    for (const Case& c : cases) {
        ConnInfoRecord record{};
        ASSERT_EQ(ReadConnInfoRecord(c.ref, 2, record), 0);
        const QString tree = QString::fromLatin1(record.treeName, qstrnlen(record.treeName, sizeof record.treeName));
        const QString expected = GetObjectFullNameByRef(c.ref, c.id);
        ASSERT_EQ(nwclient::SimMarkRole(nwclient::Role::ConnInfoByHandle), 0);
        EXPECT_EQ(GetObjectFullNameByRef(c.ref, c.id, tree, record.ndsVersion != 0), expected) << std::hex << c.id;
        std::uint32_t asked = 99;
        ASSERT_EQ(nwclient::SimRoleCount(nwclient::Role::ConnInfoByHandle, asked), 0);
        EXPECT_EQ(asked, 0u) << std::hex << c.id;
    }
    EXPECT_EQ(GetObjectFullNameByRef(0, 0x01000011, QStringLiteral("DEMO_TREE"), true), "");
}

TEST(NDSObjects, ClassesAndKindsOfObjects)
{
    DefaultContextScope context("corp");
    ConnHandleScope fs1(fs1Ref()), legacy(legacyRef());
    ASSERT_TRUE(fs1.isOpen() && legacy.isOpen());
    struct Case {
        ConnHandle handle;
        std::uint32_t id;
        int kind;
    } cases[] = {
        {fs1.handle(), 0x01000010, 5}, // admin.corp, User
        {fs1.handle(), 0x01000011, 5}, // jsmith.sales.corp: found relative to corp again
        {fs1.handle(), 0x01000020, 4}, // Group
        {fs1.handle(), 0x01000001, 1}, // [Root]
        {fs1.handle(), 0x01000002, 1}, // [Public]
        {fs1.handle(), 0x01000003, 2}, // Organization
        {fs1.handle(), 0x01000004, 3}, // Organizational Unit
        {fs1.handle(), 0x01000030, 8}, // NCP Server
        {fs1.handle(), 0x01000040, 17}, // Volume
        {fs1.handle(), 0x01000050, 12}, // NDPS Printer
        {fs1.handle(), 0x01000023, 22}, // Organizational Role
        {fs1.handle(), 0x01000024, 6}, // Alias
        {fs1.handle(), 0x01000060, 27}, // LDAP Server
        {fs1.handle(), 0x01000061, 28}, // LDAP Group
        {fs1.handle(), 0x01000062, 42}, // SLP Directory Agent
        {fs1.handle(), 0x01000063, 50}, // the suite's access policy
        {fs1.handle(), 0x7FFFFFFF, 0}, // no such object
        {legacy.handle(), 0x0B000021, 5}, // bindery user
        {legacy.handle(), 0x0B000030, 4}, // bindery group
        {legacy.handle(), 0x0B000001, 0}, // file server
        {legacy.handle(), 0x0B000040, 0}, // print queue
        {legacy.handle(), 0x00012345, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetObjectKind(c.handle, c.id), c.kind) << std::hex << c.id;

    struct ClassCase {
        const char* tree;
        const char* name;
        const char* className;
    } classes[] = {
        {"DEMO_TREE", "jsmith.sales", "User"},
        {"DEMO_TREE", ".LaserJet-2F.sales.corp", "NDPS Printer"},
        {"DEMO_TREE_______________________", "FS1", "NCP Server"}, // padded as connections hold it
        {"DEMO_TREE", "[Supervisor]", "User"},
        {"DEMO_TREE", "nobody", "Unknown"},
        {"DEMO_TREE", "", "Unknown"},
    };
    for (const ClassCase& c : classes)
        EXPECT_EQ(GetNDSObjectClass(c.tree, c.name), c.className) << c.name;
    try {
        GetNDSObjectClass("NO_SUCH_TREE", "admin");
        ADD_FAILURE() << "no exception";
    } catch (const TNDSException& e) {
        EXPECT_EQ(e.message(), "NDS: CreateContextHandle - ERR_NO_SERVER_FOUND (FFFFFEB4)");
    }
}
